/*
 * Walks the flow rows in file order and writes place, start and end marks onto the steps they
 * name. ReadRow compares a row with the line before it to find where runs open and close, and with
 * the previous step on the route to decide whether the place may be taken. The outcome depends on
 * row order, since each row reads places that earlier rows have set.
 */
#include "input/LithoClusterStepReader.h"

#include <cstdint>

#include "input/FlowStepIndex.h"
#include "input/ProcessFlowTable.h"
#include "input/TableReader.h"
#include "model/ModelData.h"
#include "model/Step.h"

namespace {

using enum ProcessFlowTable::Column;

constexpr const char* kMarker = "==============LITHO_CLUSTER_STEP===========";

// The data line before the current one and the alternative step it named;
// reset at each file, so the first line of a file has no predecessor.
struct PreviousRow {
  int line = -1;
  Step* step = nullptr;
};

void MarkEnd(Step* step) {
  for (Step* s = step; s != nullptr; s = s->GetGroupStep()) s->SetLithoClusterEnd();
}

void SetPlace(Step* step, int place, bool opens_run) {
  for (Step* s = step; s != nullptr; s = s->GetGroupStep()) {
    s->SetLithoClusterOrder(place);
    if (opens_run) s->SetLithoClusterStart();
  }
}

void ReadRow(const FlowStepIndex& flow_steps, PreviousRow& previous, const TableRow& row) {
  const int line = row.GetDataLineNumber();
  Step* const p = previous.line == line - 1 ? previous.step : nullptr;
  // Cleared ahead of the early returns, so that a row skipped below leaves nothing for the next
  // line.
  previous = {};

  Route* route = ProcessFlowTable::RouteOf(row);
  if (route == nullptr || row.IsEmpty(STEP)) return;
  FlowSteps found;
  if (!flow_steps.LookupFlowStep(route, ProcessFlowTable::StepNames(row), found)) return;
  // Widened, so that a cell of INT32_MIN cannot overflow.
  int64_t place = -1;
  if (!row.IsEmpty(LITHO_CLUSTER_STEP) &&
      !ProcessFlowTable::ConvertOrWarn(
          row, [&] { place = static_cast<int64_t>(row.Int(LITHO_CLUSTER_STEP)) - 1; })) {
    return;
  }
  Step* r = found.alternative_step;
  previous = {line, r};

  // This has to precede the return for rows without a place: their -1 is below every real place
  // and so closes the run.
  if (p != nullptr && p->GetLithoClusterOrder() > place) MarkEnd(p);
  if (place <= -1) return;
  const Step* q = r->GetPreviousStep();
  if (q != nullptr && q->GetLithoClusterOrder() != -1 && q->GetLithoClusterOrder() >= place) {
    return;
  }
  SetPlace(r, static_cast<int>(place), p != nullptr && p->GetLithoClusterOrder() <= -1);
}

}  // namespace

void LithoClusterStepReader::Read(ModelData& model, FlowStepIndex& flow_steps) {
  TableReader reader(model, TABLE_PROCESS_FLOW,
                     ProcessFlowTable::Columns({{WORK_CENTER, ColumnRule::kMandatory},
                                                {LITHO_CLUSTER_STEP, ColumnRule::kEndsRead}}));
  PreviousRow previous;
  reader.SkipRejectedRows().MarkWarnings(kMarker).OnFileEnd([&previous] { previous = {}; });
  reader.Read([&](const TableRow& row) { ReadRow(flow_steps, previous, row); });
}
