// Machine: the shared resources a lot takes and gives back on an equipment
// besides the equipment itself: operators, kanban slots and reticles.
#include <string>
#include <vector>

#include "equipment/Machine.h"
#include "factory/FactoryState.h"
#include "factory/ReticleError.h"
#include "kernel/RunStop.h"
#include "kernel/SimEvent.h"
#include "model/Equipment.h"
#include "model/Fab.h"
#include "model/Kanban.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/Reticle.h"
#include "model/Step.h"
#include "stats/StatRecord.h"
#include "stats/TraceManager.h"
#include "services/KanbanSlots.h"
#include "services/OperatorPool.h"

namespace {

// The step whose kanbans and windows apply to the lot: a sub-step stands for
// its route step.
const Step* ResourceStep(const Lot* lot) {
  // A null step is passed on to the caller, and the kanban methods below then return without
  // taking or giving back anything. A sub-step that has no group step stands for itself.
  const Step* step = ModelData::GetInstance()->GetStep(lot->GetStepId());
  if (step != nullptr && step->IsSubStep() && step->GetGroupStep() != nullptr) {
    return step->GetGroupStep();
  }
  return step;
}

}  // namespace

// Takes the operators at once and schedules only their return, at the given time. For a null group
// or the default group nothing is booked and null comes back; callers read that null as "no
// release event will come" and write the release record themselves.
SimEvent* Machine::ScheduleOperatorRelease(int32_t reference_int, Lot* lot, OperatorGroup* group,
                                           Shift* shift, const Equipment* /*equipment*/,
                                           int64_t time, int32_t count, int32_t value) {
  if (group == nullptr || group == services_.model->GetDefaultOperatorGroup()) {
    return nullptr;
  }
  services_.operators->ConsumeOperator(group, shift, count);
  // The event carries the same group, shift and count that were just consumed, so that its handler
  // gives back exactly what was taken.
  SimEvent* ev = createEvent(RELEASE_OPERATOR_EVENT, time, this);
  // The payload has one key besides the lot: the booking's value, which
  // identifies a booking that is not for a lot (a maintenance down).
  (void)reference_int;
  ev->SetReleaseOperatorData(lot, group, shift, count, value);
  schedule(ev);
  return ev;
}

// Schedules the end alone and writes no start record. StartSetup adds the record itself, while a
// caller that may hold the record back calls this method directly.
SimEvent* Machine::ScheduleSetupEnd(Lot* lot, Setup* setup, int64_t setup_time) {
  SimEvent* ev = createEvent(MACH_COMPLETE_SETUP_EVENT, GetSimTime() + setup_time, this);
  ev->SetSetupData(lot, setup);
  schedule(ev);
  return ev;
}

SimEvent* Machine::StartSetup(const Equipment* equipment, Lot* lot, Setup* setup,
                             int64_t setup_time) {
  SimEvent* ev = ScheduleSetupEnd(lot, setup, setup_time);
  // The batch models write one record per lot of the batch; until they exist
  // every model writes one for the lot.
  RecordLotEvent(lot != nullptr ? lot->GetId() : -1, -1, lot, -1, equipment, nullptr,
                 kNoChamberMask, nullptr, nullptr, 0, StatEventType::MACH_START_SETUP_EVENT,
                 GetSimTime(), nullptr);
  return ev;
}

// ---- Kanbans.

void Machine::ConsumeStepKanbans(Lot* lot) {
  ModelData* model = services_.model;
  if (!model->GetOption(OPTION_KANBAN)) return;
  const Step* step = ResourceStep(lot);
  if (step == nullptr) return;
  for (Kanban* kanban : model->GetKanbansAt(step)) {
    // The waiting entry goes even when the lot turns out to hold the kanban already, so this line
    // has to stand before the test.
    lot->RemoveWaitingKanban(kanban);
    if (lot->IsInKanban(kanban->GetName())) continue;
    // Read before the slot is taken: with 3 slots free the record is given 3, not 2. ReleaseKanban
    // reads its count before the change in the same way.
    const int32_t free_slots = services_.kanbans->GetKanbanFreeSlots(kanban->GetName());
    services_.kanbans->ConsumeKanban(lot, kanban);
    RecordKanbanEvent(lot, StatEventType::CONSUME_KANBAN_EVENT, kanban, free_slots);
    lot->AddKanban(kanban->GetId(), kanban->GetName(), GetSimTime());
  }
}

// Does not test whether the lot holds the kanban; callers check IsInKanban first. The dispatch
// signal comes last, when the slot counter and the lot's own entry both show the release.
void Machine::ReleaseKanban(Lot* lot, Kanban* kanban) {
  const int32_t free_slots = services_.kanbans->GetKanbanFreeSlots(kanban->GetName());
  services_.kanbans->ReleaseKanban(lot, kanban);
  RecordKanbanEvent(lot, StatEventType::RELEASE_KANBAN_EVENT, kanban, free_slots);
  lot->RemoveKanban(kanban->GetId(), kanban->GetName());
  SignalDispatch(nullptr, nullptr, kanban, nullptr, GetSimTime());
}

// The kanbans are looked up from the step the lot stands on, so this must run before the lot moves
// to another step.
void Machine::ReleaseStepKanbans(Lot* lot) {
  ModelData* model = services_.model;
  if (!model->GetOption(OPTION_KANBAN)) return;
  const Step* step = ResourceStep(lot);
  if (step == nullptr) return;
  for (Kanban* kanban : model->GetKanbansAt(step)) {
    if (lot->IsInKanban(kanban->GetName())) ReleaseKanban(lot, kanban);
  }
}

void Machine::ReleaseLotKanbans(Lot* lot, bool leaving) {
  ModelData* model = services_.model;
  if (!model->GetOption(OPTION_KANBAN)) return;
  if (leaving) {
    // Kanbans of one name share one slot counter and one entry on the lot, so
    // the name test releases each held name once.
    for (Kanban* kanban : model->GetAllKanbans()) {
      if (lot->IsInKanban(kanban->GetName())) ReleaseKanban(lot, kanban);
    }
    return;
  }
  const Step* step = ResourceStep(lot);
  if (step == nullptr) return;
  // Without leaving, only kanbans that end at this step are given back; one that spans further
  // steps stays with the lot.
  for (Kanban* kanban : model->GetKanbansEndingAt(step)) {
    if (lot->IsInKanban(kanban->GetName())) ReleaseKanban(lot, kanban);
  }
}

// Moves the slot counters only: no record is written and no entry is added to the lot, so
// IsInKanban gives the same answer afterwards.
void Machine::TakeStepKanbans(Lot* lot) {
  ModelData* model = services_.model;
  if (!model->GetOption(OPTION_KANBAN)) return;
  const Step* step = ResourceStep(lot);
  if (step == nullptr) return;
  for (Kanban* kanban : model->GetKanbansAt(step)) {
    if (!lot->IsInKanban(kanban->GetName())) services_.kanbans->ConsumeKanban(lot, kanban);
  }
}

// The mirror of TakeStepKanbans, finding the kanbans by the same step and the same test. If the
// lot changed step or gained a kanban entry between the two calls, the slots returned would differ
// from those taken.
void Machine::ReturnStepKanbans(Lot* lot) {
  ModelData* model = services_.model;
  if (!model->GetOption(OPTION_KANBAN)) return;
  const Step* step = ResourceStep(lot);
  if (step == nullptr) return;
  for (Kanban* kanban : model->GetKanbansAt(step)) {
    if (!lot->IsInKanban(kanban->GetName())) services_.kanbans->ReleaseKanban(lot, kanban);
  }
}

// ---- Reticles.

void Machine::GrabReticle(Lot* lot) {
  // A negative id means the lot runs without a reticle of its own, so nothing is grabbed.
  if (lot->GetReticleId() < 0) return;
  Reticle* reticle = services_.model->GetReticle(lot->GetReticleId());
  if (reticle == nullptr) return;
  FactoryState* factory = services_.factory;
  Equipment* holder = factory->GrabReticle(equipment_, reticle);
  // A record is written only when the grab hands back an equipment, and it is filed under that
  // equipment rather than under this one.
  if (holder == nullptr) return;
  auto* r = new StatRecord();
  r->eqpt_fab_id_ = holder->GetFab() != nullptr ? holder->GetFab()->GetId() : -1;
  r->eqpt_id_ = holder->GetId();
  r->reticle_id_ = reticle->GetId();
  // Counted after the grab: a reticle of quantity 3 with 2 users now leaves 1.
  r->reticle_remaining_qty_ =
      reticle->GetQuantity() - static_cast<int32_t>(factory->CountReticleUsers(reticle));
  FinishRecord(r, StatEventType::REMOVE_RETICLE_EVENT, GetSimTime());
}

void Machine::ReturnReticle(Lot* lot) {
  if (lot->GetReticleId() < 0) return;
  const Reticle* reticle = services_.model->GetReticle(lot->GetReticleId());
  if (reticle == nullptr) return;
  try {
    services_.factory->ReleaseReticle(equipment_, reticle);
  } catch (const ReticleError&) {
    // A reticle error ends the run with the lot and equipment named, instead of travelling up
    // through the event handler.
    failureStop("Lot:" + std::to_string(lot->GetId()) + ", Eqt:" +
                std::to_string(equipment_->GetId()) + "\n");
  }
}
