/*
 * Constructs chambers with ids from one file-local counter; the equipment is referenced, not
 * owned.
 */
#include "model/Chamber.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter chamberIds;
}

Chamber::Chamber(std::string name, Equipment* equipment, int position)
    : name_(std::move(name)), id_(NextId()), position_(position), equipment_(equipment) {}

int Chamber::NextId() { return chamberIds.Next(); }
