// Where a lot goes when it leaves an equipment. The end of a step
// runs scrap, planned scrap, banking and the move to the next step or steps
// (rework, return from rework, sampling skips, branches, alternatives, split
// and merge, product chains, the route's end), each random decision drawn
// from the stream its route keeps for that kind of decision, so that every
// route's decisions form their own reproducible sequence.
#include "control/LotRouter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "control/LotRelease.h"
#include "control/MachineSet.h"
#include "equipment/Machine.h"
#include "factory/FactoryState.h"
#include "kernel/BorrowedVector.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "kernel/SimEvent.h"
#include "model/AlternativeOption.h"
#include "model/BankStepCondition.h"
#include "model/BranchOption.h"
#include "model/Distribution.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Kanban.h"
#include "model/Lot.h"
#include "model/LotAttributeTable.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/ProductChainEntry.h"
#include "model/RandomVariable.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/RuleAttributeStore.h"
#include "model/SplitRule.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "services/ObjectDirectory.h"
#include "services/LotEventRegistry.h"
#include "services/RouteStreams.h"

namespace {

// Passes over a branch group's options that may end undecided before the
// data is taken as unable to decide (only options whose lot-attribute rates
// disagree with the group's bins can leave a pass undecided).
constexpr int kMaxBranchPasses = 10000;
// Travel draws beyond this are taken as this many seconds (about 31 years).
constexpr double kMaxTravelSeconds = 1.0e9;

// The rate test of a process-flow rate column: one draw x, success when
// 0 < x <= the rate.
bool RateTest(RandomVariable* rate, RandomStream& stream) {
  const double x = rate->Sample(stream.GetEngine());
  return x > 0.0 && x <= rate->GetNominalValue();
}

// True when the rate is a constant of the variable's own, with `passes`
// what every rate test of it gives.
bool ConstantRate(const RandomVariable* rate, bool& passes) {
  if (rate == nullptr || !rate->HoldsOwnConstant()) return false;
  const double x = rate->OwnConstant();
  passes = x > 0.0 && x <= rate->GetNominalValue();
  return true;
}

// A sub-step's top step stands for it where a route step is meant.
const Step* TopStepOf(const Step* step) {
  const Step* top = step != nullptr ? step->GetTopGroupStep() : nullptr;
  return top != nullptr ? top : step;
}

}  // namespace

// ---------------------------------------------------------------------------
// End of a step
// ---------------------------------------------------------------------------

void LotRouter::DrawStepScrap(Machine& machine, Lot* lot) {
  const Step* step = services_.model->GetStep(lot->GetStepId());
  if (step == nullptr) return;
  if (RandomVariable* rate = step->GetScrapRate()) {
    if ((StepMarks(*step) & kNeverScraps) != 0) return;
    if (RateTest(rate, services_.streams->GetRandomStream(step->GetRoute(), ROUTE_STREAM_SCRAP))) {
      ScrapWafers(machine, lot, step->GetScrapSize());
    }
    return;
  }
  // Without a rate the step's scrap size (0 for none) goes every time.
  ScrapWafers(machine, lot, step->GetScrapSize());
}

void LotRouter::ScrapWafers(Machine& machine, Lot* lot, int32_t wafers) {
  // TakeWafers keeps a negative size from adding wafers.
  const int scrapped = lot->TakeWafers(wafers);
  machine.RecordScrap(lot, scrapped);
  FactoryState& factory = *services_.factory;
  const int32_t product_id = lot->GetProductId();
  int32_t count = factory.GetProductScrap(product_id) + scrapped;
  factory.SetProductScrap(product_id, count);

  ModelData& model = *services_.model;
  if (!model.IsRestartScrapLot()) return;
  const Product* product = model.GetProduct(product_id);
  if (product == nullptr) return;
  const int threshold = product->GetScrapReleaseThreshold();
  const int quantity = product->GetScrapReleaseQuantity();
  if (quantity <= 0 || count < threshold) return;
  if (threshold <= 0) {
    // The count never falls below such a threshold: replacements would be
    // released without end within this instant.
    failureStop(
        formatText("*DATA_ERROR* product %s: SCRAP_RELEASE_THRESHOLD %d must be above 0 "
                   "when SCRAP_RELEASE_QTY is %d\n",
                   product->GetName().c_str(), threshold, quantity));
  }
  LotRelease* release = services_.directory->GetLotRelease();
  while (count >= threshold) {
    if (release != nullptr) release->ReleaseExtraLot(lot, machine.GetSimTime(), quantity);
    count = std::max(count - quantity, 0);
    factory.SetProductScrap(product_id, count);
  }
}

void LotRouter::ApplyPlannedScrap(Machine& machine, Lot* lot) {
  const std::vector<int> planned = lot->GetTargetScrapSteps();
  if (planned.empty()) return;
  const ModelData& model = *services_.model;
  const Route* route = model.GetRoute(lot->GetRouteId());
  const Step* current = model.GetStep(lot->GetStepId());
  if (route == nullptr || current == nullptr) return;
  const Step* next = NextStepOfRoute(route, current);  // stops the run on an empty route
  const int limit = next != nullptr ? next->GetPosition() : current->GetPosition() + 1;
  for (int step_id : planned) {
    const Step* step = model.GetStep(step_id);
    if (step == nullptr || step->GetRoute() != current->GetRoute()) continue;
    if (step->GetPosition() >= limit) continue;
    const int wanted = std::max(lot->GetTargetScrap(step_id), 0);
    const int scrapped = lot->TakeWafers(wanted);
    // A planned scrap that takes nothing (a row of 0, or a lot the step's
    // own scrap already emptied) is no scrap: its record would count a
    // scrapped lot at the equipment and its group.
    if (scrapped > 0) machine.RecordScrap(lot, scrapped);
    if (wanted - scrapped > 0) {
      lot->UpdateTargetScrap(step_id, wanted - scrapped);
    } else {
      lot->RemoveTargetScrap(step_id);
    }
  }
}

bool LotRouter::BankLot(Machine& machine, Lot* lot, int64_t time) {
  ModelData& model = *services_.model;
  if (!model.GetOption(OPTION_BANK_STEP)) return false;
  // A lot scrapped to no wafers leaves through the onward move: banked, it
  // would hold its kanban slots and its place in the WIP until the bank end.
  if (lot->GetQuantity() <= 0) return false;
  if (!lot->GetMergeList().empty()) return false;  // open temporary splits stay in the flow
  const Route* route = model.GetRoute(lot->GetRouteId());
  if (route == nullptr) return false;
  const Step* bank_step = NextStepOfRoute(route, model.GetStep(lot->GetStepId()));
  if (bank_step == nullptr) return false;
  const int64_t due = lot->GetDueDate();
  const BankStepCondition* condition = model.GetBankStepCondition(bank_step, due - time);
  if (condition == nullptr) return false;
  const int64_t end = due - condition->GetOutDays();
  if (end < time) {
    consolePrintf("%lld banking error time invalid %d\n", static_cast<long long>(time),
                  lot->GetId());
    return false;
  }
  machine.RecordLotEvent(-1, -1, lot, -1, machine.GetEquipment(), nullptr, Machine::kNoChamberMask,
                         nullptr, nullptr, 0, StatEventType::LOT_START_BANK_EVENT,
                         machine.GetSimTime(), nullptr);
  SimEvent* ev = machine.createEvent(LOT_END_BANK_EVENT, end, &machine);
  ev->SetLotHoldData(lot);
  SimObj::schedule(ev);
  return true;
}

void LotRouter::SendLotOnward(Machine& machine, Lot* lot, int64_t time) {
  if (MoveLotToNextStep(machine, lot, time)) LeaveFactory(machine, lot);
}

void LotRouter::LeaveFactory(Machine& machine, Lot* lot) {
  machine.EndTimeWindows(lot, true);
  machine.ReleaseLotKanbans(lot, true);
  services_.model->GetRuleAttributeStore().RemoveRuleAttributesAndUserValues(
      lot->GetName());
  RemoveLotFromFactory(machine, lot);
}

// ---------------------------------------------------------------------------
// The move
// ---------------------------------------------------------------------------

uint8_t LotRouter::StepMarks(const Step& step) {
  if (step.GetId() < 0) return kMarksKnown;
  const auto id = static_cast<size_t>(step.GetId());
  if (id >= step_marks_.size()) {
    step_marks_.resize(id + 1, 0);
    step_targets_.resize(id + 1, nullptr);
  }
  uint8_t& marks = step_marks_[id];
  if (marks != 0) return marks;
  marks = kMarksKnown;
  // A single sub-step is taken whatever its rate choice says.
  const std::vector<Step*>& subs = step.ViewSubSteps();
  if (subs.size() <= 1) {
    marks |= kOneTarget;
    step_targets_[id] = subs.empty() ? &step : subs.front();
  }
  bool passes = false;
  if (step.GetHoldRate() == nullptr || (ConstantRate(step.GetHoldRate(), passes) && !passes)) {
    marks |= kNeverHolds;
  }
  if (ConstantRate(step.GetSamplingRate(), passes) && passes) marks |= kAlwaysSampled;
  if (ConstantRate(step.GetScrapRate(), passes) && !passes) marks |= kNeverScraps;
  const StepRework rework = step.GetRework();
  if (rework.rate == nullptr || rework.route == nullptr ||
      (ConstantRate(rework.rate, passes) && !passes)) {
    marks |= kNeverReworks;
  }
  return marks;
}

bool LotRouter::MoveLotToNextStep(Machine& machine, Lot* lot, int64_t time) {
  ModelData& model = *services_.model;
  FactoryState& factory = *services_.factory;
  // A move may come back in here (a lot moved on by what this one sets
  // off): each level fills a buffer of its own.
  if (moves_under_way_ == move_choices_.size()) move_choices_.emplace_back();
  NextSteps& next = move_choices_[moves_under_way_];
  struct Level {
    size_t& depth;
    explicit Level(size_t& d) : depth(d) { ++depth; }
    ~Level() { --depth; }
  } level(moves_under_way_);
  ChooseNextSteps(machine, lot, next);
  if (next.banked) return false;
  if (lot->GetQuantity() <= 0) return true;

  std::vector<const Step*>& steps = next.steps;
  bool rework_return = false;
  bool chain_move = false;
  int64_t chain_delay = 0;
  if (steps.empty()) {
    const Lot::ReturnStep back = lot->PopReturnStep();  // marks the lot as back from rework
    lot->DecrementReworkDepth();
    const Route* return_route = back.route_id >= 0 ? model.GetRoute(back.route_id) : nullptr;
    const Step* return_step = back.step_id >= 0 ? model.GetStep(back.step_id) : nullptr;
    const Step* target = nullptr;
    if (return_route != nullptr) {
      // The step before the return step leads back to the return step itself.
      const Step* before = return_step != nullptr ? return_step->GetPreviousStep() : nullptr;
      target = FindNextStep(machine, return_route, before, lot->GetName());
    }

    const ProductChainEntry* entry = nullptr;
    const Route* chain_route = nullptr;
    const Step* chain_step = nullptr;
    if (const ProductChain* chain = model.GetProductChain(lot->GetProductChainId())) {
      const Route* route = model.RouteAt(lot->GetRouteId());
      entry = chain->GetNextEntry(model.GetProduct(lot->GetProductId()),
                                  route != nullptr ? route->GetFab() : nullptr);
      if (entry != nullptr && entry->GetProduct() != nullptr) {
        chain_route = entry->GetProduct()->GetRoute(entry->GetFab());
        if (chain_route != nullptr)
          chain_step = FindNextStep(machine, chain_route, nullptr, lot->GetName());
      }
    }

    if (target != nullptr) {
      ExpandAlternatives(machine, return_route, target, steps);
      rework_return = true;
    } else if (chain_step != nullptr) {
      ExpandAlternatives(machine, chain_route, chain_step, steps);
      machine.RecordLotEvent(-1, -1, lot, -1, machine.GetEquipment(), nullptr,
                             Machine::kNoChamberMask, nullptr, nullptr, 0,
                             StatEventType::END_PRODUCT_CHAIN, time, nullptr);
      chain_move = true;
      chain_delay = entry->GetDelay();
      Product* product = entry->GetProduct();
      factory.MoveLotToProduct(lot, product);
    } else {
      // The route is complete. The lot's kanbans and time windows are given
      // back when it leaves; the windows still open end here.
      if (const auto* windows = lot->ViewTimeWindowEntries()) {
        for (const auto& [window_id, entry_time] : *windows) {
          machine.RecordLotEvent(-1, -1, lot, -1, machine.GetEquipment(), nullptr,
                                 Machine::kNoChamberMask, nullptr, nullptr, 0,
                                 StatEventType::END_TIME_WINDOW_EVENT, time,
                                 model.GetTimeWindow(window_id));
        }
      }
      machine.RecordLotEvent(-1, -1, lot, -1, machine.GetEquipment(), nullptr,
                             Machine::kNoChamberMask, nullptr, nullptr, 0,
                             StatEventType::LOT_COMPLETE_ROUTE_EVENT, time, nullptr);
      return true;
    }
  }

  int64_t delay = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step* step = steps[i];
    Lot* moving = i == 0 ? lot : services_.lot_events->CreateChildLot(lot, step);
    const int32_t parent_id = moving == lot ? -1 : lot->GetId();

    int sample_size = step->GetSamplingSize();
    if (model.GetOption(OPTION_LOT_ATTRIBUTE)) {
      const int size = model.GetLotAttributes().GetSamplingSize(moving->GetName(), step);
      if (size != 0) sample_size = size;
    }
    moving->ReduceQuantity(sample_size);
    machine.SetLotStep(moving, step);
    if (next.rework_started && i == 0) {
      machine.RecordLotEvent(-1, -1, moving, -1, machine.GetEquipment(), nullptr,
                             Machine::kNoChamberMask, nullptr, nullptr, 0,
                             StatEventType::LOT_REWORK_EVENT, machine.GetSimTime(), nullptr);
    }
    if (rework_return) {
      machine.RecordLotEvent(-1, -1, moving, parent_id, machine.GetEquipment(), nullptr,
                             Machine::kNoChamberMask, nullptr, nullptr, 0,
                             StatEventType::LOT_PAST_REWORK_TRIGGER_EVENT, machine.GetSimTime(),
                             nullptr);
    }

    EquipmentGroup* group = step->GetEquipmentGroup();
    MachineSet* set =
        group != nullptr ? services_.directory->GetMachineSet(group->GetId()) : nullptr;
    if (set == nullptr) {
      failureStop(formatText("*DATA_ERROR* lot %s: step %s has no equipment group to go to\n",
                             moving->GetName().c_str(), step->GetName().c_str()));
    }

    int64_t travel = 0;
    const Location* destination = nullptr;
    if (group->IsPreviousLocation()) {
      const RuleAttributeStore& attributes = model.GetRuleAttributeStore();
      for (Equipment* candidate : factory.GetGroupEquipment(group)) {
        if (!candidate->IsSchedulePolicy()) continue;
        if (attributes.FindRuleAttribute(*moving, candidate, machine.GetSimTime()) != nullptr) {
          destination = candidate->GetLocation();
          break;
        }
      }
    } else {
      destination = group->GetLocation();
    }
    if (destination != nullptr) {
      if (RandomVariable* variable =
              model.FindTravelTime(machine.GetEquipment()->GetLocation(), destination)) {
        // A travel never runs backward in time.
        const double seconds = std::trunc(variable->Sample(machine.GetTravelStream().GetEngine()));
        travel = seconds > 0.0 ? static_cast<int64_t>(std::min(seconds, kMaxTravelSeconds)) : 0;
      }
    }
    const bool merge_move = moving->GetMergeMarker() != 0 && moving->GetBackFromRework() == 0 &&
                            !next.rework_started && !rework_return;
    if (merge_move) travel = 0;
    // A step that never holds draws nothing for it: the group's record need
    // not be read until the lot arrives there.
    if (i == 0 && (StepMarks(*step) & kNeverHolds) == 0) delay = set->DrawStepDelay(moving);

    SimEvent* ev =
        machine.createEvent(LOT_TO_MACHSET_EVENT, time + (chain_move ? chain_delay : travel), set);
    ev->SetLotToMachSetData(moving, delay);
    ev->as<LotToMachSetData>().marker = chain_move ? 1 : 0;
    services_.lot_events->RegisterLotEvent(moving, ev, LOT_TO_MACHSET_EVENT);
    SimObj::schedule(ev);
    if (!merge_move && !chain_move) {
      machine.RecordLotEvent(-1, -1, moving, parent_id, machine.GetEquipment(), nullptr,
                             Machine::kNoChamberMask, nullptr, nullptr, 0,
                             StatEventType::START_TRAVELLING_EVENT, machine.GetSimTime(), nullptr);
    }
  }
  return false;
}

void LotRouter::ChooseNextSteps(Machine& machine, Lot* lot, NextSteps& result) {
  ModelData& model = *services_.model;
  result.steps.clear();
  result.rework_started = false;
  result.banked = false;
  const Route* route = model.GetRoute(lot->GetRouteId());
  result.route = route;
  const Step* current = model.GetStep(lot->GetStepId());
  if (current == nullptr) return;

  // A lot that rejoined its queue unprocessed goes back to its own step.
  if (lot->GetRejoin() != 0) {
    result.steps.push_back(current);
    return;
  }
  if (TakeSplitMerge(machine, lot, result.steps)) return;

  // Most steps never rework: their rework record is not read.
  const StepRework rework =
      (StepMarks(*current) & kNeverReworks) != 0 ? StepRework() : current->GetRework();
  bool start_rework = false;
  if (rework.rate != nullptr && rework.route != nullptr) {
    start_rework = RateTest(rework.rate,
                            services_.streams->GetRandomStream(rework.route, ROUTE_STREAM_REWORK));
  }
  if (lot->HasReworkId(current->GetId())) {
    // The lot comes back through the step that sent it to rework: it passes.
    lot->DecrementReworkDepth();
    machine.RecordLotEvent(
        -1, -1, lot, -1, machine.GetEquipment(), nullptr, Machine::kNoChamberMask, nullptr, nullptr,
        0, StatEventType::LOT_PAST_REWORK_TRIGGER_EVENT, machine.GetSimTime(), nullptr);
    start_rework = false;
  }

  const Step* next = nullptr;
  if (!start_rework) {
    next = FindNextStep(machine, route, current, lot->GetName());
  } else {
    route = rework.route;
    result.route = route;
    next = rework.step;
    lot->AddReworkId(current->GetId());
    lot->IncrementReworkDepth();
    if (rework.return_route != nullptr && rework.return_step != nullptr) {
      lot->PushReturnStep(rework.return_route->GetId(), rework.return_step->GetId());
    }
    result.rework_started = true;
  }

  // Skipped steps are walked one by one; a step seen twice means the data
  // closed the route into a loop, which ends the walk.
  BorrowedVector<int> skipped(skipped_step_ids_);
  while (next != nullptr) {
    if (!SkipStepBySampling(machine, lot, route, next)) {
      const int position = next->GetPosition();
      if (model.GetOption(OPTION_KANBAN) && lot->IsInAnyKanban()) {
        for (Kanban* kanban : model.ViewAllKanbans()) {
          if (!lot->IsInKanban(kanban->GetName()) || kanban->GetEndStep() == nullptr) continue;
          if (!result.rework_started && kanban->GetEndStep()->GetPosition() >= position) continue;
          machine.SetLotStep(lot, kanban->GetEndStep());
          machine.ReleaseLotKanbans(lot, false);
        }
      }
      // The count on the lot answers for most lots, which have left every
      // window again: their window block is not read.
      if (lot->HasTimeWindowEntries()) {
        // A copy: ending a window changes the lot's entries.
        BorrowedVector<int> window_ids(open_window_ids_);
        for (const auto& [window_id, entry_time] : *lot->ViewTimeWindowEntries()) {
          window_ids->push_back(window_id);
        }
        for (int window_id : *window_ids) {
          const TimeWindow* window = model.GetTimeWindow(window_id);
          if (window == nullptr || window->GetEndStep() == nullptr) continue;
          if (!result.rework_started && window->GetEndStep()->GetPosition() >= position) continue;
          machine.SetLotStep(lot, window->GetEndStep());
          machine.RecordLotEvent(-1, -1, lot, -1, machine.GetEquipment(), nullptr,
                                 Machine::kNoChamberMask, nullptr, nullptr, 0,
                                 StatEventType::TIME_WINDOW_END_MVIN, machine.GetSimTime(), window);
          machine.RecordLotEvent(
              -1, -1, lot, -1, machine.GetEquipment(), nullptr, Machine::kNoChamberMask, nullptr,
              nullptr, 0, StatEventType::TIME_WINDOW_END_MVOUT, machine.GetSimTime(), window);
          machine.EndTimeWindows(lot, false);
        }
      }
      ExpandAlternatives(machine, route, next, result.steps);
      if (lot->GetEndStepId() >= 0) {
        // The end step is a route step: an alternative of it stands for it,
        // the head step above the route step does not.
        const Step* last = model.GetStep(lot->GetLastStepId());
        if (last != nullptr && last->IsSubStep() && last->GetGroupStep() != nullptr) {
          last = last->GetGroupStep();
        }
        if (last != nullptr && last->GetId() == lot->GetEndStepId()) result.steps.clear();
      }
      return;
    }
    if (std::find(skipped->begin(), skipped->end(), next->GetId()) != skipped->end()) break;
    skipped->push_back(next->GetId());
    next = FindNextStep(machine, route, next, lot->GetName());
    if (BankLot(machine, lot, machine.GetSimTime())) {
      result.banked = true;
      result.steps.clear();
      return;
    }
    if (TakeSplitMerge(machine, lot, result.steps)) return;
  }
  result.steps.clear();
}

bool LotRouter::TakeSplitMerge(Machine& machine, Lot* lot, std::vector<const Step*>& steps) {
  // Most lots have no merge due: the empty answer costs nothing, and the
  // step list keeps its memory.
  const std::vector<const Step*> merge = CheckSplitMerge(machine, lot);
  if (merge.empty()) return false;
  steps.assign(merge.begin(), merge.end());
  return true;
}

std::vector<const Step*> LotRouter::CheckSplitMerge(Machine& machine, Lot* lot) {
  const ModelData& model = *services_.model;
  for (int rule_id : lot->GetMergeList()) {
    const SplitRule* rule = model.GetSplitRule(rule_id);
    const Step* merge = rule != nullptr ? rule->GetMergeStep() : nullptr;
    if (merge == nullptr) continue;
    const Route* route = model.RouteAt(lot->GetRouteId());
    const Step* current = model.GetStep(lot->GetStepId());
    const bool reached = route != nullptr && route->IsStepBefore(current, merge);
    if (lot->GetSplitState(rule_id) != 0) {
      if (reached) {
        lot->MergeSplit(rule_id);
        machine.RecordLotEvent(-1, -1, lot, -1, machine.GetEquipment(), nullptr,
                               Machine::kNoChamberMask, nullptr, nullptr, 0,
                               StatEventType::LOT_MERGE_EVENT, machine.GetSimTime(), nullptr);
      }
      continue;
    }
    if (!reached && lot->GetQuantity() > 0) return {};
    // The sampled part is done (or gone): the held-aside wafers run on from
    // the merge step while the first part waits for them there.
    lot->StartSplitPart(rule_id);
    const std::unique_ptr<Lot> trigger = lot->Clone();
    trigger->SetPosition(merge->GetRoute() != nullptr ? merge->GetRoute()->GetId() : -1,
                         merge->GetId(), merge->GetRecipe() ? merge->GetRecipe()->GetId() : -1,
                         merge->GetEquipmentGroup() ? merge->GetEquipmentGroup()->GetId() : -1);
    machine.RecordLotEvent(-1, -1, trigger.get(), -1, machine.GetEquipment(), nullptr,
                           Machine::kNoChamberMask, nullptr, nullptr, 0,
                           StatEventType::LOT_TRIGGER_EVENT, machine.GetSimTime(), nullptr);
    lot->SetMergeMarker(1);
    return {merge};
  }
  return {};
}

bool LotRouter::SkipStepBySampling(Machine& machine, Lot* lot, const Route* route,
                                   const Step* step) {
  ModelData& model = *services_.model;
  RandomVariable* rate = step->GetSamplingRate();
  bool own_rate = true;
  if (model.GetOption(OPTION_LOT_ATTRIBUTE)) {
    if (RandomVariable* by_lot =
            model.GetLotAttributes().GetSamplingVariable(lot->GetName(), step)) {
      rate = by_lot;
      own_rate = false;
    }
  }
  bool runs = true;
  if (rate != nullptr) {
    RandomStream& stream = services_.streams->GetRandomStream(route, ROUTE_STREAM_SAMPLING);
    runs = (own_rate && (StepMarks(*step) & kAlwaysSampled) != 0) || RateTest(rate, stream);
  }
  // Flow modifications retire their ended periods as time goes on: the
  // store's step record is changed by the query.
  const bool available =
      const_cast<Step*>(step)->IsAvailableAt(machine.GetSimTime(), lot->GetDueDate()) != 0;
  if (runs && available) return false;
  machine.SetLotStep(lot, step);
  machine.RecordLotEvent(-1, -1, lot, -1, machine.GetEquipment(), nullptr, Machine::kNoChamberMask,
                         nullptr, nullptr, 0, StatEventType::LOT_SKIP_STEP_EVENT,
                         machine.GetSimTime(), nullptr);
  machine.ReleaseLotKanbans(lot, false);
  return true;
}

Step* LotRouter::FindNextStep(Machine& machine, const Route* route, const Step* step,
                              const std::string& lot_name) {
  return FindNextStep(*services_.streams, route, step, &lot_name);
}

Step* LotRouter::FindNextStep(RouteStreams& streams, const Route* route, const Step* step,
                            const std::string* lot_name) {
  ModelData& model = *ModelData::GetInstance();
  Step* next = NextStepOfRoute(route, step);  // stops the run on an empty route
  std::set<int> branches_seen;
  int undecided = 0;
  while (next != nullptr && next->GetStepType() == Step::kBranchGroup) {
    const std::vector<BranchOption*>& options = next->ViewBranchGroups();
    if (options.empty()) {
      failureStop(formatText("*DATA_ERROR* branch step %s of route %s has no options\n",
                             next->GetName().c_str(),
                             route != nullptr ? route->GetName().c_str() : ""));
    }
    if (!branches_seen.insert(next->GetId()).second && undecided == 0) {
      failureStop(formatText("*DATA_ERROR* branch step %s of route %s leads back to itself\n",
                             next->GetName().c_str(),
                             route != nullptr ? route->GetName().c_str() : ""));
    }
    RandomStream& stream = streams.GetRandomStream(route, ROUTE_STREAM_BRANCH_OPTION);
    const double u = DrawUniform(stream.GetEngine());
    Step* decided = nullptr;
    bool passed_over = false;
    for (const BranchOption* option : options) {
      const RandomVariable* choice = option->GetChoice();
      double rate = choice != nullptr ? choice->GetNominalValue() : 0.0;
      Step* target = option->GetFirstStep();
      if (lot_name != nullptr && model.GetOption(OPTION_LOT_ATTRIBUTE) && target != nullptr) {
        const Step* key = target->ViewSubSteps().empty() ? target : target->ViewSubSteps().front();
        if (const RandomVariable* by_lot =
                model.GetLotAttributes().GetSamplingVariable(*lot_name, key)) {
          rate = by_lot->GetNominalValue();
        }
      }
      if (u > rate) {
        passed_over = true;
        break;
      }
      if (RandomVariable::PickedBinId(choice, u) == option->GetId()) {
        decided = target;
        break;
      }
    }
    if (passed_over) {
      next = next->GetNextStep();
      undecided = 0;
    } else if (decided != nullptr) {
      next = decided;
      undecided = 0;
    } else if (++undecided >= kMaxBranchPasses) {
      failureStop(formatText("*DATA_ERROR* branch step %s of route %s chooses no option\n",
                             next->GetName().c_str(),
                             route != nullptr ? route->GetName().c_str() : ""));
    }
  }
  return next;
}

void LotRouter::ExpandAlternatives(Machine& machine, const Route* route, const Step* step,
                                   std::vector<const Step*>& result) {
  ModelData& model = *services_.model;
  std::vector<const Step*>& chosen = alternative_members_;
  chosen.clear();
  result.clear();
  if (step->GetStepType() == Step::kAlternativeGroup) {
    RandomStream& stream = services_.streams->GetRandomStream(route, ROUTE_STREAM_ALTERNATIVE_STEP);
    const double u = DrawUniform(stream.GetEngine());
    for (const AlternativeOption* option : step->ViewAlternativeGroups()) {
      const RandomVariable* choice = option->GetChoice();
      // The options share one variable: its nominal value is the group's
      // rate total, and a total of 0 or less makes every option a candidate.
      if (choice != nullptr && choice->GetNominalValue() > 0.0 &&
          RandomVariable::PickedBinId(choice, u) != option->GetId()) {
        continue;
      }
      const Step* member = option->GetFirstStep();
      if (member == nullptr) continue;
      if (member->GetStepType() != Step::kInRoute) {
        const Step* top = TopStepOf(step);
        failureStop("Alternative Group Option Feature conflict " +
                    (route != nullptr ? route->GetName() : std::string()) + ":" + step->GetName() +
                    ":" + (top != nullptr ? top->GetName() : std::string()) + "\n");
      }
      chosen.push_back(member);
    }
  } else {
    chosen.push_back(step);
  }

  for (const Step* candidate_of : chosen) {
    RandomStream& stream = services_.streams->GetRandomStream(route, ROUTE_STREAM_ALTERNATIVE_STEP);
    const double v = DrawUniform(stream.GetEngine());
    if ((StepMarks(*candidate_of) & kOneTarget) != 0) {
      result.push_back(step_targets_[static_cast<size_t>(candidate_of->GetId())]);
      continue;
    }
    const std::vector<Step*>& subs = candidate_of->ViewSubSteps();
    if (subs.empty()) {
      result.push_back(candidate_of);
      continue;
    }
    if (model.IsStepWithoutRateChoice(candidate_of)) {
      result.insert(result.end(), subs.begin(), subs.end());
      continue;
    }
    for (size_t i = 0; i < subs.size(); ++i) {
      const Step* sub = subs[i];
      const RandomVariable* by_rate = sub->GetAlternativeChoice();
      const bool last = i + 1 == subs.size();
      if (by_rate != nullptr && !last && RandomVariable::PickedBinId(by_rate, v) != sub->GetId())
        continue;
      result.push_back(sub);
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Split at the start of a step, workload, removal
// ---------------------------------------------------------------------------

void LotRouter::SplitLot(Machine& machine, Lot* lot) {
  const ModelData& model = *services_.model;
  const Step* step = model.GetStep(lot->GetStepId());
  const SplitRule* rule = step != nullptr ? step->GetSplitRule() : nullptr;
  if (rule == nullptr || lot->GetSplitState(rule->GetId()) != 0) return;
  bool take = true;
  if (RandomVariable* rate = rule->GetSplitRate()) {
    const Route* route = model.RouteAt(lot->GetRouteId());
    take = RateTest(rate, services_.streams->GetRandomStream(route, ROUTE_STREAM_SPLIT));
  }
  const int size = rule->GetSplitSize();
  // A split of no wafers would run an empty lot.
  if (!take || size <= 0 || size >= lot->GetQuantity()) return;
  if (lot->GetVirtualSplits().count(rule->GetId()) != 0) return;

  if (rule->GetMergeStep() != nullptr) {
    lot->RecordVirtualSplit(size, rule->GetId());
    machine.RecordLotEvent(-1, -1, lot, -1, machine.GetEquipment(), nullptr,
                           Machine::kNoChamberMask, nullptr, nullptr, 0,
                           StatEventType::LOT_SPLIT_EVENT, machine.GetSimTime(), nullptr);
    return;
  }
  Lot* child = services_.factory->SplitOffLot(*lot, size, rule->GetId());
  machine.RecordLotEvent(-1, -1, child, child->GetRootId(), machine.GetEquipment(), nullptr,
                         Machine::kNoChamberMask, nullptr, nullptr, 0,
                         StatEventType::PERMANENT_LOT_SPLIT_EVENT, machine.GetSimTime(), nullptr);
  services_.factory->SetLotPosition(child, false);
  EquipmentGroup* group = step->GetEquipmentGroup();
  MachineSet* set = group != nullptr ? services_.directory->GetMachineSet(group->GetId()) : nullptr;
  if (set == nullptr) return;
  SimEvent* ev = machine.createEvent(LOT_TO_MACHSET_EVENT, machine.GetSimTime(), set);
  ev->SetLotToMachSetData(child, 0);
  services_.lot_events->RegisterLotEvent(child, ev, LOT_TO_MACHSET_EVENT);
  SimObj::schedule(ev);
}

void LotRouter::ReleaseWorkload(Machine& machine, Lot* lot) {
  const ModelData& model = *services_.model;
  Product* product = model.GetProduct(lot->GetProductId());
  const EquipmentGroup* workload_group = product != nullptr ? product->GetWorkloadGroup() : nullptr;
  if (workload_group == nullptr || workload_group->GetId() != lot->GetGroupId()) return;
  FactoryState& factory = *services_.factory;
  factory.ReduceProductWorkload(lot);
  const double workload = factory.GetGroupItemValue(product);
  machine.RecordWorkload(lot, workload, workload_group);
  if (LotRelease* release = services_.directory->GetLotRelease()) {
    release->ReleaseHeldLot(product, workload, machine.GetSimTime());
  }
}

void LotRouter::RemoveLotFromFactory(Machine& machine, Lot* lot) {
  if (lot->GetId() == lot->GetRootId()) machine.ClearLotValue(lot);
  machine.DropLotPendingEvents(lot);
  FactoryState& factory = *services_.factory;
  if (lot->IsFinished()) {
    services_.lot_events->ForgetLotEvents(lot);
    factory.DequeueLot(lot);
    return;
  }
  if (LotRelease* release = services_.directory->GetLotRelease()) release->ReleaseOnLotExit(lot);
  services_.lot_events->ForgetLotEvents(lot);
  factory.RemoveLot(lot);
}
