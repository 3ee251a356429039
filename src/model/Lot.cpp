#include "model/Lot.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter lotIds;
}

Lot::Lot(int product_id, int route_id, int step_id, int recipe_id, int quantity,
         int64_t release_time, int64_t due_date, std::string name, std::string lot_type)
    : id_(NextLotId()),
      root_id_(id_),
      product_id_(product_id),
      route_id_(route_id),
      step_id_(step_id),
      recipe_id_(recipe_id),
      name_(std::move(name)),
      lot_type_(std::move(lot_type)),
      quantity_(quantity),
      wafer_count_(quantity),
      release_time_(release_time),
      due_date_(due_date) {}

int Lot::NextLotId() { return lotIds.Next(); }
