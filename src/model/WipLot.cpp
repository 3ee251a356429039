#include "model/WipLot.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter wipLotIds;
}

WipLot::WipLot(Fab* fab, std::string lot_id, Product* product, int64_t fab_start_date,
               int64_t fab_due_date, int64_t arrival_time, int lot_size, Step* step,
               WipLotState state)
    : lot_id_(std::move(lot_id)),
      id_(NextId()),
      fab_(fab),
      product_(product),
      arrival_time_(arrival_time),
      fab_start_date_(fab_start_date),
      fab_due_date_(fab_due_date),
      step_(step),
      lot_size_(lot_size),
      state_(state) {}

int WipLot::NextId() { return wipLotIds.Next(); }
