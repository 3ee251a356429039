#pragma once
// Kanban statistics: per kanban the lots consumed and released in a report
// period, into "stat_kanban.csv". No output switch turns it on, so in a run
// it records nothing and writes nothing.
//
// Stand-in: the kanban records and the switch are real; the period end only
// counts itself.
#include <cstdint>
#include <map>
#include <string>

class KanbanStat {
 public:
  struct KanbanRecord {
    std::string name;
    int32_t consumed = 0;
    int32_t released = 0;
  };

  explicit KanbanStat(const std::string& outputFolder) : output_folder_(outputFolder) {}
  KanbanStat(const KanbanStat&) = delete;
  KanbanStat& operator=(const KanbanStat&) = delete;

  void SetOutput(bool on) { output_on_ = on; }
  bool IsOutputOn() const { return output_on_; }

  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, bool statisticsReset,
                        int32_t periodNumber);

  std::map<int32_t, KanbanRecord> kanbans_;  // by kanban id

  const std::string& GetOutputFolder() const { return output_folder_; }
  int32_t GetPeriodEndCount() const { return period_end_count_; }

 private:
  std::string output_folder_;
  bool output_on_ = false;
  int32_t period_end_count_ = 0;
};
