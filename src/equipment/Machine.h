#pragma once
// The equipment model base: one simulation object per equipment record,
// built by the manufacturing manager. It holds what every equipment model
// shares: the plug-in entry points and dispatch policy, the random streams
// of travel times and counter downs, the lots on their way through the
// machine (pending load, process and unload lists with their chamber masks,
// the per-lot registry of scheduled events, the sorted in-process events),
// the setup state, the event-handler frame and the ways a machine wakes its
// groups (SignalDispatch).
//
// The machine owns its containers but none of the lots, events or records
// they point to: events belong to the kernel's pools, lots to the factory
// state and the manager, records to the model store. Simulation thread only.
//
// Machine time ("now" in every machine operation) is the later of the
// object's clock and the time of the last handled event.
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "equipment/DispatchRecordHold.h"
#include "equipment/LotRecordCache.h"
#include "equipment/DispatchPlugin.h"
#include "equipment/LotListSnapshot.h"
#include "equipment/LotPendingEvents.h"
#include "kernel/InlineVector.h"
#include "kernel/SimObj.h"
#include "kernel/EventCounts.h"
#include "services/LotMover.h"
#include "services/RunServices.h"
#include "model/ChamberMask.h"
#include "model/ProcessTimeEntryCache.h"
#include "model/RandomStream.h"
#include "model/RecordIdLess.h"
#include "stats/StatEventType.h"

class BatchSetup;
class Chamber;
class Equipment;
class EquipmentCounter;
class EquipmentGroup;
class Kanban;
class Lot;
class OperatorGroup;
class ProcessTimeQuery;
class Recipe;
class RecipeGroup;
class Reticle;
class Route;
class RouteStreams;
class ScheduledDown;
class Setup;
class Shift;
struct ReleaseOperatorData;
class StatRecord;
class Step;
class TimeWindow;
class WakeRelay;
class WipLot;

class Machine : public SimObj {
 public:
  // The chamber mask of work that concerns no chamber. A string object, not
  // a literal: the record writers and pending lists take masks by reference,
  // and a literal would build a temporary string for every record.
  inline static const std::string kNoChamberMask{"000000000000000000"};

  // What an event handler did with the event it was given.
  enum class EventFate {
    kFree,       // handled; the frame gives the record back to its pool
    kKept,       // handled; the handler kept the record (re-inserted or parked)
    kNoHandler,  // the model has no handler for the type: the run stops
  };

  // Builds the machine of the equipment: streams, busy-until time, initial
  // setup, toggle group, the plug-in entry points and, with a plug-in
  // configured, the dispatch policy (a policy the library lacks ends the
  // run).
  Machine(Equipment* equipment, const RunServices& services);
  ~Machine() override;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Equipment* GetEquipment() const { return equipment_; }
  const RunServices& GetServices() const { return services_; }
  // The equipment record's values, which the agent's commands may change.
  bool IsHomogeneous() const;
  int GetDispatchMode() const;

  // ---- The event frame. Checks that time does not flow backward (a line
  // ending ";event flow backward " stops the run), takes the event's time,
  // marks the instant as handled, counts the type, hands the event to the
  // model's HandleEventType and gives the record back unless kept. A type
  // without a handler prints "<equipment> : no handler <type>" and stops.
  void handleEvent(SimEvent* ev) final;
  void endOfStep() override = 0;
  // "equipment <name>", for the kernel's messages about an object.
  void print(std::ostream& os) const override;

  // ---- The model's operations.
  virtual void AddInitialWip(WipLot* row, Lot* lot) = 0;
  virtual void LoadInitialWip(const std::set<EquipmentGroup*, RecordIdLess>& groups) = 0;
  // Nothing calls it; every model prints " not implement" and stops.
  virtual void NotImplemented() = 0;
  virtual void ConsumeCapacity() = 0;
  virtual void ReleaseCapacity() = 0;
  // Idle: no lot started since the tool last became free to start one (the
  // interval's end on a unit tool, the last unit back otherwise).
  bool IsIdle() const { return idle_ != 0; }
  void SetIdle(bool idle) {
    idle_ = idle ? 1 : 0;
    if (idle) WakeSelf();
  }
  bool HasFreeCapacity() const { return free_capacity_ > 0; }
  int32_t GetFreeCapacity() const { return free_capacity_; }

  // ---- Time and events.
  int64_t GetSimTime() const {
    return getSimTime() > last_event_time_ ? getSimTime() : last_event_time_;
  }
  // A negative time is the kernel error "Invalid simultime"; otherwise the
  // clock and the last event time become t and the factory clock follows.
  void SetSimTime(int64_t t);
  void CountEvent(int type) { event_counts_.Add(type); }
  const EventCounts& GetEventCounts() const { return event_counts_; }
  // A pooled record of the type from this machine to target at time. Types a
  // machine never sends print "Machine::createEvent -> Unknown event type:
  // <type>" and stop; a negative time prints the invalid-timestamp line and
  // ends the process with the negative-time exit code. The caller fills the
  // payload and schedules the event.
  SimEvent* createEvent(int type, int64_t time, SimObj* target);
  // A SIGNAL_SIMOBJ_EVENT to itself at t, when t lies after now and the
  // manager's signal guard allows it.
  void SignalSelfAt(int64_t t);

  // ---- Events scheduled for a lot and not handled yet, by lot id. Kept as
  // generation-checked references: an event that fired and went back to its
  // pool is never reached through this registry.
  void AddLotPendingEvent(const Lot* lot, SimEvent* ev);
  // Drops the lot's entry with its last event.
  void RemoveLotPendingEvent(const Lot* lot, const SimEvent* ev);
  void DropLotPendingEvents(const Lot* lot);
  // The lot's live events, in the order they were added.
  std::vector<SimEvent*> GetLotPendingEvents(const Lot* lot) const;

  // ---- LOT_COMPLETE_PROCESS_EVENT records of the lots in process, kept in
  // event order (earliest first).
  void InsertProcessEvent(SimEvent* ev);
  void RemoveProcessEvent(const SimEvent* ev);
  SimEvent* FirstProcessEvent() const {
    return in_process_events_.empty() ? nullptr : in_process_events_[0];
  }
  // The first event not cancelled whose mask has '1' at the chamber's
  // position (1 to 18); null when none.
  SimEvent* FindProcessEventForChamber(const Chamber* chamber) const;
  size_t CountProcessEvents() const { return in_process_events_.size(); }

  // ---- The three pending lists. Adding a lot already listed prints
  // "<now> duplicate lot in pending <load|process|unload> list, eq:<name>,
  // lot:<id>" and stops the run; a mask other than kNoChamberMask is kept
  // for the lot. Removing a lot also forgets its mask.
  void AddPendingLoadLot(Lot* lot, const std::string& mask);
  void AddPendingProcessLot(Lot* lot, const std::string& mask);
  void AddPendingUnloadLot(Lot* lot, const std::string& mask);
  bool RemovePendingLoadLot(const Lot* lot);
  bool RemovePendingProcessLot(const Lot* lot);
  bool RemovePendingUnloadLot(const Lot* lot);
  std::vector<Lot*> GetPendingLoadLots() const {
    return {pending_load_lots_.begin(), pending_load_lots_.end()};
  }
  std::vector<Lot*> GetPendingProcessLots() const {
    return {pending_process_lots_.begin(), pending_process_lots_.end()};
  }
  std::vector<Lot*> GetPendingUnloadLots() const {
    return {pending_unload_lots_.begin(), pending_unload_lots_.end()};
  }
  int CountPendingLoadLots() const { return static_cast<int>(pending_load_lots_.size()); }
  int CountPendingProcessLots() const { return static_cast<int>(pending_process_lots_.size()); }
  int CountPendingUnloadLots() const { return static_cast<int>(pending_unload_lots_.size()); }
  // kNoChamberMask when none is kept.
  const std::string& GetLoadChamberMask(const Lot* lot) const;
  const std::string& GetProcessChamberMask(const Lot* lot) const;
  const std::string& GetUnloadChamberMask(const Lot* lot) const;
  void EraseLoadChamberMask(const Lot* lot);
  void EraseProcessChamberMask(const Lot* lot);
  void EraseUnloadChamberMask(const Lot* lot);

  // ---- Setups. The lot's setup is done and the equipment is in the setup;
  // a non-null setup also becomes the factory state's setup of the equipment
  // with the lot's recipe.
  void SetCurrentSetup(Lot* lot, Setup* setup);
  Setup* GetCurrentSetup() const { return current_setup_; }
  void SetCurrentSetupOnly(Setup* setup) { current_setup_ = setup; }
  bool IsSetupDone(const Lot* lot) const;
  void RemoveSetupDone(const Lot* lot);
  void ClearSetupDone() { setup_done_lots_.clear(); }

  // Stores the group here and as the equipment's toggle group in the
  // factory state.
  void SetToggleGroup(RecipeGroup* group);
  RecipeGroup* GetToggleGroup() const { return toggle_group_; }

  // True while the manager's state of the equipment is IDLE or BUSY.
  bool IsUp() const;

  // ---- Waking groups and machines.
  // The machine's bit in the manager's ready set: lots wait in a pending
  // list, or the equipment is up, has queued lots, free capacity, is idle
  // and may produce.
  // Sets the machine's quiet mark (MachineStates) when its own state rules
  // out any work.
  void UpdateReadyBit();
  // The same, for a caller that knows whether the queue the machine
  // dispatches from holds a lot.
  void UpdateReadyBit(bool queue_holds_lots);
  // The machine's own part of the ready bit: lots on a pending list that
  // its end of the instant may move on (HasPendingWork), or idle, free
  // capacity, up and allowed to produce.
  bool HasPendingLots() const {
    return !pending_load_lots_.empty() || !pending_process_lots_.empty() ||
           !pending_unload_lots_.empty();
  }
  // Lots on a pending list, less the lots waiting to process on a model
  // that starts none before its own setup for the lot is done: only the
  // machine's own setup completion frees such a lot, and that event wakes
  // the machine. Without this, a tool loaded ahead of its setup would be
  // registered by every wake-up of its group until the setup ends.
  bool HasPendingWork() const {
    if (!pending_load_lots_.empty() || !pending_unload_lots_.empty()) return true;
    if (process_waits_for_setup_ == 0) return !pending_process_lots_.empty();
    for (const Lot* lot : pending_process_lots_) {
      if (IsSetupDone(lot)) return true;
    }
    return false;
  }
  bool MayStartLots() const {
    return IsIdle() && HasFreeCapacity() && production_allowed_ != 0 && IsUp();
  }
  // Whether the machine's end of the instant, with nothing on its pending
  // lists and its queue empty, does nothing at all: then a group's wake-up
  // may hand it on by a relay (equipment/WakeRelay.h).
  virtual bool MayRelayWake() const { return false; }
  // The relay told when this machine's end of the instant is over; none
  // once told.
  void SetWakeRelay(WakeRelay* relay) { wake_relay_ = relay; }
  // Tells the equipment groups that something they wait for changed. With
  // a resource (operator group, reticle, kanban or time window) the groups
  // that use it get one SIGNAL_SIMOBJ_EVENT each at the later of now and
  // time, as far as the signal guard allows. Without one, this equipment's
  // groups and (when ready) the machine itself are registered for the end of
  // the current instant; time plays no part then.
  void SignalDispatch(const OperatorGroup* operator_group, const Reticle* reticle,
                      const Kanban* kanban, const TimeWindow* window, int64_t time);
  void SignalDispatch() { SignalDispatch(nullptr, nullptr, nullptr, nullptr, 0); }

  // Moves the lot to the step: route sets, position, cleared reticle and
  // blocked marks, agent order reset, and the stage counts when the stage
  // changes.
  void SetLotStep(Lot* lot, const Step* step);

  // ---- Plug-in. Binds the dispatch policy ("Start" for equipment with
  // dispatch rules, else "FIFODispatch") from the configured library; only
  // with a plug-in configured. A library that does not load or lacks the
  // policy prints "<equipment> not able to load <policy>" and stops the run.
  void LoadDispatchPolicy();
  const std::string& GetPolicyName() const { return policy_name_; }
  const std::string& GetPluginPath() const { return plugin_path_; }
  bool HasDispatchPolicy() const { return policy_ != nullptr; }
  // Each call is skipped when the library does not export the entry point.
  void CallDispatchPolicy();
  void HookLotStartProcess(Lot* lot) { CallLotHook(hook_start_process_, lot); }
  void HookLotCompleteProcess(Lot* lot) { CallLotHook(hook_complete_process_, lot); }
  void HookLotCompleteInterval(Lot* lot) { CallLotHook(hook_complete_interval_, lot); }
  void HookLotCompleteUnload(Lot* lot) { CallLotHook(hook_complete_unload_, lot); }
  void HookLotStartTimeWindow(Lot* lot) { CallLotHook(hook_start_time_window_, lot); }
  void HookLotEndTimeWindow(Lot* lot) { CallLotHook(hook_end_time_window_, lot); }
  void HookLotCompleteSchedule(Lot* lot) { CallLotHook(hook_complete_schedule_, lot); }
  void ClearLotValue(Lot* lot);
  bool HasBatchIdFunction() const { return get_batch_id_ != nullptr; }

  // ---- Statistics records. Each builds one record at now (unless a time
  // is given) and submits it; none fails, and a missing object leaves its
  // fields at the record's defaults.
  // The groups a step's lots are queued in: its sub-steps' groups, else the
  // group of its first member, else its own.
  // Appends to group_ids, which may then hold an id more than once.
  static void CollectStepGroups(const Step* step, std::vector<int32_t>& group_ids);
  // Appends the groups of the start steps of the kanban and of every kanban
  // sharing its name (and so its slots).
  static void CollectKanbanStartGroups(const ModelData& model, const Kanban& kanban,
                                       std::vector<int32_t>& group_ids);
  // The lot's own fields every lot record carries: ids, quantities, product,
  // fab, and its step with the group steps above it, lowest first.
  static void FillLotBlock(StatRecord& record, const Lot* lot);
  // The lot's statistic-variable values at its step (the four value ids),
  // for the lot type the caller read.
  static void FillStatVariables(StatRecord& record, const Lot* lot, int32_t lot_type,
                                const Step& step, const ModelData& model);
  // Of those, the ones that belong to the lot itself rather than to its
  // product, route and step: what a record copied from a kept step part
  // (LotRecordCache) still needs.
  // With read_part_only, the fields of the record's tail are left alone
  // (StatRecord::NewReadPart).
  static void FillLotOwnFields(StatRecord& record, const Lot* lot, const ModelData& model,
                               bool read_part_only = false);
  // The lot block and its step's fields (setup, options, statistic-variable
  // values, work centres): what a record part kept for the lot's product,
  // route, lot type and step (LotRecordCache) is taken from. Every lot
  // record of the run fills its kept part through here.
  static void FillStepPart(StatRecord& record, const Lot* lot, int32_t lot_type,
                           const ModelData& model);
  // A lot's event on an equipment. Operator fields only for an operator
  // group other than "DEFAULT_NO_VALUE"; the extra record is a time window.
  // The record of operators given back at `time`, written from the ids the
  // booking took (lot, batch, and the down of a maintenance's booking), never
  // from the booked lot: operators held past the end of a lot's step come
  // free after the lot, or the batch standing for it, may have gone.
  void RecordOperatorRelease(const ReleaseOperatorData& data, int64_t time);
  void RecordLotEvent(int32_t reference_id, int32_t reference_int, const Lot* lot,
                      int32_t parent_lot_id, const Equipment* equipment, const Chamber* chamber,
                      const std::string& mask, const Shift* shift,
                      const OperatorGroup* operator_group, int32_t operator_count,
                      StatEventType type, int64_t time, const TimeWindow* extra);
  // A lot's processing. A time of 60 or less stands for now; value is the
  // throughput factor, second_value the remaining share of the processing.
  void RecordLotProcessEvent(const Lot* lot, int32_t reference_int, StatEventType type,
                             const std::string& mask, double value, double second_value,
                             int64_t time, int32_t batch_count);
  // A down or up: down kind 4 turns MACH_DOWN_EVENT into
  // TOGGLE_START_IDLE_EVENT and MACH_UP_EVENT into TOGGLE_END_IDLE_EVENT.
  void RecordEquipmentEvent(int32_t down_id, const Equipment* equipment, int32_t group_id,
                            const Chamber* chamber, StatEventType type, int32_t down_kind,
                            const std::string& text, double value);
  void RecordSetupEvent(const Recipe* recipe, StatEventType type, const EquipmentCounter* counter,
                        double value);
  // Nothing for a null lot.
  void RecordKanbanEvent(const Lot* lot, StatEventType type, const Kanban* kanban,
                         int32_t free_slots);
  void RecordScrap(const Lot* lot, int32_t wafers);
  // A ranking of the queue: its length, for the equipment statistics.
  void RecordDispatchCalc(int32_t queue_length, int64_t time);
  // Writes a decision as a record of its own.
  auto DispatchDecisionWriter() {
    return [this](const DispatchRecordHold::Decision& decision) {
      RecordDispatchCalc(decision.queue_length, decision.time);
    };
  }
  // While the returned scope lives, a ranking's decision waits for the
  // queue end of the lot it starts, which then carries it
  // (DispatchRecordHold); a walk of the ranked queue opens one.
  auto HoldDispatchRecords() {
    return DispatchRecordHold::Scope(dispatch_records_, DispatchDecisionWriter());
  }
  void RecordWorkload(const Lot* lot, double workload, const EquipmentGroup* workload_group);
  // The record type of a down's arrival by down kind: 0 SD, 1 ENG, 3 NST,
  // 4 TG, anything else UD.
  static StatEventType DownKindStatType(int down_kind);

  // ---- Plain accessors.
  // The machine dispatches at the end of the instant by itself; the build
  // clears it for litho-cluster members, whose chain decides.
  bool IsDispatchAllowed() const { return self_dispatch_ != 0; }
  void SetDispatchAllowed(bool on) { self_dispatch_ = on ? 1 : 0; }
  bool IsProductionAllowed() const { return production_allowed_ != 0; }
  void SetProductionAllowed(bool on) {
    production_allowed_ = on ? 1 : 0;
    if (on) WakeSelf();
  }
  int64_t GetReticleWaitStart() const { return reticle_wait_start_; }
  void SetReticleWaitStart(int64_t time) { reticle_wait_start_ = time; }
  int64_t GetDecisionDeadline() const { return decision_deadline_; }
  void SetDecisionDeadline(int64_t time) { decision_deadline_ = time; }
  bool GetDecisionSignal() const { return decision_signal_ != 0; }
  void SetDecisionSignal(bool on) { decision_signal_ = on ? 1 : 0; }
  int64_t GetLastRankTime() const { return last_rank_time_; }
  void SetLastRankTime(int64_t time) { last_rank_time_ = time; }
  int64_t GetRankSkipCount() const { return rank_skip_count_; }
  void SetRankSkipCount(int64_t count) { rank_skip_count_ = count; }
  int64_t GetLastDispatchTime() const { return last_dispatch_time_; }
  void SetLastDispatchTime(int64_t time) { last_dispatch_time_ = time; }
  RandomStream& GetTravelStream() { return streams_->travel; }
  RandomStream& GetDownStream() { return streams_->down; }
  std::set<EquipmentGroup*, RecordIdLess>& RegroupedGroups() { return regrouped_groups_; }

  // ---- Shared resources of a lot (MachineResources.cpp).
  // Schedules the MACH_COMPLETE_SETUP_EVENT of the setup at now + setup
  // time and writes the setup's start record.
  SimEvent* StartSetup(const Equipment* equipment, Lot* lot, Setup* setup, int64_t setup_time);
  // The same event without the start record.
  SimEvent* ScheduleSetupEnd(Lot* lot, Setup* setup, int64_t setup_time);
  // Writes a record of keys alone, as RecordLotEvent does for a kind whose
  // readers read only its keys (StatRecordDemand::Need::kKey).
  void RecordKeys(StatEventType type, int64_t time, int32_t lot_id, int32_t setup_id,
                  int32_t reference_id, int32_t reference_int, const Equipment* equipment);
  // Whether records of the kind are written as keys alone in this run.
  bool RecordsKeysOnly(StatEventType type) const;
  // Takes count operators of the group and schedules their RELEASE_OPERATOR_EVENT
  // at time; nothing for no group or the default operator group. The value
  // keys a booking that is not for a lot.
  SimEvent* ScheduleOperatorRelease(int32_t reference_int, Lot* lot, OperatorGroup* group,
                                    Shift* shift, const Equipment* equipment, int64_t time,
                                    int32_t count, int32_t value);
  // What follows operators of the group given back on this machine at now,
  // whatever the model: the oldest event parked for the group goes back into
  // the event list at now, the equipment groups that use the group are
  // signalled, and the down scheduler looks again at the downs waiting for
  // maintenance operators.
  void WakeOperatorWaiters(OperatorGroup* group, int64_t now);
  // Kanbans, only with kanbans configured; the step is the lot's (its route
  // step for a sub-step). Consume takes a slot of every kanban registered at
  // the step that the lot is not inside; ReleaseStep gives back those the lot
  // holds; ReleaseLot gives back every kanban held (leaving) or those ending
  // at the step. Take/Return hold slots on trial, recording nothing.
  void ConsumeStepKanbans(Lot* lot);
  void ReleaseStepKanbans(Lot* lot);
  void ReleaseLotKanbans(Lot* lot, bool leaving);
  void TakeStepKanbans(Lot* lot);
  void ReturnStepKanbans(Lot* lot);
  // The reticle of the lot's step, when it names a known one. A reticle that
  // cannot be given back prints "Lot:<id>, Eqt:<id>" and stops the run.
  void GrabReticle(Lot* lot);
  void ReturnReticle(Lot* lot);

  // ---- Time windows (MachineTimeWindows.cpp), only with time windows
  // configured. Start opens the windows starting at the lot's step; the
  // expiries (levels 0, 1, 2 at the constraint and the two trigger times,
  // a missing trigger standing for the one before) are scheduled at unload
  // and watched under the lot. End closes the windows ending at the step,
  // or every open window when the lot leaves, and wakes the groups of the
  // related windows. Expire handles TIME_WINDOW_EXPIRE_EVENT: levels 0-2
  // mark the lot's family and record the expiry for the family's head (the
  // lot the window holds), level 3 (schedule dispatch) is a lot's hourly
  // processing tick.
  void StartTimeWindows(Lot* lot);
  void ScheduleTimeWindowExpiries(Lot* lot);
  void EndTimeWindows(Lot* lot, bool leaving);
  void ProcessTimeWindowExpire(SimEvent* ev);

  // ---- Lot transitions (MachineLotTransitions.cpp).
  // A dispatched lot leaves the queue; a childless child also withdraws its
  // parent, cancels the parent's pending group arrival and hold end and
  // moves it to the child's step.
  void RemoveLotFromQueue(Lot* lot);
  // A lot was chosen: the hook, and the equipment's scheduled-free time
  // rises to now + the lot's interval time.
  void CompleteLotSchedule(Lot* lot);
  void RegisterLotStart(Lot* lot);
  // Processing begins at start_time; under schedule dispatching the lot
  // gets a level-3 TIME_WINDOW_EXPIRE_EVENT every hour before its end.
  void StartLotProcess(Lot* lot, int64_t start_time);
  void CompleteLotProcess(Lot* lot);
  void CompleteLotUnload(Lot* lot);
  // An interrupted lot is back in its queue (event 32).
  void RejoinLotQueue(SimEvent* ev, Lot* lot);
  // A lot that leaves the tool before its step is done (event 32 handled
  // for one lot): a partial completion record when its run was
  // interrupted, then the rejoin record.
  void RecordLotRejoin(Lot* lot, bool interrupted, int64_t now);
  // The lot has not done its step: its kanbans go back, it joins its
  // group's queue again and RejoinLotQueue marks it.
  void RequeueRejoiningLot(SimEvent* ev, Lot* lot);
  // The parent of a childless child, else the lot.
  Lot* GetRepresentativeLot(Lot* lot) const;
  // The share of processing still to run for a lot interrupted at now:
  // process_time (the full run, efficiency included) / throughput (the
  // operating mode's factor) is the full run p; fraction the share of p the
  // interrupted run started with. The result is (fraction * p + start - now,
  // cut to whole seconds) / p, 0.010000000000000009 when overdue.
  static double RemainingFractionAfter(double process_time, double throughput, double fraction,
                                       int64_t start_time, int64_t now);
  // Whole seconds of a duration drawn or computed in floating point, for an
  // event time: not above 0 (a negative draw, NaN) gives 0, so no event lands
  // in the past; a huge one is capped far beyond any run, so that adding it
  // to a time, even a few times over, cannot overflow.
  static int64_t SecondsOf(double seconds);

  // ---- Build-time schedule of the timed dispatch rules
  // (MachineDispatch.cpp): a rule already in force at the run's start
  // applies at once, a later one arrives as a DISPATCH_RULE_CHANGE_EVENT at
  // its start, and one that ends before the run's end is removed by another
  // at its end.
  void ScheduleDispatchRuleChanges();

  // ---- Forecast arrivals of schedule dispatching (MachineForecast.cpp),
  // only with the schedule-dispatch option on. At build time: one
  // FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT per load bin of the equipment, at
  // the bin's start but not before the run's start. The handler of that
  // event forecasts the arrivals of the lots scheduled on the equipment.
  void ScheduleForecastLotArrivals();
  void ProcessForecastLotArrival();

  // ---- Dispatch decision (MachineDispatch.cpp).
  // Decides the order in which the queue is looked at before the machine
  // takes a lot: by the external agent (dispatch modes 0 and 1), else by the
  // plug-in policy or the built-in rule ranking of the factory state. Called
  // at the end of the instant before walking the queue.
  void MakeDispatchDecision();
  // Whether the queue needs ranking now. Long queues (above DISPATCH_MAX_QLOT)
  // are ranked only every DISPATCH_INTERVAL_COUNT + 2 calls; a call that
  // skips counts towards the next ranking.
  bool IsRankingDue();
  // DISPATCH_RULE_CHANGE_EVENT: mode 0 removes the named rule, mode 1 adds
  // it at its rank; it takes effect at the next ranking.
  void ChangeDispatchRule(SimEvent* ev);
  // The built-in rule code of a rule name: 2 RankDueDate, 3 RankCR, any
  // other name 1 (FIFODispatch).
  static int DispatchRuleCodeOf(const std::string& rule_name);
  // The code of the equipment's current rule, kept until its rules change.
  int CurrentDispatchRuleCode();
  // The rule code the last ranking used (0 after a plug-in policy; -1 before
  // the first ranking).
  int GetLastDispatchRuleCode() const { return last_rule_code_; }

  // ---- The end of a batch lot (MachineBatchLots.cpp), shared by the batch
  // equipment models: before the lot is destroyed it leaves the pending
  // events, the in-process events, the setup-done set and the three pending
  // lists, and every event filed under it that is still due lets go of it
  // (the event stays due; its handler meets no lot).
  void ForgetBatchLot(const Lot* batch_lot);

  // ---- Batch start rules (MachineBatchFormation.cpp), shared by the batch
  // equipment models.
  // Whether some batch setup of the lots queued for this equipment could
  // start a batch now (by CheckBatchStart), leaving out terminated lots,
  // lots blocked in this instant and lots below their step's minimum queue
  // time. Decisions, kanbans, families and operators play no part.
  bool HasStartableBatch();
  // The start rule of a batch of the batch setup holding `quantity` wafers
  // in `lot_count` lots, the earliest arriving at `earliest_arrival`. Sets
  // full, waited_max or waited_min when it applies; never clears a flag.
  void CheckBatchStart(bool& full, bool& waited_max, bool& waited_min,
                       const BatchSetup* batch_setup, int quantity, int lot_count,
                       int64_t earliest_arrival) const;

  // ---- Downs (MachineDowns.cpp), shared by every equipment model: the
  // downs that wait for the next up, the downs postponed while the queue is
  // long, the next failure and the delayed production after an up, and the
  // lots an interrupted equipment sends back to its queue.
  // A down (62 or 63) that arrived while the equipment was down; the records
  // are kept until popped, oldest first (null when none).
  void QueuePendingDown(SimEvent* down) { pending_downs_.push_back(down); }
  SimEvent* PopPendingDown();
  // The equipment comes up: idle, then the oldest down that waited for the
  // up starts now; without one, a kept down whose latest start or queue
  // threshold has come starts.
  void BecomeIdleAfterUp();
  size_t CountPendingDowns() const { return pending_downs_.size(); }
  // Keeps the down (62 or 63) until the queue is short or its latest start
  // has come, when a POSTPONE_TO_IMMEDIATE_DOWN arrives. Another type prints
  // "InsertLatestDown error" and stops the run.
  void InsertLatestDown(SimEvent* down);
  size_t CountLatestDowns() const { return latest_downs_.size(); }
  // Starts, as a MACH_UNSCHEDULE_DOWN at now that cannot be postponed again,
  // every kept down whose latest start has come ("PROCESS_LATEST," line) or
  // whose queue has fallen below its threshold ("PROCESS_LATEST_LOWWIP,");
  // true when one started.
  bool ProcessLatestDownStartEvent();
  // A usage counter reached a limit: its maintenance down ("UD" at the high
  // limit, else "SD") starts now, lasts a draw of the counter's duration
  // with the down stream and is planned by the down scheduler under the
  // counter's name.
  void ScheduleCounterDown(const EquipmentCounter* counter, bool unscheduled);
  // After the up that ends a failure of an MTTF/MTTR rule: asks the down
  // scheduler for the rule's next failure.
  void ScheduleGeneratedDown(const SimEvent* up);
  // After an up: production resumes at now + the down's delay offset, when
  // no later up has delayed it again (DelayProductionAfterUp schedules and
  // files the event; ProcessDelayProductionEnd handles it).
  SimEvent* DelayProductionAfterUp(const SimEvent* up);
  void QueueDelayProductionEvent(SimEvent* ev);
  void ProcessDelayProductionEnd(SimEvent* ev);
  // An interruption: every lot event is cancelled, the lots in process and
  // loading rejoin the queue as interrupted, the lots waiting to load as not
  // interrupted; lots waiting to unload still unload. A lot event of a type
  // that cannot be cancelled prints "uncancellable event <type>" and stops.
  void CancelLotEvents(const std::string& mask);
  // The same for one lot's events; its entry and lists stay.
  void CancelLotEventsOf(const Lot* lot);
  // LOT_REJOIN_QUEUE_EVENT at now.
  void ScheduleLotRejoin(Lot* lot, bool interrupted, const std::string& mask);
  // ---- Down arrivals and the down/up pair, shared by the unit and batch
  // tools. The fields of a down (62 or 63) the arrival rules read.
  struct DownArrival {
    int64_t latest_start = 0;
    int32_t threshold = 0;  // TRIGGER_LATEST_WIP; 0 or less never waits
    int32_t kind = 0;
    const char* name = "";
  };
  static DownArrival ReadDownArrival(const SimEvent& down);
  // True for a down (63) whose rule is active at the time, ends included.
  static bool IsDownRuleActive(const SimEvent& down, int64_t time);
  // The arrival record: type by the down kind, value -1.0.
  void RecordDownArrival(const SimEvent& down);
  // A copy of the down (62 or 63) at the time, addressed to this machine and
  // not yet in the event list.
  SimEvent* CopyDownEvent(const SimEvent& down, int64_t time);
  // True when the down may wait for its latest start: it has a threshold,
  // the queue holds at least the threshold and at least one lot, and the
  // latest start lies ahead.
  bool MayPostponeDown(const SimEvent& down) const;
  // Keeps a copy at the latest start with InsertLatestDown.
  void PostponeDown(const SimEvent& down);
  // The down arrived on an equipment that is down: the overlap line when the
  // down carries a threshold, and a copy at now waits for the next up.
  void QueueDownWhileDown(const SimEvent& down);
  // Warns that a down with a latest start (a WIP threshold) came while the
  // equipment, or its chamber, was already down.
  void WarnLatestDownOverlap(const SimEvent& down) const;
  // A planned (62, interrupts false) or unscheduled (63) down meets the
  // tool, by its state. Idle: the down starts (StartDown) unless it may
  // wait for its latest start. Busy or PENDING_DOWN: it may wait likewise;
  // else a planned down is re-issued for when the work ends
  // (EstimateFreeTime) and the tool turns PENDING_DOWN, while an unscheduled
  // one tells the tool's litho chain, starts and interrupts the work
  // (InterruptWork). Down: kept for the next up. Other states: nothing. An
  // unscheduled down dated before the run's start on a busy tool prints
  // "Equipment Warm Start: Currently the equipment is busy: <name>" and
  // stops the run.
  void MeetDown(const SimEvent& down, bool interrupts);
  // The handlers of the two: the arrival record, then MeetDown; an
  // unscheduled down acts only inside its rule's active period.
  void MeetPlannedDown(SimEvent* ev);
  void MeetUnscheduledDown(SimEvent* ev);
  // The equipment waits for its work to end before a down: PENDING_DOWN.
  void MarkPendingDown();
  // MACH_DOWN_EVENT at now to this machine, its payload from the down, and
  // one without payload to the down scheduler.
  void SendMachDown(const SimEvent& down);
  // Only the MACH_DOWN_EVENT at now to this machine (a chamber down, whose
  // repair the tool files itself).
  SimEvent* ScheduleMachDown(const SimEvent& down);
  // ---- The repair of a started down once its maintenance operators are
  // there: the down scheduler's for an equipment, the cluster tool's own for
  // a chamber.
  struct DownRepair {
    Chamber* chamber = nullptr;  // null for the whole equipment
    OperatorGroup* group = nullptr;
    double operator_fraction = 0.0;
    int64_t duration = 0;
    int32_t operator_quantity = 0;
    int32_t down_id = -1;
    const UnscheduledDown* failure_rule = nullptr;
    int64_t delay_offset = 0;  // carried to the up
    std::string name;
    // The repair of a MACH_DOWN_EVENT.
    static DownRepair Of(const SimEvent& down);
  };
  // Schedules this machine's MACH_UP_EVENT of the down kind at now +
  // duration, books the operators until now + duration x fraction and
  // writes the operators' records (35; 36 as well when none were booked).
  // Returns the up's time.
  int64_t StartRepair(const DownRepair& repair, int kind, int64_t now);
  // MACH_DOWN_EVENT: production stops, the state of the kind, the setup is
  // lost, the down waits for its maintenance operators, record 13 (for a
  // toggle-idle down, kind 4, only when records_idle_toggle is set).
  void ProcessMachDown(SimEvent* ev, bool records_idle_toggle);
  // MACH_UP_EVENT: IDLE, the oldest pending down or a postponed one, record
  // 14, the production delay and the next failure of the rule. A unit tool
  // stops production until the delay ends; a batch tool keeps the flag.
  void ProcessMachUp(SimEvent* ev, bool hold_production);

  // ---- Usage counters. The equipment's counter records of one name share
  // one value: counter_slot_ holds the value's index per position in the
  // equipment's counter list, found by name once (the list only grows). A
  // value is empty until a record of its name first counts, which starts it
  // at that record's initial value.
  // The value of the counter record at the position in the equipment's
  // counter list; positions added since the last call are resolved first.
  std::optional<double>& CounterValueAt(size_t position);
  // The value of the equipment's usage counter of the record's name;
  // nullopt until a record of the name has counted.
  std::optional<double> GetCounterValue(const EquipmentCounter* counter) const;
  // What counting a process reads of each counter record, in the order of
  // the equipment's list (null records left out), with the index of its
  // value: one short array, where the records themselves lie apart in the
  // model and every process end would wait for each of them. The records
  // do not change once loaded; the array is made again when the list has
  // grown.
  struct CounterStep {
    const EquipmentCounter* counter;
    const Recipe* recipe;  // the record's recipe (the wildcard counts every one)
    double rate;
    double low_spec;
    double high_spec;
    int32_t unit;
    int32_t slot;  // in counter_value_
  };
  const std::vector<CounterStep>& CounterSteps();

  // ---- Lots in process at the run's start (MachineInitialWip.cpp), alike on
  // every model.
  // Sends a lot that cannot be placed to the group of its step (else of its
  // group id): a LOT_TO_MACHSET_EVENT at the time, filed under the lot.
  // False when there is no such group.
  bool SendInitialLotToGroup(Lot* lot, int64_t time);
  // The first of the lot's reticles this equipment holds or that has a
  // holder free becomes the lot's (the no-reticle entry is not set); a lot
  // without reticles needs none. False, printing "WIP DATA_ERROR: Not
  // enough reticle for lot:<id>, equipment: <name>", when none is free.
  bool ChooseInitialReticle(Lot* lot);
  // On a schedule-driven equipment, a lot without time windows arrives in
  // the windows of its step unless one starts there.
  void MarkInitialWindowArrival(Lot* lot);
  // The plug-in's batch-value reset and group hook of a placed lot.
  void CallInitialWipPlugins(Lot* lot);
  // The records of a placed lot's way to this equipment, at its row's
  // arrival time: the rework (when in rework), travel and group arrival.
  void RecordInitialWipArrival(const WipLot& row, Lot* lot);
  // A lot placed in process, with its events scheduled: the setup it
  // leaves, its place in the factory state as a started, processing lot,
  // its time windows and the plug-in calls.
  void SettleInitialLotInProcess(Lot* lot, const Step* step);
  // The BATCH_ID of the rule attribute that applies to the lot on this
  // equipment at the time; -1 when none does.
  int RuleBatchIdAt(const Lot& lot, int64_t time) const;
  // Start-of-run rows of a batch tool join the open batch while their
  // process start is at most this many seconds after its first row's.
  static constexpr int64_t kWipBatchSpan = 300;

  // After the chambers of a cluster tool went down or up: re-times, re-masks
  // or sends back to the queue the work of every lot but keep.
  void RescheduleLotEvents(const Lot* keep);

  // ---- Toggling between recipe groups (set by the group's toggle check):
  // the machine may toggle again only once this time has passed.
  int64_t GetToggleReadyTime() const { return toggle_ready_time_; }
  void SetToggleReadyTime(int64_t time) { toggle_ready_time_ = time; }

  // ---- The lot's onward move: the routing lives with the control objects
  // (LotRouter, behind the LotMover service); these forward to it with this
  // machine as the place the lot leaves from. The end of a lot's step on any
  // equipment runs, in this order: DrawStepScrap, ApplyPlannedScrap, the
  // completion of the event, BankLot, and, unless banked, MoveLotToNextStep;
  // when that returns true the lot leaves through LeaveFactory.
  using NextSteps = LotMover::NextSteps;
  void DrawStepScrap(Lot* lot) { services_.mover->DrawStepScrap(*this, lot); }
  void ScrapWafers(Lot* lot, int32_t wafers) { services_.mover->ScrapWafers(*this, lot, wafers); }
  void ApplyPlannedScrap(Lot* lot) { services_.mover->ApplyPlannedScrap(*this, lot); }
  bool BankLot(Lot* lot, int64_t time) { return services_.mover->BankLot(*this, lot, time); }
  bool MoveLotToNextStep(Lot* lot, int64_t time) {
    return services_.mover->MoveLotToNextStep(*this, lot, time);
  }
  void SendLotOnward(Lot* lot, int64_t time) { services_.mover->SendLotOnward(*this, lot, time); }
  void LeaveFactory(Lot* lot) { services_.mover->LeaveFactory(*this, lot); }
  void ChooseNextSteps(Lot* lot, NextSteps& next) {
    services_.mover->ChooseNextSteps(*this, lot, next);
  }
  std::vector<const Step*> CheckSplitMerge(Lot* lot) {
    return services_.mover->CheckSplitMerge(*this, lot);
  }
  bool SkipStepBySampling(Lot* lot, const Route* route, const Step* step) {
    return services_.mover->SkipStepBySampling(*this, lot, route, step);
  }
  Step* FindNextStep(const Route* route, const Step* step, const std::string& lot_name) {
    return services_.mover->FindNextStep(*this, route, step, lot_name);
  }
  void ExpandAlternatives(const Route* route, const Step* step, std::vector<const Step*>& steps) {
    services_.mover->ExpandAlternatives(*this, route, step, steps);
  }
  void SplitLot(Lot* lot) { services_.mover->SplitLot(*this, lot); }
  void ReleaseWorkload(Lot* lot) { services_.mover->ReleaseWorkload(*this, lot); }
  void RemoveLotFromFactory(Lot* lot) { services_.mover->RemoveLotFromFactory(*this, lot); }

 protected:
  using LotMaskMap = std::map<const Lot*, std::string, RecordIdLess>;

  // Process and interval times that keep this equipment's entries in
  // time_entries_.
  ProcessTimeQuery ProcessTimes();

  // The model's handler table.
  virtual EventFate HandleEventType(SimEvent* ev) = 0;
  // The chambers of a cluster tool, as RescheduleLotEvents sees them; a tool
  // without chambers has none free, none for any group and nothing to
  // occupy or release.
  virtual ChamberMask GetAvailableChamberMask(const EquipmentGroup* /*group*/) const { return {}; }
  virtual ChamberMask GetEquipmentGroupChamberMask(const EquipmentGroup* /*group*/) const {
    return {};
  }
  virtual void OccupyChambers(ChamberMask /*mask*/) {}
  virtual void ReleaseChambers(ChamberMask /*mask*/) {}
  // The dispatch decision's chamber test: whether some queued lot could
  // start on the chambers now. Only cluster tools can answer false; the
  // decision then neither ranks nor records a ranking.
  virtual bool CanQueuedLotStartOnChambers() { return true; }
  // The model's part of MeetDown: what becomes of its work as a down
  // starts (ending with SendMachDown), when a busy tool will be free, and
  // how an unscheduled down interrupts the work. Cluster tools meet their
  // downs their own way and use none of them.
  virtual void StartDown(const SimEvent& down) { SendMachDown(down); }
  virtual int64_t EstimateFreeTime() { return GetSimTime() + 1; }
  virtual void InterruptWork() { CancelLotEvents(kNoChamberMask); }
  // The " not implement" stop shared by every model's NotImplemented.
  [[noreturn]] void StopNotImplemented() const;

  void CallLotHook(DispatchPlugin::LotHook hook, Lot* lot);
  // Clears the quiet mark: the machine may have work again.
  void WakeSelf();
  // The mark after an event: awake while the machine's own state allows
  // work, else quiet at once, so that the group's next wake-up passes it by
  // instead of finding that out (whatever gives it work again wakes it).
  void SettleMark();
  // One unit of a tool's capacity taken for a start, or given back. Taking
  // the last free unit stops the run ("no capacity for consumption ..."),
  // unless the tool may overdraw (a litho-cluster member); giving back more
  // than the capacity stops it ("... greater than org (ReleaseCapacity) ").
  // A tool whole again turns idle, and IDLE unless it is down.
  void TakeCapacityUnit(bool may_overdraw = false);
  void GiveCapacityUnit();

  const RunServices& services_;
  Equipment* equipment_;
  // What every event and every wake-up of the machine reads, next to the
  // object's own header: the event frame's time and counts (the frequent
  // types first), the pending lists and the flags of the ready bit.
  int64_t last_event_time_ = 0;
  // A tool mostly holds a lot or two on each list: they sit in the machine
  // itself.
  using PendingLotList = InlineVector<Lot*, 2>;
  PendingLotList pending_load_lots_;
  PendingLotList pending_process_lots_;
  PendingLotList pending_unload_lots_;
  uint8_t production_allowed_ = 1;
  uint8_t self_dispatch_ = 1;
  // Set by a model whose end of the instant starts a pending process lot
  // only once its setup is done (HasPendingWork).
  uint8_t process_waits_for_setup_ = 0;
  uint8_t idle_ = 1;
  // Units of the equipment's capacity not taken by a started lot or batch:
  // 0 to the capacity, below 0 only on an overdrawing litho-cluster member.
  int32_t free_capacity_;
  // The equipment's id, kept here: the marks and states are by this id,
  // and the equipment record is seldom in the cache when they are read.
  int32_t equipment_id_;
  // A unit tool's operator choice while no shift is in force, decided at
  // its first choice (UnitProcessor::ChooseOperatorGroup); kept here, where
  // its end of the instant reads anyway.
  enum ShiftlessOperators : uint8_t {
    kShiftlessUndecided,
    kShiftlessDefault,  // the default group, needing nothing
    kShiftlessByTable,  // the choice as the shifts and needs make it
  };
  ShiftlessOperators shiftless_operators_ = kShiftlessUndecided;
  WakeRelay* wake_relay_ = nullptr;
  // The objects of the equipment's groups, in group-id order, for the
  // wake-up without a resource that ends most events; made again when the
  // membership changes.
  std::vector<SimObj*> group_objects_;
  uint64_t group_objects_version_ = UINT64_MAX;
  EventCounts event_counts_;
  DispatchPlugin::LotHook hook_complete_process_ = nullptr;
  DispatchPlugin::LotHook hook_start_process_ = nullptr;
  DispatchPlugin::LotHook hook_complete_interval_ = nullptr;
  DispatchPlugin::LotHook hook_complete_unload_ = nullptr;
  DispatchPlugin::LotHook hook_start_time_window_ = nullptr;
  DispatchPlugin::LotHook hook_end_time_window_ = nullptr;
  DispatchPlugin::LotHook hook_complete_schedule_ = nullptr;
  DispatchPlugin::BatchIdFunction get_batch_id_ = nullptr;
  DispatchPlugin::LotFunction clear_value_ = nullptr;
  int64_t last_rank_time_ = 0;
  // 64 bits: with a DISPATCH_INTERVAL_COUNT of 2147483647 the count passes
  // the largest 32-bit value.
  int64_t rank_skip_count_ = 2147483647;
  DispatchRecordHold dispatch_records_;
  int64_t last_dispatch_time_ = 0;
  // The two engines (2.5 KB each) live outside the object, so that the fields
  // that every signal of the group reads (pending lists, flags, capacity)
  // sit close together.
  struct Streams {
    RandomStream travel;
    RandomStream down;
  };
  std::unique_ptr<Streams> streams_ = std::make_unique<Streams>();
  std::string plugin_path_;
  std::string policy_name_;
  DispatchPlugin::Policy policy_ = nullptr;
  RecipeGroup* toggle_group_ = nullptr;
  std::vector<std::pair<WipLot*, Lot*>> initial_wip_;
  // The downs waiting for the next up and the postponed ("latest") downs
  // (records held out of the event list), and the filed production-delay
  // events (in the event list; only the last is live).
  std::vector<SimEvent*> pending_downs_;
  std::vector<SimEvent*> latest_downs_;
  std::vector<EventRef> delay_events_;
  std::vector<int32_t> counter_slot_;  // -1 for a null record
  std::vector<std::optional<double>> counter_value_;  // per slot
  std::vector<CounterStep> counter_steps_;
  size_t counter_steps_of_ = 0;  // the length of the equipment's list they were made from
  LotPendingEvents lot_pending_events_;
  // Earliest first. A tool mostly has one or two lots in process: they sit
  // beside the lot events above, not in a block of their own.
  InlineVector<SimEvent*, 2> in_process_events_;
  // The copy walked over by the walks of the pending lists, whose steps
  // take lots off.
  std::vector<Lot*> pending_walk_;
  LotMaskMap unload_masks_;
  LotMaskMap load_masks_;
  LotMaskMap process_masks_;
  // The lots whose setup is done, sorted by id: a few at a time, and each
  // setup adds one, so a kept vector spares a tree node per setup.
  std::vector<const Lot*> setup_done_lots_;
  // Kept for their memory: SignalRelatedWindows' result and work list, and
  // SignalDispatch's group ids.
  std::vector<TimeWindow*> related_windows_;
  std::vector<TimeWindow*> window_work_list_;
  std::vector<int32_t> signal_group_ids_;
  // One byte per time-window id, set while SignalRelatedWindows walks
  // the windows it reached, clear otherwise.
  std::vector<uint8_t> window_marks_;
  // The groups SignalRelatedWindows signals when the windows ending at a
  // step close: each reached window's groups by id, window after window, an
  // id again where two windows share a group, so that the guard sees the
  // same calls. The windows, their steps and the steps' groups do not change
  // once the model is read, while the walk over the windows' steps costs a
  // cache miss per step and sub-step at every process end that closes a
  // window. A tool closes windows at a few steps only: a short list
  // searched by step.
  struct WindowEndSignals {
    const Step* step = nullptr;
    std::vector<int32_t> group_ids;
  };
  std::vector<WindowEndSignals> window_end_signals_;
  Setup* current_setup_ = nullptr;
  std::set<EquipmentGroup*, RecordIdLess> regrouped_groups_;
  int64_t reticle_wait_start_ = 0;
  int64_t decision_deadline_ = 0;
  uint8_t decision_signal_ = 0;
  int64_t toggle_ready_time_ = 0;  // toggle check: earliest next toggle
  int last_rule_code_ = -1;  // dispatch decision: the code of the last ranking
  // CurrentDispatchRuleCode's code, for the equipment's rules at that version.
  int rule_code_ = 1;
  uint32_t rule_code_version_ = 0;
  bool rule_code_known_ = false;

 private:
  void AddPendingLot(PendingLotList& list, LotMaskMap& masks, Lot* lot,
                     const std::string& mask, const char* list_name);
  static bool RemovePendingLot(PendingLotList& list, LotMaskMap& masks, const Lot* lot);
  // Fields every record gets: wall-clock stamp, type, time, trace flag.
  // With read_part_only (a record from StatRecord::NewReadPart) here and
  // below, the fields of the record's tail, the stamp among them, are left
  // alone.
  void FinishRecord(StatRecord* record, StatEventType type, int64_t time,
                    bool read_part_only = false) const;
  void FillEquipmentFields(StatRecord& record, const Equipment* equipment,
                           bool read_part_only = false) const;
  // Gives one kanban slot back and tells the groups waiting for it.
  void ReleaseKanban(Lot* lot, Kanban* kanban);
  // Cancels one lot event as an interruption does; the mask it carried, or
  // empty.
  std::string CancelLotEvent(SimEvent* ev);
  // Re-times a LOT_COMPLETE_PROCESS_EVENT or MACH_INTERVAL_COMPLETE_EVENT of
  // the lot for the new rate and mask; the new event, or null when only the
  // mask changed.
  SimEvent* RetimeProcessEvent(SimEvent* ev, double rate, const std::string& mask);
  // Signals the groups of every window related to the seeds (linked, or
  // ending where one starts), by window id.
  void SignalRelatedWindows(const std::vector<TimeWindow*>& seeds);
  // SignalRelatedWindows of the windows ending at the step, from the list
  // of group ids it works out, kept per step (see window_end_signals_).
  void SignalWindowsEndingAt(const Step* step);
  // One SIGNAL_SIMOBJ_EVENT at `at` to each group in turn that the signal
  // guard lets through.
  void SignalGroups(const std::vector<int32_t>& group_ids, int64_t at);
  void RecordWindowEvent(Lot* lot, const TimeWindow* window, StatEventType type,
                         int32_t parent_lot_id);
  // A new lot or process record with the lot's fields: a copy of the part
  // kept for its product, route, lot type and step, then the lot's own
  // fields and what changes at the step. The lot type is the caller's read
  // of the lot's type number.
  StatRecord* NewLotRecord(const Lot* lot, int32_t lot_type, bool read_part_only);
  static void FillStepFields(StatRecord& record, const Lot* lot, int32_t lot_type,
                             const ModelData& model);
  void FillLotMoment(StatRecord& record, const Lot* lot, bool read_part_only) const;
  void FillMaskChambers(StatRecord& record, const Equipment* equipment,
                        const std::string& mask) const;
  static void FillChamber(StatRecord& record, const Chamber* chamber);
  // Dispatch decision: the 'R' record and the ranking by policy or rule;
  // the end-of-instant wake-up of a schedule equipment at the window
  // expiries of the lots blocked now.
  void RankQueue();
  void SignalBlockedWindowExpiries();

  // The process-time entries this equipment has looked up.
  ProcessTimeEntryCache time_entries_;
  // The run's shared lot-record parts (RunServices::lot_records), else
  // own_record_parts_, made on first use.
  LotRecordCache* record_parts_ = nullptr;
  std::unique_ptr<LotRecordCache> own_record_parts_;
  // What every record of this equipment copies from the equipment and from
  // the run's settings, none of which changes once the model is read. Read
  // there, each record paid a cache miss on the equipment's and on the
  // settings' lines; kept here, beside record_parts_, it is on a line the
  // writers load anyway. Taken at the first record (RecordFactsOf).
  struct RecordFacts {
    bool taken = false;
    bool has_chambers = false;
    int32_t fab_id = -1;
    int32_t litho_cluster_id = -1;
    int64_t trace_start = 0;
    int64_t trace_end = 0;
  };
  const RecordFacts& RecordFactsOf() const {
    if (!record_facts_.taken) [[unlikely]] TakeRecordFacts();
    return record_facts_;
  }
  void TakeRecordFacts() const;
  mutable RecordFacts record_facts_;
};
