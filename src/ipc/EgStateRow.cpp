/*
 * Reads one group's queue by reference and turns its length, its summed lot quantities and the
 * group's equipment count into text.
 */
#include "ipc/EgStateRow.h"

#include <cstdint>

#include "factory/FactoryState.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"

EgState MakeEgState(const FactoryState& factory, const EquipmentGroup& group,
                    const std::string& snapshot_time) {
  const FactoryState::LotList& queue = factory.ViewGroupQueue(&group);
  // An empty queue leaves 0; lots of 25 and 13 wafers give "2" lots and "38" wafers.
  int64_t wafers = 0;
  for (const Lot* lot : queue) wafers += lot->GetQuantity();
  return EgState{group.GetName(), snapshot_time, std::to_string(queue.size()),
                 std::to_string(factory.CountGroupEquipment(&group)), std::to_string(wafers)};
}
