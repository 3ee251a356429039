#pragma once
// A product (PRODUCT of the product table), or the wildcard product "*". It has
// two product-group levels, always both present, and a target cycle time that
// gives its lots their default due date.
#include <cstdint>
#include <map>
#include <string>

class ProductGroup;

class Product {
 public:
  Product(std::string name, ProductGroup* group0, ProductGroup* group1, int64_t target_cycle_time);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }
  // The group of the level (0 or 1); null for any other level.
  ProductGroup* GetProductGroup(int level) const;
  int64_t GetTargetCycleTime() const { return target_cycle_time_; }

  // Advances the Product id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  std::map<int, ProductGroup*> product_groups_;
  int id_;
  int64_t target_cycle_time_;
};
