/*
 * Attaches rework definitions to alternative steps in a further pass over the process_flow table.
 * ReadRow resolves the routes, then the row's own step, the rework step and the return step, and
 * stores them with the rate in one SetRework call. The routes and steps must exist by then, as
 * nothing here creates them.
 */
#include "input/ReworkStepReader.h"

#include <string>

#include "input/FlowStepIndex.h"
#include "input/ProcessFlowTable.h"
#include "model/StepNameIndex.h"
#include "input/TableReader.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Step.h"
#include "model/StepFinder.h"

namespace {

using enum ProcessFlowTable::Column;

constexpr const char* kMarker = "==============REWORK_STEP===========";

void ReadRow(ModelData& model, const FlowStepIndex& flow_steps, StepNameIndex& steps_by_name,
             const TableRow& row) {
  const std::string& rework_route_name = row.Text(REWORK_ROUTE);
  if (rework_route_name.empty()) return;
  Fab* fab = model.FindFab(row.TextOr(FAB, "FAB"));
  if (fab == nullptr) return;
  Route* route = model.FindRouteInFab(fab, row.Text(ROUTE));
  if (route == nullptr) return;
  Route* rework_route = model.FindRouteInFab(fab, rework_route_name);
  if (rework_route == nullptr) return;
  Route* return_route = model.FindRouteInFab(fab, row.Text(REWORK_RETURN_ROUTE));
  if (return_route == nullptr) return_route = route;
  if (row.IsEmpty(STEP)) return;

  FlowSteps found;
  if (!flow_steps.LookupFlowStep(route, ProcessFlowTable::StepNames(row), found)) return;
  Step* alternative = found.alternative_step;
  Step* rework_step = steps_by_name.FindStep(rework_route, row.Text(REWORK_STEP), kNoSubStep);
  if (rework_step == nullptr) return;
  Step* return_step =
      steps_by_name.FindStep(return_route, row.Text(REWORK_RETURN_STEP), kNoSubStep);
  // Route and step are replaced together, so that a step of the row's route is not paired with
  // another return route.
  if (return_step == nullptr) {
    return_route = route;
    return_step = route->GetNextStep(alternative);
  }

  if (rework_route == route) {
    // The lot runs forward again from the rework step, so it needs no return
    // point; a rework may repeat the row's own route step but not jump ahead.
    return_route = nullptr;
    return_step = nullptr;
    // Positions are compared on the route step above the alternative. With the row at position 6,
    // a rework step at 6 or 4 is stored and one at 8 is dropped.
    const Step* row_step = alternative->GetGroupStep();
    if (row_step == nullptr || rework_step->GetPosition() > row_step->GetPosition()) return;
  } else if (return_step == nullptr) {
    return;
  }

  double rate = 0;
  // Converted last, so a bad rate is reported only for a row that would otherwise give a rework.
  if (!ProcessFlowTable::ConvertOrWarn(row, [&] { rate = row.Real(REWORK_RATE); })) return;
  RandomVariable* rate_variable = model.MakeDistribution(row.Text(REWORK_RATE_DIST), rate, rate);
  alternative->SetRework(rate_variable, rework_route, rework_step, return_route,
                         return_step);
}

}  // namespace

void ReworkStepReader::Read(ModelData& model, FlowStepIndex& flow_steps) {
  if (!model.GetOption(OPTION_REWORK)) return;
  // Lives for the whole read, so the rows share one name index.
  StepNameIndex steps_by_name;
  TableReader reader(model, TABLE_PROCESS_FLOW, ProcessFlowTable::Columns());
  reader.SkipRejectedRows().MarkWarnings(kMarker);
  reader.Read([&](const TableRow& row) { ReadRow(model, flow_steps, steps_by_name, row); });
}
