#pragma once
// The simulation object that puts the time-bounded dedication entries
// (whitelist and blacklist) in force at their start and takes them out at
// their end, for the entries whose start or end falls after the run's start
// (DedicationManager::PrepareSchedule lists them; those begun by then are in
// force from the load).
//
// Changes of one instant are collected by the handler and applied together
// at the end of the instant, starts before ends, so that the queues are
// refreshed once however many entries change: each group concerned wakes its
// MachineSet and has its equipment's own queues purged and refilled
// (FactoryState::RefreshGroup: a shared-queue equipment ends the walk, as it
// keeps no queue of its own); each equipment concerned wakes the MachineSet
// of every group it is in at that moment and is refreshed.
//
// Simulation thread only. The entries belong to the dedication manager.
#include <cstdint>
#include <vector>

#include "kernel/SimObj.h"
#include "kernel/EventCounts.h"
#include "services/RunServices.h"

class DedicationEntry;
class EquipmentGroup;

class DedicationScheduler : public SimObj {
 public:
  explicit DedicationScheduler(const RunServices& services) : services_(services) {}

  const EventCounts& GetEventCounts() const { return event_counts_; }

  // Build time: DEDICATION_START_EVENT at the start of every pending start,
  // then DEDICATION_END_EVENT at the end of every pending end, each carrying
  // its entry. No time is filtered: a change before the run's start fires
  // at once (and is harmless), one after its end never fires.
  void ScheduleDedicationChanges();

  // A clock earlier than the last handled time prints "<id>,
  // DedicationScheduler etype: <type>;event flow backward " and stops the
  // run. Each change writes its statistics record (900/901) and waits for
  // the end of the instant.
  void handleEvent(SimEvent* ev) override;
  // Applies the instant's changes unless the clock is past the run's end.
  void endOfStep() override;
  void print(std::ostream& os) const override { os << "the dedication changes"; }

 private:
  SimEvent* CreateEvent(int type, int64_t time);
  void RecordChange(const DedicationEntry& entry, bool start) const;
  void SignalGroup(const EquipmentGroup* group, int64_t now);

  const RunServices& services_;
  EventCounts event_counts_;
  std::vector<DedicationEntry*> started_;  // this instant, not yet applied
  std::vector<DedicationEntry*> ended_;    // this instant, not yet removed
  int64_t last_handled_time_ = 0;
};
