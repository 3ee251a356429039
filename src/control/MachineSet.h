#pragma once
// The simulation object of one equipment group. Every lot that reaches a step
// arrives here (LOT_TO_MACHSET_EVENT) and joins the group's queue in the
// factory state, or is held first when the sender drew a hold for the step.
// On each arrival the group's batch tools get their batch-size expiries and
// preloading equipment their preload completions. At the end of every
// instant in which something happened to the group, the group's ready
// machines (and the chain processors of their litho clusters) are registered
// to dispatch. Once a day at 06:00 the group moves equipment between recipe
// groups when the queued wafers of a recipe group call for it (toggling).
//
// The group owns none of the lots, machines or records it points to.
// Simulation thread only.
#include <cstdint>
#include <utility>
#include <vector>

#include "equipment/DispatchPlugin.h"
#include "equipment/LotRecordCache.h"
#include "equipment/WakeRelay.h"
#include "kernel/SimObj.h"
#include "kernel/EventCounts.h"
#include "model/RandomEngine.h"
#include "services/RunServices.h"
#include "stats/StatEventType.h"

class ChainProcessor;
class Equipment;
class FactoryState;
class EquipmentGroup;
class GroupWakeSet;
class Kanban;
class Lot;
class Machine;
class WipLot;

class alignas(64) MachineSet : public SimObj, public WakeRelay {
 public:
  // Seeds the group's engine (scope "MachineSet", the group's name) and,
  // with a plug-in configured, binds HookLotToEquipmentGroup and
  // ClearBatchValue; a library that does not load leaves both unbound.
  MachineSet(EquipmentGroup* group, const RunServices& services);

  EquipmentGroup* GetEquipmentGroup() const { return group_; }
  const EventCounts& GetEventCounts() const { return event_counts_; }
  RandomEngine& GetEngine() { return engine_; }

  // The later of the clock and the last handled time.
  int64_t GetSimTime() const {
    return getSimTime() > last_event_time_ ? getSimTime() : last_event_time_;
  }
  // A negative time is the kernel error "Invalid simultime"; otherwise the
  // clock and the last handled time become t and the factory clock follows.
  void SetSimTime(int64_t t);

  // Schedules the next toggle check (MACHSET_CHECK_TOGGLE) at 06:00 of the
  // next day counted from time 0; nothing for a group without recipe groups.
  void ScheduleToggleCheck();
  // The hold (seconds, 0 for none) of the lot's current step, drawn with
  // this group's engine: one draw of the step's hold rate, and a second of
  // its hold duration (minutes) when the rate test holds.
  int64_t DrawStepDelay(Lot* lot);
  // A start-of-run lot whose wip row puts it on hold: it waits until the
  // later of ARRIVAL_TIME + HOLD_DURATION and START_TIME.
  void HoldInitialWipLot(WipLot* row, Lot* lot);

  void handleEvent(SimEvent* ev) override;
  void print(std::ostream& os) const override;
  // Wakes the group's equipment (SignalEquipment).
  void endOfStep() override;
  // Registers the next idle tool of the relay while the group's queue holds
  // a lot; lets the rest go once it is empty.
  void PassWake(Machine* from) override;

 private:
  void ProcessLotArrival(SimEvent* ev);
  void ProcessHoldEnd(SimEvent* ev);
  void CheckToggle();
  void SignalEquipment();
  // Batch-size expiries of the batch tools and preload completions of the
  // preloading equipment of the group, for a lot that just arrived.
  void ScheduleEquipmentEvents(Lot* lot);
  // Kanban option only: a lot held on arrival gives back the kanban slots
  // it (or, for a childless split child, its parent) holds.
  void ReleaseLotKanbans(Lot* lot);
  void SignalKanbanStartGroups(const Kanban* kanban, int64_t time);
  // The parent's id for a childless split child of another lot, else -1.
  static int32_t ParentIdOf(const Lot* lot);
  // Lot records (types 0, 31, 32, 58, 65) at time, for this group.
  void RecordLotEvent(const Lot* lot, StatEventType type, int64_t time) const;
  void RecordKanbanRelease(const Lot* lot, const Kanban* kanban, int32_t free_slots) const;

  // What every end-of-instant wake-up and every arrival reads comes first:
  // with the object starting a cache line, they find it on its first three
  // lines (the group's lists, versions, clock, relay and hooks) instead of
  // the five or six they touched across the object.
  const RunServices& services_;
  EquipmentGroup* group_;
  // The relay of the last wake-up (equipment/WakeRelay.h): the member it
  // waits for, that member's rank, the ranks it may still hand on to (the
  // waiting members and the awake ready ones of the wake-up) and the
  // membership it was made under. A waiting member is looked at when its
  // turn comes.
  Machine* relay_at_ = nullptr;
  uint64_t wake_version_ = UINT64_MAX;
  uint64_t wake_flags_version_ = UINT64_MAX;  // Equipment::QueueFlagsVersion
  int64_t last_event_time_ = 0;
  // What the end-of-instant wake-up walks, made again when the membership
  // changes: the member machines with their equipment ids in preference
  // order, and the chain processors of the members' litho clusters, each
  // once, in the order the members name them.
  struct WakeEntry {
    int32_t equipment_id;
    Machine* machine;
    Equipment* equipment;
    bool shared;  // of this group alone: dispatches from its queue when homogeneous
  };
  std::vector<WakeEntry> wake_machines_;
  // The group's wake set in MachineStates, which never moves its sets.
  GroupWakeSet* wake_set_ = nullptr;
  uint32_t relay_rank_ = 0;
  // Whether members_ is made, and holds any: most groups have neither batch
  // tools nor preloading equipment, and an arrival then reads no further.
  bool members_cached_ = false;
  bool has_members_ = false;
  // The members that dispatch from this group's queue alone and may hand a
  // wake-up on (with the relay on): kept by their marks in the group's wake
  // set (services/GroupWakeSet.h), ranked in object-id order, so that a
  // wake-up looks at the awake ones and leaves the waiting ones to the
  // relay. wake_machines_ holds the other members. An entry holds what the
  // wake-up reads before it reaches the machine, four to a cache line.
  struct TrackedEntry {
    Machine* machine;
    int32_t equipment_id;
  };
  std::vector<TrackedEntry> tracked_;
  std::vector<ChainProcessor*> wake_chains_;
  DispatchPlugin::GroupHook hook_to_group_ = nullptr;
  DispatchPlugin::LotFunction clear_batch_value_ = nullptr;
  // The awake tracked members a wake-up found ready, by rank; valid only
  // while that wake-up found one.
  std::vector<uint32_t> ready_ranks_;
  void RebuildWakeLists(const FactoryState& factory);
  void StartRelay(const FactoryState& factory);
  void HandRelayOn(uint32_t from_rank);
  std::vector<uint64_t> relay_bits_;
  uint64_t relay_version_ = 0;
  // The group's batch tools and preloading equipment of the model's tables
  // with their machines, made at the first arrival (the membership of the
  // tables never changes, nor the tools' types).
  std::vector<std::pair<Equipment*, Machine*>> members_;
  // The step-bound part of the group's lot records (arrivals, holds); a
  // cache, so the const record writers may fill it.
  mutable LotRecordCache record_cache_;
  EventCounts event_counts_;
  RandomEngine engine_;
};
