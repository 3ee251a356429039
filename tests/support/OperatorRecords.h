#pragma once
// Shifts and operator groups made by hand and filed in the process-wide
// model store, as the readers file them.
#include <cstdint>
#include <string>

#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/Shift.h"

inline Shift* addShift(const std::string& name, int64_t start, int64_t end) {
  auto* shift = new Shift(name, start, end);
  ModelData::GetInstance()->AddShift(shift);
  ModelData::GetInstance()->AppendToList(shift);
  return shift;
}

inline OperatorGroup* addOperatorGroup(const std::string& name) {
  auto* group = new OperatorGroup(name);
  ModelData::GetInstance()->AddOperatorGroup(group);
  ModelData::GetInstance()->AppendToList(group);
  return group;
}
