// Machine: time windows (limits on the time between two steps) opened and
// closed by the lots of the equipment, and their expiry events.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "equipment/Machine.h"
#include "kernel/BorrowedVector.h"
#include "factory/FactoryState.h"
#include "kernel/SimEvent.h"
#include "model/Equipment.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "services/LotEventRegistry.h"

namespace {

const Step* WindowStep(const Lot* lot) {
  const Step* step = ModelData::GetInstance()->GetStep(lot->GetStepId());
  if (step != nullptr && step->IsSubStep() && step->GetGroupStep() != nullptr) {
    return step->GetGroupStep();
  }
  return step;
}

bool IsOpen(const Lot* lot, const TimeWindow* window) {
  return lot->GetTimeWindowEntryTime(window->GetId()) != Lot::kNoEntryTime;
}

// The windows the lot has opened, in the model's window order.
std::vector<TimeWindow*> OpenWindows(const Lot* lot) {
  std::vector<TimeWindow*> open;
  if (!lot->HasTimeWindowEntries()) return open;
  for (TimeWindow* window : ModelData::GetInstance()->ViewAllTimeWindows()) {
    if (IsOpen(lot, window)) open.push_back(window);
  }
  return open;
}

// The windows reachable from the seeds through linked windows and through
// the windows that end at a reached window's start step, each once, by id,
// into reached; todo is a work list. A chain of windows reaches every window
// of the chain, so a reached window is marked by its id in marks (all clear
// before and after the call) rather than looked up among those reached.
void CollectRelatedWindows(const std::vector<TimeWindow*>& seeds,
                           std::vector<TimeWindow*>& reached, std::vector<TimeWindow*>& todo,
                           std::vector<uint8_t>& marks) {
  ModelData* model = ModelData::GetInstance();
  reached.clear();
  todo.assign(seeds.begin(), seeds.end());
  while (!todo.empty()) {
    TimeWindow* window = todo.back();
    todo.pop_back();
    if (window == nullptr) continue;
    const auto id = static_cast<size_t>(window->GetId());
    if (id >= marks.size()) marks.resize(id + 1, 0);
    if (marks[id] != 0) continue;
    marks[id] = 1;
    reached.push_back(window);
    for (TimeWindow* linked : window->ViewLinkedWindows()) todo.push_back(linked);
    if (window->GetStartStep() != nullptr) {
      for (TimeWindow* before : model->ViewTimeWindowsEndingAt(window->GetStartStep())) {
        todo.push_back(before);
      }
    }
  }
  for (const TimeWindow* window : reached) marks[static_cast<size_t>(window->GetId())] = 0;
  std::sort(reached.begin(), reached.end(), RecordIdLess());
}

// The groups to signal for the windows, window after window, each window's
// groups by id and once: what a window alone gives to SignalDispatch. A
// group two windows share comes once for each, so the signal guard sees the
// same calls as a signal per window.
void AppendWindowGroups(const std::vector<TimeWindow*>& windows, std::vector<int32_t>& group_ids) {
  for (const TimeWindow* window : windows) {
    const auto first = static_cast<std::ptrdiff_t>(group_ids.size());
    for (const Step* s : window->ViewSteps()) Machine::CollectStepGroups(s, group_ids);
    std::sort(group_ids.begin() + first, group_ids.end());
    group_ids.erase(std::unique(group_ids.begin() + first, group_ids.end()), group_ids.end());
  }
}

}  // namespace

void Machine::SignalRelatedWindows(const std::vector<TimeWindow*>& seeds) {
  BorrowedVector<TimeWindow*> reached(related_windows_);
  BorrowedVector<TimeWindow*> todo(window_work_list_);
  CollectRelatedWindows(seeds, *reached, *todo, window_marks_);
  BorrowedVector<int32_t> group_ids(signal_group_ids_);
  AppendWindowGroups(*reached, *group_ids);
  SignalGroups(*group_ids, GetSimTime());
}

void Machine::SignalWindowsEndingAt(const Step* step) {
  auto entry = std::find_if(window_end_signals_.begin(), window_end_signals_.end(),
                            [step](const WindowEndSignals& e) { return e.step == step; });
  if (entry == window_end_signals_.end()) {
    WindowEndSignals made{step, {}};
    BorrowedVector<TimeWindow*> reached(related_windows_);
    BorrowedVector<TimeWindow*> todo(window_work_list_);
    CollectRelatedWindows(services_.model->ViewTimeWindowsEndingAt(step), *reached, *todo,
                          window_marks_);
    AppendWindowGroups(*reached, made.group_ids);
    window_end_signals_.push_back(std::move(made));
    entry = window_end_signals_.end() - 1;
  }
  SignalGroups(entry->group_ids, GetSimTime());
}

void Machine::RecordWindowEvent(Lot* lot, const TimeWindow* window, StatEventType type,
                                int32_t parent_lot_id) {
  RecordLotEvent(-1, -1, lot, parent_lot_id, equipment_, nullptr, kNoChamberMask, nullptr,
                 nullptr, 0, type, GetSimTime(), window);
}

void Machine::StartTimeWindows(Lot* lot) {
  ModelData* model = services_.model;
  if (!model->GetOption(OPTION_TIME_WINDOW)) return;
  const Step* step = WindowStep(lot);
  if (!model->IsTimeWindowStart(step)) return;
  for (TimeWindow* window : model->ViewTimeWindowsStartingAt(step)) {
    lot->SetTimeWindowEntry(window->GetId(), GetSimTime(), window->GetPriority());
    RecordWindowEvent(lot, window, StatEventType::START_TIME_WINDOW_EVENT, -1);
  }
  HookLotStartTimeWindow(lot);
}

void Machine::ScheduleTimeWindowExpiries(Lot* lot) {
  ModelData* model = services_.model;
  if (!model->GetOption(OPTION_TIME_WINDOW)) return;
  const Step* step = WindowStep(lot);
  if (!model->IsTimeWindowStart(step)) return;
  const int64_t now = GetSimTime();
  for (TimeWindow* window : model->ViewTimeWindowsStartingAt(step)) {
    // A missing first trigger stands for the constraint, a missing second
    // for the first.
    const int64_t constraint = window->GetTimeConstraint();
    const size_t triggers = window->GetTriggerTimes().size();
    const int64_t first = triggers >= 1 ? window->GetTriggerTime(0) : constraint;
    const int64_t second = triggers >= 2 ? window->GetTriggerTime(1) : first;
    const int64_t offsets[3] = {constraint, first, second};
    for (int level = 0; level < 3; ++level) {
      SimEvent* ev = createEvent(TIME_WINDOW_EXPIRE_EVENT, now + offsets[level], this);
      ev->SetTimeWindowData(window, lot, level);
      services_.lot_events->WatchLotEvent(lot, ev);
      schedule(ev);
    }
  }
}

void Machine::EndTimeWindows(Lot* lot, bool leaving) {
  ModelData* model = services_.model;
  if (!model->GetOption(OPTION_TIME_WINDOW) || !lot->HasTimeWindowEntries()) return;
  const Step* step = WindowStep(lot);
  if (model->IsTimeWindowEnd(step)) {
    const std::vector<TimeWindow*>& ending = model->ViewTimeWindowsEndingAt(step);
    // Every window ending here is recorded, also one the lot did not open.
    for (TimeWindow* window : ending) {
      lot->RemoveTimeWindow(window->GetId());
      RecordWindowEvent(lot, window, StatEventType::END_TIME_WINDOW_EVENT, -1);
      services_.lot_events->CancelLotEventsFor(lot, window);
    }
    SignalWindowsEndingAt(step);
  } else if (leaving) {
    for (TimeWindow* window : OpenWindows(lot)) {
      lot->RemoveTimeWindow(window->GetId());
      RecordWindowEvent(lot, window, StatEventType::END_TIME_WINDOW_EVENT, -1);
      RecordWindowEvent(lot, window, StatEventType::TIME_WINDOW_END_MVIN, -1);
      RecordWindowEvent(lot, window, StatEventType::TIME_WINDOW_END_MVOUT, -1);
      SignalDispatch(nullptr, nullptr, nullptr, window, GetSimTime());
      services_.lot_events->CancelLotEventsFor(lot, window);
    }
  }
  HookLotEndTimeWindow(lot);
}

void Machine::ProcessTimeWindowExpire(SimEvent* ev) {
  if (ev->isCancelled()) return;
  const TimeWindowExpireData& data = ev->as<TimeWindowExpireData>();
  Lot* lot = data.lot;
  TimeWindow* window = data.window;
  const int level = data.level;
  if (level >= 0 && level <= 2) {
    static constexpr StatEventType kLevelTypes[3] = {
        StatEventType::TIME_WINDOW_CONSTRAINT_EXCEED_EVENT,
        StatEventType::TIME_WINDOW_CRITICAL_EVENT, StatEventType::TIME_WINDOW_CRITICAL_2_EVENT};
    // The window's level priorities: the expiry's, then the two triggers'.
    const int priority = window->GetTriggerPriority(level);
    Lot* head = services_.lot_events->GetFamilyHead(lot);
    const int32_t parent_id = head != nullptr ? head->GetId() : -1;
    std::vector<Lot*> members = services_.lot_events->GetLotFamily(lot);
    // The family's head is marked too: a child's expiry concerns its parent.
    if (head != nullptr) members.insert(members.begin(), head);
    // Every copy waiting at another alternative carries the mark, so that
    // the lot has the window's priority in whichever queue it is taken
    // from. But the window's statistics hold the lot once, under the id it
    // runs with, the head's: only the head's record is written, as the
    // copies are dropped without ever being counted in the window.
    Lot* counted = head != nullptr ? head : lot;
    for (Lot* member : members) {
      member->AddTimeWindow(window->GetId(), level, priority);
      if (member == counted) RecordWindowEvent(member, window, kLevelTypes[level], parent_id);
    }
  } else if (level == 3 && services_.model->GetOption(OPTION_SCHEDULE_DISPATCH)) {
    HookLotCompleteInterval(lot);
    services_.factory->UpdateTimeWindowBins(FactoryState::EquipmentSet{equipment_});
    SignalRelatedWindows(OpenWindows(lot));
  }
  services_.lot_events->CancelLotEvent(lot, ev);
}
