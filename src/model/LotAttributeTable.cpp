#include "model/LotAttributeTable.h"

#include <utility>

#include "model/LotAttribute.h"

LotAttributeTable::LotAttributeTable() = default;

LotAttributeTable::~LotAttributeTable() = default;

void LotAttributeTable::Clear() { lots_.clear(); }

LotAttribute* LotAttributeTable::Add(const std::string& lot, const std::string& attribute,
                                     const std::string& value,
                                     std::unique_ptr<LotAttribute> record) {
  if (record == nullptr) return nullptr;
  std::unique_ptr<LotAttribute>& slot = lots_[lot][attribute][value];
  if (slot == nullptr) slot = std::move(record);
  return slot.get();
}

LotAttribute* LotAttributeTable::Find(const std::string& lot, const std::string& attribute,
                                      const std::string& value) const {
  auto by_lot = lots_.find(lot);
  if (by_lot == lots_.end()) return nullptr;
  auto by_attribute = by_lot->second.find(attribute);
  if (by_attribute == by_lot->second.end()) return nullptr;
  auto by_value = by_attribute->second.find(value);
  return by_value == by_attribute->second.end() ? nullptr : by_value->second.get();
}

const LotAttribute* LotAttributeTable::FindSampling(const std::string& lot,
                                                    const Step* step) const {
  auto by_lot = lots_.find(lot);
  if (by_lot == lots_.end()) return nullptr;
  const LotAttribute* answer = nullptr;
  for (const auto& [attribute, values] : by_lot->second) {
    for (const auto& [value, record] : values) {
      if (record->HasSampling(step)) {
        answer = record.get();
        break;
      }
    }
  }
  return answer;
}

RandomVariable* LotAttributeTable::GetSamplingVariable(const std::string& lot,
                                                       const Step* step) const {
  const LotAttribute* record = FindSampling(lot, step);
  return record == nullptr ? nullptr : record->GetSamplingVariable(step);
}

int LotAttributeTable::GetSamplingSize(const std::string& lot, const Step* step) const {
  const LotAttribute* record = FindSampling(lot, step);
  return record == nullptr ? 0 : record->GetSamplingSize(step);
}
