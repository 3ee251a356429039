#pragma once
// The simulation object that applies the model's time-bounded group
// memberships (an equipment, or one chamber of it, in an equipment group) and
// equipment efficiency periods at their times, places the lots in process on
// the equipment at the start of the run, and resizes kanban capacities by
// their WIP once a day at 06:00.
//
// Memberships and efficiencies live in the factory state; this object keeps
// only the set of equipment a membership start added so far. Simulation
// thread only.
//
// Start-of-run lots. Every machine gets exactly one Machine::LoadInitialWip,
// at the end of the instant START_TIME, with the groups it belongs to then:
// those of memberships that began before START_TIME (in force from the
// build) and of those starting at START_TIME. A machine whose groups come
// later places (or requeues) its lots at the start all the same, so no lot
// in process at the start is left unplaced, and no membership start later in
// the run loads a machine again.
#include <cstdint>
#include <set>

#include "kernel/SimObj.h"
#include "kernel/EventCounts.h"
#include "services/RunServices.h"
#include "model/RecordIdLess.h"

class Equipment;
class GroupMembership;
class Kanban;

class EquipmentGrouper : public SimObj {
 public:
  using EquipmentSet = std::set<Equipment*, RecordIdLess>;

  explicit EquipmentGrouper(const RunServices& services) : services_(services) {}

  const EventCounts& GetEventCounts() const { return event_counts_; }
  // The equipment a membership start has added so far (never emptied).
  const EquipmentSet& GetAddedEquipment() const { return added_equipment_; }
  // Whether the start-of-run lots have been handed to every machine.
  bool IsInitialWipPlaced() const { return initial_wip_placed_; }

  // Build time. A membership that begins before START_TIME is in force from
  // now on and gets no start event, only its record 25 at START_TIME (its
  // shift on the equipment opens with the statistics); one starting at or
  // after START_TIME gets EG_SHIFT_START_EVENT at its start, one ending
  // before END_TIME EG_SHIFT_END_EVENT at its end; likewise
  // EQ_EFFICIENCY_START_EVENT and EQ_EFFICIENCY_END_EVENT for the efficiency
  // periods. Also the wake-up at
  // START_TIME that places the start-of-run lots.
  void ScheduleInitialEvents();
  // KANBAN_CHECK_VALUE_EVENT at 06:00 of the day after the clock (after
  // START_TIME while the clock is 0), days counted from time 0.
  void ScheduleDailyCheck();

  // A clock earlier than the last handled time prints "<id>, EquipmentGrouper
  // etype: <type>;event flow backward " and stops the run.
  void handleEvent(SimEvent* ev) override;
  void endOfStep() override;
  void print(std::ostream& os) const override { os << "the equipment group changes"; }

  // Event handlers, public for the tests.
  // Event 5: the triple enters the factory state; the group's MachineSet is
  // signalled, record 25 written, the equipment refreshed. A triple present
  // already prints "<now> not able to add equipment : <eq> to equipment
  // group : <group>" and changes nothing.
  void AddMembership(const GroupMembership& membership);
  // Event 6: the triple leaves the factory state. One that is absent prints
  // "<now> not able to remove equipment : <eq> from equipment group :
  // <group>"; either way the equipment is refreshed and record 26 written.
  void RemoveMembership(const GroupMembership& membership);
  // Event 84: per kanban of the factory state's WIP table, in name order,
  // record 69 with its WIP; with WIP_THRESHOLD_UPPER_KANBAN not 0, a WIP
  // above WIP_THRESHOLD_UPPER_LOT sets the capacity to
  // WIP_THRESHOLD_UPPER_KANBAN (record 68), one below
  // WIP_THRESHOLD_LOWER_LOT to WIP_THRESHOLD_LOWER_KANBAN (record 67). A
  // resize that frees slots wakes the groups of the start steps of the
  // kanbans of that name. Then the next day's check.
  void CheckKanbanWip();

 private:
  SimEvent* CreateEvent(int type, int64_t time, int32_t target_id);
  // One Machine::LoadInitialWip per machine of the model, with its groups now.
  void PlaceInitialWip(int64_t now);
  void RecordMembership(const GroupMembership& membership, bool start, int64_t time) const;
  // One SIGNAL_SIMOBJ_EVENT at now to each group (by id, once) holding a
  // start step of a kanban of that name, as the signal guard lets through.
  void SignalKanbanStartGroups(const Kanban& kanban, int64_t now);

  const RunServices& services_;
  EquipmentSet added_equipment_;
  EventCounts event_counts_;
  bool initial_wip_placed_ = false;
};
