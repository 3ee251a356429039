#include "model/FlowModification.h"

#include "model/IdCounter.h"

namespace {
IdCounter flowModificationIds;
}

FlowModification::FlowModification() : id_(NextId()) {}

int FlowModification::NextId() { return flowModificationIds.Next(); }
