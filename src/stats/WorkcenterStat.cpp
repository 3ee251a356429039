#include "stats/WorkcenterStat.h"

#include <string_view>

namespace {

// Stand-in header lines; the full collector writes its columns.
constexpr std::string_view kWorkcenterHeader = "WorkcenterStat";
constexpr std::string_view kWorkcenterEqptHeader = "WorkcenterEqptStat";

}  // namespace

WorkcenterStat::WorkcenterStat(const std::string& outputFolder)
    : workcenter_file_(outputFolder, "stat_workcenter_0.csv"),
      eqpt_file_(outputFolder, "stat_workcenter_eqpt_0.csv") {}

WorkcenterStatInfo* WorkcenterStat::GetWorkcenterStatInfo(int32_t workCenterId) const {
  const auto it = workcenters_.find(workCenterId);
  return it == workcenters_.end() ? nullptr : it->second.get();
}

void WorkcenterStat::SetOutput(bool on) {
  workcenter_file_.SetOutput(on);
  eqpt_file_.SetOutput(on);
}

void WorkcenterStat::WriteHeader() { workcenter_file_.WriteHeader(kWorkcenterHeader); }

void WorkcenterStat::WriteEqptHeader() { eqpt_file_.WriteHeader(kWorkcenterEqptHeader); }

void WorkcenterStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd,
                                      int64_t periodLength, bool statisticsReset,
                                      int32_t periodNumber) {
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
}

void WorkcenterStat::AppendToFile() {
  ++append_count_;
  workcenter_file_.Flush();
}

void WorkcenterStat::AppendEqptToFile() {
  ++eqpt_append_count_;
  eqpt_file_.Flush();
}

void WorkcenterStat::InsertLot(int32_t workCenterId, int32_t rootLotId, int32_t waferQty,
                               int64_t clampedTime, int64_t /*time*/, bool /*beforeStart*/,
                               const std::string& workCenterName, const std::string& fabName) {
  std::unique_ptr<WorkcenterStatInfo>& record = workcenters_[workCenterId];
  if (!record) record = std::make_unique<WorkcenterStatInfo>(workCenterId, workCenterName, fabName);
  record->touched_ = true;
  WorkcenterLotEntry*& entry = record->lots_[rootLotId];
  if (entry == nullptr) {
    entry = GetLotEntry();
    entry->wafer_qty = waferQty;
    entry->entry_time = clampedTime;
  }
}

void WorkcenterStat::SetStartLoadTime(int32_t, int32_t, int32_t, const std::string&, int64_t) {}

void WorkcenterStat::SetCompletedLotInfo(int32_t workCenterId, int32_t /*eqptId*/, int32_t lotId,
                                         int64_t /*time*/, int64_t /*queueTime*/,
                                         int64_t /*processTime*/, int32_t /*waferQty*/,
                                         bool /*mainFlow*/, bool /*optionalStep*/) {
  WorkcenterStatInfo* record = GetWorkcenterStatInfo(workCenterId);
  if (record == nullptr) return;
  record->touched_ = true;
  const auto held = record->lots_.find(lotId);
  if (held == record->lots_.end()) return;
  RemoveLot(held->second);
  record->lots_.erase(held);
}

void WorkcenterStat::SetSplitLot(int32_t, int32_t, int32_t, int64_t) {}

void WorkcenterStat::SetMergeLot(int32_t, int32_t, int32_t, int64_t) {}

WorkcenterLotEntry* WorkcenterStat::GetLotEntry() {
  if (free_entries_.empty()) return &entries_.emplace_back();
  WorkcenterLotEntry* entry = free_entries_.back();
  free_entries_.pop_back();
  *entry = WorkcenterLotEntry{};
  return entry;
}

void WorkcenterStat::RemoveLot(WorkcenterLotEntry* entry) {
  if (entry != nullptr) free_entries_.push_back(entry);
}
