// Lots that the agent's route dedication keeps away from a group wait in a
// held list of their (route, recipe, group) triple, outside every queue, so
// that a later permission can bring each of them back exactly once.
#include <vector>

#include "factory/FactoryState.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/Recipe.h"
#include "model/Route.h"

int32_t FactoryState::HoldIndexOf(const HoldKey& key) {
  auto [it, added] = hold_index_.try_emplace(key, static_cast<int32_t>(held_lots_.size()));
  if (added) held_lots_.emplace_back();
  return it->second;
}

int32_t FactoryState::HoldForbiddenLots(const Route* route, const Recipe* recipe,
                                        EquipmentGroup* group) {
  if (route == nullptr || recipe == nullptr || group == nullptr) return 0;
  const LotSet* lots = RouteSetAt(route->GetId());
  if (lots == nullptr) return 0;
  // Chosen first: holding changes no route set, but the walk stays plain.
  std::vector<Lot*> chosen;
  for (Lot* lot : *lots) {
    if (lot->GetGroupId() == group->GetId() && lot->GetRecipeId() == recipe->GetId() &&
        ListHolds(ListKind::kGroupQueue, group->GetId(), lot)) {
      chosen.push_back(lot);
    }
  }
  const int32_t held = HoldIndexOf({route->GetId(), recipe->GetId(), group->GetId()});
  for (Lot* lot : chosen) {
    // The lot still waits at its step: it leaves the queues but keeps its
    // kanban counts.
    WithdrawLot(lot);
    CountLotIntoKanbans(lot);
    if (!ListHolds(ListKind::kHeld, held, lot)) InsertIntoList(ListKind::kHeld, held, lot, false);
  }
  return static_cast<int32_t>(chosen.size());
}

int32_t FactoryState::ReleaseHeldLots(const Route* route, const Recipe* recipe,
                                      EquipmentGroup* group) {
  if (route == nullptr || recipe == nullptr || group == nullptr) return 0;
  auto found = hold_index_.find({route->GetId(), recipe->GetId(), group->GetId()});
  if (found == hold_index_.end()) return 0;
  const int32_t held = found->second;
  const LotList lots = held_lots_[static_cast<size_t>(held)];
  for (Lot* lot : lots) {
    EraseAllFromList(ListKind::kHeld, held, lot);
    // EnqueueLot counts the lot into its kanbans as on arrival; it is
    // counted there already.
    CountLotOutOfKanbans(lot);
    EnqueueLot(lot, group, nullptr);
  }
  return static_cast<int32_t>(lots.size());
}

FactoryState::LotList FactoryState::GetHeldLots(const Route* route, const Recipe* recipe,
                                                const EquipmentGroup* group) const {
  if (route == nullptr || recipe == nullptr || group == nullptr) return {};
  auto found = hold_index_.find({route->GetId(), recipe->GetId(), group->GetId()});
  if (found == hold_index_.end()) return {};
  return held_lots_[static_cast<size_t>(found->second)];
}
