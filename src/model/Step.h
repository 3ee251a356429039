#pragma once
// One step of a route: a row of the process flow (a main step or a sub-step),
// or a group step made for a branch or alternative group. Its id is global over
// all routes.
#include <string>

class EquipmentGroup;
class Route;

class Step {
 public:
  Step(std::string name, Route* route);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }
  Route* GetRoute() const { return route_; }
  EquipmentGroup* GetEquipmentGroup() const { return equipment_group_; }
  void SetEquipmentGroup(EquipmentGroup* value) { equipment_group_ = value; }
  bool IsAlternativeByRate() const { return alternative_by_rate_; }
  void SetAlternativeByRate(bool value) { alternative_by_rate_ = value; }

  // Advances the Step id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
  Route* route_;
  EquipmentGroup* equipment_group_ = nullptr;
  bool alternative_by_rate_ = false;
};
