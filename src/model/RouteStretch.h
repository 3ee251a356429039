#pragma once
// The two route walks behind the flow-control tables (push-pull segments,
// time windows, kanbans) that name a stretch of a route by its two ends.
//
// CollectCoveredSteps: the steps a stretch covers. The start step, then its
// successors while their position is not beyond the end step's; a branch or
// alternative group step met on the way stands for the first step of its
// first option (later options are not covered; an alternative group step has
// no position, so the step it stands for is the one measured). Steps are
// compared by position only, so
// every step between the two ends is covered whatever its name, and a stretch
// whose two ends share a position covers the start and what follows it at
// that position. The caller makes sure the end does not lie before the start.
//
// CollectAlternativeSteps: a step inside an option of an alternative group
// stands for the step of the same name in every option of the group (the
// same STEP and SUB_STEP: the same head step and the same route-step name).
// The result holds one step per option that has one, in the group's option
// order; a step in no option gives itself alone. An alternative step is
// taken as its route step. Each option is searched from its first step up
// to its last step's position; meeting a step that is not a plain route step
// on the way prints "in vague alternative option" and ends the run.
//
// Both walk the next-step links, which data can close into a loop: a walk
// ends at the first step it meets again. Load-time only; they read the
// model and change nothing.
#include <vector>

class Route;
class Step;

std::vector<Step*> CollectCoveredSteps(const Route* route, Step* start, const Step* end);
std::vector<Step*> CollectAlternativeSteps(Step* step);
