#pragma once
// Time-window statistics: per registered time window, the lots that entered
// and left it, exceeded its limit or reached its trigger, into
// "stat_timewindow.csv".
//
// Stand-in: the window registry, the per-window fields that the statistics
// manager changes directly, the switch and the header writer are real; the
// entries and exits do nothing yet and the period end only counts itself.
// The figures and the rows come with the full collector.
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

// The record of one time window.
class TimeWindowStatInfo {
 public:
  struct LotEntry {
    int32_t wafer_qty = 0;
    int64_t entry_time = 0;
  };

  TimeWindowStatInfo(int32_t id, std::string name, std::string routeName, std::string startStep,
                     std::string startSubStep, std::string endStep, std::string endSubStep,
                     int64_t limitSeconds);

  int32_t GetId() const { return id_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetRouteName() const { return route_name_; }
  const std::string& GetStartStep() const { return start_step_; }
  const std::string& GetStartSubStep() const { return start_sub_step_; }
  const std::string& GetEndStep() const { return end_step_; }
  const std::string& GetEndSubStep() const { return end_sub_step_; }
  int64_t GetLimitSeconds() const { return limit_seconds_; }

  std::map<int32_t, LotEntry> lots_;         // lots in the window, by lot id
  std::vector<int32_t> exceeded_lot_ids_;    // lots that exceeded the limit
  int32_t exceeded_lots_ = 0;
  int32_t exceeded_wafers_ = 0;
  int32_t triggered_lots_ = 0;
  int32_t triggered_wafers_ = 0;

 private:
  int32_t id_;
  std::string name_;
  std::string route_name_;
  std::string start_step_;
  std::string start_sub_step_;
  std::string end_step_;
  std::string end_sub_step_;
  int64_t limit_seconds_;
};

class TimeWindowStat {
 public:
  TimeWindowStat(const std::string& outputFolder, bool outputOn);
  TimeWindowStat(const TimeWindowStat&) = delete;
  TimeWindowStat& operator=(const TimeWindowStat&) = delete;

  // A window registered before keeps its record.
  void AddTimeWindow(int32_t windowId, const std::string& name, const std::string& routeName,
                     const std::string& startStep, const std::string& startSubStep,
                     const std::string& endStep, const std::string& endSubStep,
                     int64_t limitSeconds);
  // Null for a window that was never registered.
  TimeWindowStatInfo* GetTimeWindowStatInfo(int32_t windowId) const;

  void SetOutput(bool on) { window_file_.SetOutput(on); }
  bool IsOutputOn() const { return window_file_.IsOutputOn(); }
  // The header (truncating the file) is written only while the switch is on.
  void WriteHeader();

  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber);

  void SetStartTimeWindowLot(int32_t windowId, int32_t lotId, int32_t waferQty, int64_t time,
                             int64_t clampedTime, bool beforeStart);
  void SetEndTimeWindowLot(int32_t windowId, int32_t lotId, int64_t time);

  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }

 private:
  std::map<int32_t, std::unique_ptr<TimeWindowStatInfo>> windows_;
  StatOutputFile window_file_;
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
};
