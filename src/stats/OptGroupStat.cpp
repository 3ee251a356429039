/*
 * Counts shift, break, busy and wait time per operator group and writes a CSV row for each group
 * at every period end. SetShiftStartTime creates a group; the other calls ignore a group it has
 * not seen. Time is kept as operator-seconds: an open shift, break or busy interval holds its
 * start and quantity, and its seconds join the totals when it ends or is cut. For a group with an
 * open shift, ProcessPeriodEnd makes that cut before it formats the row and restarts the open
 * intervals at the boundary, so that their remainder falls into the next period.
 */
#include "stats/OptGroupStat.h"

#include <algorithm>
#include <string>
#include <utility>

#include "stats/PeriodFigures.h"
#include "stats/StatUtil.h"

namespace {

// The positions match the indexes row[0] to row[19] in MakeRow; a column moved here must move
// there too.
const OptGroupStatRow kOptGroupColumns = {
    "PeriodNumber",  "PeriodStartTime", "PeriodEndTime",  "OperatorGroup", "StartOperatorQty",
    "EndOperatorQty", "AvgOperatorQty", "TotalShiftTime", "TotalBreakTime", "TotalBusyTime",
    "AvgBusyTime",   "BUSY(%)",         "TotalIdleTime",  "AvgIdleTime",   "IDLE(%)",
    "TotalWaitTime", "AvgWaitTime",     "MaxWaitTime",    "FullfilledCount", "FullfilledSum",
};

double OptMinutes(int64_t seconds) { return static_cast<double>(seconds) / 60.0; }

std::string OptCountText(int64_t value) { return Int64ToString(value); }

// Adds the operator time on break up to the time and restarts the count
// there.
void AccrueBreak(OptGroupStatInfo& group, int64_t time) {
  if (group.break_start_time_ == 0) return;
  group.break_seconds_ += TimeDiff(time, group.break_start_time_) * group.break_qty_;
  group.break_start_time_ = time;
}

}  // namespace

// Open intervals, operator_qty_ and break_qty_ stay as they are, since shifts, breaks and jobs run
// on across the boundary; the current quantity becomes the start quantity of the next period.
void OptGroupStatInfo::ResetPeriod() {
  start_operator_qty_ = operator_qty_;
  completed_operator_shifts_ = 0;
  shift_seconds_ = 0;
  break_seconds_ = 0;
  busy_seconds_ = 0;
  waits_.Clear();
  taken_count_ = 0;
  taken_sum_ = 0;
}

OptGroupStat::OptGroupStat(const std::string& outputFolder)
    : group_file_(outputFolder, "stat_optgroup.csv") {}

OptGroupStatInfo* OptGroupStat::GetOptGroupStatInfo(int32_t groupId) const {
  const auto it = groups_.find(groupId);
  return it == groups_.end() ? nullptr : it->second.get();
}

void OptGroupStat::WriteHeader() {
  std::string header;
  for (const std::string& column : kOptGroupColumns) {
    if (!header.empty()) header += ',';
    header += column;
  }
  group_file_.WriteHeader(header);
}

void OptGroupStat::FormatRow(const OptGroupStatRow& row) {
  for (const std::string& cell : row) group_file_.AddCell(cell);
  group_file_.EndRow();
}

OptGroupStatRow OptGroupStat::MakeRow(const OptGroupStatInfo& group, int64_t periodStart,
                                      int64_t periodEnd, int64_t periodLength,
                                      int32_t periodNumber) {
  const int64_t shift = group.shift_seconds_;
  // Two operators for 8 hours give a shift of 57600; with 3600 on break, 54000 are on duty, and
  // 27000 busy make 50 percent busy and 450 idle minutes, or 225 for each of n = 2.
  const int64_t on_duty = shift - group.break_seconds_;
  const int32_t n = group.completed_operator_shifts_;
  const double busy_percent =
      on_duty > 0 ? static_cast<double>(group.busy_seconds_) / static_cast<double>(on_duty) * 100.0
                  : 0.0;
  const double idle_minutes = OptMinutes(on_duty - group.busy_seconds_);
  OptGroupStatRow row;
  row[0] = IntToString(periodNumber);
  row[1] = TimeToString(ShownPeriodStart(periodStart));
  row[2] = TimeToString(ShownPeriodEnd(periodEnd));
  row[3] = group.GetName();
  row[4] = IntToString(group.start_operator_qty_);
  row[5] = IntToString(group.end_operator_qty_);
  // Operator-seconds over the period's seconds: 57600 in a period of 86400 are about 0.67
  // operators on average.
  row[6] = DoubleToString(periodLength > 0 ? static_cast<double>(shift) /
                                                 static_cast<double>(periodLength)
                                           : 0.0);
  row[7] = DoubleToString(OptMinutes(shift));
  row[8] = DoubleToString(OptMinutes(group.break_seconds_));
  row[9] = DoubleToString(OptMinutes(group.busy_seconds_));
  row[10] = DoubleToString(n > 0 ? OptMinutes(group.busy_seconds_) / n : 0.0);
  row[11] = DoubleToString(busy_percent);
  row[12] = DoubleToString(idle_minutes);
  row[13] = DoubleToString(n > 0 ? idle_minutes / n : 0.0);
  row[14] = DoubleToString(100.0 - busy_percent);
  row[15] = DoubleToString(OptMinutes(group.waits_.Total()));
  row[16] = DoubleToString(group.waits_.Mean() / 60.0);
  row[17] = DoubleToString(OptMinutes(group.waits_.Max()));
  row[18] = OptCountText(group.taken_count_);
  row[19] = OptCountText(group.taken_sum_);
  return row;
}

void OptGroupStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                                    bool statisticsReset, int32_t periodNumber) {
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
  for (auto& entry : groups_) {
    OptGroupStatInfo& group = *entry.second;
    if (group.shift_start_time_ != 0) {
      // Passing false keeps the quantity and the busy intervals, so the shift can reopen at the
      // same instant. The group already exists, so the call below inserts nothing into the map
      // being iterated.
      SetShiftEndTime(group.GetId(), periodEnd, false);
      SetShiftStartTime(group.GetId(), group.GetName(), periodEnd, group.operator_qty_, false);
      AccrueBreak(group, periodEnd);
      group.end_operator_qty_ = group.operator_qty_;
    }
    FormatRow(MakeRow(group, periodStart, periodEnd, periodLength, periodNumber));
    // Without a reset the totals run on and the next row includes this period's.
    if (statisticsReset) group.ResetPeriod();
  }
  group_file_.Flush();
}

void OptGroupStat::SetShiftStartTime(int32_t groupId, const std::string& groupName, int64_t time,
                                     int32_t operatorQty, bool atPeriodStart) {
  std::unique_ptr<OptGroupStatInfo>& group = groups_[groupId];
  if (!group) {
    group = std::make_unique<OptGroupStatInfo>(groupId, groupName);
    // Only a group first seen at the period start begins with its operators; one that appears
    // later keeps its initial start quantity until the next reset.
    if (atPeriodStart) group->start_operator_qty_ = operatorQty;
  }
  group->shift_start_time_ = time;
  group->operator_qty_ = operatorQty;
}

void OptGroupStat::SetShiftEndTime(int32_t groupId, int64_t time, bool close) {
  OptGroupStatInfo* group = GetOptGroupStatInfo(groupId);
  if (group == nullptr) return;
  // A shift opened at this very instant has no length, and skipping it keeps it from adding its
  // operators to the completed count, as when a period ends exactly at a shift start.
  if (group->shift_start_time_ != 0 && group->shift_start_time_ != time) {
    group->shift_seconds_ += TimeDiff(time, group->shift_start_time_) * group->operator_qty_;
    group->completed_operator_shifts_ += group->operator_qty_;
    group->shift_start_time_ = 0;
  }
  // Charged up to now and restarted here, so a later SetEndBusyTime adds only the seconds after
  // this moment.
  for (OptGroupStatInfo::Busy& busy : group->busy_) {
    group->busy_seconds_ += TimeDiff(time, busy.interval.start) * busy.interval.quantity;
    busy.interval.start = time;
  }
  if (close) {
    group->busy_.clear();
    group->operator_qty_ = 0;
  }
}

void OptGroupStat::SetStartBreakTime(int32_t groupId, int64_t time, int32_t operatorQty) {
  OptGroupStatInfo* group = GetOptGroupStatInfo(groupId);
  // A break start that found no operator free sends nobody away.
  if (group == nullptr || operatorQty <= 0) return;
  // The operators already away are charged before the quantity changes: 2 away since 100 and 1
  // more at 160 book 120 seconds, and from 160 on 3 count.
  AccrueBreak(*group, time);
  group->break_start_time_ = time;
  group->break_qty_ += operatorQty;
}

void OptGroupStat::SetBreakEndTime(int32_t groupId, int64_t time, int32_t operatorQty) {
  OptGroupStatInfo* group = GetOptGroupStatInfo(groupId);
  if (group == nullptr || group->break_start_time_ == 0) return;
  AccrueBreak(*group, time);
  group->break_qty_ = operatorQty < 0 ? 0 : std::max(group->break_qty_ - operatorQty, 0);
  // Once the last operator is back nothing is open: a break that ended at
  // its own start (a wave cut at the shift end, or one restarted by a period
  // end at this instant) left open would be counted from here on.
  if (group->break_qty_ == 0) group->break_start_time_ = 0;
}

void OptGroupStat::SetStartBusyTime(int32_t groupId, int32_t lotId, int32_t batchId,
                                    int32_t downId, int64_t time, int32_t operatorQty) {
  OptGroupStatInfo* group = GetOptGroupStatInfo(groupId);
  if (group == nullptr) return;
  ++group->taken_count_;
  group->taken_sum_ += operatorQty;
  // Lot, batch and down together identify a job, so at most one interval per job is open; a
  // repeated start replaces its time and quantity.
  for (OptGroupStatInfo::Busy& busy : group->busy_) {
    if (busy.lot == lotId && busy.batch == batchId && busy.down == downId) {
      busy.interval = {time, operatorQty};
      return;
    }
  }
  group->busy_.push_back({lotId, batchId, downId, {time, operatorQty}});
}

void OptGroupStat::SetEndBusyTime(int32_t groupId, int32_t lotId, int32_t batchId,
                                  int32_t downId, int64_t time) {
  OptGroupStatInfo* group = GetOptGroupStatInfo(groupId);
  if (group == nullptr) return;
  std::vector<OptGroupStatInfo::Busy>& open = group->busy_;
  for (size_t i = 0; i < open.size(); ++i) {
    const OptGroupStatInfo::Busy& busy = open[i];
    if (busy.lot != lotId || busy.batch != batchId || busy.down != downId) continue;
    group->busy_seconds_ += int64_t{busy.interval.quantity} * TimeDiff(time, busy.interval.start);
    // The sums do not depend on the order of the open intervals.
    open[i] = open.back();
    open.pop_back();
    return;
  }
}

void OptGroupStat::AddWaitTime(int32_t groupId, int64_t queueEnd, int64_t time) {
  // Without a queue end there is no moment to measure from, so no sample is added and the mean
  // stays unaffected.
  if (queueEnd == 0) return;
  if (OptGroupStatInfo* group = GetOptGroupStatInfo(groupId)) {
    group->waits_.Add(TimeDiff(time, queueEnd));
  }
}
