#include "stats/EqptGroupStat.h"

#include <string_view>

namespace {

// Stand-in header line; the full collector writes its columns.
constexpr std::string_view kGroupHeader = "EqptGroupStat";

}  // namespace

EqptGroupStat::EqptGroupStat(const std::string& outputFolder)
    : group_file_(outputFolder, "stat_eqptgroup.csv") {}

void EqptGroupStat::AddEqptGroup(int32_t groupId, const std::string& groupName,
                                 const std::string& fabName) {
  groups_[groupId] = std::make_unique<EqptGroupStatInfo>(groupId, groupName, fabName);
}

EqptGroupStatInfo* EqptGroupStat::GetEqptGroupStatInfo(int32_t groupId) const {
  const auto it = groups_.find(groupId);
  return it == groups_.end() ? nullptr : it->second.get();
}

EqptGroupLotRecord* EqptGroupStat::GetLotRecord() {
  if (free_lot_records_.empty()) return &lot_records_.emplace_back();
  EqptGroupLotRecord* record = free_lot_records_.back();
  free_lot_records_.pop_back();
  *record = EqptGroupLotRecord{};
  return record;
}

void EqptGroupStat::ReleaseLotRecord(EqptGroupLotRecord* record) {
  if (record != nullptr) free_lot_records_.push_back(record);
}

void EqptGroupStat::WriteHeader() { group_file_.WriteHeader(kGroupHeader); }

void EqptGroupStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd,
                                     int64_t periodLength, bool statisticsReset,
                                     int32_t periodNumber) {
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
  for (auto& entry : groups_) entry.second->interval_times_.clear();
}

void EqptGroupStat::SetStartLoadedTime(int32_t, int32_t, const std::vector<int32_t>&, int64_t,
                                       int64_t) {}

void EqptGroupStat::SetCompletedLoadTime(int32_t groupId, int32_t lotId,
                                         const std::vector<int32_t>& /*chambers*/,
                                         int32_t /*waferQty*/, int64_t time, bool completion,
                                         bool /*beforeStart*/) {
  // The process start is kept with the lot, for its interval samples.
  if (completion) return;
  const EqptGroupStatInfo* group = GetEqptGroupStatInfo(groupId);
  if (group == nullptr) return;
  const auto held = group->lots_.find(lotId);
  if (held != group->lots_.end()) held->second->process_start_time = time;
}

void EqptGroupStat::SetPartialCompleteLot(int32_t, int32_t, const std::vector<int32_t>&,
                                          int64_t) {}

void EqptGroupStat::SetCompletedLot(int32_t groupId, int32_t lotId,
                                    const std::vector<int32_t>& /*chambers*/, int64_t time) {
  // The step is over for the lot: its record goes back to the pool.
  RemoveLot(groupId, lotId, time);
}

void EqptGroupStat::SetEndHoldLotTime(int32_t, int32_t, int64_t) {}

void EqptGroupStat::SetSplitLot(int32_t, int32_t, int32_t, int64_t) {}

void EqptGroupStat::SetMergeLot(int32_t, int32_t, int64_t) {}

void EqptGroupStat::RemoveLot(int32_t groupId, int32_t lotId, int64_t /*time*/) {
  EqptGroupStatInfo* group = GetEqptGroupStatInfo(groupId);
  if (group == nullptr) return;
  const auto it = group->lots_.find(lotId);
  if (it == group->lots_.end()) return;
  ReleaseLotRecord(it->second);
  group->lots_.erase(it);
}
