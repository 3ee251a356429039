#pragma once
// FindStep and FindEndStep for a load-time pass that looks up many step names
// of few routes (the rework and split-and-merge passes name a step of some
// route on every row). Each route is walked once, on its first lookup, and
// every head step the walk meets is filed under its name; a lookup then costs
// one hash probe instead of a walk along the route. The answers are exactly
// those of FindStep and FindEndStep, the walk being the same
// (StepFinder::VisitedHeads).
//
// The index holds what the links were at the first lookup of a route: it is
// meant for passes that change no link and for the length of one pass. Its
// keys view the names of the head steps, so it must not outlive the store's
// records.
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/StepFinder.h"

class Route;
class Step;

class StepNameIndex {
 public:
  // Null for a null route or a name the walk does not meet. A route without
  // steps ends the run, as FindStep does.
  Step* FindStep(const Route* route, const std::string& step_name, const std::string& sub_step);
  Step* FindEndStep(const Route* route, const std::string& step_name,
                    const std::string& sub_step);

 private:
  Step* Find(const Route* route, const std::string& step_name, const std::string& sub_step,
             StepFinder::End end);

  using Heads = std::unordered_map<std::string_view, Step*>;
  // The first head step of each name the route's walk meets.
  const Heads& HeadsOf(const Route* route);

  std::unordered_map<int, Heads> heads_by_route_;  // by route id
};
