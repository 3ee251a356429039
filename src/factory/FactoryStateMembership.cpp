// Group membership per chamber, the membership queries, and the plain
// per-equipment values (efficiency, idle start).
#include <algorithm>

#include "factory/FactoryState.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/ProcessTimeQuery.h"

// Keeps equipment group membership at chamber level and answers queries from it. One map goes from
// equipment through chamber to groups, its mirror from group through equipment to chambers; the
// id-ordered equipment list per group and the group set per equipment are summaries of the two.
// Adding and removing must update these four together, since the queries read whichever suits them
// and do not cross-check. The per-equipment efficiency and idle start sit beside this in slots of
// their own, which fall back to a default when the equipment has none.
bool FactoryState::AddEquipmentToGroup(Chamber* chamber, Equipment* equipment,
                                       EquipmentGroup* group) {
  auto* chambers_of_equipment = SlotOf(equipment_map_equipmentgroup_chamber_, equipment);
  auto* equipment_of_group = SlotOf(equipmentgroup_map_equipment_chamber_, group);
  if (chambers_of_equipment == nullptr || equipment_of_group == nullptr) return false;
  // A chamber already in the group stops here, before the mirror map, the summaries or the version
  // change.
  if (!(*chambers_of_equipment)[chamber].insert(group).second) return false;
  (*equipment_of_group)[equipment].insert(chamber);
  InsertIntoEquipmentList(equipmentgroup_map_equipment_[static_cast<size_t>(group->GetId())],
                          equipment);
  equipment_map_equipmentgroup_[static_cast<size_t>(equipment->GetId())].insert(group);
  ++membership_version_;
  return true;
}

// Undoes one chamber's membership and returns whether that chamber was in the group. With chambers
// A and B in the group, removing A leaves the equipment listed; removing B then empties its
// chamber set and takes it out of the list and the group set too.
bool FactoryState::RemoveEquipmentFromGroup(Chamber* chamber, Equipment* equipment,
                                            EquipmentGroup* group) {
  auto* chambers_of_equipment = SlotOf(equipment_map_equipmentgroup_chamber_, equipment);
  auto* equipment_of_group = SlotOf(equipmentgroup_map_equipment_chamber_, group);
  if (chambers_of_equipment == nullptr || equipment_of_group == nullptr) return false;

  bool removed = false;
  auto groups_of_chamber = chambers_of_equipment->find(chamber);
  if (groups_of_chamber != chambers_of_equipment->end() &&
      groups_of_chamber->second.erase(group) != 0) {
    removed = true;
  }
  auto chambers_in_group = equipment_of_group->find(equipment);
  // The mirror map loses the chamber only if the first map held the pair, which keeps the two in
  // step.
  if (removed && chambers_in_group != equipment_of_group->end()) {
    chambers_in_group->second.erase(chamber);
  }
  // The equipment stays in the group while another of its chambers is.
  if (chambers_in_group == equipment_of_group->end() || chambers_in_group->second.empty()) {
    if (chambers_in_group != equipment_of_group->end()) equipment_of_group->erase(chambers_in_group);
    EraseFromEquipmentList(equipmentgroup_map_equipment_[static_cast<size_t>(group->GetId())],
                           equipment);
    equipment_map_equipmentgroup_[static_cast<size_t>(equipment->GetId())].erase(group);
    ++membership_version_;
  }
  // Done last because the iterator is still needed above. Dropping the emptied set leaves no
  // chamber key without groups behind.
  if (groups_of_chamber != chambers_of_equipment->end() && groups_of_chamber->second.empty()) {
    chambers_of_equipment->erase(groups_of_chamber);
  }
  return removed;
}

// Asks about exactly this chamber: equipment that belongs to the group through another chamber
// still gives false.
bool FactoryState::IsChamberInGroup(const Chamber* chamber, const Equipment* equipment,
                                    const EquipmentGroup* group) const {
  const auto* chambers_of_equipment = SlotOf(equipment_map_equipmentgroup_chamber_, equipment);
  if (chambers_of_equipment == nullptr) return false;
  auto groups_of_chamber = chambers_of_equipment->find(Key(chamber));
  return groups_of_chamber != chambers_of_equipment->end() &&
         groups_of_chamber->second.count(Key(group)) != 0;
}

// The result points into the stored map, so it must not be kept past the removal of the
// equipment's last chamber from the group, which erases the entry.
const FactoryState::ChamberSet* FactoryState::FindGroupChambers(
    const EquipmentGroup* group, const Equipment* equipment) const {
  const auto* equipment_of_group = SlotOf(equipmentgroup_map_equipment_chamber_, group);
  if (equipment_of_group == nullptr) return nullptr;
  auto chambers = equipment_of_group->find(Key(equipment));
  return chambers != equipment_of_group->end() ? &chambers->second : nullptr;
}

// Returns the live list, not a copy; a group without a slot gets a shared empty list, so callers
// need no null check.
const FactoryState::EquipmentList& FactoryState::ViewGroupEquipment(
    const EquipmentGroup* group) const {
  static const EquipmentList kNone;
  const EquipmentList* equipment = SlotOf(equipmentgroup_map_equipment_, group);
  return equipment != nullptr ? *equipment : kNone;
}

// The binary search relies on the ascending id order that InsertIntoEquipmentList maintains.
bool FactoryState::ListsEquipment(const EquipmentList& list, const Equipment* equipment) {
  return std::binary_search(list.begin(), list.end(), equipment, RecordIdLess());
}

// Inserts at the first entry whose id is not smaller, which keeps the order without sorting. Into
// ids 3, 7, 9, a 5 goes before the 7, while a second 7 is refused with false.
bool FactoryState::InsertIntoEquipmentList(EquipmentList& list, Equipment* equipment) {
  const auto at = std::lower_bound(list.begin(), list.end(), equipment, RecordIdLess());
  if (at != list.end() && (*at)->GetId() == equipment->GetId()) return false;
  list.insert(at, equipment);
  return true;
}

void FactoryState::EraseFromEquipmentList(EquipmentList& list, const Equipment* equipment) {
  const auto at = std::lower_bound(list.begin(), list.end(), equipment, RecordIdLess());
  // The search also stops at the next larger id when the equipment is absent: looking for 5 in 3,
  // 7 lands on 7, which the id check spares.
  if (at != list.end() && (*at)->GetId() == equipment->GetId()) list.erase(at);
}

const FactoryState::GroupSet& FactoryState::ViewEquipmentGroups(const Equipment* equipment) const {
  static const GroupSet kNone;
  const GroupSet* groups = SlotOf(equipment_map_equipmentgroup_, equipment);
  return groups != nullptr ? *groups : kNone;
}

// Hands out a copy, so a caller can change memberships while walking it, unlike with
// ViewEquipmentGroups.
std::vector<EquipmentGroup*> FactoryState::GetEquipmentGroups(const Equipment* equipment) const {
  const GroupSet& groups = ViewEquipmentGroups(equipment);
  return std::vector<EquipmentGroup*>(groups.begin(), groups.end());
}

std::vector<Equipment*> FactoryState::GetGroupEquipment(const EquipmentGroup* group) const {
  std::vector<Equipment*> list;
  AppendGroupEquipment(group, list);
  return list;
}

// Adds behind whatever the vector already holds, so a caller that reuses one must clear it first,
// as ForecastLotArrivals does before taking the front entry as the preferred equipment.
void FactoryState::AppendGroupEquipment(const EquipmentGroup* group,
                                        std::vector<Equipment*>& out) const {
  // Two passes over the id-ordered list give the preference order without a
  // sort: schedule-dispatched equipment first, each part in ascending id.
  const EquipmentList& equipment = ViewGroupEquipment(group);
  for (Equipment* one : equipment) {
    if (one->IsSchedulePolicy()) out.push_back(one);
  }
  for (Equipment* one : equipment) {
    if (!one->IsSchedulePolicy()) out.push_back(one);
  }
}

// Equipment counts once, however many of its chambers are in the group.
int FactoryState::CountGroupEquipment(const EquipmentGroup* group) const {
  return static_cast<int>(ViewGroupEquipment(group).size());
}

bool FactoryState::IsEquipmentUp(const Equipment* equipment) const {
  return BitOf(equipment_up_, equipment);
}

double FactoryState::GetEquipmentEfficiency(const Equipment* equipment) const {
  // While the counter is zero, no stored efficiency differs from 1.0 and the lookup can be
  // skipped.
  if (efficiencies_not_one_ == 0) return 1.0;
  const double* efficiency = SlotOf(equipment_efficiency_, equipment);
  return efficiency != nullptr ? *efficiency : 1.0;
}

void FactoryState::SetEquipmentEfficiency(const Equipment* equipment, double efficiency) {
  if (double* slot = SlotOf(equipment_efficiency_, equipment)) {
    // Must run before the slot is overwritten, as it compares old and new values. Going from 1.0
    // to 0.8 adds one, 0.8 to 0.9 adds nothing, and 0.9 back to 1.0 subtracts one.
    efficiencies_not_one_ += static_cast<int>(efficiency != 1.0) - static_cast<int>(*slot != 1.0);
    *slot = efficiency;
  }
}

// Moves the idle start forward only: with 80 stored, a call with 50 leaves 80.
void FactoryState::RaiseEquipmentIdleStart(const Equipment* equipment, int64_t time) {
  if (int64_t* slot = SlotOf(equipment_idle_start_time_, equipment)) *slot = std::max(*slot, time);
}

// A result of 0 can mean either a stored 0 or equipment without a slot.
int64_t FactoryState::GetEquipmentIdleStart(const Equipment* equipment) const {
  const int64_t* slot = SlotOf(equipment_idle_start_time_, equipment);
  return slot != nullptr ? *slot : 0;
}

// Passes this state to the query along with the model; without a model or lot the answer is 0,
// which callers cannot tell from a computed 0.
int64_t FactoryState::GetGroupAverageIntervalTime(int step_id, const Lot* lot) const {
  if (model_data_ == nullptr || lot == nullptr) return 0;
  return ProcessTimeQuery(*model_data_).GetAverageIntervalTime(step_id, *lot, *this);
}

int64_t FactoryState::GetGroupAverageProcessTime(int step_id, const Lot* lot) const {
  if (model_data_ == nullptr || lot == nullptr) return 0;
  return ProcessTimeQuery(*model_data_).GetAverageProcessTime(step_id, *lot, *this);
}
