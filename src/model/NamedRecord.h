#pragma once
// Id and name of the small named records (Fab, Recipe, Setup, ...). Every
// kind gets its own id counter through the template argument, so creating a
// Setup between two recipes does not shift the recipes' ids.
#include <string>
#include <utility>

#include "model/IdCounter.h"

template <class Derived>
class NamedRecord {
 public:
  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the kind's id counter and returns the new value without
  // creating a record.
  static int NextId() { return ids_.Next(); }

 protected:
  explicit NamedRecord(std::string name) : name_(std::move(name)), id_(NextId()) {}
  ~NamedRecord() = default;

 private:
  std::string name_;
  int id_;
  static inline IdCounter ids_;
};
