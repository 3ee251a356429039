#pragma once
// One time window (time_window_info): the steps of a route between a start and
// an end step that a lot must pass within a time limit, with the times before
// that limit at which the lot's priority is raised.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "model/RecordIdLess.h"

class Route;
class Step;

class TimeWindow {
 public:
  // Priority given for a trigger the window does not have.
  static constexpr int kNoTriggerPriority = 9999;

  // A window on no route with no time limit and no triggers.
  explicit TimeWindow(std::string name);
  TimeWindow(std::string name, Route* route, Step* start_step, Step* end_step,
             int64_t time_constraint, std::vector<int64_t> trigger_times,
             std::vector<int> trigger_priorities, int priority);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }
  Route* GetRoute() const { return route_; }
  Step* GetStartStep() const { return start_step_; }
  Step* GetEndStep() const { return end_step_; }
  int64_t GetTimeConstraint() const { return time_constraint_; }
  int GetPriority() const { return priority_; }
  const std::vector<int64_t>& GetTriggerTimes() const { return trigger_times_; }
  const std::vector<int>& GetTriggerPriorities() const { return trigger_priorities_; }
  // The time constraint for an index outside the trigger times.
  int64_t GetTriggerTime(int index) const;
  // kNoTriggerPriority for an index outside the trigger priorities.
  int GetTriggerPriority(int index) const;

  // The steps the window covers, in route order as the reader appends them.
  void AddStep(Step* step);
  std::vector<Step*> GetSteps() const { return steps_; }
  const std::vector<Step*>& ViewSteps() const { return steps_; }

  // Windows linked to this one (a lot in one is in the others too); ordered
  // by id, each once. Links may form cycles: walks over them keep a visited
  // set.
  void AddLinkedWindow(TimeWindow* window);
  const std::set<TimeWindow*, RecordIdLess>& ViewLinkedWindows() const { return linked_; }

  // Advances the TimeWindow id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
  Route* route_;
  Step* start_step_;
  Step* end_step_;
  int64_t time_constraint_;
  std::vector<int64_t> trigger_times_;
  std::vector<int> trigger_priorities_;
  int priority_;
  std::vector<Step*> steps_;
  std::set<TimeWindow*, RecordIdLess> linked_;
};
