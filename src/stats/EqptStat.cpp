#include "stats/EqptStat.h"

#include <string_view>

#include "platform/FilePath.h"
#include "stats/StatUtil.h"

namespace {

// Stand-in header line; the full collector writes its columns.
constexpr std::string_view kEqptHeader = "EqptStat";
constexpr const char* kStateLogHeader = "Equipment,Chamber,State,StartTime,EndTime,Remark";

}  // namespace

void EqptStatInfo::OpenWaitInterval(int64_t time) {
  if (wait_open_) return;
  wait_open_ = true;
  wait_start_ = time;
}

void EqptStatInfo::CloseWaitInterval(int64_t time) {
  if (!wait_open_) return;
  wait_open_ = false;
  if (time > wait_start_) wait_total_ += time - wait_start_;
}

void EqptStatInfo::CloseHandling(int32_t key, int64_t time) {
  const auto start = handling_start_times_.find(key);
  if (start == handling_start_times_.end()) return;
  const int64_t span = TimeDiff(time, start->second);
  if (span > 0) handling_time_total_ += span;
  handling_start_times_.erase(start);
}

EqptStat::EqptStat(const std::string& outputFolder)
    : output_folder_(outputFolder), eqpt_file_(outputFolder, "stat_eqpt.csv") {}

void EqptStat::AddEquipment(int32_t eqptId, const std::string& eqptName,
                            const std::string& fabName,
                            const std::map<int32_t, std::string>& chamberNames,
                            int64_t /*statStartTime*/) {
  equipment_[eqptId] = std::make_unique<EqptStatInfo>(eqptId, eqptName, fabName, chamberNames);
}

EqptStatInfo* EqptStat::GetEqptStatInfo(int32_t eqptId) const {
  const auto it = equipment_.find(eqptId);
  return it == equipment_.end() ? nullptr : it->second.get();
}

void EqptStat::WriteHeader() { eqpt_file_.WriteHeader(kEqptHeader); }

void EqptStat::SetEqptTrace(bool on) {
  state_log_on_ = on;
  WriteStateLogHeader();
  state_log_rows_ = 0;
  state_log_flushes_ = 0;
  state_log_file_number_ = 0;
  if (on) {
    StatOutputFile::WriteText(platform::joinPath(output_folder_, "trace_equipment_0.csv"),
                              state_log_buffer_, false);
  }
  state_log_buffer_.clear();
}

void EqptStat::WriteStateLogHeader() { AppendStateLogRow(kStateLogHeader); }

void EqptStat::AppendStateLogRow(const std::string& cells) {
  state_log_buffer_ += cells;
  state_log_buffer_ += '\n';
  ++state_log_rows_;
  if (state_log_rows_ >= STATE_LOG_ROW_LIMIT ||
      state_log_buffer_.size() >= StatOutputFile::FLUSH_BYTES)
    AppendStateLogToFile();
}

void EqptStat::AppendStateLogToFile() {
  if (state_log_on_) {
    ++state_log_flushes_;
    const bool newFile = state_log_flushes_ % STATE_LOG_FLUSHES_PER_FILE == 0;
    if (newFile) ++state_log_file_number_;
    const std::string path = platform::joinPath(
        output_folder_, "trace_equipment_" + std::to_string(state_log_file_number_) + ".csv");
    StatOutputFile::WriteText(path, state_log_buffer_, !newFile);
  }
  state_log_rows_ = 0;
  state_log_buffer_.clear();
  // The next file starts with the header.
  if (state_log_on_ && (state_log_flushes_ + 1) % STATE_LOG_FLUSHES_PER_FILE == 0)
    WriteStateLogHeader();
}

void EqptStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                                bool statisticsReset, int32_t periodNumber,
                                EqptGroupStat* /*groupStat*/) {
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
  for (auto& entry : equipment_) entry.second->interval_times_.clear();
  AppendStateLogToFile();
}

void EqptStat::SetStartLoadTime(int32_t eqptId, int32_t lotId, int32_t batchId,
                                int32_t /*waferQty*/, const std::vector<int32_t>& /*chambers*/,
                                int64_t time, int32_t /*recipeId*/, bool /*beforeStart*/) {
  if (EqptStatInfo* eqpt = GetEqptStatInfo(eqptId))
    eqpt->OpenHandling(EqptStatInfo::HandlingKey(lotId, batchId), time);
}

void EqptStat::SetEndLotQueueForMachTime(int32_t, int32_t, int32_t, int64_t, int64_t) {}

void EqptStat::SetStartProcessLotInfo(int32_t eqptId, int32_t lotId, int32_t /*batchId*/,
                                      int32_t /*recipeId*/, const std::vector<int32_t>& chambers,
                                      int64_t time, bool extraChamber, double /*thp*/,
                                      int32_t /*waferQty*/, int32_t /*batchWlType*/,
                                      int32_t /*maxLotInBatch*/) {
  ++process_start_count_;
  last_process_start_ = {eqptId, lotId, chambers, time, extraChamber};
}

void EqptStat::SetPartialCompleteLot(int32_t, int32_t, int32_t, int32_t,
                                     const std::vector<int32_t>&, int64_t, double) {}

void EqptStat::SetCompleteProcessLotInfo(int32_t, int32_t, const std::vector<int32_t>&, int64_t,
                                         double, int32_t) {}

// The unload opened its handling interval at its start; a batch's first lot
// closes it for the batch.
void EqptStat::SetEndMachBusyTime(int32_t eqptId, int32_t lotId, int32_t batchId,
                                  int32_t /*waferQty*/, int64_t time) {
  if (EqptStatInfo* eqpt = GetEqptStatInfo(eqptId))
    eqpt->CloseHandling(EqptStatInfo::HandlingKey(lotId, batchId), time);
}

void EqptStat::SetStartMachDownTime(int32_t eqptId, int32_t chamberId, int32_t downId,
                                    int64_t time, const std::string& downKindName, double thp,
                                    const std::string& downText) {
  down_starts_.push_back({eqptId, chamberId, downId, time, downKindName, thp, downText});
}

void EqptStat::SetEndMachDownTime(int32_t eqptId, int32_t chamberId, int32_t downId,
                                  int64_t time, const std::string& downKindName, double thp) {
  down_ends_.push_back({eqptId, chamberId, downId, time, downKindName, thp, {}});
}

void EqptStat::SetEqptShiftEndTime(int32_t, int32_t, int64_t, EqptGroupStat*) {}
