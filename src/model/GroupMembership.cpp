/*
 * Builds the records that tie equipment or a chamber to a group for a period. The default form
 * delegates, so each construction takes one id.
 */
#include "model/GroupMembership.h"

#include "model/IdCounter.h"

namespace {
IdCounter groupMembershipIds;
}

GroupMembership::GroupMembership() : GroupMembership(0, 0, nullptr, nullptr, nullptr) {}

GroupMembership::GroupMembership(int64_t start, int64_t end, EquipmentGroup* group,
                                 Equipment* equipment, Chamber* chamber)
    : id_(NextId()),
      start_(start),
      end_(end),
      group_(group),
      equipment_(equipment),
      chamber_(chamber) {}

int GroupMembership::NextId() { return groupMembershipIds.Next(); }
