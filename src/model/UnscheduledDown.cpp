#include "model/UnscheduledDown.h"

#include "model/IdCounter.h"

namespace {
IdCounter unscheduledDownIds;
}

UnscheduledDown::UnscheduledDown() : id_(NextId()) {}

int UnscheduledDown::NextId() { return unscheduledDownIds.Next(); }
