/*
 * Builds planned lot releases and keeps their rarely used data in a block allocated on first
 * write. Both constructors run the rate-based one, which draws the id, so an entry takes exactly
 * one. Writers of that data go through Extra(); readers test extra_ instead and never allocate.
 */
#include "model/WaferStart.h"

#include <memory>
#include <string>
#include <utility>

#include "model/EquipmentGroup.h"
#include "model/IdCounter.h"

namespace {
IdCounter waferStartIds;
}

WaferStart::WaferStart(Fab* fab, std::string lot_id, std::string lot_type, int64_t start_time,
                       int64_t due_date, int lot_size, int priority)
    : WaferStart(fab, std::move(lot_id), std::move(lot_type), start_time, start_time, nullptr,
                 lot_size, 0, priority) {
  // The constructor called above leaves 0 here, so start 100 and due 500 give end 100, due 500.
  due_date_ = due_date;
}

WaferStart::WaferStart(Fab* fab, std::string lot_id, std::string lot_type, int64_t start_time,
                       int64_t end_time, RandomVariable* start_rate, int lot_size,
                       int repeat_count, int priority)
    : fab_(fab),
      lot_id_(std::move(lot_id)),
      lot_type_(std::move(lot_type)),
      id_(NextId()),
      start_time_(start_time),
      end_time_(end_time),
      due_date_(0),
      lot_size_(lot_size),
      repeat_count_(repeat_count),
      start_rate_(start_rate),
      priority_(priority) {}

void WaferStart::SetGroupValue(EquipmentGroup* group, double value) {
  Extra().group_values[group] = value;
}

const std::string& WaferStart::GetSourceRow() const {
  // Static, so the returned reference outlives the call.
  static const std::string none;
  return extra_ != nullptr ? extra_->source_row : none;
}

WaferStart::Extras& WaferStart::Extra() {
  if (extra_ == nullptr) extra_ = std::make_unique<Extras>();
  return *extra_;
}

int WaferStart::NextId() { return waferStartIds.Next(); }
