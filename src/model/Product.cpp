#include "model/Product.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter productIds;
}

Product::Product(std::string name, ProductGroup* group0, ProductGroup* group1,
                 int64_t target_cycle_time)
    : name_(std::move(name)),
      product_groups_{{0, group0}, {1, group1}},
      id_(NextId()),
      target_cycle_time_(target_cycle_time) {}

ProductGroup* Product::GetProductGroup(int level) const {
  auto it = product_groups_.find(level);
  return it == product_groups_.end() ? nullptr : it->second;
}

int Product::NextId() { return productIds.Next(); }
