#pragma once
// Operator-group statistics: one OptGroupStatInfo per operator group, made
// at the group's first shift start, and "stat_optgroup.csv" with one row per
// group and report period. It is fed whatever the output switches say; its
// own switch decides only whether the rows reach the file.
//
// Operators are taken and released several times per lot step, millions of
// times in a long run, so a group keeps running sums, counts and a maximum
// (the figures its row needs) instead of sample lists, and its open busy
// intervals in a small vector that is reused: no record allocates.
//
// Records for a group that has had no shift start yet (no record) change
// nothing; in a consistent run a group's shift start comes first.
//
// Statistics thread during the run; simulation thread while the model is
// built and in the end report. No lock.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "stats/SampleAggregate.h"
#include "stats/StatOutputFile.h"
#include "stats/StatPeriod.h"

// The operators a lot, batch or down holds: since when and how many.
struct OptBusyInterval {
  int64_t start = 0;
  int32_t quantity = 0;
};

// The record of one operator group. Times are simulated seconds, 0 meaning
// "none open"; the sums are operator-seconds of the current figures (the
// period's with STATISTICS_RESET, the run's without).
class OptGroupStatInfo {
 public:
  // An open busy interval under its key (lot, batch, down).
  struct Busy {
    int32_t lot;
    int32_t batch;
    int32_t down;
    OptBusyInterval interval;
  };

  OptGroupStatInfo(int32_t id, std::string name) : id_(id), name_(std::move(name)) {}

  int32_t GetId() const { return id_; }
  const std::string& GetName() const { return name_; }

  // The figures start over; the quantities, the open shift, break and busy
  // intervals stay (a period end has restarted them at its time).
  void ResetPeriod();

  int32_t completed_operator_shifts_ = 0;  // n: the operators of every shift end
  int32_t operator_qty_ = 0;               // operators on the current shift
  int32_t start_operator_qty_ = 0;
  int32_t end_operator_qty_ = 0;
  int64_t shift_start_time_ = 0;
  // Breaks of a group overlap (a second wave leaves while the first is
  // still out), so the record keeps how many operators are on break now and
  // since when that count has held; break_seconds_ is its integral over time.
  int64_t break_start_time_ = 0;  // 0 while nobody is on break
  int32_t break_qty_ = 0;         // operators on break now, over all breaks
  std::vector<Busy> busy_;

  int64_t shift_seconds_ = 0;
  int64_t break_seconds_ = 0;
  int64_t busy_seconds_ = 0;
  SampleAggregate<int64_t> waits_;  // seconds from queue end to operators taken
  int64_t taken_count_ = 0;         // operator takes
  int64_t taken_sum_ = 0;           // operators taken

 private:
  int32_t id_;
  std::string name_;
};

// The 20 cells of one row of "stat_optgroup.csv", in file order.
using OptGroupStatRow = std::array<std::string, 20>;

class OptGroupStat {
 public:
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

  // Per group in id order: an open shift is cut at the period end and goes
  // on from there (its operators counted once more in n), as do an open
  // break and the open busy intervals; then the row; then, with the reset,
  // the figures start over. The rows are appended to the file after the
  // last group.
  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber);
  // The row of a group for the period (exposed for the tests).
  static OptGroupStatRow MakeRow(const OptGroupStatInfo& group, int64_t periodStart,
                                 int64_t periodEnd, int64_t periodLength, int32_t periodNumber);

  // Creates the group's record on first use (its start quantity set when
  // the shift starts with the period), else updates its shift start and
  // quantity.
  void SetShiftStartTime(int32_t groupId, const std::string& groupName, int64_t time,
                         int32_t operatorQty, bool atPeriodStart);
  // Closes the open shift (one that ends at its own start stays open) and
  // samples the busy intervals up to the time. `close`: a real shift end,
  // which also ends the busy intervals and the quantity; otherwise (a period
  // end) the intervals restart at the time.
  void SetShiftEndTime(int32_t groupId, int64_t time, bool close);
  // The operators leave for a break, joining any still out on another; a
  // start with none (parked for want of a free operator) changes nothing.
  void SetStartBreakTime(int32_t groupId, int64_t time, int32_t operatorQty);
  // The operators of one break come back, also from a break that ends at its
  // own start (it adds 0); the others stay out. A count below 0 (the
  // default) brings back every operator on break.
  void SetBreakEndTime(int32_t groupId, int64_t time, int32_t operatorQty = -1);
  // A second start under the same key replaces the first interval; both
  // count as operators taken.
  void SetStartBusyTime(int32_t groupId, int32_t lotId, int32_t batchId, int32_t downId,
                        int64_t time, int32_t operatorQty);
  // Without an open interval under the key nothing happens.
  void SetEndBusyTime(int32_t groupId, int32_t lotId, int32_t batchId, int32_t downId,
                      int64_t time);
  // A wait sample from the queue end to the time, whatever its sign; none
  // when queueEnd is 0.
  void AddWaitTime(int32_t groupId, int64_t queueEnd, int64_t time);

  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }

 private:
  void FormatRow(const OptGroupStatRow& row);

  std::map<int32_t, std::unique_ptr<OptGroupStatInfo>> groups_;
  StatOutputFile group_file_;
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
};
