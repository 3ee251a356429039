#pragma once
// The manufacturing manager: turns the loaded model into a running
// simulation and is the one place where the simulation objects find each
// other afterwards. The entry routine holds it as a local object for the
// whole run and calls Build once, after the model is loaded, the statistics
// thread is started, the object table is sized and the event types are
// registered.
//
// Build creates every simulation object, registers it with LPManager and
// gives it its initial events. Object ids follow the creation order, which
// also fixes the end-of-instant order and the last keys of the event order:
//   0 ShiftProcessor, 1 EquipmentGrouper, 2 DedicationScheduler,
//   3 LotRelease, one MachineSet per equipment group, one equipment model
//   per equipment, one ChainProcessor per litho cluster, each in the order
//   of the model's lists, and last the DownScheduler.
//
// The manager owns the simulation objects and destroys them with itself,
// which happens after the run loop has ended; nothing may use them later.
// Only the simulation thread touches it, so it takes no lock.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kernel/SimEvent.h"
#include "model/RandomStream.h"

class BatchClusterProcessor;
class BatchProcessor;
class ChainProcessor;
class DedicationScheduler;
class DownScheduler;
class Equipment;
class EquipmentGrouper;
class IpcChannel;
class Kanban;
class Lot;
class LotRelease;
class Machine;
class MachineSet;
class OperatorGroup;
class Route;
class Shift;
class ShiftProcessor;
class SimObj;
class Step;

// Events handled per event type, kept by every simulation object for the
// event-count report.
using EventCountMap = std::map<int32_t, int64_t>;

// The per-route decision kinds of GetRandomStream. 3 and 7 are unused.
enum RouteStreamKind : int {
  ROUTE_STREAM_SPLIT = 0,
  ROUTE_STREAM_SCRAP = 1,
  ROUTE_STREAM_SAMPLING = 2,
  ROUTE_STREAM_REWORK = 4,
  ROUTE_STREAM_HOLD = 5,
  ROUTE_STREAM_ALTERNATIVE_STEP = 6,
  ROUTE_STREAM_BRANCH_OPTION = 8,
};

class ManufManager {
 public:
  // The dispatch plug-in's DispatchPolicy::ClearBatchValue and ClearValue.
  using ClearLotFunction = void (*)(Lot*);

  // Signals to one object within one instant, once the object has counted
  // this many end-of-instant steps in it, are refused.
  static constexpr int32_t kSignalLimit = 100;

  ManufManager();
  ~ManufManager();
  ManufManager(const ManufManager&) = delete;
  ManufManager& operator=(const ManufManager&) = delete;

  // Builds the whole simulation from the process-wide model store, factory
  // state, statistics manager and trace manager. Once per manager. A data
  // error (an unknown processor type) prints its line and stops the run.
  void Build();

  // ---- Lookups. Out of range ids print their line and give null.
  // "Invalid eqpt id <id>".
  Machine* GetMachine(int32_t equipment_id) const;
  // "Invalid eqpt group id <id>".
  MachineSet* GetMachineSet(int32_t group_id) const;
  // "Invalid eqpt id <id>", the same text as for equipment.
  ChainProcessor* GetChainProcessor(int32_t cluster_id) const;
  // Any object the build created, by object id; null for other ids.
  SimObj* GetSimObject(int32_t object_id) const;
  LotRelease* GetLotRelease() const { return lot_release_; }
  DownScheduler* GetDownScheduler() const { return down_scheduler_; }
  ShiftProcessor* GetShiftProcessor() const { return shift_processor_; }
  EquipmentGrouper* GetEquipmentGrouper() const { return equipment_grouper_; }
  DedicationScheduler* GetDedicationScheduler() const { return dedication_scheduler_; }
  // Null without a plug-in or when the plug-in lacks the entry point.
  ClearLotFunction GetClearBatchValue() const { return clear_batch_value_; }
  ClearLotFunction GetClearValue() const { return clear_value_; }

  // ---- Equipment state codes (factory/EquipmentState.h).
  // Stores the code for the equipment and hands it to the factory state
  // with its up flag: down codes (2 to 7) are down, every other code up. A
  // caller that holds a down passes the down's duration in seconds.
  void SetEquipmentState(Equipment* equipment, int code, int64_t down_duration = 0);
  // The code last stored; 0 (IDLE) for an equipment outside the table.
  int GetEquipmentState(const Equipment* equipment) const;

  // ---- The ready bit of an object: set while an equipment has lots to
  // load, process or unload, or queued lots it could start. Ids outside the
  // table are ignored by the setter and read as false.
  void SetReady(int32_t object_id, bool on);
  bool IsReady(int32_t object_id) const;
  // ---- The group flag of the batch equipment, by equipment-group id. Ids
  // outside the table are ignored by the setter and read as false.
  void SetGroupFlag(int32_t group_id, bool on);
  bool GetGroupFlag(int32_t group_id) const;

  // ---- Event-count report, signal guard and queue traces.
  // Writes "stat_simulator_event.csv" into the model folder when the
  // STAT_SIMULATOR switch is on; a file that cannot be opened is skipped.
  void WriteEventCounts() const;
  // Whether a SIGNAL_SIMOBJ_EVENT to the object at that time may be sent.
  // A time before the factory clock prints "ERROR : simulator signal flow
  // backward <id>:<now>:<time>" and stops the run; an id without a guard
  // entry prints "ERROR : reference to non exist sim obj <id>" and answers
  // false. Within one instant the first signal always goes; a further one
  // only after a counting end-of-instant step, and at most until the object
  // has counted kSignalLimit of them.
  bool CheckSignal(int32_t object_id, int64_t time);
  // Every event handler calls this once it has accepted the event's time.
  void SuspendSignals() { signals_suspended_ = 1; }
  // The start of every event handler: moves the factory clock to the
  // event's time (a time before it stops the run, naming the caller),
  // suspends the signals and counts the event's type when counts are kept.
  void AcceptEvent(const SimEvent& ev, std::string_view caller, EventCountMap* counts);
  // The counting end-of-instant steps call this with their own id first.
  // An id without a guard entry only re-opens the signals.
  void CountSignal(int32_t object_id);
  // Queue snapshots for the trace folders, at the factory clock. One
  // trace_lotqueue row per equipment group: the ids of its queued lots,
  // each followed by ";". One trace_lotprocess row per group member: the
  // ids of the lots in process on it.
  void TraceGroupQueues() const;
  void TraceEquipmentLots() const;

  // ---- Statistics registrations and route random streams.
  // Outputs on or off, the name of every model object in the registries of
  // the trace and statistics managers, the collectors' registrations and
  // the seven random streams of every route, in one fixed order.
  void RegisterModelObjects();
  // The route's stream of that kind (RouteStreamKind). A kind outside the
  // table or a route without streams prints "<kind>,<route>, not found in
  // getting random stream from manufmanager" and stops the run.
  RandomStream& GetRandomStream(const Route* route, int kind);

  // The free slots and the capacity of a kanban, by kanban name; -1 for a
  // name without kanban.
  int32_t GetKanbanFree(const std::string& name) const;
  int32_t GetKanbanCapacity(const std::string& name) const;

  // ---- Operators and shifts (ManufManagerOperators.cpp).
  // A group is on duty from the StartShift of a shift it works in to the
  // EndShift of that shift. The model's default operator group stands for
  // work that needs no operator and is never on duty.
  //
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
  // The compliance score of the loading operators of the equipment: the
  // best score of its groups in the last active shift where any score is
  // positive; 1.0 when none is.
  double GetOperatorFactor(const Equipment* equipment) const;
  // The shifts in progress, in the order they started.
  std::vector<Shift*> GetActiveShifts() const { return active_shifts_; }
  const std::vector<Shift*>& ViewActiveShifts() const { return active_shifts_; }

  // ---- Kanban slots (ManufManagerKanban.cpp). A kanban is known by its
  // name: records of one name share one counter. A name the model does not
  // have prints "<op> <lot id>,<name> is unknown. " and stops the run.
  // Takes a slot; with none free prints "ConsumeKanban <lot id>,<name>
  // failed. All kanban slots occupied.", keeps 0 free and goes on.
  void ConsumeKanban(const Lot* lot, const Kanban* kanban);
  // Gives a slot back; with every slot free already prints "ReleaseKanban
  // <lot id>,<name> failed. No kanban slot is occupied.", keeps the free
  // count at the kanban's current capacity and goes on.
  void ReleaseKanban(const Lot* lot, const Kanban* kanban);
  // 2147483647 for a name without kanban.
  int32_t GetKanbanFreeSlots(const std::string& name) const;
  // Moves the free count by the change of capacity; lots inside stay, so
  // the free count may fall below 0.
  void SetKanbanCapacity(const Kanban* kanban, int32_t capacity);
  // With kanbans on (model option 1): whether every kanban the lot waits
  // for and is not inside yet has a free slot; true with kanbans off. The
  // answer is also stored as the lot's kanban state (1 or 0). A waited name
  // without kanban prints "kanban not found<name>" and stops the run.
  bool CheckKanbanAvailable(Lot* lot);

  // ---- Pending lot events and lot families (ManufManagerLotEvents.cpp).
  // The events a lot may have to cancel: group arrivals (22), hold ends
  // (70) and batch-size expiries (43) per lot and type, in the order they
  // were registered, and the watched time-window expiries (44). References
  // carry the record's generation, so an event that fired and went back to
  // its pool is never reached again, even when a handler did not
  // unregister it. A lot has an entry only while it has events.
  //
  // Other types are ignored.
  void RegisterLotEvent(const Lot* lot, SimEvent* ev, int type);
  // Handlers call this when the event fires, cancelled or not.
  void UnregisterLotEvent(const Lot* lot, const SimEvent* ev);
  // Types 22 and 70: cancels the lot's events of the type, which stay
  // listed until unregistered; true when there is one. Type 43: cancels
  // them and forgets them; true when there was one. Other types: false.
  bool CancelLotEvents(const Lot* lot, int type);
  // Ends the children of the lot's family (the lot's own, or its parent's
  // when it is a child): each is marked finished and its events cancelled;
  // a child that had no group arrival or hold end pending is discarded from
  // the factory state. The parent's children list is emptied.
  void CancelLotFamilyEvents(Lot* lot);
  // Time-window expiries of the lot, each once.
  void WatchLotEvent(const Lot* lot, SimEvent* ev);
  // Cancels and forgets the watched event.
  void CancelLotEvent(const Lot* lot, const SimEvent* ev);
  // Cancels and forgets every watched expiry of the lot for that time window.
  void CancelLotEventsFor(const Lot* lot, const void* window);
  // Cancels every event of the lot this manager keeps and forgets the lot:
  // call it before a lot is destroyed.
  void ForgetLotEvents(const Lot* lot);
  // Whether the lot has an entry of that type (22, 43, 70, or 44 for the
  // watched events); for checks and tests.
  bool HasPendingLotEvents(const Lot* lot, int type) const;
  // A copy of the parent under a new lot id (root id = parent's id), placed
  // at the step on the parent's route, and added to the parent's children.
  Lot* CreateChildLot(Lot* parent, const Step* step);
  // The lot's children, or its parent's children when it is a child, or the
  // lot alone. The parent is never in the list.
  std::vector<Lot*> GetLotFamily(Lot* lot) const;
  // The lot when it has children, its parent when it is a child, else null.
  Lot* GetFamilyHead(Lot* lot) const;
  bool IsInFamily(const Lot* lot) const;

  // ---- Waits for the external agent (ManufManagerAgent.cpp).
  // One pause of the simulation: logs "==IPC : Simulator Waiting
  // Decision, SIM_TIME:<time>===", notifies the agent (up to 100 attempts)
  // and, once it accepted, serves its requests until it lets the run go on
  // or stops it. A stop sets the end time to the clock minus one second.
  // Does nothing once the clock has reached the end time.
  void WaitIpcDecision(int32_t kind, const std::string& parameter);
  // "%Y-%m-%d %H:%M:%S" in UTC.
  static std::string FormatSimTime(int64_t seconds);
  // Writes a snapshot into "branch_<local time %Y_%m_%d_%H_%M_%S>" in the
  // model folder. Always true.
  bool TakeBranchSnapshot(int64_t time);
  int64_t GetStepLength() const;
  int64_t GetFixedInterval() const;
  bool IsPeriodEndCallbackOn() const;
  // Sends the state of every equipment group to the agent; true.
  bool SendEgStateNow();
  // The channel the waits go through; the process-wide one unless a test
  // stands another in (null restores the process-wide one).
  void SetIpcChannel(IpcChannel* channel) { ipc_channel_ = channel; }
  IpcChannel& GetIpcChannel() const;

 private:
  // One of the seven per-route stream tables, indexed by route id; a null
  // slot is a route without streams.
  using RouteStreams = std::vector<std::unique_ptr<RandomStream>>;
  struct SignalGuardEntry {
    int64_t time = 0;   // the instant of the last signal accepted
    int32_t count = 0;  // counting end-of-instant steps since then
  };

  void CreateSimObjects();
  // Registers the object with LPManager and files it under its new id.
  template <class Object>
  Object* AddSimObject(std::unique_ptr<Object> object);
  void CreateMachines();
  void CreateChainProcessors();
  void StartWarmBatches();
  void ScheduleReportIntervals();
  void LoadDispatchPlugin();
  // The table of a kind code; null for a code outside the table.
  RouteStreams* StreamTable(int kind);
  void AttachRouteStreams(const Route* route);
  void RegisterStatistics();

  // The group's free operators when a request for the shift concerns it:
  // null for a group off duty, the default operator group or another shift
  // than the group's current one.
  int32_t* FreeOperatorsInShift(const OperatorGroup* group, const Shift* shift);

  using LotEventList = std::vector<EventRef>;
  using LotEventTable = std::unordered_map<const Lot*, LotEventList>;
  // The table of pending events of type 22, 43 or 70; null for others.
  LotEventTable* PendingTable(int type);
  const LotEventTable* PendingTable(int type) const;

  // Members in the order of their construction; the destructor releases
  // them in reverse.
  LotRelease* lot_release_ = nullptr;
  DownScheduler* down_scheduler_ = nullptr;
  ShiftProcessor* shift_processor_ = nullptr;
  EquipmentGrouper* equipment_grouper_ = nullptr;
  DedicationScheduler* dedication_scheduler_ = nullptr;
  ClearLotFunction clear_batch_value_ = nullptr;
  ClearLotFunction clear_value_ = nullptr;
  // Every object the build created, by object id (the owning list, in id
  // order).
  std::vector<std::unique_ptr<SimObj>> sim_objects_;
  std::vector<Machine*> machines_;                 // per equipment id
  std::vector<ChainProcessor*> chain_processors_;  // per litho-cluster id
  std::vector<MachineSet*> machine_sets_;          // per equipment-group id
  std::vector<SignalGuardEntry> signal_guard_;     // per object id
  std::vector<bool> ready_set_;                    // per object id
  std::vector<bool> group_flags_;                  // per equipment-group id
  uint8_t signals_suspended_ = 0;
  RouteStreams split_streams_;
  RouteStreams scrap_streams_;
  RouteStreams sampling_streams_;
  RouteStreams rework_streams_;
  RouteStreams hold_streams_;
  RouteStreams alternative_step_streams_;
  RouteStreams branch_option_streams_;
  std::unordered_map<std::string, int32_t> kanban_free_;
  std::unordered_map<std::string, int32_t> kanban_capacity_;
  // Operators, by group. A group is on duty while it is a key of
  // available_operators_ and current_shift_.
  std::unordered_map<const OperatorGroup*, int32_t> shift_operators_;
  std::unordered_map<const OperatorGroup*, int32_t> available_operators_;
  std::unordered_map<const OperatorGroup*, int32_t> break_operators_;
  std::unordered_map<const OperatorGroup*, Shift*> current_shift_;
  std::unordered_map<const OperatorGroup*, std::deque<SimEvent*>> operator_waiting_events_;
  std::vector<Shift*> active_shifts_;
  // Pending lot events, by lot. The tables never follow their lot pointers;
  // the arrival and hold-end events do, so ForgetLotEvents detaches them
  // before a lot is destroyed.
  LotEventTable pending_machset_events_;  // type 22
  LotEventTable pending_hold_events_;     // type 70
  LotEventTable pending_batch_events_;    // type 43
  LotEventTable watched_events_;          // type 44, each event once
  IpcChannel* ipc_channel_ = nullptr;
  std::vector<uint8_t> equipment_state_;  // per equipment id
  bool built_ = false;
};
