/*
 * Reads push_pull_info into PushPull segments. Read clears the option, then passes each row to
 * ReadRow, which resolves the route stretch, checks it, creates the segment and registers it under
 * its ends and route. Segments sharing a PULL_NAME are linked through the pull id the model holds
 * for that name.
 */
#include "input/PushPullInfoReader.h"

#include <string>

#include "input/RouteStretchCells.h"
#include "input/TableReader.h"
#include "model/ModelData.h"
#include "model/PushPull.h"
#include "model/RouteStretch.h"
#include "model/Step.h"

namespace {

enum Column : int {
  FAB,
  PULL_NAME,
  ROUTE,
  START_STEP,
  START_SUB_STEP,
  END_STEP,
  END_SUB_STEP,
  PULL_WIP,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {PULL_NAME, "PULL_NAME", ColumnRule::kMandatory},
    {ROUTE, "ROUTE", ColumnRule::kMandatory},
    {START_STEP, "START_STEP", ColumnRule::kMandatory},
    {START_SUB_STEP, "START_SUB_STEP", ColumnRule::kMandatory},
    {END_STEP, "END_STEP", ColumnRule::kMandatory},
    {END_SUB_STEP, "END_SUB_STEP", ColumnRule::kMandatory},
    {PULL_WIP, "PULL_WIP", ColumnRule::kMandatory},
});

constexpr StretchColumns kStretch{FAB, ROUTE, START_STEP, START_SUB_STEP, END_STEP, END_SUB_STEP};

void ReadRow(ModelData& model, RouteStretchCells& stretches, const TableRow& row) {
  StretchSteps at;
  if (!stretches.Resolve(row, at)) return;
  // Distinct steps at one position pass, as the comparison is strict: 5 to 5 is kept, 7 to 5 is
  // dropped.
  if (at.start == at.end || at.end->GetPosition() < at.start->GetPosition()) return;
  if (row.IsEmpty(PULL_WIP)) return;
  const int pull_wip = row.Int(PULL_WIP);

  const std::string& name = row.Text(PULL_NAME);
  // The first segment of a name gives the group its id.
  const int group_id = model.FindPullGroup(name);
  // Allocated only after the last check, so a dropped row leaves no segment behind. A negative
  // group id means the name is new, and the segment is told to use its own id.
  auto* segment = new PushPull(name, at.route, at.start, at.end, pull_wip,
                               group_id >= 0 ? group_id : PushPull::kOwnPullId);
  // Must follow construction, which settles the pull id that later rows of this name will find.
  model.JoinPullGroup(name, segment->GetPullId());
  model.AddPushPull(segment);
  model.AppendToList(segment);
  model.AddPushPullStartingAt(at.start, segment);
  model.AddPushPullEndingAt(at.end, segment);
  model.AddPushPullOfRoute(at.route, segment);
  for (Step* step : CollectCoveredSteps(at.route, at.start, at.end)) segment->AddStep(step);
  model.SetOption(OPTION_PUSH_PULL, true);
}

}  // namespace

void PushPullInfoReader::Read(ModelData& model) {
  model.SetOption(OPTION_PUSH_PULL, false);
  RouteStretchCells stretches(model, kStretch, kEmptyCellName);
  TableReader reader(model, TABLE_PUSH_PULL_INFO, kColumns);
  reader.Read([&](const TableRow& row) { ReadRow(model, stretches, row); });
}
