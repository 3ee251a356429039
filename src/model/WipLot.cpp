/*
 * Records lots of the initial work in process and defines the order in which they are sorted. The
 * shorter constructor passes zero times and no equipment to the full one, where the id is drawn
 * once per lot. Those zeros then decide the lot's place in WipLotBefore.
 */
#include "model/WipLot.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter wipLotIds;
}

WipLot::WipLot(Fab* fab, std::string lot_id, Product* product, int64_t fab_start_date,
               int64_t fab_due_date, int64_t arrival_time, int lot_size, Step* step,
               WipLotState state)
    : WipLot(fab, std::move(lot_id), product, fab_start_date, fab_due_date, arrival_time, 0, 0,
             lot_size, step, nullptr, state) {}

WipLot::WipLot(Fab* fab, std::string lot_id, Product* product, int64_t fab_start_date,
               int64_t fab_due_date, int64_t arrival_time, int64_t schedule_time,
               int64_t start_process_time, int lot_size, Step* step, Equipment* equipment,
               WipLotState state)
    : lot_id_(std::move(lot_id)),
      id_(NextId()),
      fab_(fab),
      product_(product),
      arrival_time_(arrival_time),
      start_process_time_(start_process_time),
      schedule_time_(schedule_time),
      fab_start_date_(fab_start_date),
      fab_due_date_(fab_due_date),
      step_(step),
      lot_size_(lot_size),
      equipment_(equipment),
      state_(state) {}

void WipLot::SetRework(Route* route, Step* return_step) {
  rework_route_ = route;
  rework_return_step_ = return_step;
  // Set even when both pointers are null, and no method clears it again.
  in_rework_ = true;
}

int WipLot::NextId() { return wipLotIds.Next(); }

// A strict order: lots equal in all three fields are not before each other, as the sort requires.
// Start 0, arrival 70 precedes start 10, arrival 5.
bool WipLotBefore(const WipLot* a, const WipLot* b) {
  if (a->GetStartProcessTime() != b->GetStartProcessTime()) {
    return a->GetStartProcessTime() < b->GetStartProcessTime();
  }
  if (a->GetArrivalTime() != b->GetArrivalTime()) return a->GetArrivalTime() < b->GetArrivalTime();
  // std::string compares its characters as unsigned bytes.
  return a->GetName() < b->GetName();
}
