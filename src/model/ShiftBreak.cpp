#include "model/ShiftBreak.h"

#include "model/IdCounter.h"

namespace {
IdCounter shiftBreakIds;
}

ShiftBreak::ShiftBreak() : id_(NextId()) {}

int ShiftBreak::NextId() { return shiftBreakIds.Next(); }
