/*
 * Numbers each batch setup from a file-local counter as it is constructed.
 */
#include "model/BatchSetup.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter batchSetupIds;
}

BatchSetup::BatchSetup(std::string name) : name_(std::move(name)), id_(NextId()) {}

int BatchSetup::NextId() { return batchSetupIds.Next(); }
