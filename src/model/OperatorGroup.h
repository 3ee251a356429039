#pragma once
// An operator group (operator_info, operator_shift): the operators available to
// load, unload and process in each shift.
#include <string>

class OperatorGroup {
 public:
  explicit OperatorGroup(std::string name);

  int GetId() const { return id_; }
  const std::string& GetName() const { return name_; }

  // Advances the OperatorGroup id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
  std::string name_;
};
