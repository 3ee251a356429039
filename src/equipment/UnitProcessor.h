#pragma once
// The model of single-lot equipment (processor types 0 to 2): the tool takes
// lots one at a time from its queue and runs each through load, process and
// unload. Two times per lot set its throughput: the process time (how long
// the lot stays in process) and the interval (how long until the next lot
// may start), so up to `capacity` lots are in process at once, each started
// one interval after the previous one.
//
// Invariants: 0 <= free_capacity_ <= capacity outside a litho cluster; each
// start takes one unit and clears idle_, each process completion (or rejoin
// after an interruption) gives one back, each interval completion sets
// idle_. Dispatch, and the start of loads, processes and unloads, happen
// only at the end of an instant, after every event of that instant.
//
// Downs and usage counters: UnitProcessorDowns.cpp.
#include <cstdint>
#include <set>
#include <optional>
#include <vector>

#include "equipment/KeptPlans.h"
#include "equipment/Machine.h"
#include "equipment/SetupRecordGate.h"
#include "model/Equipment.h"

class EquipmentCounter;
class OperatorGroup;
class Recipe;
class Shift;

class UnitProcessor : public Machine {
 public:
  UnitProcessor(Equipment* equipment, const RunServices& services);

  void endOfStep() override;
  // Outside a litho cluster and the agent's dispatch modes.
  bool MayRelayWake() const override;
  void AddInitialWip(WipLot* row, Lot* lot) override;
  // Places the start-of-run lots in process on the equipment; a lot that
  // cannot be placed (no capacity, another group, no reticle, equipment
  // down) is sent to its step's group instead.
  void LoadInitialWip(const std::set<EquipmentGroup*, RecordIdLess>& groups) override;
  void NotImplemented() override { StopNotImplemented(); }
  void ConsumeCapacity() override;
  void ReleaseCapacity() override;

  // Starts at most one lot of the queue: the dispatch decision orders it,
  // then the first lot that passes every check is started. A litho cluster
  // calls it with self dispatch cleared.
  void DispatchAndStart();

 protected:
  EventFate HandleEventType(SimEvent* ev) override;

 private:
  void RunEndOfStep();
  enum class Activity { kLoad, kProcess, kUnload };
  // The operator group that takes the step now: the first usable candidate
  // of the shifts in force, with what it needs on the equipment; null when
  // none is usable.
  struct OperatorChoice {
    OperatorGroup* group = nullptr;
    Shift* shift = nullptr;
    int32_t count = 0;
    const Equipment::OperatorNeed* need = nullptr;
  };
  bool ChooseOperatorGroup(Activity activity, OperatorChoice& choice);

  void StartLot(Lot* lot);
  void StartPendingLoads();
  void StartLoad(Lot* lot, const OperatorChoice& choice);
  void StartPendingProcesses();
  SimEvent* ScheduleProcessComplete(Lot* lot, int64_t start, int64_t end);
  SimEvent* ScheduleIntervalComplete(Lot* lot, int64_t time);
  // Virtual batching: the lots started in a row are counted in runs of the
  // equipment's lot count, and every lot of a run but the last lets the
  // next one start earlier by the equipment's reduction (never before it
  // starts itself). The interval of a lot just started, in seconds.
  int64_t VirtualBatchInterval(int64_t interval);
  void StartPendingUnloads();
  void ScheduleUnloadComplete(Lot* lot, const OperatorChoice& choice, int64_t time);

  void CompleteLoad(SimEvent* ev);
  void CompleteInterval(SimEvent* ev);
  void CompleteProcess(SimEvent* ev);
  void CompleteUnload(SimEvent* ev);
  void EndBank(SimEvent* ev);
  void RejoinQueue(SimEvent* ev);
  void ReleaseOperators(SimEvent* ev);
  void CompleteSetup(SimEvent* ev);
  // A lot's setup: its end event, and its start record unless the gate
  // holds it back.
  SimEvent* StartLotSetup(Lot* lot, Setup* setup, int64_t setup_time);
  void WriteHeldSetupStart(const SetupRecordGate::Start& start);

  // Downs and usage counters (UnitProcessorDowns.cpp).
  // Unloads the lots done with processing at once, then sends the down.
  void StartDown(const SimEvent& down) override;
  // When the tool will be free: its first process end, else a guess from
  // the lots it holds or processes; never before now + 1 when it has none.
  int64_t EstimateFreeTime() override;
  // A lot starts processing for `duration` seconds: every counter of the
  // lot's recipe (or of any recipe) counts, and one at a limit calls its
  // maintenance down and starts again from 0.
  void UpdateUsageCounters(Lot* lot, int64_t duration);
  void ResetUsageCounter(const Recipe* recipe, const EquipmentCounter* counter,
                         std::optional<double>& value);

  // Whether the schedule of a schedule-driven equipment lets the lot start
  // now; `stop` is set when no lot may start before the schedule's time.
  bool IsScheduleOpen(Lot* lot, bool& stop);
  // One lot record of this equipment at time, without chambers.
  void Record(const Lot* lot, StatEventType type, const OperatorGroup* group, const Shift* shift,
              int32_t count, int64_t time);
  // The booking records: CONSUME_OPERATOR_EVENT, and RELEASE_OPERATOR_EVENT at
  // once when no release was scheduled.
  void RecordBooking(const Lot* lot, const OperatorChoice& choice, const SimEvent* release);
  // Start-of-run lots: the checks that keep a lot off the equipment, and
  // the way it goes to its group instead.
  bool CanPlaceInitialLot(Lot* lot, const std::set<EquipmentGroup*, RecordIdLess>& groups);
  void PlaceInitialLot(WipLot* row, Lot* lot);
  void RequeueInitialLot(Lot* lot);

  // Sees every setup record of the equipment but a litho cluster chain's
  // (a start and its end together).
  SetupRecordGate setup_records_;
  // The rest of the queue once a dispatch walk changes the queue, reused so
  // that a dispatch allocates nothing once it has grown.
  std::vector<Lot*> walk_;
  std::vector<int> schedule_batches_;
  // What each lot's interval took from a schedule-driven tool's plan.
  KeptPlans kept_plans_;
  // Gives the lot's kept plan back (with `restore`) and forgets it.
  void SettleTakenPlan(const Lot* lot, bool restore);
  // The lots of the current virtual batch started so far.
  int32_t virtual_batch_started_ = 0;
};
