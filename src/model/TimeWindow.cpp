/*
 * Builds time windows and answers lookups of their triggers by index. The short constructor
 * delegates to the full one, so the id is drawn once per window from the counter below. Steps and
 * links start empty and are added afterwards.
 */
#include "model/TimeWindow.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter timeWindowIds;
}

TimeWindow::TimeWindow(std::string name)
    : TimeWindow(std::move(name), nullptr, nullptr, nullptr, 0, {}, {}, kNoTriggerPriority) {}

TimeWindow::TimeWindow(std::string name, Route* route, Step* start_step, Step* end_step,
                       int64_t time_constraint, std::vector<int64_t> trigger_times,
                       std::vector<int> trigger_priorities, int priority)
    : name_(std::move(name)),
      id_(NextId()),
      route_(route),
      start_step_(start_step),
      end_step_(end_step),
      time_constraint_(time_constraint),
      trigger_times_(std::move(trigger_times)),
      trigger_priorities_(std::move(trigger_priorities)),
      priority_(priority) {}

int TimeWindow::NextId() { return timeWindowIds.Next(); }

int64_t TimeWindow::GetTriggerTime(int index) const {
  // Each trigger list is checked against its own size, so their lengths may differ: with times
  // {60, 30} and priorities {5}, index 1 gives time 30 but priority 9999.
  if (index < 0 || static_cast<size_t>(index) >= trigger_times_.size()) return time_constraint_;
  return trigger_times_[static_cast<size_t>(index)];
}

int TimeWindow::GetTriggerPriority(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= trigger_priorities_.size()) {
    return kNoTriggerPriority;
  }
  return trigger_priorities_[static_cast<size_t>(index)];
}

void TimeWindow::AddStep(Step* step) {
  if (step != nullptr) steps_.push_back(step);
}

void TimeWindow::AddLinkedWindow(TimeWindow* window) {
  // Links one way only; the other window's set is not touched.
  if (window != nullptr) linked_.insert(window);
}
