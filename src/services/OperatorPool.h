#pragma once
// Operators and shifts. A group is on duty from the StartShift of a shift it
// works in to the EndShift of that shift. The model's default operator group
// stands for work that needs no operator and is never on duty.
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

class Equipment;
class FactoryState;
class ModelData;
class OperatorGroup;
class Shift;
struct SimEvent;

class OperatorPool {
 public:
  OperatorPool(const ModelData& model, const FactoryState& factory)
      : model_(model), factory_(factory) {}

  // The shift begins for the group with count free operators and none on
  // break. Events that were left waiting for the group when its previous
  // shift ended, or that were parked while it was off duty, are put back
  // into the event list at the factory clock, so that no lot waits for an
  // operator forever.
  void StartShift(Shift* shift, OperatorGroup* group, int32_t count);
  // The shift ends for all its groups: they go off duty. Their waiting
  // events stay parked for their next shift start, except the parked break
  // starts of this shift, which end with it and go back to their pool.
  void EndShift(Shift* shift);
  // The free operators; -1 for a group off duty.
  int32_t GetOperatorAvailable(const OperatorGroup* group) const;
  // True for null and the default operator group; otherwise whether the
  // group has at least count free operators.
  bool HasOperators(const OperatorGroup* group, int32_t count) const;
  // Null for the default operator group and a group off duty.
  Shift* GetOperatorShift(const OperatorGroup* group) const;
  // Take and give back operators of the group in the shift. Nothing happens
  // for a group off duty, the default operator group or a shift that is not
  // the group's current one. Taking more than are free prints "<group>unable
  // to consume operator " and stops the run; giving back beyond the group's
  // count in the shift prints "unable to release operator, capacity more
  // than in the shift <shift>" and stops the run.
  void ConsumeOperator(OperatorGroup* group, const Shift* shift, int32_t count);
  void ReleaseOperator(OperatorGroup* group, const Shift* shift, int32_t count);
  // Operators in the group's current shift and on break in it; a group
  // never seen reads 0 (and is entered with 0, without going on duty).
  int32_t GetShiftOperators(const OperatorGroup* group);
  int32_t GetBreakOperators(const OperatorGroup* group);
  void AddBreakOperators(const OperatorGroup* group, int32_t count);
  void ResetBreakOperators(const OperatorGroup* group);
  // Events waiting for operators of the group, first in first out. A parked
  // event is not in the event list; whoever pops it re-times and inserts it.
  void AddOperatorWaitingEvent(const OperatorGroup* group, SimEvent* ev);
  SimEvent* PopOperatorWaitingEvent(const OperatorGroup* group);
  // Objects (by simulation-object id) holding a repair that waits for
  // operators and that only retry it when woken. Whoever frees operators,
  // or brings them on duty or back from a break, takes the list and wakes
  // each one; an object still short of operators files itself again.
  void AddRepairWaiter(int32_t object_id);
  std::vector<int32_t> TakeRepairWaiters();
  // The compliance score of the loading operators of the equipment: the
  // best score of its groups in the last active shift where any score is
  // positive; 1.0 when none is.
  double GetOperatorFactor(const Equipment* equipment) const;
  // The shifts in progress, in the order they started.
  std::vector<Shift*> GetActiveShifts() const { return active_shifts_; }
  const std::vector<Shift*>& ViewActiveShifts() const { return active_shifts_; }

 private:
  bool IsDefaultGroup(const OperatorGroup* group) const;
  // The group's free operators when a request for the shift concerns it:
  // null for a group off duty, the default operator group or another shift
  // than the group's current one.
  int32_t* FreeOperatorsInShift(const OperatorGroup* group, const Shift* shift);

  const ModelData& model_;
  const FactoryState& factory_;
  // A group is on duty while it is a key of available_operators_ and
  // current_shift_. The tables are only looked up, never walked, so their
  // pointer keys decide no order.
  std::unordered_map<const OperatorGroup*, int32_t> shift_operators_;
  std::unordered_map<const OperatorGroup*, int32_t> available_operators_;
  std::unordered_map<const OperatorGroup*, int32_t> break_operators_;
  std::unordered_map<const OperatorGroup*, Shift*> current_shift_;
  std::unordered_map<const OperatorGroup*, std::deque<SimEvent*>> operator_waiting_events_;
  std::vector<Shift*> active_shifts_;
  std::vector<int32_t> repair_waiters_;
};
