/*
 * Turns the start and end times of dedication entries into events and applies the changes they
 * announce. ScheduleDedicationChanges makes the events at build time; handleEvent files the entry
 * of an arriving event in started_ or ended_, writes its statistics record and asks for an
 * end-of-step call. endOfStep then passes the filed entries to the DedicationManager, empties both
 * lists, and signals and refreshes the groups and equipment concerned.
 */
#include "control/DedicationScheduler.h"

#include <set>

#include "control/MachineSet.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "model/DedicationEntry.h"
#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/Recipe.h"
#include "model/RecordIdLess.h"
#include "model/Stage.h"
#include "services/EventFrame.h"
#include "services/ObjectDirectory.h"
#include "services/SignalGuard.h"
#include "stats/StatRecord.h"
#include "stats/TraceManager.h"

namespace {

// A null record gives -1, so an entry that names no product, stage or recipe still fills those id
// fields of its statistics record.
template <class Record>
int32_t IdOf(const Record* record) {
  return record != nullptr ? record->GetId() : -1;
}

}  // namespace

SimEvent* DedicationScheduler::CreateEvent(int type, int64_t time) {
  return createEvent("*DATA_ERROR* DedicationScheduler", type, time, getId());
}

void DedicationScheduler::ScheduleDedicationChanges() {
  const DedicationManager* dedication = services_.model->GetDedicationManager();
  if (dedication == nullptr) return;
  for (DedicationEntry* entry : dedication->GetPendingStarts()) {
    SimEvent* ev = CreateEvent(DEDICATION_START_EVENT, entry->GetStart());
    ev->SetRecordData(entry);
    schedule(ev);
  }
  for (DedicationEntry* entry : dedication->GetPendingEnds()) {
    SimEvent* ev = CreateEvent(DEDICATION_END_EVENT, entry->GetEnd());
    ev->SetRecordData(entry);
    schedule(ev);
  }
}

void DedicationScheduler::handleEvent(SimEvent* ev) {
  const int type = static_cast<int>(ev->type);
  services_.frame->Accept(*ev, last_handled_time_, "DedicationScheduler", &event_counts_, [&] {
    return formatText("%d, DedicationScheduler etype: %d;event flow backward \n", getId(), type);
  });
  DedicationEntry* entry = ev->GetRecord<DedicationEntry>();
  // An event without an entry, or of another type, files nothing here, yet it is still freed and
  // still asks for the end-of-step call.
  if (entry != nullptr && type == DEDICATION_START_EVENT) {
    started_.push_back(entry);
    RecordChange(*entry, true);
  } else if (entry != nullptr && type == DEDICATION_END_EVENT) {
    ended_.push_back(entry);
    RecordChange(*entry, false);
  }
  free_event(ev, type);
  requestEndOfStep();
}

void DedicationScheduler::RecordChange(const DedicationEntry& entry, bool start) const {
  const EquipmentGroup* group = entry.GetGroup();
  const Equipment* equipment = entry.GetEquipment();
  const int64_t now = getSimTime();
  auto* record = new StatRecord();
  record->StampSystemTime();
  record->type_ = start ? StatEventType::DEDICATION_START_EVENT : StatEventType::DEDICATION_END_EVENT;
  record->time_ = now;
  record->in_trace_window_ = services_.model->IsInTracePeriod(now);
  record->recipe_id_ = IdOf(entry.GetRecipe());
  record->product_id_ = IdOf(entry.GetProduct());
  record->stage_id_ = IdOf(entry.GetStage());
  record->eqpt_group_id_ = IdOf(group);
  record->fab_id_ = group != nullptr ? IdOf(group->GetFab()) : -1;
  record->eqpt_id_ = IdOf(equipment);
  record->eqpt_fab_id_ = equipment != nullptr ? IdOf(equipment->GetFab()) : -1;
  TraceManager::GetInstance().SubmitStatRecord(record);
}

// A group without a MachineSet is passed over, and CheckSignal has to agree for this set and
// instant before a signal event is made.
void DedicationScheduler::SignalGroup(const EquipmentGroup* group, int64_t now) {
  MachineSet* set = services_.directory->GetMachineSet(group->GetId());
  if (set == nullptr || !services_.signals->CheckSignal(set->getId(), now)) return;
  SimEvent* ev = createEvent("*DATA_ERROR* DedicationScheduler", SIGNAL_SIMOBJ_EVENT, now,
                             set->getId());
  ev->SetValueData(now);
  schedule(ev);
}

void DedicationScheduler::endOfStep() {
  const int64_t now = getSimTime();
  // Past the run's end nothing changes; the registration is left as it is.
  if (now > services_.model->GetEndTime()) return;
  setEndOfStepFlag(false);
  DedicationManager* dedication = services_.model->GetDedicationManager();
  if (dedication == nullptr) return;  // no entries, so no change was handed in
  // Sets, so that two entries on one group lead to one signal and one refresh of it.
  std::set<EquipmentGroup*, RecordIdLess> groups;
  std::set<Equipment*, RecordIdLess> equipment;
  auto note_subject = [&](const DedicationEntry* entry) {
    // The group takes precedence: an entry that names both a group and an equipment is noted under
    // its group alone.
    if (entry->GetGroup() != nullptr) {
      groups.insert(entry->GetGroup());
    } else if (entry->GetEquipment() != nullptr) {
      equipment.insert(entry->GetEquipment());
    }
  };
  // An entry that starts and ends in the same instant is applied here and removed below. With the
  // loops swapped its application would come last.
  for (DedicationEntry* entry : started_) {
    dedication->ApplyDedication(entry);
    note_subject(entry);
  }
  started_.clear();
  for (DedicationEntry* entry : ended_) {
    dedication->RemoveDedication(entry);
    note_subject(entry);
  }
  ended_.clear();

  // The refreshes wait until both lists have been worked off, so they see the outcome of all
  // changes of the instant.
  FactoryState& factory = *services_.factory;
  for (EquipmentGroup* group : groups) {
    SignalGroup(group, now);
    factory.RefreshGroup(group);
  }
  for (Equipment* member : equipment) {
    // A group may already have been signalled by the loop above; CheckSignal is asked again for it
    // in SignalGroup.
    for (EquipmentGroup* group : factory.GetEquipmentGroups(member)) SignalGroup(group, now);
    factory.RefreshEquipment(member);
  }
}
