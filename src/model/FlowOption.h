#pragma once
// What an option of a group step holds, for both kinds of group (the
// alternative group, ALTG_OPTION, and the branch group, BRANCH_OPTION): the
// run of steps of the option on its route, the choice variable shared by the
// options of the group (one bin per option, whose value is the option's id)
// and the group step that lists the option. The process-flow passes fill the
// fields after construction. Each kind numbers its options on its own.
#include <string>
#include <utility>

class RandomVariable;
class Route;
class Step;

class FlowOption {
 public:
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

 protected:
  FlowOption(std::string name, Route* route, int id)
      : name_(std::move(name)), id_(id), route_(route) {}

 private:
  std::string name_;
  int id_;
  Route* route_;
  Step* first_step_ = nullptr;
  Step* last_step_ = nullptr;
  RandomVariable* choice_ = nullptr;
  Step* group_step_ = nullptr;
};
