#include "control/MachineSet.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SimulatorModelAPI.h"
#include "equipment/ChainProcessor.h"
#include "equipment/Machine.h"
#include "equipment/WakeRelay.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Kanban.h"
#include "model/LithoCluster.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/RandomVariable.h"
#include "model/Recipe.h"
#include "model/RecipeGroup.h"
#include "model/Route.h"
#include "model/SnapshotEvent.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/WipLot.h"
#include "model/Workcenter.h"
#include "stats/StatRecord.h"
#include "stats/TraceManager.h"
#include "services/EventFrame.h"
#include "services/ObjectDirectory.h"
#include "services/KanbanSlots.h"
#include "services/LotEventRegistry.h"
#include "services/SignalGuard.h"
#include "services/MachineStates.h"
#include "services/GroupWakeSet.h"
#include "model/RecordId.h"
#include "kernel/TimeUnits.h"

namespace {

constexpr int64_t kSixAm = 21600;
// Toggle downs carry down kind 4 (TG) and no down definition.
constexpr int kToggleDownKind = 4;
constexpr int kBatchProcessorType = 3;


}  // namespace

MachineSet::MachineSet(EquipmentGroup* group, const RunServices& services)
    : services_(services), group_(group) {
  ModelData& model = *services_.model;
  model.GetRandomStream(engine_, "MachineSet", group_->GetName());
  if (model.HasDispatchPlugin()) {
    if (const DispatchPlugin* plugin = DispatchPlugin::LoadConfigured()) {
      hook_to_group_ = plugin->GetEntryPoints().to_equipment_group;
      clear_batch_value_ = plugin->GetEntryPoints().clear_batch_value;
    }
  }
}

void MachineSet::SetSimTime(int64_t t) {
  if (t < 0) simObjError("Invalid simultime");
  setSimTime(t);
  last_event_time_ = t;
  services_.factory->AdvanceTime(t, group_->GetName());
}

// ---------------------------------------------------------------------------
// Event frame
// ---------------------------------------------------------------------------

void MachineSet::print(std::ostream& os) const { os << "equipment group " << group_->GetName(); }

void MachineSet::handleEvent(SimEvent* ev) {
  const int type = static_cast<int>(ev->type);
  services_.frame->Accept(*ev, last_event_time_, group_->GetName(), &event_counts_, [&] {
    return formatText("%lld,%d, equipment group: %s, etype: %d;event flow backward \n",
                      static_cast<long long>(GetSimTime()), getId(), group_->GetName().c_str(),
                      type);
  });

  switch (type) {
    case SHIFT_BREAK_END_EVENT:
    case SHIFT_START_EVENT:
    case SIGNAL_SIMOBJ_EVENT:
      break;  // only wakes the group's equipment at the end of the instant
    case LOT_TO_MACHSET_EVENT:
      ProcessLotArrival(ev);
      break;
    case LOT_END_HOLD_EVENT:
      ProcessHoldEnd(ev);
      break;
    case MACHSET_CHECK_TOGGLE:
      CheckToggle();
      break;
    default:
      failureStop(formatText("%s : no handler %d\n", group_->GetName().c_str(), type));
  }
  free_event(ev, type);
  requestEndOfStep();
}

// ---------------------------------------------------------------------------
// Arrival and hold
// ---------------------------------------------------------------------------

int32_t MachineSet::ParentIdOf(const Lot* lot) {
  const Lot* parent = lot->GetParent();
  if (lot->IsChild() && lot->ViewChildren().empty() && parent != nullptr && parent != lot) {
    return parent->GetId();
  }
  return -1;
}

void MachineSet::ProcessLotArrival(SimEvent* ev) {
  const LotToMachSetData& payload = ev->as<LotToMachSetData>();
  Lot* lot = payload.lot;
  if (lot == nullptr) return;  // nothing arrives; the event is only counted
  services_.lot_events->UnregisterLotEvent(lot, ev);
  FactoryState& factory = *services_.factory;
  if (ev->isCancelled()) {
    // A copy whose family member was taken elsewhere ends here.
    if (lot->IsFinished()) {
      services_.lot_events->ForgetLotEvents(lot);
      factory.DequeueLot(lot);
    }
    return;
  }
  const int64_t now = GetSimTime();

  // The held-aside wafers of a split that were sent back to their merge step
  // are not a new arrival, unless they travel in rework.
  const bool merge_return =
      lot->GetMergeMarker() != 0 && lot->GetBackFromRework() == 0 && lot->GetReworkDepth() <= 0;
  if (!merge_return) {
    if (payload.marker != 0) {
      RecordLotEvent(lot, StatEventType::START_PRODUCT_CHAIN, now);
      RecordLotEvent(lot, StatEventType::START_TRAVELLING_EVENT, now);
    }
    RecordLotEvent(lot, StatEventType::LOT_TO_MACHSET_EVENT, now);
  }
  lot->SetMergeMarker(0);
  lot->SetEquipmentState(static_cast<int>(SnapshotEvent::ARRIVAL));
  lot->SetStateEquipmentId(0);
  lot->SetArrivalTime(now);

  if (payload.holdDuration > 0) {
    const int64_t end = now + payload.holdDuration;
    lot->SetHold(end);
    RecordLotEvent(lot, StatEventType::LOT_START_HOLD_EVENT, now);
    SimEvent* hold_end = createEvent("MachineSet", LOT_END_HOLD_EVENT, end, getId());
    hold_end->SetLotHoldData(lot);
    services_.lot_events->RegisterLotEvent(lot, hold_end, LOT_END_HOLD_EVENT);
    schedule(hold_end);
    ReleaseLotKanbans(lot);
  } else {
    factory.EnqueueLot(lot, group_, nullptr);
  }

  ScheduleEquipmentEvents(lot);

  const ModelData& model = *services_.model;
  const Step* step = model.GetStep(lot->GetStepId());
  if (group_->IsSchedule() && step != nullptr && !lot->HasTimeWindowEntries()) {
    const Step* main =
        step->IsSubStep() && step->GetGroupStep() != nullptr ? step->GetGroupStep() : step;
    if (!model.IsTimeWindowStart(main)) factory.TimeWindowLotArrived(lot, step);
  }
  services_.states->SetGroupFlag(group_->GetId(), false);
  if (clear_batch_value_ == nullptr && hook_to_group_ == nullptr) return;
  // The plug-in may reorder the queues it asks for here, as in a policy.
  DispatchPlugin::OpenCall(factory);
  if (clear_batch_value_ != nullptr) clear_batch_value_(lot);
  if (hook_to_group_ != nullptr) hook_to_group_(SimulatorModelAPI::GetInstance(), lot);
  DispatchPlugin::CloseCall(factory, GetSimTime());
}

void MachineSet::ScheduleEquipmentEvents(Lot* lot) {
  const ModelData& model = *services_.model;
  if (!members_cached_) {
    // The table membership never changes during the run; machines exist
    // once the first lot moves.
    // Only the batch tools and the preloading equipment get events here.
    for (Equipment* equipment : model.GetEquipmentOfGroup(group_)) {
      if (equipment->GetProcessorType() != kBatchProcessorType &&
          equipment->GetPreloadType() == 0) {
        continue;
      }
      Machine* machine = services_.directory->GetMachine(equipment->GetId());
      if (machine != nullptr) members_.emplace_back(equipment, machine);
    }
    members_cached_ = true;
    has_members_ = !members_.empty();
  }
  if (!has_members_) return;
  const int64_t now = GetSimTime();
  const int64_t start = model.GetStartTime();
  const Step* step = model.GetStep(lot->GetStepId());
  const BatchSetup* batch_setup = step != nullptr ? step->GetBatchSetup() : nullptr;
  for (const auto& [equipment, machine] : members_) {
    if (equipment->GetProcessorType() == kBatchProcessorType) {
      const int64_t expiries[2] = {now + equipment->GetMaxWaitMaxBatch(model, batch_setup),
                                   now + equipment->GetMaxWaitMinBatch(model, batch_setup)};
      for (int64_t due : expiries) {
        // A negative wait from the tables expires at once: never before
        // the run's start or the arrival itself.
        due = std::max(due, std::max(start, now));
        SimEvent* expiry =
            createEvent("MachineSet", BATCH_SIZE_EXPIRE_EVENT, due, machine->getId());
        expiry->SetBatchExpireData(due, lot);
        services_.lot_events->RegisterLotEvent(lot, expiry, BATCH_SIZE_EXPIRE_EVENT);
        schedule(expiry);
      }
    }
    if (equipment->GetPreloadType() != 0) {
      for (int64_t preload : equipment->GetPreloadTimes()) {
        const int64_t due = lot->GetLastCompletionTime() + preload;
        if (due <= now) continue;
        SimEvent* complete =
            createEvent("MachineSet", PRELOAD_COMPLETE_EVENT, due, machine->getId());
        complete->SetValueData(due);
        schedule(complete);
      }
    }
  }
}

void MachineSet::ProcessHoldEnd(SimEvent* ev) {
  Lot* lot = ev->as<LotHoldData>().lot;
  if (lot == nullptr) return;
  services_.lot_events->UnregisterLotEvent(lot, ev);
  FactoryState& factory = *services_.factory;
  if (ev->isCancelled()) {
    if (lot->IsFinished()) {
      services_.lot_events->ForgetLotEvents(lot);
      factory.DequeueLot(lot);
    }
    return;
  }
  lot->ClearHold();
  factory.EnqueueLot(lot, group_, nullptr);
  RecordLotEvent(lot, StatEventType::LOT_END_HOLD_EVENT, GetSimTime());
  services_.states->SetGroupFlag(group_->GetId(), false);
}

int64_t MachineSet::DrawStepDelay(Lot* lot) {
  const Step* step = lot != nullptr ? services_.model->GetStep(lot->GetStepId()) : nullptr;
  RandomVariable* rate = step != nullptr ? step->GetHoldRate() : nullptr;
  if (rate == nullptr) return 0;
  const double x = rate->Sample(engine_);
  // The process flow keeps HOLD_RATE as the variable's threshold, so a rate
  // of 0 never holds whatever the draw.
  if (!(x > 0.0 && x <= rate->GetNominalValue())) return 0;
  RandomVariable* duration = step->GetHoldDuration();
  if (duration == nullptr) return 0;
  const double seconds = duration->Sample(engine_) * 60.0;
  // A draw below zero or beyond the clock's range holds nothing.
  if (!(seconds >= 1.0) || seconds >= 9.0e18) return 0;
  return static_cast<int64_t>(seconds);
}

void MachineSet::HoldInitialWipLot(WipLot* row, Lot* lot) {
  if (row == nullptr || lot == nullptr) return;
  const int64_t arrival = row->GetArrivalTime();
  RecordLotEvent(lot, StatEventType::LOT_TO_MACHSET_EVENT, arrival);
  RecordLotEvent(lot, StatEventType::LOT_START_HOLD_EVENT, arrival);
  int64_t end = arrival + row->GetHoldDuration();
  const int64_t start = services_.model->GetStartTime();
  if (end < start) end = start;
  lot->SetHold(end);
  SimEvent* hold_end = createEvent("MachineSet", LOT_END_HOLD_EVENT, end, getId());
  hold_end->SetLotHoldData(lot);
  services_.lot_events->RegisterLotEvent(lot, hold_end, LOT_END_HOLD_EVENT);
  schedule(hold_end);
}

// ---------------------------------------------------------------------------
// Kanbans of a held lot
// ---------------------------------------------------------------------------

void MachineSet::ReleaseLotKanbans(Lot* lot) {
  const ModelData& model = *services_.model;
  if (!model.GetOption(OPTION_KANBAN)) return;
  const bool holder = ParentIdOf(lot) == -1;
  // Kanbans of one name share one entry on the lot: the name test takes
  // each held name once.
  for (Kanban* kanban : model.ViewAllKanbans()) {
    if (!lot->IsInKanban(kanban->GetName())) continue;
    if (holder) {
      const int32_t free_slots = services_.kanbans->GetKanbanFreeSlots(kanban->GetName());
      services_.kanbans->ReleaseKanban(lot, kanban);
      RecordKanbanRelease(lot, kanban, free_slots);
      SignalKanbanStartGroups(kanban, GetSimTime());
    }
    lot->RemoveKanban(kanban->GetId(), kanban->GetName());
  }
}

void MachineSet::SignalKanbanStartGroups(const Kanban* kanban, int64_t time) {
  std::vector<int32_t> group_ids;
  Machine::CollectStepGroups(kanban->GetStartStep(), group_ids);
  std::sort(group_ids.begin(), group_ids.end());
  group_ids.erase(std::unique(group_ids.begin(), group_ids.end()), group_ids.end());
  for (int32_t id : group_ids) {
    MachineSet* set = services_.directory->GetMachineSet(id);
    if (set == nullptr || !services_.signals->CheckSignal(set->getId(), time)) continue;
    SimEvent* signal = createEvent("MachineSet", SIGNAL_SIMOBJ_EVENT, time, set->getId());
    signal->SetValueData(time);
    schedule(signal);
  }
}

// ---------------------------------------------------------------------------
// End of instant
// ---------------------------------------------------------------------------

void MachineSet::endOfStep() { SignalEquipment(); }

void MachineSet::SignalEquipment() {
  const ModelData& model = *services_.model;
  setEndOfStepFlag(false);
  if (GetSimTime() > model.GetEndTime()) return;
  services_.signals->CountSignal(getId());
  if (GetSimTime() < model.GetStartTime()) return;
  FactoryState& factory = *services_.factory;
  SetSimTime(factory.GetNow());
  const int64_t now = GetSimTime();

  // Only machines that are not quiet are looked at: a quiet machine's own
  // state rules out work until something clears its mark, so its ready bit
  // would come out false. A machine already due at the end of this instant
  // looks at its queue then, so its ready bit (read only right after it is
  // set) is not worked out here. The end-of-instant list is ordered by
  // object id, so the order of the requests plays no part; the chain
  // processors are told in the order their members come.
  // A new wake-up gives up the relay of the last one.
  relay_at_ = nullptr;
  if (wake_version_ != factory.GetMembershipVersion() ||
      wake_flags_version_ != Equipment::QueueFlagsVersion()) {
    RebuildWakeLists(factory);
  }
  MachineStates& states = *services_.states;
  // A machine that dispatches from this group's queue and has nothing on
  // its pending lists can only be ready while that queue holds a lot: with
  // the queue empty, the machines marked waiting are passed by, so that a
  // wake-up of a large idle group costs a look at each mark, not a look at
  // each machine.
  const bool queue_empty = factory.GetGroupQueueSize(group_) == 0;
  for (const WakeEntry& entry : wake_machines_) {
    const uint8_t mark = states.MarkOf(entry.equipment_id);
    if (mark == MachineStates::kWaiting && queue_empty && entry.shared &&
        entry.equipment->IsHomogeneous()) {
      continue;
    }
    if (mark == MachineStates::kQuiet) {
#ifndef NDEBUG
      if (entry.machine->HasPendingWork() || entry.machine->MayStartLots()) {
        failureStop(formatText("%s : quiet machine %s may work\n", group_->GetName().c_str(),
                               entry.machine->GetEquipment()->GetName().c_str()));
      }
#endif
      continue;
    }
    Machine* machine = entry.machine;
    if (machine->inEndOfStep()) continue;
    // A machine of this group alone dispatches from its queue when it is
    // homogeneous.
    const bool from_group_queue = entry.shared && entry.equipment->IsHomogeneous();
    if (from_group_queue) {
      machine->UpdateReadyBit(!queue_empty);
    } else {
      machine->UpdateReadyBit();
    }
    if (states.IsReady(machine->getId())) {
      machine->SetSimTime(now);
      machine->requestEndOfStep();
    } else if (queue_empty && entry.shared && !machine->HasPendingLots()) {
      states.SetWaiting(entry.equipment_id);
    }
  }
  // The tracked members: the awake ones are looked at as above; the ready
  // ones with nothing pending, and the waiting ones while the queue holds a
  // lot, are handed the wake-up one after the other (PassWake).
  if (!tracked_.empty()) {
    GroupWakeSet& set = *wake_set_;
    std::vector<uint32_t>& awake = set.Awake();
    // The list of ready ranks sits on a line that a wake-up with the queue
    // empty reads for nothing else: it is emptied by the first ready one.
    bool any_ready = false;
    size_t kept = 0;
    for (size_t i = 0; i < awake.size(); ++i) {
      const uint32_t rank = awake[i];
      const TrackedEntry& entry = tracked_[rank];
      const int32_t equipment_id = entry.equipment_id;
      Machine* machine = entry.machine;
      if (states.MarkOf(equipment_id) == MachineStates::kAwake && !machine->inEndOfStep()) {
        machine->UpdateReadyBit(!queue_empty);
        if (states.IsReady(machine->getId())) {
          machine->SetSimTime(now);
          if (!machine->HasPendingLots()) {
            if (!any_ready) ready_ranks_.clear();
            any_ready = true;
            ready_ranks_.push_back(rank);
          } else {
            machine->requestEndOfStep();
          }
        } else if (queue_empty && !machine->HasPendingLots()) {
          states.SetWaiting(equipment_id);
        }
      }
      if (states.MarkOf(equipment_id) == MachineStates::kAwake) {
        if (kept != i) awake[kept] = rank;
        ++kept;
      } else {
        set.Unlist(rank);
      }
    }
    awake.resize(kept);
    // With the queue empty and no awake member ready there is nobody to
    // hand the wake-up to: the relay stays given up, its bits unread.
    if (!queue_empty || any_ready) {
      if (!queue_empty) {
        relay_bits_ = set.WaitingBits();
      } else {
        relay_bits_.assign(set.WaitingBits().size(), 0);
      }
      if (any_ready) {
        for (uint32_t rank : ready_ranks_) relay_bits_[rank / 64] |= uint64_t{1} << (rank % 64);
      }
      StartRelay(factory);
    }
  }
  for (ChainProcessor* chain : wake_chains_) {
    if (chain->inEndOfStep()) continue;
    if (services_.signals->CheckSignal(chain->getId(), now)) {
      SimEvent* signal = createEvent("MachineSet", SIGNAL_SIMOBJ_EVENT, now, chain->getId());
      signal->SetValueData(now);
      schedule(signal);
    }
    chain->requestEndOfStep();
  }
}

void MachineSet::StartRelay(const FactoryState& factory) {
  relay_version_ = factory.GetMembershipVersion();
  HandRelayOn(0);
}

void MachineSet::HandRelayOn(uint32_t from_rank) {
  relay_at_ = nullptr;
  MachineStates& states = *services_.states;
  for (uint32_t rank = GroupWakeSet::NextBit(relay_bits_, from_rank); rank != GroupWakeSet::kNone;
       rank = GroupWakeSet::NextBit(relay_bits_, rank + 1)) {
    Machine* machine = tracked_[rank].machine;
    if (!machine->inEndOfStep()) {
      // A member is looked at when its turn comes (the queue holds a lot
      // then): one no longer ready would find nothing to start.
      machine->UpdateReadyBit(true);
      if (!states.IsReady(machine->getId())) continue;
      machine->SetSimTime(services_.factory->GetNow());
      machine->requestEndOfStep();
    }
    // One registered already carries the relay on from its own turn.
    relay_at_ = machine;
    relay_rank_ = rank;
    machine->SetWakeRelay(this);
    return;
  }
}

void MachineSet::PassWake(Machine* from) {
  if (relay_at_ == nullptr || relay_at_ != from) return;  // a relay given up
  relay_at_ = nullptr;
  const FactoryState& factory = *services_.factory;
  if (factory.GetMembershipVersion() != relay_version_) {
    // The group changed under the relay: the rest are registered as the
    // wake-up would have done (their ids are larger, so they keep their
    // turn).
    MachineStates& states = *services_.states;
    for (uint32_t rank = GroupWakeSet::NextBit(relay_bits_, relay_rank_ + 1);
         rank != GroupWakeSet::kNone; rank = GroupWakeSet::NextBit(relay_bits_, rank + 1)) {
      Machine* machine = tracked_[rank].machine;
      if (machine->inEndOfStep()) continue;
      machine->UpdateReadyBit(true);
      if (!states.IsReady(machine->getId())) continue;
      machine->SetSimTime(factory.GetNow());
      machine->requestEndOfStep();
    }
    return;
  }
  if (factory.GetGroupQueueSize(group_) == 0) return;
  HandRelayOn(relay_rank_ + 1);
}

void MachineSet::RebuildWakeLists(const FactoryState& factory) {
  wake_version_ = factory.GetMembershipVersion();
  wake_flags_version_ = Equipment::QueueFlagsVersion();
  MachineStates& states = *services_.states;
  for (const TrackedEntry& entry : tracked_) states.Unwatch(entry.equipment_id, group_->GetId());
  wake_machines_.clear();
  tracked_.clear();
  wake_chains_.clear();
  // The idle tools that wait for nothing but a lot of the group's queue are
  // handed the wake-up one after the other; with the agent's channel or a
  // plug-in, lots may join the queue during the end of the instant, so each
  // is registered at the wake-up.
  const ModelData& model = *services_.model;
  const bool relay_on = !model.GetOption(OPTION_PIPE) && !model.HasDispatchPlugin();
  const FactoryState::EquipmentList& members = factory.ViewGroupEquipment(group_);
  const auto add = [&](Equipment* equipment) {
    if (Machine* machine = services_.directory->GetMachine(equipment->GetId())) {
      // Only an equipment of this group alone may dispatch from its queue.
      const bool shared = factory.ViewEquipmentGroups(equipment).size() == 1;
      const WakeEntry entry{equipment->GetId(), machine, equipment, shared};
      if (relay_on && shared && equipment->IsHomogeneous() && machine->MayRelayWake()) {
        tracked_.push_back(TrackedEntry{machine, entry.equipment_id});
      } else {
        wake_machines_.push_back(entry);
      }
    }
    const LithoCluster* cluster = equipment->GetLithoCluster();
    if (cluster == nullptr) return;
    ChainProcessor* chain = services_.directory->GetChainProcessor(cluster->GetId());
    if (chain == nullptr) return;
    if (std::find(wake_chains_.begin(), wake_chains_.end(), chain) == wake_chains_.end()) {
      wake_chains_.push_back(chain);
    }
  };
  for (Equipment* equipment : members) {
    if (equipment->IsSchedulePolicy()) add(equipment);
  }
  for (Equipment* equipment : members) {
    if (!equipment->IsSchedulePolicy()) add(equipment);
  }
  std::sort(tracked_.begin(), tracked_.end(), [](const TrackedEntry& a, const TrackedEntry& b) {
    return a.machine->getId() < b.machine->getId();
  });
  GroupWakeSet& set = states.WakeSetOf(group_->GetId());
  wake_set_ = &set;
  set.Reset(static_cast<uint32_t>(tracked_.size()));
  for (size_t rank = 0; rank < tracked_.size(); ++rank) {
    states.Watch(tracked_[rank].equipment_id, group_->GetId(), static_cast<uint32_t>(rank));
  }
}

// ---------------------------------------------------------------------------
// Toggle check
// ---------------------------------------------------------------------------

void MachineSet::ScheduleToggleCheck() {
  if (group_->GetRecipes().empty()) return;
  int64_t t = GetSimTime();
  if (t == 0) t = services_.model->GetStartTime();
  const int64_t at = (t / kSecondsPerDay + 1) * kSecondsPerDay + kSixAm;
  SimEvent* check = createEvent("MachineSet", MACHSET_CHECK_TOGGLE, at, getId());
  check->SetValueData(at);
  schedule(check);
}

void MachineSet::CheckToggle() {
  const int64_t now = GetSimTime();
  if (TraceManager::GetInstance().WantsRecord(StatEventType::TOGGLE_CHECK_EVENT)) {
    auto* record = new StatRecord();
    record->eqpt_fab_id_ = IdOrNone(group_->GetFab());
    record->fab_id_ = IdOrNone(group_->GetFab());
    record->eqpt_group_id_ = group_->GetId();
    record->StampSystemTime();
    record->type_ = StatEventType::TOGGLE_CHECK_EVENT;
    record->time_ = now;
    record->in_trace_window_ = services_.model->IsInTracePeriod(now);
    TraceManager::GetInstance().SubmitStatRecord(record);
  }

  FactoryState& factory = *services_.factory;
  const ModelData& model = *services_.model;
  std::map<const RecipeGroup*, int64_t, RecordIdLess> wafers;
  for (const Lot* lot : factory.ViewGroupQueue(group_)) {
    const Step* step = model.GetStep(lot->GetStepId());
    const RecipeGroup* recipe_group = step != nullptr ? step->GetRecipeGroup() : nullptr;
    if (recipe_group != nullptr) wafers[recipe_group] += lot->GetQuantity();
  }

  std::vector<Equipment*> equipment_order = factory.GetGroupEquipment(group_);
  for (RecipeGroup* from : group_->GetRecipes()) {
    for (RecipeGroup* to : group_->GetToggleTargets(from)) {
      const auto queued_to = wafers.find(to);
      if (queued_to == wafers.end()) continue;
      const int trigger = group_->GetToggleTrigger(from, to);
      const int reverse = group_->GetToggleTrigger(to, from);
      const int quantity = group_->GetToggleQty(from, to);
      const auto queued_from = wafers.find(from);
      const int64_t from_wafers = queued_from == wafers.end() ? 0 : queued_from->second;
      if (queued_to->second < trigger || from_wafers >= reverse || quantity < 1) continue;
      int moved = 0;
      for (Equipment* equipment : equipment_order) {
        if (moved >= quantity) break;
        if (equipment->GetToggleGroups(to).count(from) == 0) continue;
        Machine* machine = services_.directory->GetMachine(equipment->GetId());
        if (machine == nullptr) continue;
        if (machine->GetToggleGroup() != from || machine->GetToggleGroup() == to) continue;
        if (machine->GetToggleReadyTime() >= now) continue;
        SimEvent* down = createEvent("MachineSet", PLAN_MACH_SCHEDULE_DOWN, now, machine->getId());
        ScheduledDownData& data = down->as<ScheduledDownData>();
        data = ScheduledDownData{};
        data.duration = equipment->GetToggleTime(from, to);
        data.value = now;  // the down's start
        data.downKind = kToggleDownKind;
        copyEventText(data.name, kLongTextSize, "TG");
        down->SetDownId(-1);
        schedule(down);
        machine->SetToggleGroup(to);
        machine->SetToggleReadyTime(now + equipment->GetToggleSpan(from, to));
        ++moved;
      }
    }
  }
  ScheduleToggleCheck();
}

// ---------------------------------------------------------------------------
// Statistics records
// ---------------------------------------------------------------------------

void MachineSet::RecordLotEvent(const Lot* lot, StatEventType type, int64_t time) const {
  const TraceManager& trace = TraceManager::GetInstance();
  if (!trace.WantsRecord(type)) return;
  const bool read_part_only = trace.RecordReadPartOnly(type);
  const ModelData& model = *services_.model;
  const int32_t lot_type = model.GetLotNumber(*lot, LOT_TYPE_NAME);
  const LotRecordCache::Key key{lot->GetStepId(), lot->GetProductId(), lot->GetRouteId(),
                                lot_type};
  // The run's parts, shared with the equipment's records of the same lots.
  LotRecordCache& parts = services_.lot_records ? *services_.lot_records : record_cache_;
  auto* r = parts.NewCopy(
      key, [&](StatRecord& fresh) { Machine::FillStepPart(fresh, lot, lot_type, model); },
      read_part_only);
  // A group's records carry the step's ids, mask layer and work centres but
  // none of its setup, options or statistic-variable values; the group is
  // the one the lot is queued at.
  r->setup_id_ = -1;
  r->litho_cluster_step_ = -1;
  r->branch_option_id_ = -1;
  r->branch_group_id_ = -1;
  r->alt_option_id_ = -1;
  r->alt_group_id_ = -1;
  r->stat_var_1_id_ = -1;
  r->stat_var_2_id_ = -1;
  r->stat_var_3_id_ = -1;
  r->stat_var_product_eg_id_ = -1;
  r->eqpt_group_id_ = group_->GetId();
  r->lot_type_id_ = lot_type;
  r->operator_group_id_ = -1;
  r->operator_qty_ = -1;
  r->remaining_operator_qty_ = -1;
  Machine::FillLotOwnFields(*r, lot, model, read_part_only);
  // A lot that goes on as the next product of its chain starts it with all
  // its wafers, not with the sample of its step, as a released lot does.
  if (type == StatEventType::START_PRODUCT_CHAIN && lot->GetSavedQuantity() > 0)
    r->wafer_qty_ = lot->GetSavedQuantity();
  r->parent_lot_id_ = ParentIdOf(lot);
  r->lot_weight_ = lot->GetStatisticsWeight();
  r->fab_due_date_ = lot->GetDueDate();
  // The rolling and stage statistics count the lot's remaining cycle time
  // from its group records; a chain start registers the lot under its next
  // product, with that product's mask layers and groups.
  r->step_target_mins_ = parts.StepTargetMins(key.step_id);
  if (const Product* product = model.GetProduct(lot->GetProductId())) {
    r->total_mask_layers_ = product->GetTotalMaskLayers();
    r->product_group_id_ = IdOrNone(product->GetProductGroup(0));
    r->product_group_2_id_ = IdOrNone(product->GetProductGroup(1));
  }
  // The stamp lies in the tail (StatRecord::NewReadPart).
  if (!read_part_only) r->StampSystemTime();
  r->type_ = type;
  r->time_ = time;
  r->in_trace_window_ = model.IsInTracePeriod(time);
  TraceManager::GetInstance().SubmitStatRecord(r);
}

void MachineSet::RecordKanbanRelease(const Lot* lot, const Kanban* kanban,
                                     int32_t free_slots) const {
  if (!TraceManager::GetInstance().WantsRecord(StatEventType::RELEASE_KANBAN_EVENT)) return;
  const ModelData& model = *services_.model;
  auto* r = new StatRecord();
  r->lot_id_ = lot->GetId();
  r->lot_name_id_ = model.GetLotNumber(*lot, LOT_NAME);
  r->product_id_ = lot->GetProductId();
  r->route_id_ = lot->GetRouteId();
  if (const Route* route = model.RouteAt(lot->GetRouteId())) r->fab_id_ = IdOrNone(route->GetFab());
  r->step_id_ = lot->GetStepId();
  if (const Step* step = model.GetStep(lot->GetStepId())) {
    r->eqpt_group_id_ = IdOrNone(step->GetEquipmentGroup());
  }
  r->wafer_qty_ = lot->GetQuantity();
  r->total_wafer_qty_ = lot->GetWaferCount();
  r->kanban_id_ = kanban->GetId();
  r->kanban_qty_ = free_slots;
  r->StampSystemTime();
  r->type_ = StatEventType::RELEASE_KANBAN_EVENT;
  r->time_ = GetSimTime();
  r->in_trace_window_ = model.IsInTracePeriod(r->time_);
  TraceManager::GetInstance().SubmitStatRecord(r);
}
