/*
 * Resolves each row from fab to route to step, fills empty dates from the run window and records
 * the period both in the store's list and on the step. The routes and steps must exist, and the
 * run's start and end must be set, before the table is read.
 */
#include "input/ProcessFlowModificationReader.h"

#include <cstdint>

#include "input/TableReader.h"
#include "model/FlowModification.h"
#include "model/ModelData.h"
#include "model/Step.h"
#include "model/StepFinder.h"

namespace {

enum Column : int { FAB, ROUTE, STEP, SUB_STEP, FUNCTION, START_DATE, END_DATE, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {ROUTE, "ROUTE", ColumnRule::kMandatory},
    {STEP, "STEP", ColumnRule::kMandatory},
    {SUB_STEP, "SUB_STEP", ColumnRule::kMandatory},
    {FUNCTION, "FUNCTION", ColumnRule::kMandatory},
    {START_DATE, "START_DATE", ColumnRule::kMandatory},
    {END_DATE, "END_DATE", ColumnRule::kMandatory},
});

constexpr int kOpens = 1;

// The names are resolved before the dates are converted, so a malformed date in a row with an
// unknown step is not parsed and does not end the run.
void ReadRow(ModelData& model, const TableRow& row) {
  Fab* fab = model.FindFab(row.TextOr(FAB, "DEFAULT_NO_VALUE"));
  if (fab == nullptr) return;
  Route* route = model.FindRouteInFab(fab, row.Text(ROUTE));
  if (route == nullptr) return;
  Step* step = FindStep(route, row.Text(STEP), row.TextOr(SUB_STEP, kNoSubStep));
  if (step == nullptr) return;

  // A row with FUNCTION 2 and both dates empty becomes one period of code 0 that spans the whole
  // run.
  const int64_t start = row.IsEmpty(START_DATE) ? model.GetStartTime() : row.Date(START_DATE);
  const int64_t end = row.IsEmpty(END_DATE) ? model.GetEndTime() : row.Date(END_DATE);
  // The step's lists tell opening from closing periods by a code of 0 or not,
  // so every closing FUNCTION (2 included) is filed as 0.
  const int function_code = row.Int(FUNCTION) == kOpens ? kOpens : 0;

  auto* modification = new FlowModification(step, start, end, function_code);
  model.AppendToList(modification);
  step->AddFlowModification(modification);
}

}  // namespace

void ProcessFlowModificationReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_PROCESS_FLOW_MODIFICATION, kColumns);
  reader.Read([&model](const TableRow& row) { ReadRow(model, row); });
}
