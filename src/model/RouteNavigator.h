#pragma once
// Where a lot stands on its route and what lies ahead of it: step names, the
// step n steps ahead, its stage and group, the equipment able to run it, and
// how far the lot is from the end of its route. Read-only queries on the
// model store, run on the simulation thread for every dispatch: the walks
// follow the steps' next-step links without allocating and without looking
// anything up by name. A walk never takes more hops than the store has step
// slots, so links that data closed into a loop end it instead of hanging it.
//
// A lot knows its position by ids. An id is in range when it indexes the
// store's vector, registered when its slot also holds a record. The empty
// string and -1 stand for "no answer".
#include <string>
#include <vector>

class Equipment;
class EquipmentStateView;
class Lot;
class ModelData;
class Route;
class Step;

class RouteNavigator {
 public:
  // What GetStepAheadEquipment answers when there is no step.
  static constexpr int kNoStep = 2147483647;

  explicit RouteNavigator(const ModelData& model) : model_(model) {}

  // The name of the outermost group step of the step; "" when unregistered.
  std::string GetStepName(int step_id) const;
  std::string GetLotStepName(const Lot* lot) const;

  // The step n steps ahead of the lot, null when none. A lookahead below 1
  // prints "Get Next Step but given invalid future lookahead" and counts as
  // 1. A lot whose step slot is empty enters at the route's entry step.
  const Step* FindStepAhead(const Lot* lot, int n) const;
  int GetNextStepId(const Lot* lot, int n) const;            // -1 when none
  std::string GetNextStepName(const Lot* lot, int n) const;  // own name
  // As above, with "Get Stage but given invalid future lookahead".
  std::string GetStageAheadName(const Lot* lot, int n) const;
  std::string GetNextStepStageName(const Lot* lot) const;
  std::string GetNextStepGroupName(const Lot* lot) const;

  // Appends the equipment of the group of the lot's current step.
  void GetLotStepEquipment(const Lot* lot, std::vector<Equipment*>& out,
                           const EquipmentStateView& state) const;
  // Appends the equipment able to run the step n steps ahead (n <= 0: the
  // current step) and returns its global id; kNoStep when there is none.
  // Steps from the route's first step as stored when the lot's step slot is
  // empty. Prints "Route Not Found <lot id>" / "Step Not Found <step id>" for
  // ids out of range.
  int GetStepAheadEquipment(const Lot* lot, int n, std::vector<Equipment*>& out,
                            const EquipmentStateView& state) const;

  // Appends the ids of the step's sub-steps; nothing for a sub-step itself.
  void GetSubStepIds(int step_id, std::vector<int>& out) const;

  int GetRouteLastMaskLayer(const Lot* lot) const;  // 0 when none
  int GetRemainingMaskLayers(const Lot* lot) const;
  // Steps of the route from the lot's step (included) to its end; -1 when
  // the lot or its step is missing.
  int GetRemainingStepCount(const Lot* lot) const;

 private:
  // The next-step rule with the message for a lookahead below 1.
  const Step* StepAhead(const Lot* lot, int n, const char* message) const;
  // Follows `hops` next-step links from `step`; null when one is missing or
  // the walk outlasts the store's step slots.
  const Step* Follow(const Step* step, int hops) const;
  const Step* RegisteredStep(const Lot* lot) const;

  const ModelData& model_;
};
