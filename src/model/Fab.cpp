/*
 * Gives each named fab an id from its own counter.
 */
#include "model/Fab.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter fabIds;
}

Fab::Fab(std::string name) : name_(std::move(name)), id_(NextId()) {}

int Fab::NextId() { return fabIds.Next(); }
