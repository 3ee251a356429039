#pragma once
// Stage statistics: the projected tardiness of the lots in process, summed
// per stage into "stat_stage.csv". No output switch turns it on, so in a run
// it stays off: its updates return at once and no file is written.
//
// Stand-in: the switch, the header writer and the per-lot records that the
// record dispatch changes directly are real; the lot updates do nothing yet
// and the period end only counts itself.
//
// Statistics thread during the run; simulation thread in the end report.
#include <cstdint>
#include <map>
#include <string>

#include "stats/StatOutputFile.h"
#include "stats/StatRecord.h"

class StatManager;

class StageStat {
 public:
  // A lot in process, by root lot id.
  struct LotRecord {
    int64_t time = 0;
    int64_t step_target_seconds = 0;
    int32_t stage_id = -1;
    int32_t wafer_qty = 0;
  };

  // With the output on, the header is written at once.
  StageStat(StatManager* manager, const std::string& outputFolder, bool outputOn);
  StageStat(const StageStat&) = delete;
  StageStat& operator=(const StageStat&) = delete;

  void SetOutput(bool on) { stage_file_.SetOutput(on); }
  bool IsOutputOn() const { return stage_file_.IsOutputOn(); }
  // Truncates "stat_stage.csv" to its header (only while the output is on).
  void WriteHeader();

  // Each does nothing while the output is off.
  void InsertLot(const StatRecord& record);
  void UpdateLot(const StatRecord& record);
  void SetCompletedLot(const StatRecord& record);

  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int32_t periodNumber);

  std::map<int32_t, LotRecord> lots_;

  StatManager* GetManager() const { return manager_; }
  int32_t GetPeriodEndCount() const { return period_end_count_; }

 private:
  StatManager* manager_;
  StatOutputFile stage_file_;
  int32_t period_end_count_ = 0;
};
