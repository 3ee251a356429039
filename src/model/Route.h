#pragma once
// The ordered steps a lot follows through one fab: one ROUTE of the process
// flow. The store files routes under their fab, then their name.
//
// Invariants: a step's position is its index in the step vector when it was
// appended; the last step has no successor; a step is appended at most once.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/RecordIdLess.h"

class EquipmentGroup;
class Fab;
class Step;

class Route {
 public:
  using GroupTimes = std::map<EquipmentGroup*, double, RecordIdLess>;

  Route(std::string name, Fab* fab);
  Route(const Route&) = delete;
  Route& operator=(const Route&) = delete;

  const std::string& GetName() const { return name_; }
  Fab* GetFab() const { return fab_; }
  int GetId() const { return id_; }

  // Appends the step: its position becomes the number of steps before it (as
  // do the positions of its sub-steps, and of its group step when that has
  // none yet), and it is linked after the step that was last. False, and
  // nothing changes, for null or a step already on the route.
  bool AddStep(Step* step);
  // Null: the first step; otherwise the step's successor (null after the last
  // step). A route without steps ends the run.
  Step* GetNextStep(const Step* step) const;
  // Null on a route without steps.
  Step* GetFirstStep() const { return steps_.empty() ? nullptr : steps_.front(); }
  Step* GetLastStep() const { return steps_.empty() ? nullptr : steps_.back(); }
  int GetStepCount() const { return static_cast<int>(steps_.size()); }
  bool HasStep(const Step* step) const;
  // Global step id -> step.
  std::map<int, Step*> GetStepMap() const { return step_index_; }
  std::vector<Step*> GetSteps() const { return steps_; }
  const std::vector<Step*>& ViewSteps() const { return steps_; }

  // Whether b does not lie after a, measured against a's successor: true when
  // a is the last step, otherwise when b's position is before the successor's
  // and b is not the outermost group step above the successor. False for null
  // steps or steps of different routes; a route without steps ends the run.
  bool IsStepBefore(const Step* a, const Step* b) const;

  // Workload per equipment group (a null group is not recorded).
  void AddGroupTime(EquipmentGroup* group, double time);
  double GetGroupTime(EquipmentGroup* group) const;  // 0.0 when none
  GroupTimes GetGroupTimes() const { return group_times_; }

  void SetParams(std::vector<double> params) { params_ = std::move(params); }
  double GetParam(int index) const;  // 0.0 outside the parameters

  int GetLastMaskLayer() const { return last_mask_layer_; }
  void SetLastMaskLayer(int value) { last_mask_layer_ = value; }

  // Advances the Route id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  // Prints "<name> has no steps " and ends the run when the route is empty.
  void StopWhenEmpty() const;

  std::string name_;
  Fab* fab_;
  int id_;
  std::map<int, Step*> step_index_;
  std::vector<Step*> steps_;
  int last_mask_layer_ = 0;
  std::vector<double> params_;
  GroupTimes group_times_;
};
