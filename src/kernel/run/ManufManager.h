#pragma once
// The manufacturing manager: turns the loaded model into a running
// simulation. The simulation objects find each other through its object
// directory, not through the manager itself. The entry routine holds it as a local object for the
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
// The services the objects share (signal guard, operators, kanban slots,
// pending lot events, equipment states, route streams, the object directory
// and the agent wait) are small classes below the objects; the manager owns
// them and hands them to every object it builds (RunServices). Its methods
// of the same names forward to them, for the entry routine and the tests.
//
// The manager owns the simulation objects and destroys them with itself,
// which happens after the run loop has ended; nothing may use them later.
// Only the simulation thread touches it, so it takes no lock.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "equipment/ChainRankMemo.h"
#include "equipment/LotRecordCache.h"
#include "ipc/MachineAccess.h"
#include "kernel/EventCounts.h"
#include "kernel/SimEvent.h"
#include "model/RandomStream.h"
#include "services/AgentWait.h"
#include "services/EventFrame.h"
#include "services/KanbanSlots.h"
#include "services/LotEventRegistry.h"
#include "services/MachineStates.h"
#include "services/ObjectDirectory.h"
#include "services/OperatorPool.h"
#include "services/RouteStreams.h"
#include "services/RunServices.h"
#include "services/SignalGuard.h"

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

class ManufManager : public MachineAccess {
 public:
  // The dispatch plug-in's DispatchPolicy::ClearBatchValue and ClearValue.
  using ClearLotFunction = void (*)(Lot*);

  static constexpr int32_t kSignalLimit = SignalGuard::kSignalLimit;

  ManufManager();
  ~ManufManager();
  ManufManager(const ManufManager&) = delete;
  ManufManager& operator=(const ManufManager&) = delete;

  // Builds the whole simulation from the process-wide model store, factory
  // state, statistics manager and trace manager. Once per manager. A data
  // error (an unknown processor type) prints its line and stops the run.
  void Build();

  // The services handed to every object the build creates.
  const RunServices& Services() const { return services_; }

  // ---- Lookups (ObjectDirectory). Out of range ids print their line and
  // give null.
  Machine* GetMachine(int32_t equipment_id) const { return directory_.GetMachine(equipment_id); }
  MachineSet* GetMachineSet(int32_t group_id) const { return directory_.GetMachineSet(group_id); }
  // For the agent's commands (MachineAccess).
  void SetDecisionDeadline(int32_t equipment_id, int64_t time) override;
  bool ChangeWaferStart(int32_t wafer_start_id) override;
  void WakeGroup(int32_t group_id) override;
  // The agent's decisions and queue lists (ManufManagerAgentAccess.cpp).
  void SetEmptyDecision(int32_t equipment_id, bool on) override;
  ChamberMask GetGroupChamberMask(int32_t equipment_id,
                                  const EquipmentGroup* group) const override;
  ChainProcessor* GetChainProcessor(int32_t cluster_id) const {
    return directory_.GetChainProcessor(cluster_id);
  }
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

  // ---- Equipment states, ready bits and group flags (MachineStates).
  void SetEquipmentState(Equipment* equipment, int code, int64_t down_duration = 0) {
    states_.SetEquipmentState(equipment, code, down_duration);
  }
  int GetEquipmentState(const Equipment* equipment) const {
    return states_.GetEquipmentState(equipment);
  }
  void SetReady(int32_t object_id, bool on) { states_.SetReady(object_id, on); }
  bool IsReady(int32_t object_id) const { return states_.IsReady(object_id); }
  void SetGroupFlag(int32_t group_id, bool on) { states_.SetGroupFlag(group_id, on); }
  bool GetGroupFlag(int32_t group_id) const { return states_.GetGroupFlag(group_id); }

  // ---- Event-count report, signal guard and queue traces.
  // Writes "stat_simulator_event.csv" into the model folder when the
  // STAT_SIMULATOR switch is on; a file that cannot be opened is skipped.
  void WriteEventCounts() const;
  bool CheckSignal(int32_t object_id, int64_t time) {
    return signals_.CheckSignal(object_id, time);
  }
  void SuspendSignals() { signals_.SuspendSignals(); }
  void CountSignal(int32_t object_id) { signals_.CountSignal(object_id); }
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
  RandomStream& GetRandomStream(const Route* route, int kind) {
    return streams_.GetRandomStream(route, kind);
  }

  // ---- Kanban slots (KanbanSlots).
  int32_t GetKanbanFree(const std::string& name) const { return kanbans_.GetKanbanFree(name); }
  int32_t GetKanbanCapacity(const std::string& name) const {
    return kanbans_.GetKanbanCapacity(name);
  }
  void ConsumeKanban(const Lot* lot, const Kanban* kanban) { kanbans_.ConsumeKanban(lot, kanban); }
  void ReleaseKanban(const Lot* lot, const Kanban* kanban) { kanbans_.ReleaseKanban(lot, kanban); }
  int32_t GetKanbanFreeSlots(const std::string& name) const {
    return kanbans_.GetKanbanFreeSlots(name);
  }
  void SetKanbanCapacity(const Kanban* kanban, int32_t capacity) {
    kanbans_.SetKanbanCapacity(kanban, capacity);
  }
  bool CheckKanbanAvailable(Lot* lot) { return kanbans_.CheckKanbanAvailable(lot); }

  // ---- Operators and shifts (OperatorPool).
  void StartShift(Shift* shift, OperatorGroup* group, int32_t count) {
    operators_.StartShift(shift, group, count);
  }
  void EndShift(Shift* shift) { operators_.EndShift(shift); }
  int32_t GetOperatorAvailable(const OperatorGroup* group) const {
    return operators_.GetOperatorAvailable(group);
  }
  bool HasOperators(const OperatorGroup* group, int32_t count) const {
    return operators_.HasOperators(group, count);
  }
  Shift* GetOperatorShift(const OperatorGroup* group) const {
    return operators_.GetOperatorShift(group);
  }
  void ConsumeOperator(OperatorGroup* group, const Shift* shift, int32_t count) {
    operators_.ConsumeOperator(group, shift, count);
  }
  void ReleaseOperator(OperatorGroup* group, const Shift* shift, int32_t count) {
    operators_.ReleaseOperator(group, shift, count);
  }
  int32_t GetShiftOperators(const OperatorGroup* group) {
    return operators_.GetShiftOperators(group);
  }
  int32_t GetBreakOperators(const OperatorGroup* group) {
    return operators_.GetBreakOperators(group);
  }
  void AddBreakOperators(const OperatorGroup* group, int32_t count) {
    operators_.AddBreakOperators(group, count);
  }
  void ResetBreakOperators(const OperatorGroup* group) { operators_.ResetBreakOperators(group); }
  void AddOperatorWaitingEvent(const OperatorGroup* group, SimEvent* ev) {
    operators_.AddOperatorWaitingEvent(group, ev);
  }
  SimEvent* PopOperatorWaitingEvent(const OperatorGroup* group) {
    return operators_.PopOperatorWaitingEvent(group);
  }
  double GetOperatorFactor(const Equipment* equipment) const {
    return operators_.GetOperatorFactor(equipment);
  }
  std::vector<Shift*> GetActiveShifts() const { return operators_.GetActiveShifts(); }
  const std::vector<Shift*>& ViewActiveShifts() const { return operators_.ViewActiveShifts(); }

  // ---- Pending lot events and lot families (LotEventRegistry).
  void RegisterLotEvent(const Lot* lot, SimEvent* ev, int type) {
    lot_events_.RegisterLotEvent(lot, ev, type);
  }
  void UnregisterLotEvent(const Lot* lot, const SimEvent* ev) {
    lot_events_.UnregisterLotEvent(lot, ev);
  }
  bool CancelLotEvents(const Lot* lot, int type) { return lot_events_.CancelLotEvents(lot, type); }
  void CancelLotFamilyEvents(Lot* lot) { lot_events_.CancelLotFamilyEvents(lot); }
  void WatchLotEvent(const Lot* lot, SimEvent* ev) { lot_events_.WatchLotEvent(lot, ev); }
  void CancelLotEvent(const Lot* lot, const SimEvent* ev) { lot_events_.CancelLotEvent(lot, ev); }
  void CancelLotEventsFor(const Lot* lot, const void* window) {
    lot_events_.CancelLotEventsFor(lot, window);
  }
  void ForgetLotEvents(const Lot* lot) { lot_events_.ForgetLotEvents(lot); }
  bool HasPendingLotEvents(const Lot* lot, int type) const {
    return lot_events_.HasPendingLotEvents(lot, type);
  }
  Lot* CreateChildLot(Lot* parent, const Step* step) {
    return lot_events_.CreateChildLot(parent, step);
  }
  std::vector<Lot*> GetLotFamily(Lot* lot) const { return LotEventRegistry::GetLotFamily(lot); }
  Lot* GetFamilyHead(Lot* lot) const { return LotEventRegistry::GetFamilyHead(lot); }
  bool IsInFamily(const Lot* lot) const { return LotEventRegistry::IsInFamily(lot); }

  // ---- Waits for the external agent (AgentWait).
  void WaitIpcDecision(int32_t kind, const std::string& parameter) {
    agent_.WaitIpcDecision(kind, parameter);
  }
  static std::string FormatSimTime(int64_t seconds) { return AgentWait::FormatSimTime(seconds); }
  bool TakeBranchSnapshot(int64_t time) { return agent_.TakeBranchSnapshot(time); }
  int64_t GetStepLength() const { return agent_.GetStepLength(); }
  int64_t GetFixedInterval() const { return agent_.GetFixedInterval(); }
  bool IsPeriodEndCallbackOn() const { return agent_.IsPeriodEndCallbackOn(); }
  bool SendEgStateNow() { return agent_.SendEgStateNow(); }
  void SetIpcChannel(IpcChannel* channel) { agent_.SetIpcChannel(channel); }
  IpcChannel& GetIpcChannel() const { return agent_.GetIpcChannel(); }

 private:
  void CreateSimObjects();
  // Registers the object with LPManager and files it under its new id.
  template <class Object>
  Object* AddSimObject(std::unique_ptr<Object> object);
  void CreateMachines();
  void CreateChainProcessors();
  void StartWarmBatches();
  void ScheduleReportIntervals();
  void LoadDispatchPlugin();
  void RegisterStatistics();

  // The services, built before any object and destroyed after all of them.
  SignalGuard signals_;
  EventFrame frame_;
  OperatorPool operators_;
  KanbanSlots kanbans_;
  LotEventRegistry lot_events_;
  MachineStates states_;
  RouteStreams streams_;
  ObjectDirectory directory_;
  AgentWait agent_;
  LotRecordCache lot_records_;
  ChainRankMemo chain_ranks_;
  std::unique_ptr<LotMover> mover_;
  RunServices services_;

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
  bool built_ = false;
};
