#include "model/PushPull.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter pushPullIds;
}

PushPull::PushPull(std::string name) : name_(std::move(name)), id_(NextId()) {}

int PushPull::NextId() { return pushPullIds.Next(); }
