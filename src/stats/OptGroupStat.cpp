#include "stats/OptGroupStat.h"

#include <string_view>

namespace {

// Stand-in header line; the full collector writes its columns.
constexpr std::string_view kOptGroupHeader = "OptGroupStat";

}  // namespace

OptGroupStat::OptGroupStat(const std::string& outputFolder)
    : group_file_(outputFolder, "stat_optgroup.csv") {}

OptGroupStatInfo* OptGroupStat::GetOptGroupStatInfo(int32_t groupId) const {
  const auto it = groups_.find(groupId);
  return it == groups_.end() ? nullptr : it->second.get();
}

void OptGroupStat::WriteHeader() { group_file_.WriteHeader(kOptGroupHeader); }

void OptGroupStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                                    bool statisticsReset, int32_t periodNumber) {
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
  for (auto& entry : groups_) entry.second->operator_wait_times_.clear();
}

void OptGroupStat::SetShiftStartTime(int32_t groupId, const std::string& groupName, int64_t time,
                                     int32_t operatorQty, bool atPeriodStart) {
  std::unique_ptr<OptGroupStatInfo>& group = groups_[groupId];
  if (!group) {
    group = std::make_unique<OptGroupStatInfo>(groupId, groupName);
    if (atPeriodStart) group->start_operator_qty_ = operatorQty;
  }
  group->shift_start_time_ = time;
  group->operator_qty_ = operatorQty;
}

void OptGroupStat::SetShiftEndTime(int32_t, int64_t, bool) { ++shift_end_count_; }

void OptGroupStat::SetBreakEndTime(int32_t, int64_t) { ++break_end_count_; }

void OptGroupStat::SetStartBusyTime(int32_t groupId, int32_t lotId, int32_t batchId,
                                    int32_t downId, int64_t time, int32_t operatorQty) {
  ++busy_start_count_;
  last_busy_start_ = {groupId, lotId, batchId, downId, time, operatorQty};
}

void OptGroupStat::SetEndBusyTime(int32_t groupId, int32_t lotId, int32_t batchId,
                                  int32_t downId, int64_t time) {
  ++busy_end_count_;
  last_busy_end_ = {groupId, lotId, batchId, downId, time, 0};
}
