#pragma once
// One push-pull segment (push_pull_info): the steps of a route between a start
// and an end step whose WIP is limited by a pull signal. Segments read under
// one PULL_NAME share the pull id of the first of them.
#include <string>
#include <vector>

class Route;
class Step;

class PushPull {
 public:
  // A pull id below 0: the segment's own id (the first segment of a name).
  static constexpr int kOwnPullId = -1;

  // A segment on no route whose pull id is its own id.
  explicit PushPull(std::string name);
  PushPull(std::string name, Route* route, Step* start_step, Step* end_step, int pull_wip,
           int pull_id);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }
  Route* GetRoute() const { return route_; }
  Step* GetStartStep() const { return start_step_; }
  Step* GetEndStep() const { return end_step_; }
  int GetPullWip() const { return pull_wip_; }
  int GetPullId() const { return pull_id_; }

  // The steps the segment covers, in route order as the reader appends them.
  void AddStep(Step* step);
  std::vector<Step*> GetSteps() const { return steps_; }
  const std::vector<Step*>& ViewSteps() const { return steps_; }

  // Advances the PushPull id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
  Route* route_;
  Step* start_step_;
  Step* end_step_;
  int pull_wip_;
  int pull_id_;
  std::vector<Step*> steps_;
};
