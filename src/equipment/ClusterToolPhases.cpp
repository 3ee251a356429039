// The phase starts of the cluster tools: a started lot (or batch lot) waits
// on the pending-load, pending-process and pending-unload lists until an
// operator group of an active shift has the operators its phase needs. Each
// start books the operators for a share of the phase and schedules the
// event that ends it; the processing start times the lot by the operating
// mode of its chambers and advances the usage counters.
#include <algorithm>
#include <cinttypes>
#include <string>
#include <vector>

#include "equipment/Batch.h"
#include "equipment/ClusterTool.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "model/Equipment.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/ProcessTimeQuery.h"
#include "model/Recipe.h"
#include "model/Step.h"
#include "services/OperatorPool.h"

// ---------------------------------------------------------------------------
// Operators and records
// ---------------------------------------------------------------------------

bool ClusterTool::ChooseOperators(int activity, OperatorChoice& choice) {
  // Takes the first candidate group that has enough free operators, so the order of the candidate
  // list sets the preference. Choosing books nothing: a caller may drop the choice, as
  // StartProcesses does when no operating mode fits. On false the choice is left untouched.
  const ModelData& model = *services_.model;
  OperatorGroup* const none = model.GetDefaultOperatorGroup();
  model.CollectOperatorGroups(activity, services_.operators->ViewActiveShifts(), equipment_,
                              operator_candidates_);
  // An equipment that names no operator group at all needs none, as on the
  // other equipment models: without this its lots would wait forever.
  if (operator_candidates_.empty() && !equipment_->HasOperatorGroups()) {
    operator_candidates_.push_back(none);
  }
  for (OperatorGroup* group : operator_candidates_) {
    const Equipment::OperatorNeed& need = equipment_->GetOperatorNeed(group);
    // The head count depends on the phase, and an activity other than load or process is read as
    // unload.
    const int32_t count = activity == OPERATOR_LOAD      ? need.load_quantity
                          : activity == OPERATOR_PROCESS ? need.process_quantity
                                                         : need.unload_quantity;
    // The default group stands for work without operators, so its availability is not asked and it
    // gets no shift. For the other groups having exactly the needed number is enough: with a need
    // of 2, a group with 2 free is taken and one with 1 is passed over.
    if (group != none && services_.operators->GetOperatorAvailable(group) < count) continue;
    choice.group = group;
    choice.shift = group != none ? services_.operators->GetOperatorShift(group) : nullptr;
    choice.count = count;
    return true;
  }
  return false;
}

// Shift, group and head count all come from the choice. Callers that record the start of a load or
// unload therefore pass a copy with count 0, which leaves the head count to the booking records.
void ClusterTool::RecordLot(const Lot* lot, int32_t batch_id, StatEventType type,
                            const std::string& mask, const OperatorChoice& choice, int64_t time) {
  RecordLotEvent(-1, batch_id, lot, -1, equipment_, nullptr, mask, choice.shift, choice.group,
                 choice.count, type, time, nullptr);
}

// A null release means that no event will come to end the booking. The release is then recorded at
// the same instant, right after the consumption, so that the two records still form a pair.
void ClusterTool::RecordBooking(const Lot* lot, int32_t batch_id, const OperatorChoice& choice,
                                const SimEvent* release) {
  const int64_t now = GetSimTime();
  RecordLot(lot, batch_id, StatEventType::CONSUME_OPERATOR_EVENT, kNoChamberMask, choice, now);
  if (release == nullptr) {
    RecordLot(lot, batch_id, StatEventType::RELEASE_OPERATOR_EVENT, kNoChamberMask, choice, now);
  }
}


// The returned reference points to a member that the next call overwrites, so use or copy the text
// before calling again.
const std::string& ClusterTool::OccupiedText() {
  char text[ChamberMask::kTextSize];
  GetOccupiedChamberMask().WriteText(text);
  occupied_text_.assign(text);
  return occupied_text_;
}

// Batch lots are timed and given a mode by their own recipe id, read here; single lots take the
// recipe of their step instead.
const Recipe* ClusterTool::LotRecipe(const Lot* lot) const {
  // An unknown id prints "Not able to find recipe :<id>" there.
  return services_.model->GetRecipe(lot->GetRecipeId());
}

// ---------------------------------------------------------------------------
// Load
// ---------------------------------------------------------------------------

bool ClusterTool::StartLoads() {
  if (pending_load_lots_.empty()) return false;
  bool started = false;
  // RemovePendingLoadLot changes the pending list, so the loop walks a copy. The load, process and
  // unload starts share this one scratch vector: none of them may be called from inside the loop
  // of another.
  phase_walk_.assign(pending_load_lots_.begin(), pending_load_lots_.end());
  for (Lot* lot : phase_walk_) {
    OperatorChoice choice;
    // A lot without operators stays pending and does not block those behind it, whose load may be
    // served by what is free.
    if (!ChooseOperators(OPERATOR_LOAD, choice)) continue;
    StartLoad(lot, choice);
    RemovePendingLoadLot(lot);
    started = true;
  }
  return started;
}

// Begins the load and, in parallel, the setup change. The caller must have chosen the operators
// and takes the lot off the pending list afterwards. The load end, the operator release and the
// setup event are all filed as pending events of the lot.
void ClusterTool::StartLoad(Lot* lot, const OperatorChoice& choice) {
  const ModelData& model = *services_.model;
  const int64_t now = GetSimTime();
  const Equipment::OperatorNeed& need = equipment_->GetOperatorNeed(choice.group);
  double load_time = equipment_->SampleLoadTime();
  // A load time given for the operator group replaces the sampled one; kUnlimited or more means
  // that the group gives none.
  if (need.load_time < Equipment::kUnlimited) load_time = static_cast<double>(need.load_time);

  // The chambers of the lot's operating mode: the load event carries them
  // into the pending-process list.
  std::string& chambers = phase_mask_;
  // The mask is copied because the stored one is erased below, while the mode selection narrows
  // this text in place. The same scratch string serves StartProcesses, so it holds only until the
  // next lot is started.
  chambers.assign(GetLoadChamberMask(lot));
  const Step* step = model.GetStep(lot->GetStepId());
  int32_t batch_id = -1;
  const Lot* named = lot;  // the lot the booking records name
  OperatorChoice no_count = choice;
  no_count.count = 0;
  // For a batch the passed lot stands for the whole: its id becomes the batch id, while the
  // loading state, the start time and the start records go to the members.
  if (RunsBatches()) {
    Batch* batch = BatchOf(lot);
    batch_id = lot->GetId();
    EraseLoadChamberMask(lot);
    if (batch != nullptr) {
      // The batch runs in the mode of the batch lot's recipe, as its
      // processing start chooses it. A member of another recipe may have no
      // mode within those chambers: letting it narrow them would leave the
      // batch an empty mask, on which it never starts.
      equipment_->SelectOperatingMode(LotRecipe(lot), model.GetDefaultRecipe(), chambers);
      for (Lot* member : batch->ViewLots()) {
        member->SetEquipmentState(Lot::STATE_LOADING);
        member->SetLoadStartTime(now);
        member->SetStateEquipmentId(equipment_->GetId());
        RecordLot(member, batch_id, StatEventType::LOT_START_LOAD_EVENT, chambers, no_count, now);
      }
      named = batch->GetFirstLot();
    }
  } else {
    // The factor returned here is not used: loading needs only the narrowed mask. The processing
    // start selects the mode again and tests the factor then.
    equipment_->SelectOperatingMode(step != nullptr ? step->GetRecipe() : nullptr,
                                    model.GetDefaultRecipe(), chambers);
    EraseLoadChamberMask(lot);
    lot->SetEquipmentState(Lot::STATE_LOADING);
    lot->SetLoadStartTime(now);
    lot->SetStateEquipmentId(equipment_->GetId());
    RecordLot(lot, batch_id, StatEventType::LOT_START_LOAD_EVENT, chambers, no_count, now);
  }

  SimEvent* loaded = createEvent(LOT_COMPLETE_LOAD_EVENT, now + SecondsOf(load_time), this);
  loaded->SetLoadData(choice.group, lot, chambers.c_str());
  schedule(loaded);
  // The operators may leave before the load ends. With a load time of 100 and a load fraction of
  // 0.5 they are released at now + 50, while the load completes at now + 100.
  SimEvent* release =
      ScheduleOperatorRelease(batch_id, lot, choice.group, choice.shift, equipment_,
                              now + SecondsOf(need.load_fraction * load_time), choice.count, 0);
  RecordBooking(named, batch_id, choice, release);
  AddLotPendingEvent(lot, loaded);
  AddLotPendingEvent(lot, release);

  // The setup to change to comes from the lot's step, and a lot without a step passes a null
  // setup. StartProcesses holds the lot back until its setup is marked done, even when the load
  // has ended earlier.
  Setup* setup = step != nullptr ? step->GetSetup() : nullptr;
  const double change = equipment_->GetSetupTime(current_setup_, setup, model.GetDefaultSetup());
  AddLotPendingEvent(lot, StartSetup(equipment_, lot, setup, SecondsOf(change)));
}

// ---------------------------------------------------------------------------
// Processing
// ---------------------------------------------------------------------------

bool ClusterTool::StartProcesses() {
  if (pending_process_lots_.empty()) return false;
  const ModelData& model = *services_.model;
  bool started = false;
  // StartProcess takes the lot off the pending list itself, so this loop must walk a copy as well.
  phase_walk_.assign(pending_process_lots_.begin(), pending_process_lots_.end());
  for (Lot* lot : phase_walk_) {
    if (!IsSetupDone(lot)) continue;
    OperatorChoice choice;
    if (!ChooseOperators(OPERATOR_PROCESS, choice)) continue;
    // The operating mode does not depend on the operator group: one choice
    // serves every candidate.
    const Recipe* recipe;
    if (RunsBatches()) {
      recipe = LotRecipe(lot);
    } else {
      const Step* step = model.GetStep(lot->GetStepId());
      recipe = step != nullptr ? step->GetRecipe() : nullptr;
    }
    std::string& chambers = phase_mask_;
    // The selection works on a copy, so a lot that finds no mode now keeps its stored mask for the
    // next try.
    chambers.assign(GetProcessChamberMask(lot));
    const double factor =
        equipment_->SelectOperatingMode(recipe, model.GetDefaultRecipe(), chambers);
    // StartProcess divides by the factor, so only a positive one may pass. The negated test also
    // turns away a NaN.
    if (!(factor > 0.0)) continue;
    StartProcess(lot, choice, factor, chambers);
    started = true;
  }
  return started;
}

// Fixes the times first, then schedules the completion, the operator release and the interval end,
// and at last clears the lot's waiting marks and counts the usage. The factor must be above 0. The
// mask refers to the caller's scratch string, so nothing called from here may rewrite that string.
void ClusterTool::StartProcess(Lot* lot, const OperatorChoice& choice, double factor,
                               const std::string& chambers) {
  FactoryState& factory = *services_.factory;
  const ProcessTimeQuery times = ProcessTimes();
  const int64_t now = GetSimTime();
  EraseProcessChamberMask(lot);

  // P the process time, Iv the interval time, B the share still to run.
  double process = 0.0;
  double interval = 0.0;
  double share = 1.0;
  int32_t batch_id = -1;
  const Lot* named = lot;
  if (RunsBatches()) {
    batch_id = lot->GetId();
    // The batch runs until every member is done: the member with the most
    // processing left (the first of equal ones) times it. A resumed member
    // has only its remaining share to run, a fresh one its whole time.
    const Lot* timing = nullptr;
    double most_left = 0.0;
    if (Batch* batch = BatchOf(lot)) {
      for (Lot* member : batch->ViewLots()) {
        const double p = times.GetProcessTime(*member, *equipment_, factory, false);
        const double left = p * member->GetRemainingFraction();
        // The comparison is by time left, not by full time. A member of 100 with 0.5 remaining has
        // 50 left and loses to a fresh one of 60, so the batch takes process 60 and share 1. The
        // null test lets the first member in even when it has nothing left.
        if (timing == nullptr || left > most_left) {
          timing = member;
          process = p;
          most_left = left;
        }
      }
      named = batch->GetFirstLot();
    }
    if (timing != nullptr) {
      interval = std::min(process, times.GetIntervalTime(*timing, *equipment_, &factory, false));
      share = timing->GetRemainingFraction();
    }
    // ScheduleProcessEnd reads this fraction back from the batch lot for the start records of the
    // members, so it must be set before that call.
    lot->SetRemainingFraction(share);
  } else {
    // Unless the equipment resumes process times, an interrupted lot runs its whole time again.
    share = equipment_->IsResumeProcessTime() ? lot->GetRemainingFraction() : 1.0;
    process = times.GetProcessTime(*lot, *equipment_, factory, false);
    interval = times.GetIntervalTime(*lot, *equipment_, &factory, false);
  }

  // A factor below 1 stretches the times. Process 100 at factor 0.5 gives a full time of 200, and
  // a share of 0.25 leaves a run of 50.
  const double full = process / factor;
  const double run = full * share;
  double next_start = interval / factor;
  // Continuing that example, an interval of 80 becomes 160. With pre-emption the 150 already
  // served are taken off and 10 remain; without it the interval shrinks with the share to 40,
  // which is below the run of 50.
  if (share < 1.0 && equipment_->IsPreemption()) {
    // A resumed lot on a pre-empting tool: the part of the interval it
    // already served counts against the new one.
    const double served = static_cast<double>(SecondsOf((1.0 - share) * full));
    next_start = next_start >= served ? next_start - served : 0.0;
  } else {
    next_start = std::min(run, next_start * share);
  }
  const int64_t end = now + SecondsOf(run);
  // The pre-emptive branch above does not limit the interval to the run. With an interval of 120
  // in the same example, 240 - 150 leaves 90 against a run of 50, and this cap brings the interval
  // end back to the completion.
  const int64_t interval_end = std::min(now + SecondsOf(next_start), end);
  const Equipment::OperatorNeed& need = equipment_->GetOperatorNeed(choice.group);
  const int64_t release_time = now + SecondsOf(need.process_fraction * run);

  SimEvent* completion = ScheduleProcessEnd(lot, now, end, factor, chambers);
  // The members of a batch got their records and states inside ScheduleProcessEnd; a single lot
  // gets them here.
  if (!RunsBatches()) {
    RecordProcessStart(lot, -1, chambers, share);
    lot->SetEquipmentState(Lot::STATE_PROCESSING);
    lot->SetProcessStartTime(now);
    lot->SetStateEquipmentId(equipment_->GetId());
  }
  SimEvent* release = ScheduleOperatorRelease(batch_id, lot, choice.group, choice.shift,
                                              equipment_, release_time, choice.count, 0);
  SimEvent* interval_event = ScheduleIntervalEnd(lot, interval_end, factor, chambers);
  RecordLot(named, batch_id, StatEventType::CONSUME_OPERATOR_EVENT, kNoChamberMask, choice, now);
  AddLotPendingEvent(lot, interval_event);
  AddLotPendingEvent(lot, completion);
  if (release != nullptr) {
    AddLotPendingEvent(lot, release);
  } else {
    RecordLot(named, batch_id, StatEventType::RELEASE_OPERATOR_EVENT, kNoChamberMask, choice, now);
  }
  RemoveSetupDone(lot);
  RemovePendingProcessLot(lot);
  // The counters advance by the whole scheduled run, at its start. A batch is counted once through
  // its batch lot, so a per-lot counter grows by one increment whatever the number of members. A
  // counter that reaches its spec plans a down from within this call.
  UpdateCounters(lot, end - now, chambers);
}

void ClusterTool::RecordProcessStart(const Lot* lot, int32_t batch_id, const std::string& chambers,
                                     double share) {
  // The occupied share is measured with the default recipe over all occupied chambers, not just
  // over those of this lot.
  const double occupied =
      equipment_->GetChamberModeFactor(services_.model->GetDefaultRecipe(), OccupiedText());
  RecordLotProcessEvent(lot, batch_id, StatEventType::LOT_START_PROCESS_EVENT, chambers, occupied,
                        share, GetSimTime(), 1);
}

// One completion event serves the lot or the whole batch. For a batch, the members are recorded,
// put in the processing state and started one by one, each with the share of the batch lot rather
// than its own.
SimEvent* ClusterTool::ScheduleProcessEnd(Lot* lot, int64_t start, int64_t end, double factor,
                                          const std::string& chambers) {
  SimEvent* ev = createEvent(LOT_COMPLETE_PROCESS_EVENT, end, this);
  ev->SetLotProcessData(lot, nullptr, factor, chambers.c_str());
  schedule(ev);
  InsertProcessEvent(ev);
  if (RunsBatches()) {
    if (Batch* batch = BatchOf(lot)) {
      for (Lot* member : batch->ViewLots()) {
        RecordProcessStart(member, lot->GetId(), chambers, lot->GetRemainingFraction());
        member->SetEquipmentState(Lot::STATE_PROCESSING);
        member->SetProcessStartTime(start);
        member->SetStateEquipmentId(equipment_->GetId());
        StartLotProcess(member, start);
      }
    }
  } else {
    StartLotProcess(lot, start);
  }
  services_.factory->SetEquipmentFreeTime(equipment_, end, false);
  return ev;
}

// The end must not lie after the completion; StartProcess caps it. It is called after
// ScheduleProcessEnd, so the interval end is the last free time the factory is given.
SimEvent* ClusterTool::ScheduleIntervalEnd(Lot* lot, int64_t end, double factor,
                                           const std::string& chambers) {
  SimEvent* ev = createEvent(MACH_INTERVAL_COMPLETE_EVENT, end, this);
  ev->SetIntervalData(lot, nullptr, factor, chambers.c_str());
  schedule(ev);
  services_.factory->SetEquipmentFreeTime(equipment_, end, false);
  return ev;
}

// ---------------------------------------------------------------------------
// Unload
// ---------------------------------------------------------------------------

bool ClusterTool::StartUnloads() {
  if (pending_unload_lots_.empty()) return false;
  bool started = false;
  phase_walk_.assign(pending_unload_lots_.begin(), pending_unload_lots_.end());
  for (Lot* lot : phase_walk_) {
    OperatorChoice choice;
    if (!ChooseOperators(OPERATOR_UNLOAD, choice)) continue;
    const int64_t now = GetSimTime();
    // Unlike the load, the unload has no time of its own per operator group: the group only sets
    // the fraction after which its operators are released.
    const double unload_time = equipment_->SampleUnloadTime();
    const double fraction = equipment_->GetOperatorNeed(choice.group).unload_fraction;
    ScheduleUnloadEnd(lot, choice, now + SecondsOf(unload_time));
    const int32_t batch_id = RunsBatches() ? lot->GetId() : -1;
    SimEvent* release =
        ScheduleOperatorRelease(batch_id, lot, choice.group, choice.shift, equipment_,
                                now + SecondsOf(fraction * unload_time), choice.count, 0);
    const Lot* named = lot;
    if (RunsBatches()) {
      Batch* batch = BatchOf(lot);
      named = batch != nullptr ? batch->GetFirstLot() : nullptr;
    }
    RecordBooking(named, batch_id, choice, release);
    RemovePendingUnloadLot(lot);
    started = true;
  }
  return started;
}

// Also called when a down starts, with the default group and the current time as end, to finish
// waiting unloads at once. It books no operators and leaves the pending list alone; both are up to
// the caller.
void ClusterTool::ScheduleUnloadEnd(Lot* lot, const OperatorChoice& choice, int64_t end) {
  const int64_t now = GetSimTime();
  OperatorChoice no_count = choice;
  no_count.count = 0;
  const auto unloading = [&](Lot* unloaded, int32_t batch_id) {
    RecordLot(unloaded, batch_id, StatEventType::LOT_START_UNLOAD_EVENT, kNoChamberMask, no_count,
              now);
    unloaded->SetEquipmentState(Lot::STATE_UNLOADING);
    unloaded->SetStateEquipmentId(equipment_->GetId());
    unloaded->SetUnloadStartTime(now);
  };
  if (!RunsBatches()) unloading(lot, -1);
  SimEvent* ev = createEvent(LOT_COMPLETE_UNLOAD_EVENT, end, this);
  ev->SetUnloadData(choice.group, lot);
  schedule(ev);
  if (!RunsBatches()) return;
  // Only the members change state and get an unload record, under the id of the batch lot; the
  // single completion event above carries the batch lot itself.
  if (Batch* batch = BatchOf(lot)) {
    for (Lot* member : batch->ViewLots()) unloading(member, lot->GetId());
  }
}
