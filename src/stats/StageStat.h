#pragma once
// Stage statistics: at each report-period end, how late the lots in process
// will finish if they need their remaining cycle time from the period end
// on, summed per stage into "stat_stage.csv". No output switch turns it on,
// so in a run it stays off: its updates return at once and no file is
// written.
//
// Lot key: for a permanent split (64) the new lot's id; otherwise the
// family lot id when the record has one, else the lot id.
//
// Statistics thread during the run; simulation thread in the last end
// report. No lock.
#include <cstdint>
#include <map>
#include <string>

#include "stats/StatOutputFile.h"
#include "stats/StatRecord.h"

class StatManager;

class StageStat {
 public:
  // A lot in process.
  struct LotRecord {
    int64_t due_date = 0;
    int64_t remaining_cycle_time = 0;  // seconds
    int32_t product_id = -1;
    int32_t stage_id = -1;
  };

  // With the output on, the header is written at once.
  StageStat(const StatManager* manager, const std::string& outputFolder, bool outputOn);
  StageStat(const StageStat&) = delete;
  StageStat& operator=(const StageStat&) = delete;

  void SetOutput(bool on) { stage_file_.SetOutput(on); }
  bool IsOutputOn() const { return stage_file_.IsOutputOn(); }
  // Truncates "stat_stage.csv" to its header (only while the output is on).
  void WriteHeader();

  // Record operations; each does nothing while the output is off.
  // Release and permanent split: a lot already held stays as it is.
  void InsertLot(const StatRecord& record);
  // Arrival at a step, split, merge: the lot's stage and remaining cycle
  // time, entering the lot when it is not held yet.
  void UpdateLot(const StatRecord& record);
  // Process start and end: as UpdateLot, for lots already held only.
  void UpdateProcessLot(const StatRecord& record);
  // The lot leaves the fab (44, 66).
  void SetCompletedLot(const StatRecord& record);

  // One row per stage holding a lot that would finish after its due date,
  // in ascending stage id. The lots stay as they are.
  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int32_t periodNumber);

  // Null when the key is not held.
  const LotRecord* FindLot(int32_t key) const;
  size_t GetLotCount() const { return lots_.size(); }
  const StatManager* GetManager() const { return manager_; }
  int32_t GetPeriodEndCount() const { return period_end_count_; }

 private:
  void Fill(const StatRecord& record, LotRecord& lot) const;

  const StatManager* manager_;
  StatOutputFile stage_file_;
  // By lot key, ascending: the product a stage's row names is that of its
  // tardy lot with the highest key, on every run.
  std::map<int32_t, LotRecord> lots_;
  int32_t period_end_count_ = 0;
};
