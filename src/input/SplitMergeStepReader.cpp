/*
 * Hangs split rules on steps that already exist. Read builds one name index and lends it, with the
 * caller's flow_steps, to ReadRow for each row it is handed. ReadRow resolves both steps first,
 * converts the numbers next and changes the model last, so a row dropped on the way leaves no rule
 * behind.
 */
#include "input/SplitMergeStepReader.h"

#include <cstdint>
#include <string>

#include "input/FlowStepIndex.h"
#include "input/ProcessFlowTable.h"
#include "model/StepNameIndex.h"
#include "input/TableReader.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/SplitRule.h"
#include "model/Step.h"
#include "model/StepFinder.h"

namespace {

using enum ProcessFlowTable::Column;

constexpr const char* kMarker = "==============SPLIT_MERGE_STEP===========";

void ReadRow(ModelData& model, const FlowStepIndex& flow_steps, StepNameIndex& steps_by_name,
             const TableRow& row) {
  if (row.IsEmpty(SPLIT_RATE)) return;
  Route* route = ProcessFlowTable::RouteOf(row);
  if (route == nullptr || row.IsEmpty(STEP)) return;
  FlowSteps found;
  if (!flow_steps.LookupFlowStep(route, ProcessFlowTable::StepNames(row), found)) return;
  Step* split_step = found.alternative_step;

  // An empty cell and a header without the column read alike.
  Step* merge_step = steps_by_name.FindEndStep(route, row.Text(MERGE_STEP),
                                               row.TextOr(MERGE_SUB_STEP, kNoSubStep));
  if (merge_step != nullptr && split_step->GetPosition() > merge_step->GetPosition()) return;

  double rate = 0;
  int32_t size = 0;
  // Converted only after both steps are looked up, so a row dropped for an unknown step adds no
  // conversion warning.
  const bool converted = ProcessFlowTable::ConvertOrWarn(row, [&] {
    rate = row.Real(SPLIT_RATE);
    size = row.Int(SPLIT_SIZE);
  });
  // Written as !(rate > 0) so that a NaN is dropped too; rate <= 0 would let it through.
  if (!converted || !(rate > 0) || size <= 0) return;

  RandomVariable* rate_variable = model.MakeDistribution(row.Text(SPLIT_RATE_DIST), rate, rate);
  auto* rule = new SplitRule(rate_variable, size, split_step, merge_step);
  model.AddSplitRule(rule);
  model.AppendToList(rule);
  split_step->SetSplitRule(rule);
}

}  // namespace

void SplitMergeStepReader::Read(ModelData& model, FlowStepIndex& flow_steps) {
  if (!model.GetOption(OPTION_SPLIT)) return;
  // Lives for the whole Read, so the rows of all the table's files share one index.
  StepNameIndex steps_by_name;
  TableReader reader(model, TABLE_PROCESS_FLOW, ProcessFlowTable::Columns());
  reader.SkipRejectedRows().MarkWarnings(kMarker);
  reader.Read([&](const TableRow& row) { ReadRow(model, flow_steps, steps_by_name, row); });
}
