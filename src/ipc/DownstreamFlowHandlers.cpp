// The agent's look ahead along a route: the steps that follow a given step
// over the next N mask layers, with their lead-time and position figures,
// and for get_downstream_eg_list the current load of their equipment groups
// and of the recipes they run there.
#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "factory/FactoryState.h"
#include "ipc/IpcChannel.h"
#include "ipc/RequestHandlers.h"
#include "kernel/Console.h"
#include "model/BranchOption.h"
#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/Recipe.h"
#include "model/RecordId.h"
#include "model/Route.h"
#include "model/Step.h"
#include "model/StepFinder.h"

namespace {

// The wafers of the probe lot that asks the dedication rules about a
// (group, recipe) pair.
constexpr int kProbeWafers = 25;
// The probe's name and lot type: the model's "no value".
constexpr const char* kNoValue = "DEFAULT_NO_VALUE";

std::string Fixed(double value) { return formatText("%f", value); }

// The layer count: a leading integer, no digits reading 0. A count beyond
// 64 bits reaches any route's end (or, negative, collects nothing).
int64_t LayerCount(const std::string& text) {
  if (const std::optional<int64_t> count = LeadingInteger(text)) return *count;
  const size_t first = text.find_first_not_of(" \t\n\v\f\r");
  return first != std::string::npos && text[first] == '-' ? -1
                                                            : std::numeric_limits<int64_t>::max();
}

// The steps after the start step, over its own layer and `layers` more;
// a step with sub-steps gives its sub-steps. Empty when the route, the step
// or a count of 0 or more is missing. Reaching the route's end logs it.
std::vector<const Step*> CollectDownstream(IpcChannel& channel, const Params& parameters) {
  std::vector<const Step*> steps;
  if (parameters.size() != 4) return steps;
  const Route* route = channel.GetModelData()->FindRoute(parameters[0]);
  if (route == nullptr) return steps;
  const Step* step = FindStep(route, parameters[1], parameters[2]);
  int64_t layers = LayerCount(parameters[3]);
  if (step == nullptr || layers < 0) return steps;

  int layer = step->GetMaskLayer();
  // Links that data closed into a loop end the walk.
  std::set<int> visited{step->GetId()};
  for (;;) {
    step = route->GetNextStep(step);
    // A branch group stands for its first option's first step.
    while (step != nullptr && step->GetStepType() == Step::kBranchGroup &&
           !step->ViewBranchGroups().empty()) {
      step = step->ViewBranchGroups().front()->GetFirstStep();
    }
    if (step == nullptr || !visited.insert(step->GetId()).second) {
      channel.WriteLog("At last step get_downstream_eg_list," + parameters[0] + "," +
                       parameters[1] + "," + parameters[2] + "," + parameters[3]);
      return steps;
    }
    if (step->GetMaskLayer() != layer) {
      layer = step->GetMaskLayer();
      if (--layers < 0) return steps;
    }
    if (step->ViewSubSteps().empty()) {
      steps.push_back(step);
    } else {
      steps.insert(steps.end(), step->ViewSubSteps().begin(), step->ViewSubSteps().end());
    }
  }
}


// The seven step figures both replies share. ODD and position are relative
// to the route's first and last steps.
RouteStepInfo StepFigures(const Step& step) {
  const Route* route = step.GetRoute();
  const Step* first = route != nullptr ? route->GetFirstStep() : nullptr;
  const Step* last = route != nullptr ? route->GetLastStep() : nullptr;
  const double first_odd = first != nullptr ? first->GetOdd() : 0.0;
  const int last_seq = last != nullptr ? last->GetOperationSeqNr() : 0;
  return RouteStepInfo{
      RecordName(step.GetEquipmentGroup()),
      Fixed(step.GetStandardLeadTime()),
      Fixed(step.GetOdd()),
      Fixed(first_odd > 0 ? 1.0 - step.GetOdd() / first_odd : 0.0),
      std::to_string(step.GetMaskLayer()),
      std::to_string(step.GetOperationSeqNr()),
      Fixed(last_seq > 0 ? static_cast<double>(step.GetOperationSeqNr()) / last_seq : 0.0)};
}

// The load of a (group, recipe) pair: the equipment of the group on which
// the recipe may run at the step, and the largest number of queued lots
// that one of them may take, with their wafers.
struct RecipeLoad {
  int32_t allowed_equipment = 0;
  int32_t lots = 0;
  int64_t wafers = 0;
};

RecipeLoad MeasureRecipeLoad(const ModelData& model, const FactoryState& factory,
                             const Step& step, EquipmentGroup* group) {
  RecipeLoad load;
  const DedicationManager* dedication = model.GetDedicationManager();
  if (dedication == nullptr || group == nullptr) return load;
  // A lot of the placeholder product stands for any lot at the step. Made
  // here and dropped here: it enters no table of the state, though its id
  // is taken from the lot counter.
  const Product* product = model.GetDefaultProduct();
  const Route* route = step.GetRoute();
  const Lot probe(product != nullptr ? product->GetId() : -1, route != nullptr ? route->GetId() : -1,
                  step.GetId(), step.GetRecipe() != nullptr ? step.GetRecipe()->GetId() : -1,
                  kProbeWafers, factory.GetNow(), factory.GetNow(), kNoValue, kNoValue);
  FactoryState::LotList queue;
  factory.GetGroupLotQueue(group, queue);
  for (const Equipment* equipment : factory.GetGroupEquipment(group)) {
    if (!dedication->IsAllowed(&probe, equipment)) continue;
    ++load.allowed_equipment;
    int32_t lots = 0;
    int64_t wafers = 0;
    for (const Lot* lot : queue) {
      // Both tests run, as in the dispatch.
      const bool whitelisted = dedication->IsWhitelisted(lot, equipment);
      const bool blacklisted = dedication->IsBlacklisted(lot, equipment);
      if (!whitelisted || blacklisted) continue;
      ++lots;
      wafers += lot->GetQuantity();
    }
    // On equal counts the equipment met first keeps its wafers.
    if (lots > load.lots) {
      load.lots = lots;
      load.wafers = wafers;
    }
  }
  return load;
}

}  // namespace

get_downstream_route_step_response_Schema get_downstream_route_step_request(IpcChannel& channel,
                                                                            Params parameters) {
  get_downstream_route_step_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  for (const Step* step : CollectDownstream(channel, parameters)) {
    reply.rows_.push_back(StepFigures(*step));
  }
  return reply;
}

get_downstream_eg_list_response_Schema get_downstream_eg_list_request(IpcChannel& channel,
                                                                      Params parameters) {
  const ModelData& model = *channel.GetModelData();
  const FactoryState& factory = *channel.GetFactoryState();
  get_downstream_eg_list_response_Schema reply;
  reply.header_ = MakeResponseHeader("");

  struct GroupLoad {
    int32_t queue_lots = 0;
    int32_t queue_wafers = 0;
    int32_t equipment = 0;
    double aggregated = 0;
  };
  // Keyed by record id; a step without group or recipe counts under -1.
  std::map<int, GroupLoad> groups;
  std::map<std::pair<int, int>, RecipeLoad> recipes;
  std::vector<int> row_groups;

  for (const Step* step : CollectDownstream(channel, parameters)) {
    EquipmentGroup* group = step->GetEquipmentGroup();
    const int group_id = IdOrNone(group);
    auto [group_entry, new_group] = groups.try_emplace(group_id);
    if (new_group) {
      group_entry->second = GroupLoad{factory.GetGroupQueueSize(group),
                                      factory.GetGroupQueueQuantity(group),
                                      factory.CountGroupEquipment(group), 0};
    }
    // Later steps of the same pair reuse the first step's figures.
    auto [recipe_entry, new_pair] = recipes.try_emplace({group_id, IdOrNone(step->GetRecipe())});
    if (new_pair) recipe_entry->second = MeasureRecipeLoad(model, factory, *step, group);
    const RecipeLoad& load = recipe_entry->second;
    if (load.allowed_equipment > 0) {
      group_entry->second.aggregated +=
          static_cast<double>(load.wafers) / load.allowed_equipment;
    }

    const RouteStepInfo figures = StepFigures(*step);
    const GroupLoad& counts = group_entry->second;
    reply.rows_.push_back(EgFlowInfo{
        figures.eq_group_, figures.standard_lead_time_, figures.ODD_, figures.ODD_ratio_,
        figures.layer_, figures.operation_seq_number_, figures.step_position_,
        std::to_string(counts.queue_lots), std::to_string(counts.equipment),
        std::to_string(counts.queue_wafers), std::string(), RecordName(step->GetRecipe()),
        std::to_string(load.lots), std::to_string(load.wafers),
        std::to_string(load.allowed_equipment)});
    row_groups.push_back(group_id);
  }
  // Every row of a group shows the group's load over the whole reply.
  for (size_t row = 0; row < reply.rows_.size(); ++row) {
    reply.rows_[row].agg_effective_wip_load_ = Fixed(groups[row_groups[row]].aggregated);
  }
  return reply;
}
