#pragma once
// A reticle (RETICLE of the reticle table) and the number of copies of it in
// the fab (QUANTITY).
#include <string>

class Reticle {
 public:
  Reticle(std::string name, int quantity);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }
  int GetQuantity() const { return quantity_; }

  // Advances the Reticle id counter and returns the new value without creating
  // a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
  int quantity_;
};
