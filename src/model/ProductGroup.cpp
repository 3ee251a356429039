/*
 * Gives product groups of both levels their ids from one shared counter.
 */
#include "model/ProductGroup.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter productGroupIds;
}

ProductGroup::ProductGroup(std::string name, int level)
    : name_(std::move(name)), id_(NextId()), level_(level) {}

int ProductGroup::NextId() { return productGroupIds.Next(); }
