#pragma once
// One option of a branch-group step (BRANCH_OPTION of the process flow): the
// run of steps of the option on its route, the choice variable shared by the
// options of the group (one bin per option, whose value is the option's id) and
// the group step that lists the option. The process-flow passes fill the fields
// after construction.
#include <string>

class RandomVariable;
class Route;
class Step;

class BranchOption {
 public:
  BranchOption(std::string name, Route* route);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }
  Route* GetRoute() const { return route_; }

  Step* GetFirstStep() const { return first_step_; }
  void SetFirstStep(Step* step) { first_step_ = step; }
  Step* GetLastStep() const { return last_step_; }
  void SetLastStep(Step* step) { last_step_ = step; }
  RandomVariable* GetChoice() const { return choice_; }
  void SetChoice(RandomVariable* choice) { choice_ = choice; }
  Step* GetGroupStep() const { return group_step_; }
  void SetGroupStep(Step* step) { group_step_ = step; }

  // Advances the BranchOption id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
  Route* route_;
  Step* first_step_ = nullptr;
  Step* last_step_ = nullptr;
  RandomVariable* choice_ = nullptr;
  Step* group_step_ = nullptr;
};
