#pragma once
// The queue state of one equipment group as the agent reads it, both in the
// get_eg_state reply and in the fixed-interval message: the lots and wafers
// of the group's queue and the equipment currently in the group (idle or
// down alike).
#include <string>

#include "ipc/MessageRows.h"

class EquipmentGroup;
class FactoryState;

// `snapshot_time` is now as a UTC time text, made once by the caller for
// all the rows of one message.
EgState MakeEgState(const FactoryState& factory, const EquipmentGroup& group,
                    const std::string& snapshot_time);
