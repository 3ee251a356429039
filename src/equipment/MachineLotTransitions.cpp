// Machine: the bookkeeping transitions every equipment model moves a lot
// through (out of the queue, started, processing, completed, unloaded, back
// in the queue after an interruption), keeping the factory state, the lot's
// record, the time-window bookkeeping and the plug-in hooks consistent.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "equipment/Machine.h"
#include "factory/FactoryState.h"
#include "kernel/SimEvent.h"
#include "model/Equipment.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/ProcessTimeQuery.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "services/LotEventRegistry.h"
#include "kernel/TimeUnits.h"

namespace {

// The remaining fraction of a lot interrupted after its planned end: the
// smallest share a restarted run may keep (0.01 above the floating rounding
// of 1 - 0.99).
constexpr double kOverdueFraction = 0.010000000000000009;

// A sub-step stands for its group step in the time-window tables.
const Step* GroupStepOf(const Step* step) {
  if (step != nullptr && step->IsSubStep() && step->GetGroupStep() != nullptr) {
    return step->GetGroupStep();
  }
  return step;
}

// The step the factory's time-window entries are kept under: a sub-step's
// top step when that is a route step.
const Step* EntryStepOf(const Step* step) {
  if (step != nullptr && step->IsSubStep() && step->GetGroupStep() != nullptr &&
      step->GetGroupStep()->GetStepType() == Step::kInRoute) {
    return step->GetGroupStep();
  }
  return step;
}

}  // namespace

Lot* Machine::GetRepresentativeLot(Lot* lot) const {
  if (lot != nullptr && lot->IsChild() && lot->ViewChildren().empty() &&
      lot->GetParent() != nullptr) {
    return lot->GetParent();
  }
  return lot;
}

void Machine::RemoveLotFromQueue(Lot* lot) {
  FactoryState* factory = services_.factory;
  factory->WithdrawLot(lot);
  last_dispatch_time_ = getSimTime();
  Lot* parent = lot->GetParent();
  if (lot->IsChild() && lot->ViewChildren().empty() && parent != nullptr && parent != lot) {
    factory->WithdrawLot(parent);
    services_.lot_events->CancelLotEvents(parent, LOT_TO_MACHSET_EVENT);
    services_.lot_events->CancelLotEvents(parent, LOT_END_HOLD_EVENT);
    SetLotStep(parent, services_.model->GetStep(lot->GetStepId()));
    // The parent starts in the child's place, with the reticle the dispatch
    // chose for the child (the step change cleared the parent's).
    parent->SetReticleId(lot->GetReticleId());
  }
  services_.lot_events->CancelLotFamilyEvents(lot);
}

ProcessTimeQuery Machine::ProcessTimes() {
  return ProcessTimeQuery(*services_.model, time_entries_);
}

void Machine::CompleteLotSchedule(Lot* lot) {
  HookLotCompleteSchedule(lot);
  FactoryState* factory = services_.factory;
  const ProcessTimeQuery times = ProcessTimes();
  const double interval = times.GetIntervalTime(*lot, *equipment_, factory, false);
  const int64_t free_at = GetSimTime() + static_cast<int64_t>(interval);
  factory->SetEquipmentFreeTime(equipment_, free_at, false);
}

void Machine::RegisterLotStart(Lot* lot) {
  FactoryState* factory = services_.factory;
  factory->AddLotToEquipment(lot, equipment_);
  ModelData* model = services_.model;
  if (!model->GetOption(OPTION_SCHEDULE_DISPATCH)) return;
  const Step* current = model->GetStep(lot->GetStepId());
  const Step* step = GroupStepOf(current);
  if (step == nullptr) return;
  // The windows starting here and, transitively, the windows they link to.
  std::set<TimeWindow*, RecordIdLess> reached;
  std::vector<TimeWindow*> todo(model->ViewTimeWindowsStartingAt(step).begin(),
                                model->ViewTimeWindowsStartingAt(step).end());
  while (!todo.empty()) {
    TimeWindow* window = todo.back();
    todo.pop_back();
    if (!reached.insert(window).second) continue;
    for (TimeWindow* linked : window->ViewLinkedWindows()) todo.push_back(linked);
  }
  const int position = current->GetPosition();
  for (TimeWindow* window : reached) {
    for (Step* window_step : window->ViewSteps()) {
      if (window_step->GetPosition() >= position) factory->TimeWindowLotArrived(lot, window_step);
    }
  }
}

void Machine::StartLotProcess(Lot* lot, int64_t start_time) {
  FactoryState* factory = services_.factory;
  ModelData* model = services_.model;
  factory->AddProcessingLot(lot, equipment_);
  const Step* current = model->GetStep(lot->GetStepId());
  const Step* step = GroupStepOf(current);
  // Most steps have no window: their marks answer without the lists.
  const uint8_t marks = model->StepWindowMarks(step);
  if ((marks & ModelData::kWindowStarts) != 0) {
    for (TimeWindow* window : model->ViewTimeWindowsStartingAt(step)) {
      RecordLotEvent(-1, -1, lot, -1, equipment_, nullptr, kNoChamberMask, nullptr, nullptr, 0,
                     StatEventType::TIME_WINDOW_START_MVIN, start_time, window);
    }
  }
  if ((marks & ModelData::kWindowEnds) != 0) {
    for (TimeWindow* window : model->ViewTimeWindowsEndingAt(step)) {
      RecordLotEvent(-1, -1, lot, -1, equipment_, nullptr, kNoChamberMask, nullptr, nullptr, 0,
                     StatEventType::TIME_WINDOW_END_MVIN, start_time, window);
      services_.lot_events->CancelLotEventsFor(lot, window);
    }
  }
  lot->SetProcessStartTime(start_time);
  if (model->GetOption(OPTION_SCHEDULE_DISPATCH)) {
    factory->TimeWindowLotStarted(lot, EntryStepOf(current), start_time);
    const int64_t now = GetSimTime();
    const ProcessTimeQuery times = ProcessTimes();
    int64_t end = start_time + SecondsOf(times.GetProcessTime(*lot, *equipment_, *factory, true));
    if (end < now) end = now;
    // The hourly ticks of a lot in process. None after the run's end would
    // ever be handled, and a process of years would make millions of them.
    end = std::min(end, model->GetEndTime() + 1);
    for (int64_t tick = now + kSecondsPerHour; tick < end; tick += kSecondsPerHour) {
      SimEvent* ev = createEvent(TIME_WINDOW_EXPIRE_EVENT, tick, this);
      ev->SetTimeWindowData(static_cast<TimeWindow*>(nullptr), lot, 3);
      services_.lot_events->WatchLotEvent(lot, ev);
      schedule(ev);
    }
  }
  HookLotStartProcess(lot);
}

void Machine::CompleteLotProcess(Lot* lot) {
  FactoryState* factory = services_.factory;
  ModelData* model = services_.model;
  const Step* current = model->GetStep(lot->GetStepId());
  const Step* step = GroupStepOf(current);
  if (model->IsTimeWindowEnd(step)) {
    for (TimeWindow* window : model->ViewTimeWindowsEndingAt(step)) {
      RecordLotEvent(-1, -1, lot, -1, equipment_, nullptr, kNoChamberMask, nullptr, nullptr, 0,
                     StatEventType::TIME_WINDOW_END_MVOUT, GetSimTime(), window);
    }
  }
  if (model->GetOption(OPTION_SCHEDULE_DISPATCH)) {
    factory->TimeWindowLotLeft(lot, EntryStepOf(current));
    // The hourly ticks of the process (made without a window) end with it.
    services_.lot_events->CancelLotEventsFor(lot, nullptr);
    factory->DropForecastLot(lot, equipment_);
  }
  HookLotCompleteProcess(lot);
  factory->RecordLotProcessed(lot, equipment_);
  factory->RemoveLotFromEquipment(lot, equipment_);
  lot->SetRemainingFraction(1.0);
  lot->SetBackFromRework(0);
  ReleaseWorkload(lot);
  // The dispatch marks of the step are spent: no blocked-at instant, no
  // queue rank of the agent, no reservation.
  lot->RecordCompletion(equipment_->GetId(), GetSimTime());
  lot->SetMismatchTime(0);
  lot->SetRejoin(0, -1);
}

void Machine::CompleteLotUnload(Lot* lot) {
  lot->SetEquipmentState(0);
  lot->SetStateEquipmentId(equipment_->GetId());
  lot->SetUnloadEndTime(GetSimTime());
  HookLotCompleteUnload(lot);
}

int64_t Machine::SecondsOf(double seconds) {
  constexpr double kMaxSeconds = 1.0e15;  // some 30 million years
  if (!(seconds > 0.0)) return 0;
  return static_cast<int64_t>(std::min(seconds, kMaxSeconds));
}

double Machine::RemainingFractionAfter(double process_time, double throughput, double fraction,
                                       int64_t start_time, int64_t now) {
  // p is the full run; the run that was interrupted was fraction * p long,
  // so the share still to do is counted against the full run once.
  const double p = throughput > 0.0 ? process_time / throughput : 0.0;
  if (!(p > 0.0)) return 1.0;
  const double left = std::trunc(fraction * p + static_cast<double>(start_time - now));
  const double remaining = left / p;
  return remaining < 0.0 ? kOverdueFraction : remaining;
}

void Machine::RecordLotRejoin(Lot* lot, bool interrupted, int64_t now) {
  if (interrupted) {
    RecordLotProcessEvent(lot, -1, StatEventType::LOT_PARTIAL_COMPLETE_PROCESS_EVENT,
                          kNoChamberMask, 1.0, 1.0, now, 0);
  }
  RecordLotProcessEvent(lot, -1, StatEventType::LOT_REJOIN_QUEUE, kNoChamberMask, 1.0, 1.0, now,
                        0);
}

void Machine::RequeueRejoiningLot(SimEvent* ev, Lot* lot) {
  ReleaseStepKanbans(lot);
  lot->SetStepDone(false);
  const Step* step = services_.model->GetStep(lot->GetStepId());
  services_.factory->EnqueueLot(lot, step != nullptr ? step->GetEquipmentGroup() : nullptr,
                                equipment_);
  RejoinLotQueue(ev, lot);
}

void Machine::RejoinLotQueue(SimEvent* ev, Lot* lot) {
  ModelData* model = services_.model;
  FactoryState* factory = services_.factory;
  double throughput = 1.0;
  const int type = equipment_->GetProcessorType();
  if (type == 4 || type == 5) {
    std::string mask = ev != nullptr ? ev->as<LotRejoinData>().text : kNoChamberMask;
    throughput = equipment_->SelectOperatingMode(model->GetRecipe(lot->GetRecipeId()),
                                                 model->GetDefaultRecipe(), mask);
  }
  factory->RecordLotProcessed(lot, equipment_);
  factory->RemoveLotFromEquipment(lot, equipment_);
  // Only a lot in process has run part of its step; one interrupted in its
  // load or setup keeps the share it came with (its process start time is
  // an earlier step's).
  if (equipment_->IsResumeProcessTime() && lot->GetEquipmentState() == Lot::STATE_PROCESSING) {
    const ProcessTimeQuery times = ProcessTimes();
    const double process_time = times.GetProcessTime(*lot, *equipment_, *factory, true);
    lot->SetRemainingFraction(RemainingFractionAfter(process_time, throughput,
                                                     lot->GetRemainingFraction(),
                                                     lot->GetProcessStartTime(), GetSimTime()));
  }
  lot->SetRejoin(1, equipment_->GetId());
  lot->SetEquipmentState(1);
  lot->SetStateEquipmentId(-1);
}
