#pragma once
// Operator-group statistics: one OptGroupStatInfo per operator group, made
// at the group's first shift start, and "stat_optgroup.csv". It is fed
// whatever the output switches say; its own switch decides only what it
// writes.
//
// Stand-in: the records made at a shift start, the fields that the
// statistics manager changes directly, the output switch and the header
// writer are real; the other updates only keep what the manager's tests look
// at, and the period end counts itself and drops the period's wait samples. The figures and the rows come with
// the full collector.
//
// Statistics thread during the run; simulation thread while the model is
// built and in the end report. No lock.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "stats/StatOutputFile.h"
#include "stats/StatPeriod.h"

// The record of one operator group.
class OptGroupStatInfo {
 public:
  OptGroupStatInfo(int32_t id, std::string name) : id_(id), name_(std::move(name)) {}

  int32_t GetId() const { return id_; }
  const std::string& GetName() const { return name_; }

  int32_t operator_qty_ = 0;        // operators on the current shift
  int32_t start_operator_qty_ = 0;  // at the period start
  int64_t shift_start_time_ = 0;    // 0: no shift open
  int64_t break_start_time_ = 0;    // 0: no break open
  int32_t break_qty_ = 0;           // operators on the open break
  // Seconds a lot, batch or down waited, in the current report period.
  std::vector<int64_t> operator_wait_times_;

 private:
  int32_t id_;
  std::string name_;
};

class OptGroupStat {
 public:
  // One busy start or end under the key (lot, batch, down) (stand-in record).
  struct BusyCall {
    int32_t group_id;
    int32_t lot_id;
    int32_t batch_id;
    int32_t down_id;
    int64_t time;
    int32_t operator_qty;  // starts only
  };

  explicit OptGroupStat(const std::string& outputFolder);
  OptGroupStat(const OptGroupStat&) = delete;
  OptGroupStat& operator=(const OptGroupStat&) = delete;

  // Null for a group that never started a shift.
  OptGroupStatInfo* GetOptGroupStatInfo(int32_t groupId) const;

  // "stat_optgroup.csv": its header (truncating the file) is written only
  // while the switch is on.
  void SetOutput(bool on) { group_file_.SetOutput(on); }
  bool IsOutputOn() const { return group_file_.IsOutputOn(); }
  void WriteHeader();

  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber);

  // Creates the group's record on first use (its start quantity set when the
  // shift starts with the period), else updates its shift start and quantity.
  void SetShiftStartTime(int32_t groupId, const std::string& groupName, int64_t time,
                         int32_t operatorQty, bool atPeriodStart);
  void SetShiftEndTime(int32_t groupId, int64_t time, bool closeBusy);
  void SetBreakEndTime(int32_t groupId, int64_t time);
  void SetStartBusyTime(int32_t groupId, int32_t lotId, int32_t batchId, int32_t downId,
                        int64_t time, int32_t operatorQty);
  void SetEndBusyTime(int32_t groupId, int32_t lotId, int32_t batchId, int32_t downId,
                      int64_t time);

  // Stand-in records of what reached the collector. Operators are taken and
  // released several times a step, millions of times in a long run, so only
  // the counts and the last call of each are kept.
  int64_t GetBusyStartCount() const { return busy_start_count_; }
  int64_t GetBusyEndCount() const { return busy_end_count_; }
  const BusyCall& GetLastBusyStart() const { return last_busy_start_; }
  const BusyCall& GetLastBusyEnd() const { return last_busy_end_; }
  int32_t GetShiftEndCount() const { return shift_end_count_; }
  int32_t GetBreakEndCount() const { return break_end_count_; }
  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }

 private:
  std::map<int32_t, std::unique_ptr<OptGroupStatInfo>> groups_;
  StatOutputFile group_file_;
  int64_t busy_start_count_ = 0;
  int64_t busy_end_count_ = 0;
  BusyCall last_busy_start_{};
  BusyCall last_busy_end_{};
  int32_t shift_end_count_ = 0;
  int32_t break_end_count_ = 0;
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
};
