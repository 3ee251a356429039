#pragma once
// The lot attributes of lot_attribute and their per-step sampling
// (lot_attribute_sampling): per lot name, per attribute, per attribute value
// one LotAttribute, which the table owns. Both inner levels are ordered by
// their texts as byte strings, which fixes the order the sampling lookup
// walks them in.
#include <map>
#include <memory>
#include <string>

class LotAttribute;
class RandomVariable;
class Step;

class LotAttributeTable {
 public:
  LotAttributeTable();
  ~LotAttributeTable();
  LotAttributeTable(const LotAttributeTable&) = delete;
  LotAttributeTable& operator=(const LotAttributeTable&) = delete;

  // Files the record under (lot, attribute, value) and returns it. When the
  // key holds a record already, that one is kept and returned and the new
  // one is dropped. Null is ignored (null result).
  LotAttribute* Add(const std::string& lot, const std::string& attribute, const std::string& value,
                    std::unique_ptr<LotAttribute> record);
  LotAttribute* Find(const std::string& lot, const std::string& attribute,
                     const std::string& value) const;
  bool HasLot(const std::string& lot) const { return lots_.count(lot) != 0; }
  bool IsEmpty() const { return lots_.empty(); }
  void Clear();

  // For each attribute of the lot in order, its first value (in order) that
  // has a sampling rate for the step gives that attribute's answer; the last
  // attribute that gives one decides. The rate, or the size that goes with
  // it (0 when the record has none); null or 0 when no attribute answers.
  RandomVariable* GetSamplingVariable(const std::string& lot, const Step* step) const;
  int GetSamplingSize(const std::string& lot, const Step* step) const;

 private:
  using Values = std::map<std::string, std::unique_ptr<LotAttribute>>;
  using Attributes = std::map<std::string, Values>;

  const LotAttribute* FindSampling(const std::string& lot, const Step* step) const;

  std::map<std::string, Attributes> lots_;
};
