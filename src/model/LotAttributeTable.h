#pragma once
// The lot attributes of lot_attribute and their per-step sampling
// (lot_attribute_sampling). The table owns one LotAttribute per (attribute
// number, value text), shared by every lot that carries that value; per lot
// name it lists the records the lot carries, by attribute number and value.
// Both inner levels are ordered (numbers ascending, texts as byte strings),
// which fixes the order the sampling lookup walks them in.
//
// Lots are found by their attribute name: a lot's name up to its first ";".
// A rate-based release names its lots "<LOT_ID>;<n>", and each of them
// answers as its entry's LOT_ID; every sampling lookup of the run goes
// through this one rule.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class LotAttribute;
class RandomVariable;
class Step;

class LotAttributeTable {
 public:
  LotAttributeTable();
  ~LotAttributeTable();
  LotAttributeTable(const LotAttributeTable&) = delete;
  LotAttributeTable& operator=(const LotAttributeTable&) = delete;

  // The name under which a lot's attributes are filed: up to the first ";".
  static std::string_view AttributeName(std::string_view lot_name);

  // The record of (attribute, value), made when the pair is new.
  LotAttribute* FindOrAddValue(int attribute, const std::string& value);
  // Null when lot_attribute never named the pair.
  LotAttribute* FindValue(int attribute, const std::string& value) const;
  // The record by its running id; null when none.
  LotAttribute* FindById(int id) const;
  // The lot carries the record (once, however often it is added).
  void AddToLot(const std::string& lot, LotAttribute* record);
  // FindOrAddValue, then AddToLot; returns the record.
  LotAttribute* Add(const std::string& lot, int attribute, const std::string& value);

  // The record the lot carries for (attribute, value); null when none.
  LotAttribute* Find(const std::string& lot, int attribute, const std::string& value) const;
  bool HasLot(const std::string& lot) const { return lots_.count(lot) != 0; }
  bool IsEmpty() const { return lots_.empty() && values_.empty(); }
  void Clear();

  // For each attribute of the lot in order, its first value (in order) that
  // has a sampling rate for the step gives that attribute's answer; the last
  // attribute that gives one decides. The rate, or the size that goes with
  // it (0 when the record has none); null or 0 when no attribute answers.
  // `lot` is a lot's full name; AttributeName is applied here.
  RandomVariable* GetSamplingVariable(std::string_view lot, const Step* step) const;
  int GetSamplingSize(std::string_view lot, const Step* step) const;

 private:
  using LotValues = std::map<int, std::map<std::string, LotAttribute*>>;

  const LotAttribute* FindSampling(std::string_view lot, const Step* step) const;

  // (attribute number, value) -> the one record; owns every record.
  std::map<int, std::map<std::string, std::unique_ptr<LotAttribute>>> values_;
  std::map<int, LotAttribute*> by_id_;
  // Transparent, so a lookup by a view of the lot's name allocates nothing.
  std::map<std::string, LotValues, std::less<>> lots_;
};
