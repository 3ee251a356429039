#pragma once
// Kanban statistics: per kanban the lots started (a kanban taken) and
// completed (a kanban given back) in a report period, one row per kanban in
// "stat_kanban.csv". No output switch or setting turns them on, so a run
// records and writes nothing here; StatManager::SetKanbanOutput does.
//
// Without STATISTICS_RESET the counts run over the whole run; with it each
// period starts from 0.
//
// Statistics thread during the run; simulation thread in the last end
// report. No lock.
#include <cstdint>
#include <map>
#include <string>

#include "stats/StatOutputFile.h"

struct KanbanStatInfo {
  std::string name;
  int32_t started_lots = 0;
  int32_t completed_lots = 0;
};

class KanbanStat {
 public:
  explicit KanbanStat(const std::string& outputFolder);
  KanbanStat(const KanbanStat&) = delete;
  KanbanStat& operator=(const KanbanStat&) = delete;

  void SetOutput(bool on) { kanban_file_.SetOutput(on); }
  bool IsOutputOn() const { return kanban_file_.IsOutputOn(); }
  // The header (truncating the file) is written only while the output is on.
  void WriteHeader();

  // A new record with no lots under the id, replacing any there.
  void AddKanban(int32_t kanbanId, const std::string& name);
  // A lot takes the kanban; a kanban not seen before gets its record.
  void SetConsumeKanban(int32_t kanbanId, const std::string& name);
  // A lot gives the kanban back; a kanban not seen before is reported and
  // gets no record.
  void SetReleaseKanban(int32_t kanbanId);

  // One row per kanban in ascending id. statStart and simEnd decide the
  // shown bounds: a bound equal to them is shown as it is, any other one
  // second later.
  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, bool statisticsReset,
                        int32_t periodNumber, int64_t statStart, int64_t simEnd);
  void AppendToFile() { kanban_file_.Flush(); }

  // Null for a kanban without a record.
  const KanbanStatInfo* GetKanbanStatInfo(int32_t kanbanId) const;
  const std::map<int32_t, KanbanStatInfo>& GetKanbans() const { return kanbans_; }
  int32_t GetPeriodEndCount() const { return period_end_count_; }

 private:
  std::map<int32_t, KanbanStatInfo> kanbans_;
  StatOutputFile kanban_file_;
  std::string row_;  // reused for every row
  int32_t period_end_count_ = 0;
};
