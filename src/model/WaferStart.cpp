#include "model/WaferStart.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter waferStartIds;
}

WaferStart::WaferStart(Fab* fab, std::string lot_id, std::string lot_type, int64_t start_time,
                       int64_t due_date, int lot_size, int priority)
    : fab_(fab),
      lot_id_(std::move(lot_id)),
      lot_type_(std::move(lot_type)),
      id_(NextId()),
      start_time_(start_time),
      end_time_(start_time),
      due_date_(due_date),
      lot_size_(lot_size),
      priority_(priority) {}

int WaferStart::NextId() { return waferStartIds.Next(); }
