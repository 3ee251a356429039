#pragma once
// Time-window statistics: per registered time window (a limit on the time a
// lot may take from a start step to an end step of its route), the lots that
// entered and left it, exceeded its limit or reached its trigger, their
// cycle time in the window and the time-weighted WIP, one row per window and
// report period in "stat_timewindow.csv".
//
// A lot is in a window from its start record to its end record. Its time in
// the window is booked from its accounting start, which each period end moves
// to the period end, so no stretch is booked twice; its cycle time always
// runs from its real entry. A lot that entered before the statistics start
// counts as start WIP, booked from the statistics start.
//
// Without STATISTICS_RESET the counts and samples run over the whole run
// (each row covers the run so far); with it each row covers its own period
// and the end WIP becomes the next start WIP. Samples are kept as running
// figures, never as lists, so nothing grows with the run.
//
// Statistics thread during the run; simulation thread while the model is
// built and in the last end report. No lock. Once the entry pool and the lot
// maps are warm, no lot record allocates.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "stats/IdIndex.h"
#include "stats/RecyclingPool.h"
#include "stats/SampleAggregate.h"
#include "stats/SmallIdMap.h"
#include "stats/StatOutputFile.h"
#include "stats/StatPeriod.h"

// One lot inside one window.
struct TimeWindowLotInfo {
  int64_t accounting_start = 0;  // WIP time is booked from here
  int64_t entry_time = 0;        // the start record's time; the cycle time runs from here
  int32_t wafers = 0;
  bool exceeded = false;  // already counted as having exceeded the limit
  bool pool_in_use = false;
  size_t pool_slot = 0;
  void Reset() {
    accounting_start = 0;
    entry_time = 0;
    wafers = 0;
    exceeded = false;
  }
};

// The record of one time window. A step that is a sub-step is named by its
// parent step and its own name as sub-step; a plain step has an empty
// sub-step.
class TimeWindowStatInfo {
 public:
  TimeWindowStatInfo(std::string name, std::string routeName, std::string startStep,
                     std::string startSubStep, std::string endStep, std::string endSubStep,
                     int64_t limitSeconds);

  const std::string& GetName() const { return name_; }
  const std::string& GetRouteName() const { return route_name_; }
  const std::string& GetStartStep() const { return start_step_; }
  const std::string& GetStartSubStep() const { return start_sub_step_; }
  const std::string& GetEndStep() const { return end_step_; }
  const std::string& GetEndSubStep() const { return end_sub_step_; }
  int64_t GetLimitSeconds() const { return limit_seconds_; }

  // The counts start again; the start WIP takes the end WIP. Lots in the
  // window stay.
  void ResetPeriod();

  int32_t started_lots_ = 0;
  int32_t started_wafers_ = 0;
  int32_t completed_lots_ = 0;
  int32_t completed_wafers_ = 0;
  int32_t exceeded_lots_ = 0;
  int32_t exceeded_wafers_ = 0;
  int32_t triggered_lots_ = 0;
  int32_t triggered_wafers_ = 0;
  int32_t start_wip_lots_ = 0;
  int32_t start_wip_wafers_ = 0;
  int32_t end_wip_lots_ = 0;
  int32_t end_wip_wafers_ = 0;
  SampleAggregate<int64_t> cycle_times_;  // seconds from entry, one per lot that left
  int64_t wip_lot_seconds_ = 0;
  int64_t wip_wafer_seconds_ = 0;
  SmallIdMap<TimeWindowLotInfo*> lots_;  // by lot id; entries of the pool

 private:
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
  static constexpr size_t COLUMN_COUNT = 30;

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

  // ---- Lot records. A window never registered ignores them.
  // The lot enters at entryTime; its WIP time counts from accountingStart
  // (entryTime raised to the statistics start). beforeStart: it entered
  // before the statistics start and counts as start WIP. A lot already in
  // the window (the held-back part of a split lot) is not counted again: it
  // keeps its entry, and its wafers join it.
  void SetStartTimeWindowLot(int32_t windowId, int32_t lotId, int32_t wafers, int64_t entryTime,
                             int64_t accountingStart, bool beforeStart);
  // The lot leaves: one cycle sample; nothing for a lot not in the window.
  void SetEndTimeWindowLot(int32_t windowId, int32_t lotId, int64_t time);
  // Counted once until the lot leaves. A lot not in the window is reported.
  void SetExceedTimeLot(int32_t windowId, int32_t lotId);
  // Every trigger counts, except for a lot counted as exceeded. A lot not
  // in the window is reported.
  void SetTriggerLotTime(int32_t windowId, int32_t lotId);

  // One row per window in ascending id. statStart and simEnd decide the
  // shown bounds: a bound equal to them is shown as it is, any other one
  // second later.
  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber, int64_t statStart,
                        int64_t simEnd);
  // Writes the rows waiting in the buffer.
  void AppendToFile();

  size_t GetEntriesInUse() const { return entry_pool_.InUseCount(); }
  size_t GetEntriesOwned() const { return entry_pool_.OwnedCount(); }
  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }

 private:
  // The window's entry of the lot, or null after printing the operation's
  // line when the window does not hold the lot.
  TimeWindowLotInfo* FindLot(TimeWindowStatInfo& window, int32_t lotId, const char* operation);
  void AddRow(const TimeWindowStatInfo& window, const StatPeriod& period, int64_t statStart,
              int64_t simEnd, int64_t waitingSeconds, int64_t waitingLimit, int32_t waitingLots);

  std::map<int32_t, std::unique_ptr<TimeWindowStatInfo>> windows_;
  // Every start and end of a lot in a window looks the window up.
  IdIndex<TimeWindowStatInfo> windows_by_id_;
  RecyclingPool<TimeWindowLotInfo> entry_pool_;
  StatOutputFile window_file_;
  std::string row_;  // reused for every row
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
};
