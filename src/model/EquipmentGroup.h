#pragma once
// The model record of one equipment group (EQPT_GROUP_NAME of
// equipmentgroup_info) within one fab. The store files groups under their fab,
// then their name.
#include <string>

class Fab;
class Location;

class EquipmentGroup {
 public:
  EquipmentGroup(Location* location, Fab* fab, std::string name);

  int GetId() const { return id_; }
  Location* GetLocation() const { return location_; }
  Fab* GetFab() const { return fab_; }
  const std::string& GetName() const { return name_; }

  // Advances the EquipmentGroup id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
  Location* location_;
  Fab* fab_;
  std::string name_;
};
