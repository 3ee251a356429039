#pragma once
// A litho cluster (litho_cluster): the equipment that work as one chain, in the
// order of their SEQ. Indexes run from 0; -1 means "none".
#include <string>
#include <vector>

class Equipment;

class LithoCluster {
 public:
  explicit LithoCluster(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  void AddEquipment(Equipment* equipment);
  std::vector<Equipment*> GetEquipment() const { return equipment_; }
  int GetEquipmentCount() const { return static_cast<int>(equipment_.size()); }
  // Null outside the chain.
  Equipment* GetEquipmentAt(int index) const;
  // 0, or -1 for an empty chain.
  int FirstIndex() const { return equipment_.empty() ? -1 : 0; }
  // The index after i; -1 after the last one and for an i outside the chain.
  int NextIndex(int index) const;
  void Clear() { equipment_.clear(); }

  // Advances the LithoCluster id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
  std::vector<Equipment*> equipment_;
};
