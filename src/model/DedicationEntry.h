#pragma once
// One whitelist or blacklist dedication: between start and end (both
// included) the recipe may (whitelist) or may not (blacklist) run for the
// product, stage and route on one equipment, or on the equipment of one
// group when no equipment is given. The default product "*", stage and route
// "DEFAULT_NO_VALUE" stand for any value. The dedication manager creates and
// owns every entry until the process ends; only it changes start and end.
#include <cstdint>

class Equipment;
class EquipmentGroup;
class Product;
class Recipe;
class Route;
class Stage;

class DedicationEntry {
 public:
  DedicationEntry(Recipe* recipe, Equipment* equipment, EquipmentGroup* group, Product* product,
                  Route* route, Stage* stage, int64_t start, int64_t end, bool whitelist);
  DedicationEntry(const DedicationEntry&) = delete;
  DedicationEntry& operator=(const DedicationEntry&) = delete;

  int GetId() const { return id_; }
  Recipe* GetRecipe() const { return recipe_; }
  Equipment* GetEquipment() const { return equipment_; }
  EquipmentGroup* GetGroup() const { return group_; }
  Product* GetProduct() const { return product_; }
  Route* GetRoute() const { return route_; }
  Stage* GetStage() const { return stage_; }
  int64_t GetStart() const { return start_; }
  void SetStart(int64_t value) { start_ = value; }
  int64_t GetEnd() const { return end_; }
  void SetEnd(int64_t value) { end_ = value; }
  bool IsWhitelist() const { return whitelist_; }

  // Advances the DedicationEntry id counter (one for both lists) and returns
  // the new value without creating an entry.
  static int NextId();

 private:
  int id_;
  Recipe* recipe_;
  Equipment* equipment_;
  EquipmentGroup* group_;
  Product* product_;
  Route* route_;
  Stage* stage_;
  int64_t start_;
  int64_t end_;
  bool whitelist_;
};
