/*
 * Constructs locations, numbering them from one counter private to this source file.
 */
#include "model/Location.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter locationIds;
}

Location::Location(std::string name) : name_(std::move(name)), id_(NextId()) {}

int Location::NextId() { return locationIds.Next(); }
