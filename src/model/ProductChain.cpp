#include "model/ProductChain.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter productChainIds;
}

ProductChain::ProductChain(std::string name) : name_(std::move(name)), id_(NextId()) {}

int ProductChain::NextId() { return productChainIds.Next(); }
