/*
 * Holds the filters, priority and parameters of one rule row and tests them against a lot. Match
 * goes through the filters one by one and leaves at the first that fails, so the priority comes
 * back only when all of them hold. Parameters with a number from 1 to kParamSlots live in an array
 * with a bit mask, others in a map, and the three parameter methods have to agree on that split.
 */
#include "model/RuleAttribute.h"

#include <algorithm>
#include <utility>

#include "model/IdCounter.h"
#include "model/Product.h"
#include "model/Step.h"

namespace {
IdCounter ruleAttributeIds;
}

RuleAttribute::RuleAttribute(std::string name)
    : RuleAttribute(std::move(name), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    std::string(), 0, 0, 0, 0, 0, false) {}

RuleAttribute::RuleAttribute(std::string name, Equipment* equipment, Product* product,
                             ProductGroup* product_group, Route* route, Step* step,
                             Recipe* recipe, std::string lot, int64_t active_start,
                             int64_t active_end, int priority, int batch_id,
                             int64_t earliest_start_time, bool priority_must_follow)
    : id_(NextId()),
      name_(std::move(name)),
      equipment_(equipment),
      product_(product),
      product_group_(product_group),
      route_(route),
      step_(step),
      recipe_(recipe),
      lot_(std::move(lot)),
      active_start_(active_start),
      active_end_(active_end),
      earliest_start_time_(earliest_start_time),
      priority_must_follow_(priority_must_follow),
      priority_(priority),
      batch_id_(batch_id) {}

int RuleAttribute::NextId() { return ruleAttributeIds.Next(); }

void RuleAttribute::SetParam(int number, double value) {
  if (number >= 1 && number <= kParamSlots) {
    param_values_[static_cast<size_t>(number - 1)] = value;
    // Number 3 uses index 2 and sets the bit with value 4. The bit is what tells a parameter set
    // to 0.0 from one that was not set, which GetParams needs.
    params_set_ = static_cast<uint16_t>(params_set_ | (1u << (number - 1)));
  } else {
    other_params_[number] = value;
  }
}

double RuleAttribute::GetParam(int number) const {
  if (number >= 1 && number <= kParamSlots) {
    const bool set = (params_set_ & (1u << (number - 1))) != 0;
    return set ? param_values_[static_cast<size_t>(number - 1)] : 0.0;
  }
  auto it = other_params_.find(number);
  return it == other_params_.end() ? 0.0 : it->second;
}

std::map<int, double> RuleAttribute::GetParams() const {
  // Starts from the numbers outside the array and adds the set slots; the map puts them all in
  // ascending order.
  std::map<int, double> params = other_params_;
  for (int number = 1; number <= kParamSlots; ++number) {
    if ((params_set_ & (1u << (number - 1))) != 0) {
      params[number] = param_values_[static_cast<size_t>(number - 1)];
    }
  }
  return params;
}

int RuleAttribute::Match(const std::string& lot_name, const Product* product, const Route* route,
                         const Step* step, const Equipment* equipment, int64_t time) const {
  if (equipment_ != nullptr && equipment_ != equipment) return kNoMatch;
  if (product_ != nullptr && product_ != product) return kNoMatch;
  // A lot without a product cannot meet a product-group filter, and the null test also protects
  // the call behind it.
  if (product_group_ != nullptr &&
      (product == nullptr || product->GetProductGroup(0) != product_group_)) {
    return kNoMatch;
  }
  if (route_ != nullptr && route_ != route) return kNoMatch;
  if (step_ != nullptr) {
    if (step == nullptr) return kNoMatch;
    const Step* top = step->GetTopGroupStep();
    // A filter on a group step therefore covers its member steps, while a filter on a member step
    // below a group does not match that member.
    if (step_ != (top != nullptr ? top : step)) return kNoMatch;
  }
  if (recipe_ != nullptr && (step == nullptr || step->GetRecipe() != recipe_)) return kNoMatch;
  if (!lot_.empty() && lot_ != lot_name) return kNoMatch;
  // With a period of 100 to 200, times 100 and 200 pass and 201 fails.
  if (time > 0 && (time < active_start_ || time > active_end_)) return kNoMatch;
  return priority_;
}

bool RuleAttribute::IsOrderedBefore(const RuleAttribute* a, const RuleAttribute* b) {
  if (a == nullptr || b == nullptr) return a != nullptr && b == nullptr;
  if (a->priority_ != b->priority_) return a->priority_ < b->priority_;
  if (a->batch_id_ != b->batch_id_) return a->batch_id_ < b->batch_id_;
  if (a->active_end_ != b->active_end_) return a->active_end_ < b->active_end_;
  // The unique id breaks the last tie, so std::sort, which does not keep equal elements in place,
  // still gives one fixed order.
  return a->id_ < b->id_;
}

void RuleAttribute::Sort(std::vector<RuleAttribute*>& attributes) {
  std::sort(attributes.begin(), attributes.end(), IsOrderedBefore);
}
