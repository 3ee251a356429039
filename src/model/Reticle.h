#pragma once
// A reticle (RETICLE of the reticle table) and the number of copies of it in
// the fab (QUANTITY), and the table of the reticles a step needs.
#include <map>
#include <set>
#include <string>

#include "model/RecordIdLess.h"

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

// The reticles a step needs, by product id; each reticle once per product,
// ordered by id. The store owns every such table (ModelData::ReticleTableAt)
// and a step points at its own.
using ReticleNeeds = std::map<int, std::set<Reticle*, RecordIdLess>>;
