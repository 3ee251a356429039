/*
 * Keeps a product's groups, routes and planned releases, and finds them by level, fab or id.
 * Adding a release also records whether the ids still ascend, and that flag decides how
 * FindWaferStart searches.
 */
#include "model/Product.h"

#include <algorithm>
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

// emplace leaves an existing route in place and reports false.
bool Product::SetRoute(Fab* fab, Route* route) { return routes_.emplace(fab, route).second; }

Route* Product::GetRoute(Fab* fab) const {
  auto it = routes_.find(fab);
  return it == routes_.end() ? nullptr : it->second;
}

void Product::AddWaferStart(WaferStart* start) {
  if (start == nullptr) return;
  // An equal id clears the flag too, and nothing sets it again: after 3, 5, 5 the search runs from
  // the back and finds the second 5.
  if (!wafer_starts_.empty() && wafer_starts_.back()->GetId() >= start->GetId()) {
    wafer_start_ids_ascending_ = false;
  }
  wafer_starts_.push_back(start);
}

WaferStart* Product::FindWaferStart(int id) const {
  if (wafer_start_ids_ascending_) {
    // Gives the first id not below the wanted one, so it must still be compared: among 2, 5, 9,
    // wanting 6 lands on 9 and yields null.
    auto it = std::lower_bound(
        wafer_starts_.begin(), wafer_starts_.end(), id,
        [](const WaferStart* start, int wanted) { return start->GetId() < wanted; });
    return it != wafer_starts_.end() && (*it)->GetId() == id ? *it : nullptr;
  }
  // The newest entry of an id is the one an id map would have kept.
  auto it = std::find_if(wafer_starts_.rbegin(), wafer_starts_.rend(),
                         [id](const WaferStart* start) { return start->GetId() == id; });
  return it == wafer_starts_.rend() ? nullptr : *it;
}

int Product::NextId() { return productIds.Next(); }
