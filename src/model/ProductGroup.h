#pragma once
// A product group at one of two levels: level 0 for PRODUCT_GROUP, level 1 for
// PRODUCT_GROUP_2 of the product table. The same name may exist at both levels
// as two records; the store files them by level, then name.
#include <string>

class ProductGroup {
 public:
  ProductGroup(std::string name, int level);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }
  int GetLevel() const { return level_; }

  // Advances the ProductGroup id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
  int level_;
};
