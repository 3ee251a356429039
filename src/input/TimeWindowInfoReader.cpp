/*
 * Builds time windows in two passes. ReadRow resolves the row's stretch of steps, converts its
 * hours and priorities, and only then creates a TimeWindow and files it in the model's indexes.
 * Read then walks the list of all windows and joins each end step to the windows filed under it as
 * start step, so the second pass depends on the indexes that the first one fills.
 */
#include "input/TimeWindowInfoReader.h"

#include <cstdint>

#include "input/RouteStretchCells.h"
#include "input/TableReader.h"
#include "kernel/TimeUnits.h"
#include "model/ModelData.h"
#include "model/RouteStretch.h"
#include "model/Step.h"
#include "model/TimeWindow.h"

namespace {

enum Column : int {
  FAB,
  TIME_WINDOW_NAME,
  ROUTE,
  START_STEP,
  START_SUB_STEP,
  END_STEP,
  END_SUB_STEP,
  TIME_CONSTRAINT,
  PRIORITY,
  TRIGGER_TIME,
  TRIGGER_PRIORITY,
  TRIGGER_TIME_2,
  TRIGGER_PRIORITY_2,
  EXPIRE_PRIORITY,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {TIME_WINDOW_NAME, "TIME_WINDOW_NAME", ColumnRule::kMandatory},
    {ROUTE, "ROUTE", ColumnRule::kMandatory},
    {START_STEP, "START_STEP", ColumnRule::kMandatory},
    {START_SUB_STEP, "START_SUB_STEP", ColumnRule::kOptional},
    {END_STEP, "END_STEP", ColumnRule::kMandatory},
    {END_SUB_STEP, "END_SUB_STEP", ColumnRule::kOptional},
    {TIME_CONSTRAINT, "TIME_CONSTRAINT", ColumnRule::kMandatory},
    {PRIORITY, "PRIORITY", ColumnRule::kMandatory},
    {TRIGGER_TIME, "TRIGGER_TIME", ColumnRule::kMandatory},
    {TRIGGER_PRIORITY, "TRIGGER_PRIORITY", ColumnRule::kOptional},
    {TRIGGER_TIME_2, "TRIGGER_TIME_2", ColumnRule::kOptional},
    {TRIGGER_PRIORITY_2, "TRIGGER_PRIORITY_2", ColumnRule::kOptional},
    {EXPIRE_PRIORITY, "EXPIRE_PRIORITY", ColumnRule::kOptional},
});

// The entries are positional: fab, route, then step and sub-step of the start and of the end.
// Swapping two would still compile and resolve the wrong cells.
constexpr StretchColumns kStretch{FAB, ROUTE, START_STEP, START_SUB_STEP, END_STEP, END_SUB_STEP};

// The empty cell is tested first because Seconds would read it as 0, which is a valid trigger time
// and not the same as the fallback.
int64_t HoursOr(const TableRow& row, int column, int64_t fallback) {
  return row.IsEmpty(column) ? fallback : row.Seconds(column, kSecondsPerHour);
}

int IntOr(const TableRow& row, int column, int fallback) {
  return row.IsEmpty(column) ? fallback : row.Int(column);
}

void ReadRow(ModelData& model, RouteStretchCells& stretches, const TableRow& row) {
  StretchSteps at;
  if (!stretches.Resolve(row, at)) return;
  if (at.start == at.end || at.end->GetPosition() < at.start->GetPosition()) return;
  if (row.IsEmpty(TIME_CONSTRAINT)) return;
  const int64_t limit = row.Seconds(TIME_CONSTRAINT, kSecondsPerHour);
  // Tested after the cut to whole seconds, so a tiny positive limit is dropped too: 0.0001 hours
  // is 0.36 s and becomes 0.
  if (limit <= 0) return;
  const int64_t trigger = HoursOr(row, TRIGGER_TIME, limit);
  // The fallbacks chain. With a limit of 4 hours and both trigger cells empty, both triggers are
  // 14400 s; with TRIGGER_TIME 2 alone, both are 7200 s.
  const int64_t trigger_2 = HoursOr(row, TRIGGER_TIME_2, trigger);
  if (trigger < 0 || trigger_2 < 0) return;
  // Read first because the other three fall back to it: PRIORITY 5 and EXPIRE_PRIORITY 1 alone
  // give triggers of 5 and an expiry of 1. All four are converted before the window is allocated,
  // so a refused cell leaves no window behind.
  const int priority = IntOr(row, PRIORITY, 0);
  const int trigger_priority = IntOr(row, TRIGGER_PRIORITY, priority);
  const int trigger_priority_2 = IntOr(row, TRIGGER_PRIORITY_2, priority);
  const int expire_priority = IntOr(row, EXPIRE_PRIORITY, priority);

  // Level k of the priorities is the one taken when expiry k fires: 0 at the
  // limit, 1 and 2 at the two trigger times.
  auto* window = new TimeWindow(row.Text(TIME_WINDOW_NAME), at.route, at.start, at.end, limit,
                                {trigger, trigger_2},
                                {expire_priority, trigger_priority, trigger_priority_2}, priority);
  model.AddTimeWindow(window);
  model.AppendToList(window);
  // The linking pass in Read finds following windows through this index; a window not filed here
  // would never follow another.
  model.AddTimeWindowStartingAt(at.start, window);
  model.AddTimeWindowEndingAt(at.end, window);
  model.AddTimeWindowOfRoute(at.route, window);
  for (Step* step : CollectCoveredSteps(at.route, at.start, at.end)) window->AddStep(step);
  model.SetOption(OPTION_TIME_WINDOW, true);
}

}  // namespace

void TimeWindowInfoReader::Read(ModelData& model) {
  model.SetOption(OPTION_TIME_WINDOW, false);
  RouteStretchCells stretches(model, kStretch, kEmptyCellName);
  TableReader reader(model, TABLE_TIME_WINDOW_INFO, kColumns);
  reader.Read([&](const TableRow& row) { ReadRow(model, stretches, row); });
  // Linked once all files are read, so that a window may follow one of
  // another file.
  for (TimeWindow* window : model.ViewAllTimeWindows()) {
    // If A ends at the step where B and C start, A gets both. ReadRow drops rows with one step at
    // both ends, so a window made here is never linked to itself.
    for (TimeWindow* next : model.ViewTimeWindowsStartingAt(window->GetEndStep())) {
      window->AddLinkedWindow(next);
    }
  }
}
