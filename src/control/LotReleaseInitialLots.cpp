// LotRelease: the lots already in the factory when the run starts (the wip
// and snapshot_wip tables) and the expiries of the time windows they start in.
//
// No lot joins a queue, and no expiry fires, before START_TIME's instant
// because of its table times alone: arrivals from the tables' past are sent
// to their group at START_TIME, so that nothing is processed before the run.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "control/LotRelease.h"
#include "control/MachineSet.h"
#include "equipment/Machine.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Kanban.h"
#include "model/Lot.h"
#include "model/LotStepQuery.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/RandomVariable.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Stage.h"
#include "model/RuleAttribute.h"
#include "model/RuleAttributeStore.h"
#include "model/SnapshotLot.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "model/WipLot.h"
#include "services/ObjectDirectory.h"
#include "services/KanbanSlots.h"
#include "services/LotEventRegistry.h"
#include "model/RecordId.h"

namespace {

// The moment a start-of-run lot reaches its group: its table time, but not
// before the run starts.
int64_t ArrivalAtStart(int64_t time) {
  return std::max(time, ModelData::GetInstance()->GetStartTime());
}

// A travel time between two locations, in whole seconds: the entry's value
// (its first value; its second is 0), 0 without an entry.
int64_t TravelSeconds(const Location* from, const Location* to) {
  if (from == nullptr || to == nullptr) return 0;
  const RandomVariable* travel = ModelData::GetInstance()->FindTravelTime(from, to);
  if (travel == nullptr) return 0;
  const double seconds = travel->GetValue();
  return seconds > 0.0 && seconds < 1.0e9 ? static_cast<int64_t>(seconds) : 0;
}

// Whether the equipment loads its lots as batches (a batch tool or a batch
// cluster tool).
bool LoadsBatches(const Equipment& equipment) {
  const int type = equipment.GetProcessorType();
  return type == 3 || type == 5;
}

// The step a kanban or window is filed under: a sub-step's main step.
const Step* RouteStep(const Step* step) {
  if (step != nullptr && step->IsSubStep() && step->GetGroupStep() != nullptr) {
    return step->GetGroupStep();
  }
  return step;
}

}  // namespace

// ---------------------------------------------------------------------------
// wip table
// ---------------------------------------------------------------------------

void LotRelease::CreateWipLots() {
  ModelData& model = *services_.model;
  FactoryState& factory = *services_.factory;
  for (WipLot* row : model.ViewAllWipLots()) {
    // The snapshot's row tells where this lot is now; the wip row is older
    // and would put the lot into the factory twice.
    if (model.HasSnapshotLot(row->GetName())) continue;
    Product* product = row->GetProduct();
    Step* step = row->GetStep();
    Route* route = product != nullptr ? product->GetRoute(row->GetFab()) : nullptr;
    if (step == nullptr || route == nullptr) continue;  // the reader keeps no such row

    Lot* lot = factory.CreateLot(product->GetId(), route->GetId(), step->GetId(),
                                 IdOrNone(step->GetRecipe()), row->GetLotSize(),
                                 row->GetFabStartDate(), row->GetFabDueDate(), row->GetName(),
                                 row->GetLotType());
    if (row->GetOrigPlanFabOutDate() != 0) lot->SetSecondDueDate(row->GetOrigPlanFabOutDate());
    if (row->GetCurrPlanFabOutDate() != 0) lot->SetThirdDueDate(row->GetCurrPlanFabOutDate());
    lot->SetPriority(row->GetPriority());
    lot->SetProductChainId(IdOrNone(row->GetProductChain()));
    if (row->GetEndStep() != nullptr) lot->SetEndStepId(row->GetEndStep()->GetId());
    lot->SetArrivalTime(row->GetArrivalTime());
    for (Step* scrap_step : row->GetTargetScrapSteps()) {
      lot->AddTargetScrap(scrap_step->GetId(), row->GetTargetScrap(scrap_step));
    }
    factory.SetLotPosition(lot, false);

    if (row->IsInRework() && row->GetReworkRoute() != nullptr) {
      factory.MoveLotToRoute(lot, row->GetReworkRoute());
      lot->PushReturnStep(route->GetId(), IdOrNone(row->GetReworkReturnStep()));
      lot->IncrementReworkDepth();
      PlaceLot(lot, step, row->GetArrivalTime());
    } else {
      PlaceLot(lot, step, row->GetArrivalTime());
      factory.CountLotAtStage(lot->GetStageId());
    }

    std::vector<Lot*> children;
    switch (row->GetState()) {
      case WipLotState::InProcess:
        StartWipInProcess(row, lot);
        break;
      case WipLotState::Waiting: {
        std::vector<Lot*> placed = StartWipWaiting(row, lot);
        if (!placed.empty()) children.assign(placed.begin() + 1, placed.end());
        break;
      }
      case WipLotState::OnHold:
        StartWipOnHold(row, lot);
        break;
    }

    if (model.GetOption(OPTION_SCHEDULE_DISPATCH)) {
      for (RuleAttribute* entry :
           model.GetRuleAttributeStore().GetRuleAttributesOfLot(lot->GetName())) {
        factory.RegisterLotTimeWindows(entry->GetEquipment(), lot, entry);
      }
    }
    StartWipTimeWindows(row, lot, children);
    if (model.GetOption(OPTION_SCHEDULE_DISPATCH)) MarkTimeWindowArrivals(lot, step);
  }
}

void LotRelease::StartWipInProcess(WipLot* row, Lot* lot) {
  Machine* machine = PrepareWipInProcess(row, lot);
  if (machine != nullptr) machine->AddInitialWip(row, lot);
}

Machine* LotRelease::PrepareWipInProcess(WipLot* row, Lot* lot) {
  Machine* machine = row->GetEquipment() != nullptr
                         ? services_.directory->GetMachine(row->GetEquipment()->GetId())
                         : nullptr;
  if (machine == nullptr) {
    // No machine runs the row's equipment: the lot waits at its step rather
    // than being lost.
    consolePrintf("WIP lot %s has no equipment to process on, it waits at its step\n",
                  lot->GetName().c_str());
    StartWipWaiting(row, lot);
    return nullptr;
  }
  RecordLotEvent(lot, StatEventType::START_LOT_EVENT, row->GetFabStartDate());
  RecordLotEvent(lot, StatEventType::START_TRAVELLING_EVENT, row->GetArrivalTime());
  EnterKanbans(lot, true);
  return machine;
}

std::vector<Lot*> LotRelease::StartWipWaiting(WipLot* row, Lot* lot) {
  std::vector<Lot*> placed;
  Route* route = services_.model->RouteAt(lot->GetRouteId());
  const int64_t arrival = row->GetArrivalTime();
  for (Step* step : CollectStartSteps(route, row->GetStep())) {
    Lot* moving = placed.empty() ? lot : services_.lot_events->CreateChildLot(lot, step);
    if (moving == lot) PlaceLot(lot, step, arrival);
    ApplySamplingSize(moving, step);
    SendToGroup(moving, step, ArrivalAtStart(arrival));
    if (placed.empty()) {
      RecordLotEvent(lot, StatEventType::START_LOT_EVENT, row->GetFabStartDate());
      if (row->IsInRework() && row->GetReworkRoute() != nullptr) {
        RecordLotEvent(lot, StatEventType::LOT_REWORK_EVENT, arrival);
      } else {
        EnterKanbans(lot, false);
      }
    }
    RecordLotEvent(moving, StatEventType::START_TRAVELLING_EVENT, arrival);
    placed.push_back(moving);
  }
  return placed;
}

void LotRelease::StartWipOnHold(WipLot* row, Lot* lot) {
  std::vector<Step*> members;
  PickMembers(row->GetStep(), members);
  FactoryState& factory = *services_.factory;
  const int64_t arrival = row->GetArrivalTime();
  Lot* head = nullptr;
  for (Step* step : members) {
    Lot* held = head == nullptr ? lot : services_.lot_events->CreateChildLot(lot, step);
    PlaceLot(held, step, arrival);
    // The lot itself was counted at its stage when it was placed at the
    // row's step; only its copies are new.
    if (head != nullptr) factory.CountLotAtStage(held->GetStageId());
    if (head == nullptr) head = lot;
    ApplySamplingSize(held, step);
    RecordLotEvent(held, StatEventType::START_LOT_EVENT, row->GetFabStartDate());
    // The lot entered its rework before the run, as a waiting or processing
    // one did: without this record its way back would find no rework open
    // and the lot would show none. Written once, for the lot itself, as for
    // a waiting row.
    if (held == lot && row->IsInRework() && row->GetReworkRoute() != nullptr) {
      RecordLotEvent(lot, StatEventType::LOT_REWORK_EVENT, arrival);
    }
    RecordLotEvent(held, StatEventType::START_TRAVELLING_EVENT, arrival);
    MachineSet* set = services_.directory->GetMachineSet(IdOrNone(step->GetEquipmentGroup()));
    if (set == nullptr) failureStop("");
    set->HoldInitialWipLot(row, held);
  }
}

void LotRelease::EnterKanbans(Lot* lot, bool processing) {
  ModelData& model = *services_.model;
  if (!model.GetOption(OPTION_KANBAN)) return;
  // The lot is inside the kanbans that cover its step, and inside those its
  // step starts once it is processed there. A lot still waiting at that step
  // takes those at dispatch, when a slot is free, as any arriving lot does:
  // entered now, it would run inside a full kanban.
  const Step* step = RouteStep(model.GetStep(lot->GetStepId()));
  if (step != nullptr) {
    if (processing) {
      for (const Kanban* kanban : model.ViewKanbansAt(step)) {
        if (!lot->IsInKanban(kanban->GetName())) lot->AddWaitingKanban(kanban);
      }
    }
    for (const Kanban* kanban : model.GetRouteKanbans(step)) {
      if (!lot->IsInKanban(kanban->GetName())) lot->AddWaitingKanban(kanban);
    }
  }
  const int64_t time = Now() != 0 ? Now() : lot->GetArrivalTime();
  for (const Kanban* waited : lot->GetWaitingKanbans()) {
    const std::string& name = waited->GetName();
    lot->RemoveWaitingKanban(waited);
    if (lot->IsInKanban(name)) continue;
    // The record the model names, which the waited record need not be.
    const Kanban* kanban = model.FindKanban(name);
    if (kanban == nullptr) continue;
    const int32_t free_slots = services_.kanbans->GetKanbanFreeSlots(name);
    if (free_slots > 0) services_.kanbans->ConsumeKanban(lot, kanban);
    RecordKanbanEntry(lot, kanban, free_slots);
    lot->AddKanban(kanban->GetId(), name, time);
  }
}

// ---------------------------------------------------------------------------
// Time windows of start-of-run lots
// ---------------------------------------------------------------------------

void LotRelease::StartWipTimeWindows(WipLot* row, Lot* lot, const std::vector<Lot*>& children) {
  const ModelData& model = *services_.model;
  const int64_t base =
      row->GetTimeWindowStart() != 0 ? row->GetTimeWindowStart() : row->GetArrivalTime();
  for (TimeWindow* window : model.GetRouteTimeWindows(row->GetStep())) {
    lot->SetTimeWindowEntry(window->GetId(), base, window->GetPriority());
    RecordWipWindowStart(lot, window, base);
    // The copies at the step's other members carry the window too, but the
    // window counts the lot once: one copy runs, under the lot's id, and the
    // others are dropped without leaving the window.
    for (Lot* child : children) {
      child->SetTimeWindowEntry(window->GetId(), base, window->GetPriority());
    }
    ScheduleWindowExpiry(window, lot, 0, base + window->GetTimeConstraint());
    ScheduleWindowExpiry(window, lot, 1, base + window->GetTriggerTime(0));
    ScheduleWindowExpiry(window, lot, 2, base + window->GetTriggerTime(1));
  }
}

void LotRelease::RecordWipWindowStart(const Lot* lot, const TimeWindow* window, int64_t base) {
  // The lot opened the window and moved out of its start step before the run
  // began, at base: the two records a lot writes at those moments, so that the
  // statistics know the lot is inside (and count it as start WIP when base
  // lies before the run's start).
  RecordTimeWindow(lot, window, window->GetPriority(), StatEventType::START_TIME_WINDOW_EVENT,
                   base);
  RecordTimeWindow(lot, window, window->GetPriority(), StatEventType::TIME_WINDOW_START_MVOUT,
                   base);
}

void LotRelease::ScheduleWindowExpiry(TimeWindow* window, Lot* lot, int level, int64_t time) {
  SimEvent* ev = CreateEvent(TIME_WINDOW_EXPIRE_EVENT, time, getId());
  ev->SetTimeWindowData(window, lot, level);
  services_.lot_events->WatchLotEvent(lot, ev);
  schedule(ev);
}

void LotRelease::MarkTimeWindowArrivals(Lot* lot, const Step* step) {
  const ModelData& model = *services_.model;
  FactoryState& factory = *services_.factory;
  // The windows at the step and every window linked to them, each once.
  std::vector<TimeWindow*> pending = model.GetRouteTimeWindows(step);
  std::set<int> seen;
  const int position = step->GetPosition();
  while (!pending.empty()) {
    TimeWindow* window = pending.back();
    pending.pop_back();
    if (window == nullptr || !seen.insert(window->GetId()).second) continue;
    for (Step* inside : window->ViewSteps()) {
      if (inside != nullptr && inside->GetPosition() >= position) {
        factory.TimeWindowLotArrived(lot, inside);
      }
    }
    for (TimeWindow* linked : window->ViewLinkedWindows()) pending.push_back(linked);
  }
}

void LotRelease::ProcessTimeWindowExpiry(SimEvent* ev) {
  if (ev->isCancelled()) return;
  const TimeWindowExpireData& data = ev->as<TimeWindowExpireData>();
  Lot* lot = data.lot;
  const int level = data.level;
  if (data.window == nullptr && level == kRouteEndLevel) {
    services_.lot_events->CancelLotEvent(lot, ev);
    CompleteRoute(lot);
    return;
  }
  if (level >= 0 && level <= 2 && data.window != nullptr) {
    const int priority = data.window->GetTriggerPriority(level);
    lot->AddTimeWindow(data.window->GetId(), level, priority);
    static constexpr StatEventType kRecords[] = {StatEventType::TIME_WINDOW_CONSTRAINT_EXCEED_EVENT,
                                                 StatEventType::TIME_WINDOW_CRITICAL_EVENT,
                                                 StatEventType::TIME_WINDOW_CRITICAL_2_EVENT};
    RecordTimeWindow(lot, data.window, priority, kRecords[level]);
  }
  services_.lot_events->CancelLotEvent(lot, ev);
}

// ---------------------------------------------------------------------------
// Start-of-run lots that end their route
// ---------------------------------------------------------------------------

void LotRelease::ScheduleRouteEnd(Lot* lot, int64_t time) {
  // A watched expiry of no window: the lot's own events carry it, so that a
  // lot taken out of the factory before then takes it along.
  SimEvent* ev = CreateEvent(TIME_WINDOW_EXPIRE_EVENT, time, getId());
  ev->SetTimeWindowData(static_cast<TimeWindow*>(nullptr), lot, kRouteEndLevel);
  services_.lot_events->WatchLotEvent(lot, ev);
  schedule(ev);
}

void LotRelease::CompleteRoute(Lot* lot) {
  // What a lot finishing its last step on an equipment does: the completion
  // record, then it leaves the factory, the leaving lot still counted when
  // its closed-loop entry decides on a release.
  RecordLotEvent(lot, StatEventType::LOT_COMPLETE_ROUTE_EVENT, GetSimTime());
  services_.model->GetRuleAttributeStore().RemoveRuleAttributesAndUserValues(lot->GetName());
  ReleaseOnLotExit(lot);
  services_.lot_events->ForgetLotEvents(lot);
  services_.factory->RemoveLot(lot);
}

// ---------------------------------------------------------------------------
// snapshot_wip table
// ---------------------------------------------------------------------------

void LotRelease::CreateSnapshotWipLots() {
  const ModelData& model = *services_.model;
  FactoryState& factory = *services_.factory;
  std::vector<InProcessHandOver> in_process;
  BatchLoadDraws batch_loads;
  for (SnapshotLot* row : model.ViewAllSnapshotLots()) {
    Product* product = row->GetProduct();
    Route* route = row->GetRoute();
    Step* step = row->GetStep();
    if (product == nullptr || route == nullptr || step == nullptr) continue;
    Lot* lot = factory.CreateLot(product->GetId(), route->GetId(), step->GetId(),
                                 IdOrNone(step->GetRecipe()), row->GetLotSize(),
                                 row->GetFabStartDate(), row->GetFabDueDate(), row->GetName(),
                                 row->GetLotType());
    lot->SetPriority(row->GetPriority());
    lot->SetArrivalTime(row->GetStepEntryTime());
    factory.SetLotPosition(lot, false);
    PlaceLot(lot, step, row->GetStepEntryTime());
    factory.CountLotAtStage(lot->GetStageId());
    StartSnapshotLot(row, lot, in_process, batch_loads);
  }
  // The table lists lots by id, but a machine takes its lots in process in
  // the order they started, as the wip table lists them: a batch tool opens
  // its batches in that order and stops the run on an earlier start.
  std::stable_sort(in_process.begin(), in_process.end(),
                   [](const InProcessHandOver& a, const InProcessHandOver& b) {
                     return WipLotBefore(a.row, b.row);
                   });
  for (const InProcessHandOver& entry : in_process) {
    entry.machine->AddInitialWip(entry.row, entry.lot);
  }
}

void LotRelease::StartSnapshotLot(SnapshotLot* row, Lot* lot,
                                  std::vector<InProcessHandOver>& in_process,
                                  BatchLoadDraws& batch_loads) {
  const ModelData& model = *services_.model;
  FactoryState& factory = *services_.factory;
  Step* step = row->GetStep();
  Equipment* equipment = row->GetEquipment();
  const int64_t event_time = row->GetEventTime();
  Fab* fab = row->GetRoute()->GetFab();
  SnapshotEvent event = row->GetEvent();
  if (equipment == nullptr &&
      (event == SnapshotEvent::START_LOAD || event == SnapshotEvent::START_PROCESS)) {
    // Loading or processing on no known equipment: it waits at its step.
    event = SnapshotEvent::ARRIVAL;
  }
  switch (event) {
    case SnapshotEvent::START_TRAVEL:
    case SnapshotEvent::ARRIVAL: {
      // The row names one alternative of its step. Where the step takes
      // every alternative rather than one by rate, the lot was waiting at
      // all of them: it goes back to each, the row's own first.
      std::vector<Step*> members{step};
      const Step* main = step->GetStepType() == Step::kSubStep ? step->GetGroupStep() : nullptr;
      if (main != nullptr && model.IsStepWithoutRateChoice(main)) {
        for (Step* member : main->ViewSubSteps()) {
          if (member != step) members.push_back(member);
        }
      }
      RecordLotEvent(lot, StatEventType::START_LOT_EVENT, row->GetFabStartDate());
      // A lot inside a kanban holds its slot while it waits or travels, as
      // a waiting lot of the wip table does.
      EnterKanbans(lot, false);
      for (Step* member : members) {
        Lot* moving = member == step ? lot : services_.lot_events->CreateChildLot(lot, member);
        int64_t arrival = event_time;
        if (event == SnapshotEvent::START_TRAVEL && equipment != nullptr) {
          const EquipmentGroup* group = member->GetEquipmentGroup();
          arrival +=
              TravelSeconds(equipment->GetLocation(), group ? group->GetLocation() : nullptr);
        }
        // The row carries the lot's whole quantity: at a sampled step the lot
        // runs the sample again and keeps the rest aside until the step ends.
        ApplySamplingSize(moving, member);
        SendToGroup(moving, member, ArrivalAtStart(arrival));
        RecordLotEvent(moving, StatEventType::START_TRAVELLING_EVENT, event_time);
      }
      break;
    }
    case SnapshotEvent::START_LOAD:
    case SnapshotEvent::START_PROCESS: {
      int64_t start = event_time;
      if (event == SnapshotEvent::START_LOAD) {
        // The lots a batch tool was loading at one instant are one batch,
        // loaded once: every member gets the first row's draw, so that the
        // batch starts to process as one.
        double load = 0.0;
        if (LoadsBatches(*equipment)) {
          const auto [entry, first] =
              batch_loads.try_emplace({equipment->GetId(), event_time}, 0.0);
          if (first) entry->second = equipment->SampleLoadTime();
          load = entry->second;
        } else {
          load = equipment->SampleLoadTime();
        }
        const double setup = LotStepQuery(model).GetSetupTime(
            equipment, model.GetSetup(factory.GetEquipmentSetupId(equipment)), step->GetSetup());
        start += ToSeconds(std::max(load, setup));
      }
      auto wip = std::make_unique<WipLot>(fab, row->GetName(), row->GetProduct(),
                                          row->GetFabStartDate(), row->GetFabDueDate(),
                                          row->GetStepEntryTime(), event_time, start,
                                          row->GetLotSize(), step, equipment,
                                          WipLotState::InProcess);
      wip->SetLotType(row->GetLotType());
      wip->SetPriority(row->GetPriority());
      // As for a waiting row, the machine runs the step's sample of the whole
      // quantity the row carries; the rest rejoins the lot as it unloads. A
      // wip-table row in process gives the wafers on the equipment instead
      // and is not sampled again.
      ApplySamplingSize(lot, step);
      if (Machine* machine = PrepareWipInProcess(wip.get(), lot)) {
        in_process.push_back({wip.get(), lot, machine});
      }
      snapshot_rows_.push_back(std::move(wip));
      break;
    }
    case SnapshotEvent::START_UNLOAD: {
      Step* next = NextStepForRelease(row->GetRoute(), step);
      if (next == nullptr) {
        // The lot was unloading from its route's last step: it completes its
        // route as the unload ends.
        RecordLotEvent(lot, StatEventType::START_LOT_EVENT, row->GetFabStartDate());
        int64_t done = event_time;
        if (equipment != nullptr) done += ToSeconds(equipment->SampleUnloadTime());
        ScheduleRouteEnd(lot, ArrivalAtStart(done));
        break;
      }
      factory.DecrementStageLotCount(lot->GetStageId());
      PlaceLot(lot, next, event_time);
      factory.CountLotAtStage(lot->GetStageId());
      int64_t arrival = event_time;
      if (equipment != nullptr) {
        arrival += ToSeconds(equipment->SampleUnloadTime());
        const EquipmentGroup* group = next->GetEquipmentGroup();
        arrival += TravelSeconds(equipment->GetLocation(), group ? group->GetLocation() : nullptr);
      }
      auto wip = std::make_unique<WipLot>(fab, row->GetName(), row->GetProduct(),
                                          row->GetFabStartDate(), row->GetFabDueDate(), arrival,
                                          row->GetLotSize(), next, WipLotState::Waiting);
      wip->SetLotType(row->GetLotType());
      wip->SetPriority(row->GetPriority());
      lot->SetArrivalTime(arrival);
      StartWipWaiting(wip.get(), lot);
      snapshot_rows_.push_back(std::move(wip));
      break;
    }
  }
}
