#pragma once
// One process-time entry of the equipment_time table: the process-time and
// interval variables of a lot of one recipe, product and stage on one equipment
// (equipment set, group null) or on an equipment group (group set, equipment
// null). Times are in the unit the reader converted them to.
#include <map>

class Equipment;
class EquipmentGroup;
class Product;
class RandomVariable;
class Recipe;
class Stage;
class EquipmentTime;

// The entries of one recipe, keyed by equipment id (or equipment group id, in
// the table by group), then product id, then stage id. A table is shared by
// every step of its recipe.
using EquipmentTimeTable = std::map<int, std::map<int, std::map<int, EquipmentTime*>>>;

class EquipmentTime {
 public:
  // An entry that names nothing and has no times.
  EquipmentTime();
  EquipmentTime(Equipment* equipment, EquipmentGroup* group, Product* product, Recipe* recipe,
                Stage* stage, RandomVariable* full_process_time, RandomVariable* full_interval,
                RandomVariable* half_process_time, RandomVariable* half_interval);

  int GetId() const { return id_; }
  Equipment* GetEquipment() const { return equipment_; }
  EquipmentGroup* GetGroup() const { return group_; }
  Product* GetProduct() const { return product_; }
  Recipe* GetRecipe() const { return recipe_; }
  Stage* GetStage() const { return stage_; }
  // The nominal full process time is the larger of the raw process time and
  // the interval.
  RandomVariable* GetFullProcessTime() const { return full_process_time_; }
  RandomVariable* GetFullInterval() const { return full_interval_; }
  // Null when the row gives no half-lot time.
  RandomVariable* GetHalfProcessTime() const { return half_process_time_; }
  RandomVariable* GetHalfInterval() const { return half_interval_; }

  // Advances the EquipmentTime id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  Equipment* equipment_;
  EquipmentGroup* group_;
  Product* product_;
  Recipe* recipe_;
  Stage* stage_;
  RandomVariable* full_process_time_;
  RandomVariable* full_interval_;
  RandomVariable* half_process_time_;
  RandomVariable* half_interval_;
  int id_;
};
