/*
 * Numbers shifts from a file-local counter and fills their break and operator group lists,
 * dropping null entries.
 */
#include "model/Shift.h"

#include <utility>

#include "model/IdCounter.h"
#include "model/OperatorGroup.h"

namespace {
IdCounter shiftIds;
}

Shift::Shift(std::string name, int64_t start, int64_t end)
    : name_(std::move(name)), id_(NextId()), start_(start), end_(end) {}

int Shift::NextId() { return shiftIds.Next(); }

void Shift::AddBreak(ShiftBreak* shift_break) {
  // No duplicate check here: a break added twice is listed twice.
  if (shift_break != nullptr) breaks_.push_back(shift_break);
}

void Shift::AddOperatorGroup(OperatorGroup* group) {
  // The insert succeeds only for a new group, so adding A, B, A lists A, B.
  if (group != nullptr && operator_group_set_.insert(group).second) {
    operator_groups_.push_back(group);
  }
}

bool Shift::HasOperatorGroup(const OperatorGroup* group) const {
  return operator_group_set_.count(group) != 0;
}
