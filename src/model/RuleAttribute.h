#pragma once
// One row of the dispatch_rule_attribute_priority table: a priority (and rule
// parameters) that applies to the lots matching its filters. A null filter, or
// an empty lot name, matches anything.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Equipment;
class Product;
class ProductGroup;
class Recipe;
class Route;
class Step;

class RuleAttribute {
 public:
  // What Match gives for a lot the attribute does not apply to.
  static constexpr int kNoMatch = -2;

  // An attribute that filters nothing.
  explicit RuleAttribute(std::string name);
  RuleAttribute(std::string name, Equipment* equipment, Product* product,
                ProductGroup* product_group, Route* route, Step* step, Recipe* recipe,
                std::string lot, int64_t active_start, int64_t active_end, int priority,
                int batch_id, int64_t earliest_start_time, bool priority_must_follow);

  int GetId() const { return id_; }
  const std::string& GetName() const { return name_; }
  Equipment* GetEquipment() const { return equipment_; }
  Product* GetProduct() const { return product_; }
  ProductGroup* GetProductGroup() const { return product_group_; }
  Route* GetRoute() const { return route_; }
  Step* GetStep() const { return step_; }
  Recipe* GetRecipe() const { return recipe_; }
  const std::string& GetLot() const { return lot_; }
  int64_t GetActiveStart() const { return active_start_; }
  int64_t GetActiveEnd() const { return active_end_; }
  int64_t GetEarliestStartTime() const { return earliest_start_time_; }
  bool IsPriorityMustFollow() const { return priority_must_follow_; }
  int GetPriority() const { return priority_; }
  int GetBatchId() const { return batch_id_; }
  int GetMaxLots() const { return max_lots_; }
  void SetMaxLots(int value) { max_lots_ = value; }

  // Parameters by number (PARAM_1 to PARAM_10); 0.0 for a missing number.
  void SetParam(int number, double value);
  double GetParam(int number) const;
  // A copy of the numbers set, in ascending order.
  std::map<int, double> GetParams() const;

  // The priority when every filter holds for the lot, else kNoMatch. The step
  // filter is compared with the outermost group step above the given step (the
  // step itself when it is no member), the recipe filter with the given step's
  // recipe and the product-group filter with the product's level-0 group. A
  // time of 0 or less ignores the active period; otherwise both of its ends
  // belong to it.
  int Match(const std::string& lot_name, const Product* product, const Route* route,
            const Step* step, const Equipment* equipment, int64_t time) const;

  // The order of an equipment's attributes: ascending by priority, then batch
  // id, then active end, then id; null entries go last.
  static bool IsOrderedBefore(const RuleAttribute* a, const RuleAttribute* b);
  static void Sort(std::vector<RuleAttribute*>& attributes);

  // Advances the RuleAttribute id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
  std::string name_;
  Equipment* equipment_;
  Product* product_;
  ProductGroup* product_group_;
  Route* route_;
  Step* step_;
  Recipe* recipe_;
  std::string lot_;
  int64_t active_start_;
  int64_t active_end_;
  int64_t earliest_start_time_;
  bool priority_must_follow_;
  int priority_;
  int batch_id_;
  int max_lots_ = 0;
  // Numbers 1 to kParamSlots sit in place (a table of 100,000 rows makes no
  // allocation for them); any other number goes to the map.
  static constexpr int kParamSlots = 10;
  std::array<double, kParamSlots> param_values_{};
  uint16_t params_set_ = 0;  // bit n - 1: number n is set
  std::map<int, double> other_params_;
};
