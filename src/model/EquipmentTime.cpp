#include "model/EquipmentTime.h"

#include "model/IdCounter.h"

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
      id_(NextId()) {}

int EquipmentTime::NextId() { return equipmentTimeIds.Next(); }
