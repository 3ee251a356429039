#pragma once
// Work-centre statistics: one WorkcenterStatInfo per work centre, made at
// the first lot that arrives there, and the two numbered files
// "stat_workcenter_N.csv" and "stat_workcenter_eqpt_N.csv".
//
// Stand-in: the records, their per-lot entry pool, the output switch and the
// header writers are real, and a lot is held from its arrival (InsertLot) to
// its step end (SetCompletedLotInfo); the other updates do nothing yet, and
// the period end and the appends only count themselves. The figures and the
// rows come with the full collector.
//
// Statistics thread during the run; simulation thread in the end report and
// the final appends. No lock.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "stats/StatOutputFile.h"
#include "stats/StatPeriod.h"

// One lot at a work centre.
struct WorkcenterLotEntry {
  int32_t wafer_qty = 0;
  int64_t entry_time = 0;
};

// The record of one work centre.
class WorkcenterStatInfo {
 public:
  WorkcenterStatInfo(int32_t id, std::string name, std::string fabName)
      : id_(id), name_(std::move(name)), fab_name_(std::move(fabName)) {}

  int32_t GetId() const { return id_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetFabName() const { return fab_name_; }

  bool touched_ = false;  // something happened here in the current period
  std::map<int32_t, WorkcenterLotEntry*> lots_;  // by lot id; entries of the pool
  int64_t lot_time_total_ = 0;    // lot-seconds
  int64_t wafer_time_total_ = 0;  // wafer-seconds
  int32_t moved_out_lots_ = 0;
  int32_t moved_out_wafers_ = 0;
  int32_t scrapped_wafers_ = 0;
  int32_t scrap_count_ = 0;
  int32_t scrapped_lots_ = 0;

 private:
  int32_t id_;
  std::string name_;
  std::string fab_name_;
};

class WorkcenterStat {
 public:
  explicit WorkcenterStat(const std::string& outputFolder);
  WorkcenterStat(const WorkcenterStat&) = delete;
  WorkcenterStat& operator=(const WorkcenterStat&) = delete;

  // Null for a work centre no lot arrived at.
  WorkcenterStatInfo* GetWorkcenterStatInfo(int32_t workCenterId) const;

  // One switch for both files; their headers (truncating the files) are
  // written only while it is on.
  void SetOutput(bool on);
  bool IsOutputOn() const { return workcenter_file_.IsOutputOn(); }
  void WriteHeader();
  void WriteEqptHeader();

  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber);
  void AppendToFile();
  void AppendEqptToFile();

  // Makes the work centre's record with its names on first use.
  void InsertLot(int32_t workCenterId, int32_t rootLotId, int32_t waferQty, int64_t clampedTime,
                 int64_t time, bool beforeStart, const std::string& workCenterName,
                 const std::string& fabName);
  void SetStartLoadTime(int32_t workCenterId, int32_t eqptId, int32_t lotId,
                        const std::string& eqptName, int64_t holdTime);
  void SetCompletedLotInfo(int32_t workCenterId, int32_t eqptId, int32_t lotId, int64_t time,
                           int64_t queueTime, int64_t processTime, int32_t waferQty,
                           bool mainFlow, bool optionalStep);
  void SetSplitLot(int32_t workCenterId, int32_t lotId, int32_t waferQty, int64_t time);
  void SetMergeLot(int32_t workCenterId, int32_t lotId, int32_t waferQty, int64_t time);

  // A per-lot entry with default values, from the pool or new.
  WorkcenterLotEntry* GetLotEntry();
  // Gives the entry back to the pool.
  void RemoveLot(WorkcenterLotEntry* entry);

  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }
  int32_t GetAppendCount() const { return append_count_; }
  int32_t GetEqptAppendCount() const { return eqpt_append_count_; }

 private:
  std::map<int32_t, std::unique_ptr<WorkcenterStatInfo>> workcenters_;
  std::deque<WorkcenterLotEntry> entries_;  // stable addresses; never shrinks
  std::vector<WorkcenterLotEntry*> free_entries_;
  StatOutputFile workcenter_file_;
  StatOutputFile eqpt_file_;
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
  int32_t append_count_ = 0;
  int32_t eqpt_append_count_ = 0;
};
