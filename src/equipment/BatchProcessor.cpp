/*
 * Drives a batch tool through the life of its batches: event handlers record what has ended and
 * put the batch on the list for its next phase, and the end-of-instant pass starts whatever phase
 * finds operators. A committed batch goes to the load list and takes a capacity unit; loading and
 * setup then run side by side, and processing needs both finished. The end of processing returns
 * the unit and lists the batch for unloading, after which the members move on and the batch is
 * deleted. The handlers share the map of held batches, which is keyed by batch lot id, and each
 * batch's list of pending events, from which an event has to be dropped once it is handled.
 */
#include "equipment/BatchProcessor.h"

#include <algorithm>
#include <cinttypes>
#include <string>

#include "equipment/BatchSize.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/LPManager.h"
#include "kernel/RunStop.h"
#include "model/Equipment.h"
#include "model/EquipmentCounter.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/ProcessTimeQuery.h"
#include "model/RecordId.h"
#include "model/Recipe.h"
#include "model/RuleAttributeStore.h"
#include "model/Setup.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "services/LotEventRegistry.h"
#include "services/OperatorPool.h"
#include "services/SignalGuard.h"
#include "services/MachineStates.h"

namespace {

// Picks which quantity of an operator group's need FindOperatorGroup compares: load or process by
// name, with anything else read as unload. A fourth activity would therefore be checked against
// the unload quantity unless that choice is extended too.
enum OperatorActivity : int { kLoad = 0, kProcess = 1, kUnload = 2 };

}  // namespace

BatchProcessor::BatchProcessor(Equipment* equipment, const RunServices& services)
    : Machine(equipment, services) {}

BatchProcessor::~BatchProcessor() = default;

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

Machine::EventFate BatchProcessor::HandleEventType(SimEvent* ev) {
  // Cases that break reach SignalDispatch at the bottom, because they may have changed what the
  // tool can start. Cases that return at once skip that signal, and some of them ask for an
  // end-of-instant pass themselves when their own test calls for one. An event type without a case
  // returns kNoHandler, so the caller can tell it apart from a handled one.
  switch (ev->type) {
    case SHIFT_BREAK_END_EVENT:
    case SHIFT_START_EVENT:
    case LOT_TO_MACHSET_EVENT:
    case SIGNAL_SIMOBJ_EVENT:
      break;
    case RELEASE_OPERATOR_EVENT:
      OnOperatorRelease(ev);
      break;
    case MACH_INTERVAL_COMPLETE_EVENT:
      OnIntervalComplete(ev);
      break;
    case LOT_COMPLETE_PROCESS_EVENT:
      OnProcessComplete(ev);
      break;
    case LOT_COMPLETE_LOAD_EVENT:
      OnLoadComplete(ev);
      break;
    case LOT_COMPLETE_UNLOAD_EVENT:
      OnUnloadComplete(ev);
      break;
    case MACH_COMPLETE_SETUP_EVENT:
      OnSetupComplete(ev);
      break;
    case LOT_END_BANK_EVENT:
      OnLotEndBank(ev);
      break;
    case BATCH_SIZE_EXPIRE_EVENT:
      OnBatchSizeExpire(ev);
      return EventFate::kFree;
    case TIME_WINDOW_EXPIRE_EVENT:
      ProcessTimeWindowExpire(ev);
      return EventFate::kFree;
    case PRELOAD_COMPLETE_EVENT:
      RequestEndOfInstant();
      return EventFate::kFree;
    case DISPATCH_RULE_CHANGE_EVENT:
      ChangeDispatchRule(ev);
      return EventFate::kFree;
    case FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT:
      ProcessForecastLotArrival();
      return EventFate::kFree;
    case LOT_REJOIN_QUEUE_EVENT:
      RejoinBatch(ev);
      return EventFate::kFree;
    case PLAN_MACH_SCHEDULE_DOWN: {
      // The number of put-off downs is taken before MeetPlannedDown and compared afterwards, since
      // a rise in that count is how this case learns that the down was postponed rather than met.
      const size_t postponed = CountLatestDowns();
      MeetPlannedDown(ev);
      // A down put off for the queue no longer holds a planned batch back
      // (IsScheduledBatchReady): the tool looks at its plan again now.
      if (equipment_->IsSchedulePolicy() && CountLatestDowns() > postponed) {
        RequestEndOfInstant();
      }
      return EventFate::kFree;
    }
    case MACH_UNSCHEDULE_DOWN:
      MeetUnscheduledDown(ev);
      return EventFate::kFree;
    case POSTPONE_TO_IMMEDIATE_DOWN:
      ProcessLatestDownStartEvent();
      return EventFate::kFree;
    // A batch tool keeps production stopped from the down until its delay
    // after the up ends, and writes no down record for a toggle-idle down.
    case MACH_UP_EVENT:
      ProcessMachUp(ev, false);
      break;
    case MACH_DOWN_EVENT:
      ProcessMachDown(ev, false);
      break;
    case DELAY_PRODUCTION_EVENT:
      ProcessDelayProductionEnd(ev);
      break;
    default:
      return EventFate::kNoHandler;
  }
  SignalDispatch();
  return EventFate::kFree;
}

// The order of the four calls matters. Unloads and processes come first, so batches already in the
// tool ask for operators before new loads do. DispatchBatch comes before StartPendingLoads because
// a batch committed there lands on the load list and can begin loading in this same pass. Past the
// end time nothing runs, and before the run's start time the pass just signals for a dispatch
// again.
void BatchProcessor::endOfStep() {
  if (getSimTime() > LPManager::getEndTime()) return;
  services_.signals->CountSignal(getId());
  Machine::endOfStep();
  if (GetSimTime() < services_.model->GetStartTime()) {
    SignalDispatch();
    return;
  }
  StartPendingUnloads();
  StartPendingProcesses();
  DispatchBatch();
  StartPendingLoads();
}

void BatchProcessor::OnOperatorRelease(SimEvent* ev) {
  ReleaseOperatorData& data = ev->as<ReleaseOperatorData>();
  Lot* batch_lot = data.lot;
  if (!ev->isCancelled()) {
    auto* shift = static_cast<Shift*>(data.shiftData);
    services_.operators->ReleaseOperator(data.group, shift, data.operatorCount);
    // The batch's bookings name the batch and its first member, taken when
    // they were made: the batch may have unloaded and left since. A booking
    // made again at once by an interruption names only the batch lot, which
    // the tool still holds then.
    if (data.recordBatchId < 0) {
      // HeldEntry is asked instead of GetBatch because the batch lot may already be destroyed
      // here, and GetBatch would read its id through the pointer. Ids filled in when the release
      // was booked are left alone; a negative batch id marks a release that still needs them.
      if (const BatchEntry* entry = HeldEntry(batch_lot)) {
        data.recordLotId = IdOrNone(entry->batch->GetFirstLot());
        data.recordBatchId = batch_lot->GetId();
      }
    }
    RecordOperatorRelease(data, GetSimTime());
    WakeOperatorWaiters(data.group, GetSimTime());
  }
  // Done for cancelled releases too, so the batch's pending list does not keep a pointer to an
  // event that is finished with. A cancelled release hands back no operators here.
  ForgetBatchEvent(batch_lot, ev);
}

// The interval is the part of the processing after which the tool counts as free again; it ends no
// later than the processing itself. The members go on processing, and their batch stays held until
// it is unloaded.
void BatchProcessor::OnIntervalComplete(SimEvent* ev) {
  if (ev->isCancelled()) return;
  SetIdle(true);
  Lot* batch_lot = ev->as<LotProcessData>().lot;
  RemoveLotPendingEvent(batch_lot, ev);
  Batch* batch = GetBatch(batch_lot);
  if (batch == nullptr) return;
  const int passes = GetBatchPasses(batch_lot);
  const int64_t now = GetSimTime();
  for (Lot* member : batch->ViewLots()) {
    RecordLotProcessEvent(member, batch_lot->GetId(), StatEventType::MACH_INTERVAL_COMPLETE_EVENT,
                          kNoChamberMask, 1.0, batch_lot->GetRemainingFraction(), now, passes);
    HookLotCompleteInterval(member);
  }
  if (equipment_->IsSchedulePolicy()) {
    // What is taken stays with the batch: an interruption before its
    // processing completes sends it back to the queue to run again.
    RuleAttributeStore& rules = services_.model->GetRuleAttributeStore();
    // The entry is used without a null test because GetBatch has just found this same batch lot,
    // so the map holds an entry for it.
    std::vector<RuleAttributeStore::TakenBatch>& taken = HeldEntry(batch_lot)->taken_plan;
    for (Lot* member : batch->ViewLots()) {
      rules.ApplyRuleAttributes(equipment_, *member, now, &taken);
    }
  }
}

// The clean-up of the event comes before the cancellation test, so both outcomes clear it from the
// process list and the batch's pending list. Capacity is returned only for a completion that
// really happened.
void BatchProcessor::OnProcessComplete(SimEvent* ev) {
  Lot* batch_lot = ev->as<LotProcessData>().lot;
  // The record goes back to its pool after this handler: no list may keep it.
  RemoveProcessEvent(ev);
  ForgetBatchEvent(batch_lot, ev);
  if (ev->isCancelled()) return;
  // The unit comes back when processing ends, not after the unload, so the tool has room for
  // another batch while this one still waits for an unload operator.
  ReleaseCapacity();
  FactoryState* factory = services_.factory;
  const int64_t now = GetSimTime();
  if (Batch* batch = GetBatch(batch_lot)) {
    const int passes = GetBatchPasses(batch_lot);
    for (Lot* member : batch->ViewLots()) {
      RecordLotProcessEvent(member, batch_lot->GetId(), StatEventType::LOT_COMPLETE_PROCESS_EVENT,
                            kNoChamberMask, 1.0, member->GetRemainingFraction(), now, passes);
      EndTimeWindows(member, false);
      ReleaseLotKanbans(member, false);
      CompleteLotProcess(member);
    }
    AddPendingUnloadLot(batch_lot, kNoChamberMask);
    HeldEntry(batch_lot)->processed = true;
  }
  // One check event is set for each configured wait, with no lot attached. With waits of 600 and
  // 1800 and processing that ends at 10000, the checks fall at 10600 and 11800, and
  // OnBatchSizeExpire then decides whether the wait has really passed.
  if (equipment_->GetBatchWaitByEarliestArrival() == 0) {
    // Waits measured from the busy-until time start again now.
    for (int64_t wait : equipment_->GetMaxWaits()) {
      SimEvent* expire = createEvent(BATCH_SIZE_EXPIRE_EVENT, now + wait, this);
      expire->SetBatchExpireData(now + wait, static_cast<Lot*>(nullptr));
      schedule(expire);
    }
  }
  factory->SetEquipmentFreeTime(equipment_, now, false);
  // A down that waited for the processing to end may start now.
  ProcessLatestDownStartEvent();
}

// Loading that is finished does not start the processing by itself. The batch joins the process
// list, where StartPendingProcesses leaves it until its setup is done and an operator group is
// found.
void BatchProcessor::OnLoadComplete(SimEvent* ev) {
  const LotLoadData& data = ev->as<LotLoadData>();
  Lot* batch_lot = data.lot;
  if (!ev->isCancelled()) {
    auto* group = static_cast<OperatorGroup*>(data.data);
    Shift* shift = services_.operators->GetOperatorShift(group);
    if (Batch* batch = GetBatch(batch_lot)) {
      for (Lot* member : batch->ViewLots()) {
        RecordLotEvent(-1, batch_lot->GetId(), member, -1, equipment_, nullptr, kNoChamberMask,
                       shift, group, equipment_->GetOperatorNeed(group).load_quantity,
                       StatEventType::LOT_COMPLETE_LOAD_EVENT, ev->time, nullptr);
      }
      AddPendingProcessLot(batch_lot, kNoChamberMask);
    }
  }
  ForgetBatchEvent(batch_lot, ev);
}

// Setup is started together with the load, so this can come before or after OnLoadComplete. A
// cancelled setup leaves the tool's current setup as it was and just drops the event from the
// batch's list.
void BatchProcessor::OnSetupComplete(SimEvent* ev) {
  const SetupCompleteData& data = ev->as<SetupCompleteData>();
  Lot* batch_lot = data.lot;
  if (!ev->isCancelled()) {
    if (Batch* batch = GetBatch(batch_lot)) {
      SetCurrentSetup(batch_lot, static_cast<Setup*>(data.setup));
      for (Lot* member : batch->ViewLots()) {
        RecordLotEvent(batch_lot->GetId(), -1, member, -1, equipment_, nullptr, kNoChamberMask,
                       nullptr, nullptr, 0, StatEventType::MACH_COMPLETE_SETUP_EVENT, GetSimTime(),
                       nullptr);
      }
    }
  }
  ForgetBatchEvent(batch_lot, ev);
}

void BatchProcessor::OnUnloadComplete(SimEvent* ev) {
  const LotUnloadData& data = ev->as<LotUnloadData>();
  Lot* batch_lot = data.lot;
  Batch* batch = GetBatch(batch_lot);
  if (batch == nullptr) return;
  auto* group = static_cast<OperatorGroup*>(data.data);
  Shift* shift = services_.operators->GetOperatorShift(group);
  ModelData* model = services_.model;
  const int64_t now = GetSimTime();
  const int unload_quantity = equipment_->GetOperatorNeed(group).unload_quantity;
  // Members leave the factory on the way; the batch keeps its own list.
  const std::vector<Lot*> members = batch->ViewLots();
  for (Lot* member : members) {
    RecordLotEvent(-1, batch_lot->GetId(), member, -1, equipment_, nullptr, kNoChamberMask, shift,
                   group, unload_quantity, StatEventType::LOT_COMPLETE_UNLOAD_EVENT, ev->time,
                   nullptr);
    if (model->GetOption(OPTION_TIME_WINDOW)) {
      // The step is read while the member still stands on the step it has finished; after
      // MoveLotToNextStep the lookup would find the windows of another step. For a sub-step it is
      // the group step whose windows are recorded.
      const Step* step = model->GetStep(member->GetStepId());
      if (step != nullptr && step->IsSubStep() && step->GetGroupStep() != nullptr) {
        step = step->GetGroupStep();
      }
      if (step != nullptr) {
        for (TimeWindow* window : model->ViewTimeWindowsStartingAt(step)) {
          RecordLotEvent(-1, -1, member, -1, equipment_, nullptr, kNoChamberMask, nullptr, nullptr,
                         0, StatEventType::TIME_WINDOW_START_MVOUT, now, window);
        }
      }
      ScheduleTimeWindowExpiries(member);
    }
    // The saved quantity is put back before scrap is drawn and applied. Restoring it afterwards
    // would overwrite what the scrap had taken away.
    if (member->GetSavedQuantity() > 0) member->RestoreQuantity();
    DrawStepScrap(member);
    ApplyPlannedScrap(member);
    CompleteLotUnload(member);
    // A member that goes into a bank skips the move here; OnLotEndBank makes the move when the
    // bank time ends. By then the batch is gone, which is why that handler records the lot without
    // a batch id.
    if (BankLot(member, now)) continue;
    // A member leaving loses its rule attributes but keeps the user values
    // kept under its name: a permanent-split child shares its parent's name.
    if (MoveLotToNextStep(member, now)) LeaveFactoryRemoving(member, RuleRemoval::kAttributes);
  }
  // The batch goes last, because the records written in the loop still read the batch lot's id.
  // The batch lot must not be used after this call.
  DeleteBatch(batch_lot);
}

// Decides whether a wait that has run out is worth another look at the queue. When waits count
// from the earliest arrival, an event that names a lot is enough. Otherwise the time since the
// stored free time must reach the shortest wait. With a shortest wait of 600 and a free time of
// 10000, a check at 10600 passes; if a newer batch has moved the free time to 12000, a check at
// 11800 gives -200 and does nothing.
void BatchProcessor::OnBatchSizeExpire(SimEvent* ev) {
  const BatchSizeExpireData& data = ev->as<BatchSizeExpireData>();
  if (!ev->isCancelled()) {
    if (equipment_->GetBatchWaitByEarliestArrival() != 0) {
      if (data.lot != nullptr) RequestEndOfInstant();
    } else {
      const std::set<int64_t> waits = equipment_->GetMaxWaits();
      const int64_t busy_until = services_.factory->GetStoredEquipmentFreeTime(equipment_);
      if (!waits.empty() && static_cast<double>(GetSimTime() - busy_until) >=
                                static_cast<double>(*waits.begin())) {
        RequestEndOfInstant();
      }
    }
  }
  // Only events tied to a lot are in the lot event registry, from which CommitBatch cancels them
  // when the lot is taken. The checks made in OnProcessComplete carry no lot and have nothing to
  // unregister.
  if (data.lot != nullptr) services_.lot_events->UnregisterLotEvent(data.lot, ev);
}

void BatchProcessor::OnLotEndBank(SimEvent* ev) {
  if (ev->isCancelled()) return;
  Lot* lot = ev->as<LotHoldData>().lot;
  if (lot == nullptr) return;
  const int64_t now = GetSimTime();
  RecordLotEvent(-1, -1, lot, -1, equipment_, nullptr, kNoChamberMask, nullptr, nullptr, 0,
                 StatEventType::LOT_END_BANK_EVENT, now, nullptr);
  // Leaving from a bank keeps the lot's rule attributes and user values.
  if (MoveLotToNextStep(lot, now)) LeaveFactoryRemoving(lot, RuleRemoval::kNone);
}

// Windows and kanbans are settled while the lot is still in the factory, and the removal comes
// last because the steps before it read the lot. Neither caller touches the lot afterwards.
void BatchProcessor::LeaveFactoryRemoving(Lot* lot, RuleRemoval removal) {
  EndTimeWindows(lot, true);
  ReleaseLotKanbans(lot, true);
  if (removal == RuleRemoval::kAttributes) {
    services_.model->GetRuleAttributeStore().RemoveRuleAttributes(lot->GetName());
  }
  RemoveLotFromFactory(lot);
}

// ---------------------------------------------------------------------------
// Capacity
// ---------------------------------------------------------------------------

void BatchProcessor::ConsumeCapacity() { TakeCapacityUnit(); }

// One unit stands for one batch, however many lots it has. CommitBatch takes it and
// OnProcessComplete gives it back, so a new path that ends a batch early has to keep that pairing.
void BatchProcessor::ReleaseCapacity() { GiveCapacityUnit(); }

// ---------------------------------------------------------------------------
// Batches
// ---------------------------------------------------------------------------

Batch* BatchProcessor::GetBatch(const Lot* batch_lot) const {
  if (batch_lot == nullptr) return nullptr;
  auto it = batches_.find(batch_lot->GetId());
  // The id and the address must both match, so a different lot object that carries the same id is
  // treated as unknown. A miss is written to the console, which makes this the wrong call where a
  // batch may rightly be gone; HeldEntry answers that quietly.
  if (it == batches_.end() || it->second.batch_lot.get() != batch_lot) {
    consoleWrite(formatText("%" PRId64 " getting unknown batch: %d\n", GetSimTime(),
                            batch_lot->GetId()));
    return nullptr;
  }
  return it->second.batch.get();
}

// Searches by address and never reads through the argument, so it can be asked about a batch lot
// that may no longer exist. That is why it walks the whole map instead of looking up the id.
BatchProcessor::BatchEntry* BatchProcessor::HeldEntry(const Lot* batch_lot) {
  if (batch_lot == nullptr) return nullptr;
  for (auto& [id, entry] : batches_) {
    if (entry.batch_lot.get() == batch_lot) return &entry;
  }
  return nullptr;
}

// The test for a held batch comes first because an event can outlive its batch, as an operator
// release can after the unload. The pending list is then not touched.
void BatchProcessor::ForgetBatchEvent(const Lot* batch_lot, const SimEvent* ev) {
  if (HeldEntry(batch_lot) != nullptr) RemoveLotPendingEvent(batch_lot, ev);
}

// Matches by id alone and says nothing on a miss. The caller gets its own copy of the list, empty
// for an unknown batch.
std::vector<Lot*> BatchProcessor::GetBatchLots(const Lot* batch_lot) const {
  if (batch_lot == nullptr) return {};
  auto it = batches_.find(batch_lot->GetId());
  return it == batches_.end() ? std::vector<Lot*>() : it->second.batch->ViewLots();
}

std::vector<Lot*> BatchProcessor::GetHeldBatchLots() const {
  std::vector<Lot*> lots;
  lots.reserve(batches_.size());
  for (const auto& [id, entry] : batches_) lots.push_back(entry.batch_lot.get());
  return lots;
}

void BatchProcessor::DeleteBatch(Lot* batch_lot) {
  if (batch_lot == nullptr) return;
  auto it = batches_.find(batch_lot->GetId());
  if (it == batches_.end() || it->second.batch_lot.get() != batch_lot) return;
  // Must come before the erase: the map entry owns the batch lot, and erasing it would leave the
  // tool's other lists with a pointer to a destroyed lot.
  ForgetBatchLot(batch_lot);
  batches_.erase(it);
}

// The number of runs the tool needs for the batch, used to multiply its process and interval
// times. An unknown batch counts as one run, which leaves those times unscaled.
int BatchProcessor::GetBatchPasses(const Lot* batch_lot) const {
  if (batch_lot == nullptr) return 1;
  auto it = batches_.find(batch_lot->GetId());
  return it == batches_.end() ? 1 : RunsOfBatch(*it->second.batch, *equipment_, *services_.model);
}

// ---------------------------------------------------------------------------
// Commit, load, setup, process, unload
// ---------------------------------------------------------------------------

void BatchProcessor::CommitBatch(Lot* batch_lot) {
  Batch* batch = GetBatch(batch_lot);
  if (batch == nullptr) return;
  std::vector<Lot*>& members = batch->MutableLots();
  // The listed lots before family replacement, in member order: the parent
  // of a childless split child runs in its place with the child's quantity.
  const std::vector<Lot*> listed = members;
  // Keeps runners[i] as the lot that runs for listed[i], which the member list cannot do because a
  // parent is appended at its end. With A, B and C listed and B a childless child of P, the
  // members become A, C, P while the runners are A, P, C. The loop walks the copy because it
  // changes the member list itself.
  std::vector<Lot*> runners;
  runners.reserve(listed.size());
  for (Lot* lot : listed) {
    Lot* parent = lot->GetParent();
    if (lot->IsChild() && lot->ViewChildren().empty() && parent != nullptr && parent != lot) {
      parent->ReduceQuantity(lot->GetQuantity());
      members.erase(std::remove(members.begin(), members.end(), lot), members.end());
      members.push_back(parent);
      runners.push_back(parent);
    } else {
      runners.push_back(lot);
    }
  }
  const int64_t now = GetSimTime();
  for (size_t i = 0; i < listed.size(); ++i) {
    Lot* member = runners[i];
    Lot* lot = listed[i];
    CompleteLotSchedule(lot);
    // First: leaving the queue may end the lot's family and destroy the lot.
    services_.lot_events->CancelLotEvents(lot, BATCH_SIZE_EXPIRE_EVENT);
    // A parent standing in for its child takes the child's step here, so
    // the split that follows is the rule of the step the member runs.
    RemoveLotFromQueue(lot);
    // From here on the loop uses the runner and not the listed lot, which may have been destroyed
    // when it left the queue.
    SplitLot(member);
    RecordLotEvent(-1, batch_lot->GetId(), member, -1, equipment_, nullptr, kNoChamberMask, nullptr,
                   nullptr, 0, StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, now, nullptr);
    StartTimeWindows(member);
    ConsumeStepKanbans(member);
    RegisterLotStart(member);
  }
  AddPendingLoadLot(batch_lot, kNoChamberMask);
  ConsumeCapacity();
}

OperatorGroup* BatchProcessor::FindOperatorGroup(const std::vector<OperatorGroup*>& groups,
                                                 int activity) const {
  OperatorGroup* none = services_.model->GetDefaultOperatorGroup();
  // An equipment that names no operator group at all needs none: without
  // this its batches would wait for operators forever.
  if (groups.empty() && !equipment_->HasOperatorGroups()) return none;
  // The first group in the given order with enough free operators wins, not the one with the most.
  // If loading needs 2 and the groups have 1 and 3 free, the second is returned. The default group
  // stands for no operators and is taken without a check. A null result means that the batch has
  // to wait.
  for (OperatorGroup* group : groups) {
    if (group == none) return group;
    const Equipment::OperatorNeed& need = equipment_->GetOperatorNeed(group);
    const int count = activity == kLoad      ? need.load_quantity
                      : activity == kProcess ? need.process_quantity
                                             : need.unload_quantity;
    if (services_.operators->GetOperatorAvailable(group) >= count) return group;
  }
  return nullptr;
}

void BatchProcessor::NameBatchInRelease(SimEvent* release, const Batch& batch,
                                        const Lot* batch_lot) {
  if (release == nullptr) return;
  release->SetReleaseRecordIds(IdOrNone(batch.GetFirstLot()), batch_lot->GetId());
}

void BatchProcessor::RecordOperatorBooking(Lot* batch_lot, OperatorGroup* group, Shift* shift,
                                           int count, const SimEvent* release) {
  Batch* batch = GetBatch(batch_lot);
  Lot* first = batch != nullptr ? batch->GetFirstLot() : nullptr;
  const int64_t now = GetSimTime();
  RecordLotEvent(-1, batch_lot->GetId(), first, -1, equipment_, nullptr, kNoChamberMask, shift,
                 group, count, StatEventType::CONSUME_OPERATOR_EVENT, now, nullptr);
  // No release event means that nothing will come back later through OnOperatorRelease, so the
  // release is recorded at once. The records then still show a release for each booking.
  if (release == nullptr) {
    RecordLotEvent(-1, batch_lot->GetId(), first, -1, equipment_, nullptr, kNoChamberMask, shift,
                   group, count, StatEventType::RELEASE_OPERATOR_EVENT, now, nullptr);
  }
}

void BatchProcessor::StartPendingLoads() {
  if (pending_load_lots_.empty()) return;
  ModelData* model = services_.model;
  // The walk goes over a snapshot because each started batch is removed from the list inside the
  // loop. The group is looked up again for each batch, since the booking before it may have used
  // up the operators; a batch without one stays listed for a later pass.
  LotListSnapshot waiting(pending_walk_, pending_load_lots_);
  for (Lot* batch_lot : waiting) {
    OperatorGroup* group = FindOperatorGroup(
        model->GetOperatorGroupsForLoad(services_.operators->ViewActiveShifts(), equipment_),
        kLoad);
    if (group == nullptr) continue;
    StartBatchLoad(batch_lot, group, services_.operators->GetOperatorShift(group));
    RemovePendingLoadLot(batch_lot);
  }
}

void BatchProcessor::StartBatchLoad(Lot* batch_lot, OperatorGroup* group, Shift* shift) {
  Batch* batch = GetBatch(batch_lot);
  if (batch == nullptr) return;
  const int64_t now = GetSimTime();
  const Equipment::OperatorNeed& need = equipment_->GetOperatorNeed(group);
  for (Lot* member : batch->ViewLots()) {
    member->SetEquipmentState(Lot::STATE_LOADING);
    member->SetStateEquipmentId(equipment_->GetId());
    member->SetLoadStartTime(now);
    RecordLotEvent(-1, batch_lot->GetId(), member, -1, equipment_, nullptr, kNoChamberMask, shift,
                   group, need.load_quantity, StatEventType::LOT_START_LOAD_EVENT, now, nullptr);
  }
  // The tool's load time is sampled in either case, and a limited load time on the operator group
  // then replaces it. The operator may leave before the load ends: with 600 s and a load fraction
  // of 0.5, the release comes after 300 s and the load completes after 600 s.
  double load_time = equipment_->SampleLoadTime();
  if (need.load_time < Equipment::kUnlimited) load_time = static_cast<double>(need.load_time);

  SimEvent* load = createEvent(LOT_COMPLETE_LOAD_EVENT, now + SecondsOf(load_time), this);
  load->SetLoadData(group, batch_lot, kNoChamberMask.c_str());
  schedule(load);
  SimEvent* release = ScheduleOperatorRelease(
      -1, batch_lot, group, shift, equipment_,
      now + SecondsOf(need.load_fraction * load_time), need.load_quantity, 0);
  NameBatchInRelease(release, *batch, batch_lot);
  RecordOperatorBooking(batch_lot, group, shift, need.load_quantity, release);
  AddLotPendingEvent(batch_lot, load);
  if (release != nullptr) AddLotPendingEvent(batch_lot, release);

  const Step* step = services_.model->GetStep(batch_lot->GetStepId());
  Setup* setup = step != nullptr ? step->GetSetup() : nullptr;
  // The setup event is scheduled even when the setup time is 0, because processing waits for the
  // setup to be marked done and does not look at its length.
  SimEvent* setup_done = StartBatchSetup(batch_lot, setup, BatchSetupTime(*batch, setup));
  AddLotPendingEvent(batch_lot, setup_done);
}

// Gives the setup time to charge, or 0 if the preload hides it. The setup is counted from the
// tool's stored free time, not from now. With a free time of 1000, a setup of 300 and a member
// completed at 900 whose preload takes 500, the setup ends at 1300, before the member is ready at
// 1400, so 0 is returned.
int64_t BatchProcessor::BatchSetupTime(const Batch& batch, Setup* setup) const {
  const ModelData& model = *services_.model;
  int64_t setup_time = static_cast<int64_t>(
      equipment_->GetSetupTime(current_setup_, setup, model.GetDefaultSetup()));
  const int preload_type = equipment_->GetPreloadType();
  if (setup_time <= 0 || (preload_type != 1 && preload_type != 2)) return setup_time;
  // The setup is hidden when it ends before the members' preload is ready.
  const int64_t now = GetSimTime();
  const int64_t preload = equipment_->GetPreloadTime(batch.CountLots());
  int64_t ready = INT64_MIN;
  for (const Lot* member : batch.ViewLots()) {
    const int64_t at =
        preload > 0 ? std::max(model.GetStartTime(), member->GetLastCompletionTime()) + preload
                    : now;
    ready = std::max(ready, at);
  }
  const int64_t busy_until = services_.factory->GetStoredEquipmentFreeTime(equipment_);
  const int64_t setup_end = setup_time + busy_until;
  if (setup_end < ready) return 0;
  // Preload type 2 also hides the setup when the members were ready well before the tool came
  // free. With a free time of 1000 and a cascade time of 200, a batch ready at 700 is charged
  // nothing, while one ready at exactly 800 pays the full setup.
  if (preload_type == 2 && ready < busy_until - equipment_->GetCascadeTime()) return 0;
  return setup_time;
}

SimEvent* BatchProcessor::StartBatchSetup(Lot* batch_lot, Setup* setup, int64_t setup_time) {
  const int64_t now = GetSimTime();
  SimEvent* ev = createEvent(MACH_COMPLETE_SETUP_EVENT, now + setup_time, this);
  ev->SetSetupData(batch_lot, setup);
  schedule(ev);
  if (Batch* batch = GetBatch(batch_lot)) {
    for (Lot* member : batch->ViewLots()) {
      RecordLotEvent(batch_lot->GetId(), -1, member, -1, equipment_, nullptr, kNoChamberMask,
                     nullptr, nullptr, 0, StatEventType::MACH_START_SETUP_EVENT, now, nullptr);
    }
  }
  return ev;
}

SimEvent* BatchProcessor::BeginBatchProcess(Batch* batch, Lot* batch_lot, int64_t start,
                                            int64_t process_end, int passes) {
  SimEvent* complete = createEvent(LOT_COMPLETE_PROCESS_EVENT, process_end, this);
  complete->SetLotProcessData(batch_lot, nullptr, 0.0, kNoChamberMask.c_str());
  schedule(complete);
  // The process list keeps a pointer to this event until OnProcessComplete removes it, whether the
  // event ran or was cancelled.
  InsertProcessEvent(complete);
  for (Lot* member : batch->ViewLots()) {
    RecordLotProcessEvent(member, batch_lot->GetId(), StatEventType::LOT_START_PROCESS_EVENT,
                          kNoChamberMask, 1.0, batch_lot->GetRemainingFraction(), start, passes);
    member->SetEquipmentState(Lot::STATE_PROCESSING);
    member->SetStateEquipmentId(equipment_->GetId());
    StartLotProcess(member, start);
  }
  // Holds only until the caller changes it: StartPendingProcesses sets the free time again, to the
  // end of the interval, once that is known.
  services_.factory->SetEquipmentFreeTime(equipment_, process_end, false);
  return complete;
}

void BatchProcessor::StartPendingProcesses() {
  if (pending_process_lots_.empty()) return;
  ModelData* model = services_.model;
  FactoryState* factory = services_.factory;
  const ProcessTimeQuery times = ProcessTimes();
  LotListSnapshot waiting(pending_walk_, pending_process_lots_);
  for (Lot* batch_lot : waiting) {
    if (!IsSetupDone(batch_lot)) continue;
    OperatorGroup* group = FindOperatorGroup(
        model->GetOperatorGroupsForProcess(services_.operators->ViewActiveShifts(), equipment_),
        kProcess);
    if (group == nullptr) continue;
    Batch* batch = GetBatch(batch_lot);
    if (batch == nullptr || batch->IsEmpty()) continue;
    Shift* shift = services_.operators->GetOperatorShift(group);
    const Equipment::OperatorNeed& need = equipment_->GetOperatorNeed(group);
    const int64_t now = GetSimTime();

    // Member times: L process, M = min(L, max(interval, 1)), e the share
    // still to run. A resumed member has only its share to run, a fresh one
    // batched with it its whole time. Per-wafer modes add the members up,
    // each for its share: E is the mean of e weighted by L, so that C x E is
    // the sum of L x e. The others run until every member is done, so the
    // member with the most processing left (L x e, the first of equal ones)
    // times the batch.
    const int mode = equipment_->GetEquipmentType();
    const bool per_wafer = mode == 3 || mode == 4;
    double c = 0.0, d = 0.0, e = 0.0, most_left = -1.0, share_sum = 0.0;
    for (Lot* member : batch->ViewLots()) {
      const double l = times.GetProcessTime(*member, *equipment_, *factory, false);
      const double k = times.GetIntervalTime(*member, *equipment_, factory, false);
      const double m = std::min(l, std::max(k, 1.0));
      const double fraction = member->GetRemainingFraction();
      // Take two members with process times 600 and 400 and shares 0.5 and 1. Per wafer, c is 1000
      // and the weighted sum is 300 + 400, so e becomes 0.7 and the batch runs 700 s. In the other
      // modes 300 stands against 400, so the second member sets c to 400 and e to 1.
      if (per_wafer) {
        c += l;
        d += m;
        e += l * fraction;
        share_sum += fraction;
      } else if (l * fraction > most_left) {
        most_left = l * fraction;
        c = l;
        d = m;
        e = fraction;
      }
    }
    // Members without process time leave the plain mean of their shares.
    if (per_wafer) e = c > 0.0 ? e / c : share_sum / static_cast<double>(batch->CountLots());
    // A resumed batch has used up part of its interval. With c 1000, d 600 and e 0.75, a
    // preemptive tool takes off the 250 s already run and leaves 350; at e 0.25 the 750 s run
    // exceed the interval and leave 0. Other tools scale the interval instead, which gives 450 for
    // e 0.75.
    if (e < 1.0 && equipment_->IsPreemption()) {
      d = std::max(d - static_cast<double>(static_cast<int64_t>((1.0 - e) * c)), 0.0);
    } else {
      d = std::min(c, e * d);
    }
    const int passes = GetBatchPasses(batch_lot);
    const int64_t process_end = now + passes * SecondsOf(c * e);
    // The operator's share covers all passes, not just the first. With 700 s a pass, two passes
    // and a process fraction of 0.25, the operator is held for 350 s of the 1400 s.
    const int64_t operator_end =
        now + SecondsOf(c * e * passes * need.process_fraction);
    // Set before BeginBatchProcess, which writes this share into the start records;
    // OnIntervalComplete reads it from the batch lot again later.
    batch_lot->SetRemainingFraction(e);

    SimEvent* complete = BeginBatchProcess(batch, batch_lot, now, process_end, passes);

    SimEvent* release = ScheduleOperatorRelease(-1, batch_lot, group, shift, equipment_,
                                                operator_end, need.process_quantity, 0);
    NameBatchInRelease(release, *batch, batch_lot);
    RecordOperatorBooking(batch_lot, group, shift, need.process_quantity, release);

    // The cap is needed because whole seconds are cut off when the used interval is subtracted,
    // which can leave d slightly above the processing that remains.
    const int64_t interval_end = std::min(process_end, now + passes * SecondsOf(d));
    SimEvent* interval = createEvent(MACH_INTERVAL_COMPLETE_EVENT, interval_end, this);
    interval->SetIntervalData(batch_lot, nullptr, 0.0, kNoChamberMask.c_str());
    schedule(interval);
    // Replaces the process end that BeginBatchProcess stored, so the tool counts as free from the
    // end of the interval. OnProcessComplete later moves the free time to the actual end.
    factory->SetEquipmentFreeTime(equipment_, interval_end, false);

    AddLotPendingEvent(batch_lot, complete);
    AddLotPendingEvent(batch_lot, interval);
    if (release != nullptr) AddLotPendingEvent(batch_lot, release);
    RemoveSetupDone(batch_lot);
    RemovePendingProcessLot(batch_lot);
    // Usage is charged when processing starts, with the planned duration of all passes, so a down
    // that a counter triggers is scheduled from here and not from the process end.
    UpdateCounters(batch_lot, process_end - now);
  }
}

void BatchProcessor::StartPendingUnloads() {
  if (pending_unload_lots_.empty()) return;
  ModelData* model = services_.model;
  LotListSnapshot waiting(pending_walk_, pending_unload_lots_);
  for (Lot* batch_lot : waiting) {
    OperatorGroup* group = FindOperatorGroup(
        model->GetOperatorGroupsForUnload(services_.operators->ViewActiveShifts(), equipment_),
        kUnload);
    if (group == nullptr) continue;
    Shift* shift = services_.operators->GetOperatorShift(group);
    const Equipment::OperatorNeed& need = equipment_->GetOperatorNeed(group);
    const int64_t now = GetSimTime();
    // Unlike the load, the unload takes its time from the tool's sample alone; the operator group
    // supplies just the quantity and the fraction after which the operators are released.
    const double unload_time = equipment_->SampleUnloadTime();
    ScheduleBatchUnload(batch_lot, group, shift, now + SecondsOf(unload_time));
    SimEvent* release = ScheduleOperatorRelease(
        -1, batch_lot, group, shift, equipment_,
        now + SecondsOf(need.unload_fraction * unload_time), need.unload_quantity, 0);
    if (const Batch* batch = GetBatch(batch_lot)) NameBatchInRelease(release, *batch, batch_lot);
    RecordOperatorBooking(batch_lot, group, shift, need.unload_quantity, release);
    if (release != nullptr) {
      AddLotPendingEvent(batch_lot, release);
      if (BatchEntry* entry = HeldEntry(batch_lot)) entry->unload_release = EventRef(release);
    }
    RemovePendingUnloadLot(batch_lot);
  }
}

void BatchProcessor::ScheduleBatchUnload(Lot* batch_lot, OperatorGroup* group, Shift* shift,
                                         int64_t time) {
  const int64_t now = GetSimTime();
  // The unload event is not put on the batch's pending list, and OnUnloadComplete accordingly
  // removes nothing from it.
  SimEvent* unload = createEvent(LOT_COMPLETE_UNLOAD_EVENT, time, this);
  unload->SetUnloadData(group, batch_lot);
  schedule(unload);
  Batch* batch = GetBatch(batch_lot);
  if (batch == nullptr) return;
  const int count = equipment_->GetOperatorNeed(group).unload_quantity;
  for (Lot* member : batch->ViewLots()) {
    RecordLotEvent(-1, batch_lot->GetId(), member, -1, equipment_, nullptr, kNoChamberMask, shift,
                   group, count, StatEventType::LOT_START_UNLOAD_EVENT, now, nullptr);
    member->SetEquipmentState(Lot::STATE_UNLOADING);
    member->SetStateEquipmentId(equipment_->GetId());
    member->SetUnloadStartTime(now);
  }
}

// ---------------------------------------------------------------------------
// Usage counters
// ---------------------------------------------------------------------------

void BatchProcessor::UpdateCounters(Lot* batch_lot, int64_t duration) {
  if (batch_lot == nullptr) return;
  const std::vector<CounterStep>& steps = CounterSteps();
  if (steps.empty()) return;
  ModelData* model = services_.model;
  const Recipe* recipe = model->GetRecipe(batch_lot->GetRecipeId());
  const Recipe* wildcard = model->GetDefaultRecipe();
  const int members = static_cast<int>(GetBatchLots(batch_lot).size());
  for (const CounterStep& step : steps) {
    if (!EquipmentCounter::Counts(step.recipe, recipe, wildcard)) continue;
    const EquipmentCounter* counter = step.counter;
    std::optional<double>& found = counter_value_[static_cast<size_t>(step.slot)];
    // A counter starts from its initial value the first time it is used. After a trigger it
    // restarts from 0 and not from that initial value.
    if (!found.has_value()) found = counter->GetInitialValue();
    double unit = 0.0;
    switch (step.unit) {
      case EquipmentCounter::kPerLot: unit = members; break;
      case EquipmentCounter::kPerBatch: unit = 1.0; break;
      case EquipmentCounter::kPerWafer: unit = batch_lot->GetQuantity(); break;
      case EquipmentCounter::kPerSecond: unit = static_cast<double>(duration); break;
      // An unrecognized unit adds nothing, but the counter is still recorded and tested against
      // its limits.
      default: break;
    }
    *found += step.rate * unit;
    const double value = *found;
    RecordSetupEvent(recipe, StatEventType::INCREASE_COUNTER_EVENT, counter, value);
    StatEventType trigger;
    // The high limit is tested first, because a value above it passes the low one as well. With
    // limits of 100 and 120 and 25 wafers at a rate of 1, a counter at 80 reaches 105 and triggers
    // the SD event, while one at 98 reaches 123 and triggers the UD event. The reset drops the
    // excess over the limit rather than carrying it on.
    if (value >= step.high_spec) {
      trigger = StatEventType::COUNTER_TRIGGER_UD_EVENT;
    } else if (value >= step.low_spec) {
      trigger = StatEventType::COUNTER_TRIGGER_SD_EVENT;
    } else {
      continue;
    }
    ScheduleCounterDown(counter, trigger == StatEventType::COUNTER_TRIGGER_UD_EVENT);
    RecordSetupEvent(recipe, trigger, counter, value);
    *found = 0.0;
    RecordSetupEvent(recipe, StatEventType::RESET_COUNTER_EVENT, counter, 0.0);
  }
}
