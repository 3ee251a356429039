/*
 * Tracks which operator groups are on duty, how many of their operators are free, and which events
 * wait for them. StartShift fills the tables of a group and puts its parked events back into the
 * event list; EndShift erases the entries again but leaves most parked events in place. In
 * between, ConsumeOperator and ReleaseOperator change the free count, both through
 * FreeOperatorsInShift, which filters out requests that do not concern the current shift. Repair
 * waiters are kept apart, as object ids instead of events.
 */
#include "services/OperatorPool.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "factory/FactoryState.h"
#include "kernel/RunStop.h"
#include "kernel/SimObj.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/Shift.h"
#include "model/ShiftBreak.h"

namespace {

constexpr const char* kDefaultOperatorGroupName = "DEFAULT_NO_VALUE";

// A parked break start of the shift: its break cannot outlive the shift.
bool IsBreakStartOf(const SimEvent* ev, const Shift* shift) {
  // The type is checked first, because the event's data may be read as a break start only for this
  // type.
  if (ev->type != SHIFT_BREAK_START_EVENT) return false;
  const void* shift_break = ev->as<ShiftBreakStartData>().shiftBreak;
  const std::vector<ShiftBreak*>& breaks = shift->ViewBreaks();
  return std::find(breaks.begin(), breaks.end(), shift_break) != breaks.end();
}

}  // namespace

bool OperatorPool::IsDefaultGroup(const OperatorGroup* group) const {
  return group == model_.GetDefaultOperatorGroup();
}

void OperatorPool::StartShift(Shift* shift, OperatorGroup* group, int32_t count) {
  // The shift is entered once even if this is called for several of its groups, which keeps
  // GetOperatorFactor from walking it twice. With a null group the shift becomes active and
  // nothing else happens.
  if (std::find(active_shifts_.begin(), active_shifts_.end(), shift) == active_shifts_.end()) {
    active_shifts_.push_back(shift);
  }
  if (group == nullptr) return;
  shift_operators_[group] = count;
  available_operators_[group] = count;
  current_shift_[group] = shift;
  break_operators_[group] = 0;

  // Whatever waits for the group now was left over from its last shift or
  // parked while it was off duty; nothing else would ever wake it.
  const auto waiting = operator_waiting_events_.find(group);
  if (waiting == operator_waiting_events_.end()) return;
  // The queue is taken out of the table before its events are scheduled, so that no event is both
  // parked and in the event list.
  std::deque<SimEvent*> events = std::move(waiting->second);
  operator_waiting_events_.erase(waiting);
  const int64_t now = factory_.GetNow();
  for (SimEvent* ev : events) {
    // Never back in time, even for an event parked ahead of the clock.
    ev->time = std::max(ev->time, now);
    SimObj::schedule(ev);
  }
}

void OperatorPool::EndShift(Shift* shift) {
  active_shifts_.erase(std::remove(active_shifts_.begin(), active_shifts_.end(), shift),
                       active_shifts_.end());
  if (shift == nullptr) return;
  // The entries are erased without asking which shift they belong to. When a group works in
  // consecutive shifts, the old one therefore has to end before the next one starts, or the group
  // would go off duty again.
  for (const OperatorGroup* group : shift->ViewOperatorGroups()) {
    available_operators_.erase(group);
    shift_operators_.erase(group);
    break_operators_.erase(group);
    current_shift_.erase(group);
    // The group's waiting events stay for its next shift start.
    const auto waiting = operator_waiting_events_.find(group);
    if (waiting == operator_waiting_events_.end()) continue;
    std::deque<SimEvent*>& events = waiting->second;
    for (auto it = events.begin(); it != events.end();) {
      SimEvent* ev = *it;
      if (!IsBreakStartOf(ev, shift)) {
        ++it;
        continue;
      }
      // The event leaves the queue before it is freed, so the queue keeps no pointer to it.
      // Erasing already yields the position after it, which is why this branch does not advance
      // the iterator.
      it = events.erase(it);
      if (ev->target != nullptr) ev->target->free_event(ev, static_cast<int>(ev->type));
    }
    if (events.empty()) operator_waiting_events_.erase(waiting);
  }
}

int32_t OperatorPool::GetOperatorAvailable(const OperatorGroup* group) const {
  if (current_shift_.count(group) == 0) return -1;
  const auto it = available_operators_.find(group);
  return it == available_operators_.end() ? -1 : it->second;
}

bool OperatorPool::HasOperators(const OperatorGroup* group, int32_t count) const {
  if (group == nullptr || IsDefaultGroup(group)) return true;
  // With 3 free operators a request for 3 passes and one for 4 fails. A group off duty reads -1,
  // so even a request for 0 fails.
  return GetOperatorAvailable(group) >= count;
}

Shift* OperatorPool::GetOperatorShift(const OperatorGroup* group) const {
  if (IsDefaultGroup(group)) return nullptr;
  const auto it = current_shift_.find(group);
  return it == current_shift_.end() ? nullptr : it->second;
}

// The pointer leads into the table itself, so writing through it changes the free count. It must
// not be kept past the group's EndShift, which erases the entry.
int32_t* OperatorPool::FreeOperatorsInShift(const OperatorGroup* group, const Shift* shift) {
  const auto free = available_operators_.find(group);
  if (free == available_operators_.end()) return nullptr;
  const auto current = current_shift_.find(group);
  // StartShift and EndShift fill and erase both tables together, so a free count without a current
  // shift means broken bookkeeping and stops the run. The default group is exempt, recognised here
  // by its name and not by its pointer.
  if (current == current_shift_.end()) {
    if (group->GetName() == kDefaultOperatorGroupName) return nullptr;
    failureStop("no such operator in this shift " + group->GetName() + "\n");
  }
  return current->second == shift ? &free->second : nullptr;
}

void OperatorPool::ConsumeOperator(OperatorGroup* group, const Shift* shift, int32_t count) {
  int32_t* free = FreeOperatorsInShift(group, shift);
  if (free == nullptr) return;
  // The difference is taken in 64 bits so that it cannot overflow, and it is stored only after the
  // check: 2 free minus 3 gives -1 and stops the run.
  const int64_t left = int64_t{*free} - count;
  if (left < 0) failureStop(group->GetName() + "unable to consume operator \n");
  *free = static_cast<int32_t>(left);
}

void OperatorPool::ReleaseOperator(OperatorGroup* group, const Shift* shift, int32_t count) {
  int32_t* free = FreeOperatorsInShift(group, shift);
  if (free == nullptr) return;
  const int64_t after = int64_t{*free} + count;
  // The group's count in the shift is the upper limit. With a count of 5 and 4 free, giving back 1
  // is accepted, while giving back 2 would make 6 and stops the run.
  if (group->GetOperatorCount(shift) < after) {
    failureStop("unable to release operator, capacity more than in the shift " +
                (shift ? shift->GetName() : std::string()) + "\n");
  }
  *free = static_cast<int32_t>(after);
}

int32_t OperatorPool::GetShiftOperators(const OperatorGroup* group) {
  return shift_operators_[group];
}

int32_t OperatorPool::GetBreakOperators(const OperatorGroup* group) {
  return break_operators_[group];
}

void OperatorPool::AddBreakOperators(const OperatorGroup* group, int32_t count) {
  break_operators_[group] += count;
}

void OperatorPool::ResetBreakOperators(const OperatorGroup* group) { break_operators_[group] = 0; }

void OperatorPool::AddOperatorWaitingEvent(const OperatorGroup* group, SimEvent* ev) {
  operator_waiting_events_[group].push_back(ev);
}

SimEvent* OperatorPool::PopOperatorWaitingEvent(const OperatorGroup* group) {
  const auto it = operator_waiting_events_.find(group);
  if (it == operator_waiting_events_.end() || it->second.empty()) return nullptr;
  SimEvent* ev = it->second.front();
  it->second.pop_front();
  // An emptied queue is removed, so a group without waiting events has no entry in the table.
  if (it->second.empty()) operator_waiting_events_.erase(it);
  return ev;
}

void OperatorPool::AddRepairWaiter(int32_t object_id) {
  // An object that retries and fails several times is still listed once, and keeps its first place
  // in the order.
  if (std::find(repair_waiters_.begin(), repair_waiters_.end(), object_id) ==
      repair_waiters_.end()) {
    repair_waiters_.push_back(object_id);
  }
}

std::vector<int32_t> OperatorPool::TakeRepairWaiters() {
  std::vector<int32_t> taken;
  // The swap leaves the member list empty, so an object that files itself again while the caller
  // wakes the taken ones lands on the new list and not on the one being walked.
  taken.swap(repair_waiters_);
  return taken;
}

double OperatorPool::GetOperatorFactor(const Equipment* equipment) const {
  // Asked at every dispatch: with no shift in force no score can count, so
  // the groups are not gathered (nor their list allocated).
  if (active_shifts_.empty()) return 1.0;
  const ModelData& model = model_;
  const std::vector<OperatorGroup*> groups =
      model.GetOperatorGroupsForLoad(active_shifts_, equipment);
  const OperatorGroup* default_group = model.GetDefaultOperatorGroup();
  double result = 1.0;
  for (const Shift* shift : active_shifts_) {
    // The best score restarts at 0 for each shift while the result carries over. Scores of 0.5 and
    // 0.9 in the first shift and 0.4 in the second give 0.4; if the second shift has no positive
    // score, 0.9 stays.
    double best = 0.0;
    for (const OperatorGroup* group : groups) {
      if (group == nullptr || group == default_group) continue;
      const double score = group->GetComplianceScore(shift);
      if (score > best) {
        best = score;
        result = score;
      }
    }
  }
  return result;
}
