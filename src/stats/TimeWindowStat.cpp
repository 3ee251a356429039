#include "stats/TimeWindowStat.h"

#include <string_view>

namespace {

// Stand-in header line; the full collector writes its columns.
constexpr std::string_view kWindowHeader = "TimeWindowStat";

}  // namespace

TimeWindowStatInfo::TimeWindowStatInfo(int32_t id, std::string name, std::string routeName,
                                       std::string startStep, std::string startSubStep,
                                       std::string endStep, std::string endSubStep,
                                       int64_t limitSeconds)
    : id_(id),
      name_(std::move(name)),
      route_name_(std::move(routeName)),
      start_step_(std::move(startStep)),
      start_sub_step_(std::move(startSubStep)),
      end_step_(std::move(endStep)),
      end_sub_step_(std::move(endSubStep)),
      limit_seconds_(limitSeconds) {}

TimeWindowStat::TimeWindowStat(const std::string& outputFolder, bool outputOn)
    : window_file_(outputFolder, "stat_timewindow.csv") {
  window_file_.SetOutput(outputOn);
}

void TimeWindowStat::AddTimeWindow(int32_t windowId, const std::string& name,
                                   const std::string& routeName, const std::string& startStep,
                                   const std::string& startSubStep, const std::string& endStep,
                                   const std::string& endSubStep, int64_t limitSeconds) {
  std::unique_ptr<TimeWindowStatInfo>& window = windows_[windowId];
  if (window) return;
  window = std::make_unique<TimeWindowStatInfo>(windowId, name, routeName, startStep,
                                                startSubStep, endStep, endSubStep, limitSeconds);
}

TimeWindowStatInfo* TimeWindowStat::GetTimeWindowStatInfo(int32_t windowId) const {
  const auto it = windows_.find(windowId);
  return it == windows_.end() ? nullptr : it->second.get();
}

void TimeWindowStat::WriteHeader() { window_file_.WriteHeader(kWindowHeader); }

void TimeWindowStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd,
                                      int64_t periodLength, bool statisticsReset,
                                      int32_t periodNumber) {
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
}

void TimeWindowStat::SetStartTimeWindowLot(int32_t, int32_t, int32_t, int64_t, int64_t, bool) {}

void TimeWindowStat::SetEndTimeWindowLot(int32_t, int32_t, int64_t) {}
