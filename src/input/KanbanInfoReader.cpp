/*
 * Turns the rows of the kanban table into Kanban objects and enters them in the model's lookups.
 * Read hands each row to ReadRow, which resolves the stretch, checks the limits and pairs the
 * start and end steps. ClusterStart moves a start back before its kanban is built, so the lookups
 * by start step and by equipment group use the moved step, not the one the row names.
 */
#include "input/KanbanInfoReader.h"

#include <string>
#include <unordered_set>

#include "input/RouteStretchCells.h"
#include "input/TableReader.h"
#include "model/Kanban.h"
#include "model/ModelData.h"
#include "model/RouteStretch.h"
#include "model/Step.h"

namespace {

enum Column : int {
  FAB,
  KANBAN_NAME,
  ROUTE,
  START_STEP,
  START_SUB_STEP,
  END_STEP,
  END_SUB_STEP,
  MAX_LOT,
  WIP_THRESHOLD_LOWER_LOT,
  WIP_THRESHOLD_LOWER_KANBAN,
  WIP_THRESHOLD_UPPER_LOT,
  WIP_THRESHOLD_UPPER_KANBAN,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {KANBAN_NAME, "KANBAN_NAME", ColumnRule::kMandatory},
    {ROUTE, "ROUTE", ColumnRule::kMandatory},
    {START_STEP, "START_STEP", ColumnRule::kMandatory},
    {START_SUB_STEP, "START_SUB_STEP", ColumnRule::kOptional},
    {END_STEP, "END_STEP", ColumnRule::kMandatory},
    {END_SUB_STEP, "END_SUB_STEP", ColumnRule::kOptional},
    {MAX_LOT, "MAX_LOT", ColumnRule::kMandatory},
    {WIP_THRESHOLD_LOWER_LOT, "WIP_THRESHOLD_LOWER_LOT", ColumnRule::kOptional},
    {WIP_THRESHOLD_LOWER_KANBAN, "WIP_THRESHOLD_LOWER_KANBAN", ColumnRule::kOptional},
    {WIP_THRESHOLD_UPPER_LOT, "WIP_THRESHOLD_UPPER_LOT", ColumnRule::kOptional},
    {WIP_THRESHOLD_UPPER_KANBAN, "WIP_THRESHOLD_UPPER_KANBAN", ColumnRule::kOptional},
});

constexpr StretchColumns kStretch{FAB, ROUTE, START_STEP, START_SUB_STEP, END_STEP, END_SUB_STEP};

// The first step of the litho cluster the step lies in: back along the route
// while the step is a cluster step other than the cluster's first, stopping
// at a step outside any cluster. Null when the route runs out first (or its
// links loop back).
Step* ClusterStart(Step* step) {
  std::unordered_set<const Step*> seen;
  // With orders 0, 1 and 2 and the start mark on 0, a step of order 2 goes back twice. A step of
  // order -1 is returned at once.
  while (step->GetLithoClusterOrder() != -1 && !step->IsLithoClusterStart()) {
    if (!seen.insert(step).second) return nullptr;
    step = step->GetPreviousStep();
    if (step == nullptr) return nullptr;
  }
  return step;
}

void ReadRow(ModelData& model, RouteStretchCells& stretches, const TableRow& row) {
  StretchSteps at;
  if (!stretches.Resolve(row, at)) return;
  if (row.IsEmpty(MAX_LOT)) return;
  const int max_lots = row.Int(MAX_LOT);
  if (max_lots <= 0) return;
  const int lower_lot = row.Int(WIP_THRESHOLD_LOWER_LOT);
  const int lower_kanban = row.Int(WIP_THRESHOLD_LOWER_KANBAN);
  const int upper_lot = row.Int(WIP_THRESHOLD_UPPER_LOT);
  const int upper_kanban = row.Int(WIP_THRESHOLD_UPPER_KANBAN);
  // Equal thresholds pass. An empty cell counts as 0, so a lower limit of 3 with an empty upper
  // one drops the row.
  if (upper_kanban < lower_kanban || upper_lot < lower_lot) return;

  const std::string& name = row.Text(KANBAN_NAME);
  for (Step* start : CollectAlternativeSteps(at.start)) {
    for (Step* end : CollectAlternativeSteps(at.end)) {
      // Two options with one start and one end each give four pairs, of which the two with equal
      // options are kept.
      if (start->GetAlternativeOption() != end->GetAlternativeOption()) continue;
      Step* first = ClusterStart(start);
      // The check sits inside the pair loop, so a start without a cluster start is reported only
      // if some end shares its option.
      if (first == nullptr) {
        row.Fatal("kanban info error,row:" + std::to_string(row.GetDataLineNumber()) +
                  ",start step is in litho cluster step but the LC start is NULL");
      }
      // Each pair gets its own object with the full limits of the row; the limits are not divided
      // among the options.
      auto* kanban = new Kanban(name, at.route, first, end, max_lots);
      kanban->SetWipThresholds(lower_lot, upper_lot, lower_kanban, upper_kanban);
      model.AddKanban(kanban);
      model.AppendToList(kanban);
      model.AddKanbanName(name, kanban);
      model.AddKanbanStartingAt(first, kanban);
      model.AddKanbanOfGroup(first->GetEquipmentGroup(), kanban);
      model.AddKanbanEndingAt(end, kanban);
      model.AddKanbanOfRoute(at.route, kanban);
    }
  }
  model.SetOption(OPTION_KANBAN, true);
}

}  // namespace

void KanbanInfoReader::Read(ModelData& model) {
  model.SetOption(OPTION_KANBAN, false);
  // The row callback holds this resolver by reference, so it has to outlive the read below.
  RouteStretchCells stretches(model, kStretch, "FAB");
  TableReader reader(model, TABLE_KANBAN_INFO, kColumns);
  reader.Read([&](const TableRow& row) { ReadRow(model, stretches, row); });
}
