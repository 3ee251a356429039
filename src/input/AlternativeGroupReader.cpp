/*
 * Reads the process_flow table twice: the first read points alternative options at their last
 * route step, the second builds one group step per route and group name and fills it with options.
 * Both reads look options up through the shared FlowStepIndex and create none, so a row whose
 * option is not found is dropped. The second read keeps its state in a GroupPass object, where a
 * map finds the group step for a row and a FlowGroups object takes the options and completes the
 * groups at file end.
 */
#include "input/AlternativeGroupReader.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "input/FlowGroups.h"
#include "input/FlowStepIndex.h"
#include "input/ProcessFlowTable.h"
#include "input/TableReader.h"
#include "model/AlternativeOption.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Step.h"

namespace {

using enum ProcessFlowTable::Column;

constexpr const char* kOptionMarker = "==============ALT_OPTION_STEP===========";
constexpr const char* kGroupMarker = "==============Alternative_GROUP_STEP===========";

// One list serves both passes, so a header that stops the first pass stops the second at the same
// file.
std::vector<TableColumn> PassColumns() {
  return ProcessFlowTable::Columns({{WORK_CENTER, ColumnRule::kMandatory},
                                    {ALTG_GROUP, ColumnRule::kEndsRead},
                                    {ALTG_OPTION, ColumnRule::kEndsRead},
                                    {ALTG_RATE, ColumnRule::kEndsRead}});
}

void ReadLastStep(FlowStepIndex& flow_steps, const TableRow& row) {
  if (row.IsEmpty(ALTG_OPTION)) return;
  Route* route = ProcessFlowTable::RouteOf(row);
  if (route == nullptr) return;
  const FlowSteps steps = flow_steps.ResolveFlowStep(route, ProcessFlowTable::StepNames(row));
  // An empty ALTG_GROUP names no option.
  AlternativeOption* option =
      flow_steps.FindAlternativeOption(route, row.Text(ALTG_GROUP), row.Text(ALTG_OPTION));
  if (option == nullptr || steps.route_step == nullptr) return;
  steps.route_step->SetAlternativeOption(option);
  // Overwritten by every row of the option: the last one in file order stays.
  option->SetLastStep(steps.route_step);
  // The alternative step is optional: a row without one has still set the option's last step
  // above.
  if (steps.alternative_step != nullptr) steps.alternative_step->SetAlternativeOption(option);
}

class GroupPass {
 public:
  GroupPass(ModelData& model, FlowStepIndex& flow_steps)
      : model_(model), flow_steps_(flow_steps), groups_(model) {}

  void Run() {
    TableReader reader(model_, TABLE_PROCESS_FLOW, PassColumns());
    // Every group built so far is completed after each file; not after a
    // file whose header ends the pass.
    reader.SkipRejectedRows().MarkWarnings(kGroupMarker).OnFileEnd([this] {
      groups_.CompleteAll();
    });
    reader.Read([this](const TableRow& row) { ReadRow(row); });
  }

 private:
  using GroupKey = std::pair<int, std::string>;  // (route id, ALTG_GROUP)
  // The standard library has no hash for std::pair. Both parts go in, so that groups of the same
  // name on different routes tend to spread over the buckets.
  struct GroupKeyHash {
    size_t operator()(const GroupKey& key) const {
      return std::hash<std::string>()(key.second) * 31 + std::hash<int>()(key.first);
    }
  };

  // On one route, the rows G/A 0.3, G/B 0.7 and G/A 0.5 work out like this: the first creates step
  // G, the second finds it in the map, and the third stops because A is already listed, so A keeps
  // 0.3.
  void ReadRow(const TableRow& row) {
    const std::string& group_name = row.Text(ALTG_GROUP);
    if (group_name.empty()) return;
    Route* route = ProcessFlowTable::RouteOf(row);
    if (route == nullptr) return;
    AlternativeOption* option =
        flow_steps_.FindAlternativeOption(route, group_name, row.Text(ALTG_OPTION));
    if (option == nullptr) return;
    GroupKey key{route->GetId(), group_name};
    auto found = group_steps_.find(key);
    // Only the first row of an option counts; the rate of a later row is not
    // even converted.
    if (found != group_steps_.end()) {
      const std::vector<AlternativeOption*>& listed = found->second->ViewAlternativeGroups();
      if (std::find(listed.begin(), listed.end(), option) != listed.end()) return;
    }
    const double rate = row.Real(ALTG_RATE);
    // The key is moved only when the search failed, and nothing is inserted between the search and
    // this line, so the iterator is still valid here.
    Step* group = found != group_steps_.end() ? found->second : AddGroupStep(std::move(key), route);
    groups_.AddOption(group, option, rate);
    model_.SetOption(OPTION_ALTERNATIVE_GROUP, true);
  }

  Step* AddGroupStep(GroupKey key, Route* route) {
    // The name is taken from the key before the key is moved into the map below; the order
    // matters.
    auto* step = new Step(key.second, route);
    model_.AddStep(step);
    model_.AppendToList(step);
    step->SetStepType(Step::kAlternativeGroup);
    group_steps_.emplace(std::move(key), step);
    return step;
  }

  ModelData& model_;
  FlowStepIndex& flow_steps_;
  FlowGroups<AlternativeOption> groups_;
  // Lives as long as the pass, so a group that continues in a later file gets its existing step
  // back.
  std::unordered_map<GroupKey, Step*, GroupKeyHash> group_steps_;
};

}  // namespace

void AlternativeGroupReader::Read(ModelData& model, FlowStepIndex& flow_steps) {
  ReadAltOptionSteps(model, flow_steps);
  ReadAlternativeGroupSteps(model, flow_steps);
}

void AlternativeGroupReader::ReadAltOptionSteps(ModelData& model, FlowStepIndex& flow_steps) {
  TableReader reader(model, TABLE_PROCESS_FLOW, PassColumns());
  reader.SkipRejectedRows().MarkWarnings(kOptionMarker);
  reader.Read([&](const TableRow& row) { ReadLastStep(flow_steps, row); });
}

void AlternativeGroupReader::ReadAlternativeGroupSteps(ModelData& model,
                                                       FlowStepIndex& flow_steps) {
  // The pass object is a temporary and its map starts empty, so a second call on the same model
  // would build new group steps.
  GroupPass(model, flow_steps).Run();
}
