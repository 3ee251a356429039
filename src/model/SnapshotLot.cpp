/*
 * Builds snapshot lots in two steps: the constructor stores identity, place and dates and draws an
 * id, then setters add entry time, equipment and event.
 */
#include "model/SnapshotLot.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter snapshotLotIds;
}

SnapshotLot::SnapshotLot(std::string lot_id, Product* product, Route* route, Step* step,
                         int64_t fab_start_date, int64_t fab_due_date, int lot_size, int priority,
                         std::string lot_type)
    : lot_id_(std::move(lot_id)),
      lot_type_(std::move(lot_type)),
      product_(product),
      route_(route),
      fab_start_date_(fab_start_date),
      fab_due_date_(fab_due_date),
      step_(step),
      lot_size_(lot_size),
      priority_(priority),
      id_(NextId()) {}

// Sets both fields together, so an event is not left with an earlier event's time.
void SnapshotLot::SetEvent(SnapshotEvent event, int64_t time) {
  event_ = event;
  event_time_ = time;
}

int SnapshotLot::NextId() { return snapshotLotIds.Next(); }
