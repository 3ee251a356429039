#include "model/TimeWindow.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter timeWindowIds;
}

TimeWindow::TimeWindow(std::string name) : name_(std::move(name)), id_(NextId()) {}

int TimeWindow::NextId() { return timeWindowIds.Next(); }
