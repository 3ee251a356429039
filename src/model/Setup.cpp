/*
 * Constructs setups, numbering each from one counter private to this file.
 */
#include "model/Setup.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter setupIds;
}

Setup::Setup(std::string name) : name_(std::move(name)), id_(NextId()) {}

int Setup::NextId() { return setupIds.Next(); }
