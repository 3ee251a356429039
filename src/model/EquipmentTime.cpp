/*
 * Builds process-time entries and reduces each of their four variables to a Part that a draw can
 * read without the variable. The constructor fills flags and parts once, and Draw copies the flags
 * and the full-lot parts from a finished entry.
 */
#include "model/EquipmentTime.h"

#include "model/Equipment.h"
#include "model/IdCounter.h"
#include "model/RandomVariable.h"

namespace {
IdCounter equipmentTimeIds;
}

EquipmentTime::EquipmentTime()
    : EquipmentTime(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr) {}

EquipmentTime::EquipmentTime(Equipment* equipment, EquipmentGroup* group, Product* product,
                             Recipe* recipe, Stage* stage, RandomVariable* full_process_time,
                             RandomVariable* full_interval, RandomVariable* half_process_time,
                             RandomVariable* half_interval)
    : equipment_(equipment),
      group_(group),
      product_(product),
      recipe_(recipe),
      stage_(stage),
      full_process_time_(full_process_time),
      full_interval_(full_interval),
      half_process_time_(half_process_time),
      half_interval_(half_interval),
      id_(NextId()) {
  // The flag is needed beside the part: a missing half-lot variable still gets a part with the
  // default lot time, and only the flag tells that it is absent.
  has_half_process_ = half_process_time != nullptr && half_process_time->GetNominalValue() > 0;
  has_half_interval_ = half_interval != nullptr && half_interval->GetNominalValue() > 0;
  parts_[kFullProcess] = PartOf(full_process_time);
  parts_[kFullInterval] = PartOf(full_interval);
  parts_[kHalfProcess] = PartOf(half_process_time);
  parts_[kHalfInterval] = PartOf(half_interval);
}

// Half-lot parts are not copied but read through entry_, so the entry must outlive the draw.
EquipmentTime::Draw::Draw(const EquipmentTime* entry) : entry_(entry) {
  if (entry == nullptr) return;
  has_half_process_ = entry->has_half_process_;
  has_half_interval_ = entry->has_half_interval_;
  full_[kFullProcess] = entry->parts_[kFullProcess];
  full_[kFullInterval] = entry->parts_[kFullInterval];
}

EquipmentTime::Part EquipmentTime::PartOf(RandomVariable* variable) {
  // A constant of the variable's own is fixed once the variable is made;
  // a distribution (shared by name, perhaps rescaled later) is sampled
  // where it lives.
  if (variable == nullptr) return {nullptr, Equipment::kDefaultLotTime};
  if (variable->HoldsOwnConstant()) {
    const double value = variable->OwnConstant();
    // A constant of -3 is stored as 0, one of 5 stays 5; the clamp happens here, once.
    return {nullptr, value < 0 ? 0.0 : value};
  }
  // The value is only a filler here, since a non-null distribution takes precedence.
  return {variable->GetDistribution(), 0.0};
}

int EquipmentTime::NextId() { return equipmentTimeIds.Next(); }
