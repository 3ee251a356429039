/*
 * Gives each new stage its id from a counter for stages.
 */
#include "model/Stage.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter stageIds;
}

Stage::Stage(std::string name) : name_(std::move(name)), id_(NextId()) {}

int Stage::NextId() { return stageIds.Next(); }
