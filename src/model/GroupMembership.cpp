#include "model/GroupMembership.h"

#include "model/IdCounter.h"

namespace {
IdCounter groupMembershipIds;
}

GroupMembership::GroupMembership() : id_(NextId()) {}

int GroupMembership::NextId() { return groupMembershipIds.Next(); }
