/*
 * Stores the data of a reticle record and numbers the records from one counter.
 */
#include "model/Reticle.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter reticleIds;
}

Reticle::Reticle(std::string name, int quantity)
    : name_(std::move(name)), id_(NextId()), quantity_(quantity) {}

int Reticle::NextId() { return reticleIds.Next(); }
