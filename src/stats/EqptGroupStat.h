#pragma once
// Equipment-group statistics: one EqptGroupStatInfo per registered group and
// "stat_eqptgroup.csv".
//
// Stand-in: registration, the output switch, the header writer, the per-lot
// record pool and the per-group fields that the statistics manager changes
// directly are real, a lot's process start is kept in its record (for the
// interval samples), and the unload completion gives the lot's record back;
// the other updates do nothing yet and the period end counts itself and
// drops the period's interval samples.
// The figures and the rows come with the full collector.
//
// Statistics thread during the run; simulation thread while the model is
// built and in the end report. No lock.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "stats/StatOutputFile.h"
#include "stats/StatPeriod.h"

// One lot in one group, from its arrival at the queue to its unload.
struct EqptGroupLotRecord {
  int64_t queue_entry_time = 0;
  int64_t arrival_time = 0;
  int64_t process_start_time = 0;
  int32_t wafer_qty = 0;
};

// The record of one equipment group.
class EqptGroupStatInfo {
 public:
  EqptGroupStatInfo(int32_t id, std::string name, std::string fabName)
      : id_(id), name_(std::move(name)), fab_name_(std::move(fabName)) {}

  int32_t GetId() const { return id_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetFabName() const { return fab_name_; }

  std::map<int32_t, EqptGroupLotRecord*> lots_;  // by root lot id; records of the pool
  int32_t arrived_lots_ = 0;
  int32_t arrived_wafers_ = 0;
  int32_t start_lots_ = 0;  // present at the statistics start
  int32_t start_wafers_ = 0;
  int32_t scrapped_lots_ = 0;
  int32_t scrapped_wafers_ = 0;
  std::vector<int64_t> interval_times_;  // seconds, in the current report period

 private:
  int32_t id_;
  std::string name_;
  std::string fab_name_;
};

class EqptGroupStat {
 public:
  explicit EqptGroupStat(const std::string& outputFolder);
  EqptGroupStat(const EqptGroupStat&) = delete;
  EqptGroupStat& operator=(const EqptGroupStat&) = delete;

  // A second registration of the same id replaces the first.
  void AddEqptGroup(int32_t groupId, const std::string& groupName, const std::string& fabName);
  // Null for a group that was never registered.
  EqptGroupStatInfo* GetEqptGroupStatInfo(int32_t groupId) const;

  // A per-lot record with default values, from the free pool or new. It
  // belongs to the collector; RemoveLot and the unload give it back.
  EqptGroupLotRecord* GetLotRecord();
  void ReleaseLotRecord(EqptGroupLotRecord* record);

  // "stat_eqptgroup.csv": its header (truncating the file) is written only
  // while the switch is on.
  void SetOutput(bool on) { group_file_.SetOutput(on); }
  bool IsOutputOn() const { return group_file_.IsOutputOn(); }
  void WriteHeader();

  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber);

  void SetStartLoadedTime(int32_t groupId, int32_t lotId, const std::vector<int32_t>& chambers,
                          int64_t time, int64_t travelTime);
  void SetCompletedLoadTime(int32_t groupId, int32_t lotId, const std::vector<int32_t>& chambers,
                            int32_t waferQty, int64_t time, bool completion, bool beforeStart);
  void SetPartialCompleteLot(int32_t groupId, int32_t lotId, const std::vector<int32_t>& chambers,
                             int64_t time);
  void SetCompletedLot(int32_t groupId, int32_t lotId, const std::vector<int32_t>& chambers,
                       int64_t time);
  void SetEndHoldLotTime(int32_t groupId, int32_t rootLotId, int64_t time);
  void SetSplitLot(int32_t groupId, int32_t lotId, int32_t waferQty, int64_t time);
  void SetMergeLot(int32_t groupId, int32_t lotId, int64_t time);
  // Withdraws the lot from a group of an alternative it did not take.
  void RemoveLot(int32_t groupId, int32_t lotId, int64_t time);

  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }

 private:
  std::map<int32_t, std::unique_ptr<EqptGroupStatInfo>> groups_;
  std::deque<EqptGroupLotRecord> lot_records_;  // stable addresses; never shrinks
  std::vector<EqptGroupLotRecord*> free_lot_records_;
  StatOutputFile group_file_;
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
};
