/*
 * Keeps a group's non-overlapping shifts with their staffing and compliance; AddShift fills all
 * four containers together.
 */
#include "model/OperatorGroup.h"

#include <utility>

#include "model/IdCounter.h"
#include "model/Shift.h"

namespace {
IdCounter operatorGroupIds;
}

// no_operator_ tests the member, as the parameter is already moved from, so name_ must stay
// declared before it.
OperatorGroup::OperatorGroup(std::string name, int compliance_score)
    : id_(NextId()),
      name_(std::move(name)),
      no_operator_(name_ == kNoOperatorName),
      compliance_score_(compliance_score) {}

int OperatorGroup::NextId() { return operatorGroupIds.Next(); }

int OperatorGroup::AddShift(Shift* shift, int operators, double compliance) {
  if (shift == nullptr || HasShift(shift)) return 0;
  for (const Shift* listed : shifts_) {
    // With 0-8 listed, 8-16 passes because 8 < 8 is false, while 7-15 is refused.
    if (shift->GetStart() < listed->GetEnd() && listed->GetStart() < shift->GetEnd()) return 0;
  }
  operators_by_shift_[shift] = operators;
  compliance_by_shift_[shift] = compliance;
  shifts_by_id_[shift->GetId()] = shift;
  shifts_.push_back(shift);
  SortByTime(shifts_);
  return 1;
}

bool OperatorGroup::HasShift(const Shift* shift) const {
  return shift != nullptr && shifts_by_id_.count(shift->GetId()) != 0;
}

// A shift entered with 0 operators also gives 0; HasShift tells the two cases apart.
int OperatorGroup::GetOperatorCount(const Shift* shift) const {
  auto it = operators_by_shift_.find(shift);
  return it == operators_by_shift_.end() ? 0 : it->second;
}

double OperatorGroup::GetComplianceScore(const Shift* shift) const {
  auto it = compliance_by_shift_.find(shift);
  return it == compliance_by_shift_.end() ? 0.0 : it->second;
}
