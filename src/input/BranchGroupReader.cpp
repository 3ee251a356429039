#include "input/BranchGroupReader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "input/FlowGroups.h"
#include "input/FlowStepIndex.h"
#include "input/ProcessFlowTable.h"
#include "input/TableReader.h"
#include "model/BranchOption.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Step.h"

namespace {

using enum ProcessFlowTable::Column;

constexpr const char* kOptionMarker = "==============BRANCH_OPTION_STEP===========";
constexpr const char* kGroupMarker = "==============BRANCH_GROUP_STEP===========";

// The main pass's columns with WORK_CENTER mandatory; the read ends quietly
// at a file without one of the pass's own columns.
std::vector<TableColumn> PassColumns(bool with_next_group) {
  std::vector<ProcessFlowTable::RuleChange> changes = {
      {WORK_CENTER, ColumnRule::kMandatory},
      {BRANCH_OPTION, ColumnRule::kEndsRead},
      {BRANCH_GROUP, ColumnRule::kEndsRead},
      {BRANCH_RATE, ColumnRule::kEndsRead},
  };
  if (with_next_group) changes.push_back({NEXT_BRANCH_GROUP, ColumnRule::kEndsRead});
  return ProcessFlowTable::Columns(changes);
}

// The naming cells as the main pass resolved the row: an empty BRANCH_GROUP
// or BRANCH_OPTION is the STEP, each on its own.
FlowStepNames ResolvedNames(const TableRow& row) {
  FlowStepNames names = ProcessFlowTable::StepNames(row);
  if (names.branch_group.empty()) names.branch_group = names.step;
  if (names.branch_option.empty()) names.branch_option = names.step;
  return names;
}

void ReadLastStep(FlowStepIndex& flow_steps, const TableRow& row) {
  const FlowStepNames names = ResolvedNames(row);
  Route* route = ProcessFlowTable::RouteOf(row);
  if (route == nullptr) return;
  const FlowSteps steps = flow_steps.ResolveFlowStep(route, names);
  BranchOption* option =
      flow_steps.FindBranchOption(route, names.branch_group, names.branch_option);
  if (option == nullptr || steps.route_step == nullptr) return;
  steps.route_step->SetBranchOption(option);
  // Overwritten by every row of the option: the last one in file order stays.
  option->SetLastStep(steps.route_step);
  if (steps.alternative_step != nullptr) steps.alternative_step->SetBranchOption(option);
}

void ReadGroupRow(FlowStepIndex& flow_steps, FlowGroups<BranchOption>& groups,
                  const TableRow& row) {
  std::string group_name = row.Text(BRANCH_GROUP);
  std::string option_name = row.Text(BRANCH_OPTION);
  // A row that lacks either name forms an option of its own step, which a
  // lot always takes.
  const bool defaulted = group_name.empty() || option_name.empty();
  if (group_name.empty()) group_name = row.Text(STEP);
  if (option_name.empty()) option_name = row.Text(STEP);
  Route* route = ProcessFlowTable::RouteOf(row);
  if (route == nullptr) return;
  BranchOption* option = flow_steps.FindBranchOption(route, group_name, option_name);
  if (option == nullptr) return;
  Step* group = flow_steps.FindBranchGroupStep(route, group_name);
  if (group == nullptr) return;
  // Only the first row of an option counts; the rate of a later row is not
  // even converted.
  const std::vector<BranchOption*>& listed = group->ViewBranchGroups();
  if (std::find(listed.begin(), listed.end(), option) != listed.end()) return;
  const double rate = defaulted ? 1.0 : row.Real(BRANCH_RATE);
  groups.AddOption(group, option, rate);
}

void ReadNextGroupRow(FlowStepIndex& flow_steps, const TableRow& row) {
  const std::string& next_name = row.Text(NEXT_BRANCH_GROUP);
  if (next_name.empty()) return;
  // Without a group the row is looked up under its STEP for both names, even
  // when it gives an option.
  std::string group_name = row.Text(BRANCH_GROUP);
  std::string option_name = row.Text(BRANCH_OPTION);
  if (group_name.empty()) group_name = option_name = row.Text(STEP);
  Route* route = ProcessFlowTable::RouteOf(row);
  if (route == nullptr) return;
  if (flow_steps.FindBranchOption(route, group_name, option_name) == nullptr) return;
  Step* group = flow_steps.FindBranchGroupStep(route, group_name);
  if (group == nullptr) return;
  Step* next_group = flow_steps.FindBranchGroupStep(route, next_name);
  if (next_group == nullptr) return;

  // Resolved under the names the main pass gave the row, so that the lookup
  // never moves the step to another option.
  const FlowSteps steps = flow_steps.ResolveFlowStep(route, ResolvedNames(row));
  Step* alternative = steps.alternative_step;
  // A step that ends the route, or already leads there, is left alone. Only
  // the row's own alternative step follows its route step here.
  if (alternative == nullptr || alternative->GetNextStep() == nullptr ||
      alternative->GetNextStep() == next_group) {
    return;
  }
  group->SetNextStep(next_group);
  next_group->SetPreviousStep(group);
  alternative->SetNextStep(next_group);
  steps.route_step->SetNextStep(next_group);
}

}  // namespace

void BranchGroupReader::Read(ModelData& model, FlowStepIndex& flow_steps) {
  ReadBranchOptionSteps(model, flow_steps);
  ReadBranchGroupSteps(model, flow_steps);
  ReadNextBranchGroupSteps(model, flow_steps);
}

void BranchGroupReader::ReadBranchOptionSteps(ModelData& model, FlowStepIndex& flow_steps) {
  TableReader reader(model, TABLE_PROCESS_FLOW, PassColumns(false));
  reader.SkipRejectedRows().MarkWarnings(kOptionMarker);
  reader.Read([&](const TableRow& row) { ReadLastStep(flow_steps, row); });
}

void BranchGroupReader::ReadBranchGroupSteps(ModelData& model, FlowStepIndex& flow_steps) {
  FlowGroups<BranchOption> groups(model);
  TableReader reader(model, TABLE_PROCESS_FLOW, PassColumns(false));
  // Every group built so far is completed after each file; not after a file
  // whose header ends the pass.
  reader.SkipRejectedRows().MarkWarnings(kGroupMarker).OnFileEnd([&] { groups.CompleteAll(); });
  reader.Read([&](const TableRow& row) { ReadGroupRow(flow_steps, groups, row); });
}

void BranchGroupReader::ReadNextBranchGroupSteps(ModelData& model, FlowStepIndex& flow_steps) {
  TableReader reader(model, TABLE_PROCESS_FLOW, PassColumns(true));
  reader.SkipRejectedRows().MarkWarnings(kGroupMarker);
  reader.Read([&](const TableRow& row) { ReadNextGroupRow(flow_steps, row); });
}
