#include "model/Product.h"

#include <utility>

#include "model/Fab.h"
#include "model/IdCounter.h"
#include "model/WaferStart.h"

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

bool Product::SetRoute(Fab* fab, Route* route) { return routes_.emplace(fab, route).second; }

Route* Product::GetRoute(Fab* fab) const {
  auto it = routes_.find(fab);
  return it == routes_.end() ? nullptr : it->second;
}

void Product::AddWaferStart(WaferStart* start) {
  if (start == nullptr) return;
  wafer_starts_.push_back(start);
  wafer_starts_by_id_[start->GetId()] = start;
}

WaferStart* Product::FindWaferStart(int id) const {
  auto it = wafer_starts_by_id_.find(id);
  return it == wafer_starts_by_id_.end() ? nullptr : it->second;
}

int Product::NextId() { return productIds.Next(); }
