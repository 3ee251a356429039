#pragma once
// A few simulation objects that pass lots to each other: runs the event
// kernel on its own until the factory can be built from a model folder.
#include <cstdint>

// Runs the demo until endTime and returns the number of handled events.
int64_t runKernelDemo(int64_t endTime);
