/*
 * Keeps one shared record per attribute number and value, and files under each lot name which of
 * these records the lot carries. Records are created and owned in values_, while by_id_ and lots_
 * hold plain pointers to them. A sampling question cuts the lot name, picks one of the lot's
 * records, and reads the variable or the size from it.
 */
#include "model/LotAttributeTable.h"

#include <utility>

#include "model/LotAttribute.h"

LotAttributeTable::LotAttributeTable() = default;

LotAttributeTable::~LotAttributeTable() = default;

void LotAttributeTable::Clear() {
  lots_.clear();
  by_id_.clear();
  // Destroys the records, so pointers handed out earlier by Add or the Find methods dangle from
  // here on.
  values_.clear();
}

std::string_view LotAttributeTable::AttributeName(std::string_view lot_name) {
  // Without a semicolon, find gives npos and the whole name stays: "A12;3" gives "A12", and so
  // does "A12". The result points into the caller's text and must not outlive it.
  return lot_name.substr(0, lot_name.find(';'));
}

LotAttribute* LotAttributeTable::FindOrAddValue(int attribute, const std::string& value) {
  std::unique_ptr<LotAttribute>& slot = values_[attribute][value];
  // A null slot was just made by the lookup above, so the pair is new; a known pair keeps its
  // record and id.
  if (slot == nullptr) {
    slot = std::make_unique<LotAttribute>(attribute, value);
    by_id_[slot->GetId()] = slot.get();
  }
  return slot.get();
}

LotAttribute* LotAttributeTable::FindValue(int attribute, const std::string& value) const {
  auto by_attribute = values_.find(attribute);
  if (by_attribute == values_.end()) return nullptr;
  auto by_value = by_attribute->second.find(value);
  return by_value == by_attribute->second.end() ? nullptr : by_value->second.get();
}

LotAttribute* LotAttributeTable::FindById(int id) const {
  auto found = by_id_.find(id);
  return found == by_id_.end() ? nullptr : found->second;
}

void LotAttributeTable::AddToLot(const std::string& lot, LotAttribute* record) {
  if (record == nullptr) return;
  // The name is filed as given, without the cut at the semicolon, so FindSampling reaches the lot
  // only if it was added under its attribute name.
  auto at = lots_.find(lot);
  if (at == lots_.end()) at = lots_.emplace(lot, LotValues()).first;
  at->second[record->GetNumber()][record->GetName()] = record;
}

LotAttribute* LotAttributeTable::Add(const std::string& lot, int attribute,
                                     const std::string& value) {
  LotAttribute* record = FindOrAddValue(attribute, value);
  AddToLot(lot, record);
  return record;
}

LotAttribute* LotAttributeTable::Find(const std::string& lot, int attribute,
                                      const std::string& value) const {
  auto by_lot = lots_.find(lot);
  if (by_lot == lots_.end()) return nullptr;
  auto by_attribute = by_lot->second.find(attribute);
  if (by_attribute == by_lot->second.end()) return nullptr;
  auto by_value = by_attribute->second.find(value);
  return by_value == by_attribute->second.end() ? nullptr : by_value->second;
}

const LotAttribute* LotAttributeTable::FindSampling(std::string_view lot, const Step* step) const {
  auto by_lot = lots_.find(AttributeName(lot));
  if (by_lot == lots_.end()) return nullptr;
  const LotAttribute* answer = nullptr;
  for (const auto& [attribute, values] : by_lot->second) {
    for (const auto& [value, record] : values) {
      if (record->HasSampling(step)) {
        answer = record;
        // Leaves the value loop only; a hit under a later attribute replaces this one. With hits
        // under attributes 2 and 5, the record of 5 is returned.
        break;
      }
    }
  }
  return answer;
}

RandomVariable* LotAttributeTable::GetSamplingVariable(std::string_view lot,
                                                       const Step* step) const {
  const LotAttribute* record = FindSampling(lot, step);
  return record == nullptr ? nullptr : record->GetSamplingVariable(step);
}

int LotAttributeTable::GetSamplingSize(std::string_view lot, const Step* step) const {
  const LotAttribute* record = FindSampling(lot, step);
  return record == nullptr ? 0 : record->GetSamplingSize(step);
}
