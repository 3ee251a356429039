#pragma once
// One row of the dispatch_rule_attribute_priority table: a priority (and rule
// parameters) that applies to the lots matching its filters.
#include <string>

class RuleAttribute {
 public:
  explicit RuleAttribute(std::string name);

  int GetId() const { return id_; }
  const std::string& GetName() const { return name_; }

  // Advances the RuleAttribute id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
  std::string name_;
};
