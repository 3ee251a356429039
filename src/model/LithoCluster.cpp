#include "model/LithoCluster.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter lithoClusterIds;
}

LithoCluster::LithoCluster(std::string name) : name_(std::move(name)), id_(NextId()) {}

int LithoCluster::NextId() { return lithoClusterIds.Next(); }
