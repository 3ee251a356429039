#pragma once
// A litho cluster (litho_cluster): the equipment that work as one chain, in the
// order of their SEQ.
#include <string>

class LithoCluster {
 public:
  explicit LithoCluster(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the LithoCluster id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
};
