#include "model/ScheduledDown.h"

#include "model/IdCounter.h"

namespace {
IdCounter scheduledDownIds;
}

ScheduledDown::ScheduledDown() : id_(NextId()) {}

int ScheduledDown::NextId() { return scheduledDownIds.Next(); }
