#pragma once
// The model of batch equipment (processor type 3): a tool that loads several
// queued lots together, runs them as one batch and unloads them together.
//
// Capacity counts batches: a committed batch takes one unit until it
// completes processing. A batch moves through the machine's pending lists as
// its batch lot (a Lot made for the batch, owned here): pending load,
// loading (load and setup events), pending process (until its setup is done
// and process operators are free), processing (process-complete and interval
// events), pending unload, unloading; it is deleted with its batch lot once
// its members are unloaded and sent on. The tool turns idle again at the
// interval, so the next batch may load while one still processes.
//
// How a batch is formed (DispatchBatch and its helpers) lives in
// MachineBatchFormation.cpp; the placement of the lots in process at the
// start of the run in BatchProcessorInitialWip.cpp; downs, and the batches
// an interruption sends back to the queue, in BatchProcessorDowns.cpp.
//
// Simulation thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "equipment/Batch.h"
#include "equipment/Machine.h"
#include "model/RuleAttributeStore.h"

class BatchSetup;
class EquipmentCounter;
class OperatorGroup;
class ScheduledDown;
class Shift;

class BatchProcessor : public Machine {
 public:
  // Builds the machine part (which binds the plug-in dispatch policy) with
  // the free capacity at the equipment's CAPACITY and the tool idle.
  BatchProcessor(Equipment* equipment, const RunServices& services);
  ~BatchProcessor() override;

  // ---- Machine's operations.
  // Nothing after the run's end; before START_TIME only the groups are
  // woken. Otherwise, in this order: pending unloads, pending processes, one
  // dispatch attempt, pending loads.
  void endOfStep() override;
  void AddInitialWip(WipLot* row, Lot* lot) override;
  void LoadInitialWip(const std::set<EquipmentGroup*, RecordIdLess>& groups) override;
  void NotImplemented() override { StopNotImplemented(); }
  // Takes one unit for a committed batch: the equipment becomes BUSY. With
  // none free prints "no capacity for consumption ConsumeCapacity <name>"
  // and stops the run.
  void ConsumeCapacity() override;
  // Gives one unit back; the last one makes the tool idle and, unless it is
  // down, IDLE. Giving back more than CAPACITY prints "<now> capacity for
  // <name> greater than org (ReleaseCapacity) " and stops the run.
  void ReleaseCapacity() override;

  // ---- Batch formation (MachineBatchFormation.cpp).
  // One dispatch attempt: forms at most one batch from the queue and
  // commits it. Nothing happens unless lots are queued, the tool is up,
  // idle, has a free unit, may produce and HasStartableBatch holds.
  void DispatchBatch();
  // Fills the batch, whose batch setup is set, from the candidates in their
  // order and sets its ready flag (members then sorted by lot id). Kanban
  // slots are only held on trial while building; nothing is left taken.
  void BuildBatchBySetup(Batch& batch, const std::vector<Lot*>& candidates);
  // Makes the batch lot of a formed batch (a new lot with the first member's
  // product, route, step, recipe, name and lot type, the members' wafers,
  // released and due now) and keeps a copy of the batch under it.
  Lot* CreateBatchLot(const Batch& batch);

  // ---- The life of a batch.
  // Starts a formed batch: a childless split child is replaced by its parent
  // (which runs with the child's quantity); members leave the queue and take
  // their time windows and kanbans; the batch waits for load operators and
  // holds one capacity unit.
  void CommitBatch(Lot* batch_lot);
  void StartPendingLoads();
  void StartPendingProcesses();
  void StartPendingUnloads();
  void StartBatchLoad(Lot* batch_lot, OperatorGroup* group, Shift* shift);
  // Null for null; a batch lot not held here prints "<now> getting unknown
  // batch: <id>" and gives null.
  Batch* GetBatch(const Lot* batch_lot) const;
  // Forgets the batch and destroys it and its batch lot, with every trace of
  // the batch lot in the machine's lists.
  void DeleteBatch(Lot* batch_lot);
  // A copy of the members; empty for a batch lot not held here.
  std::vector<Lot*> GetBatchLots(const Lot* batch_lot) const;
  // How many times the batch runs (RunsOfBatch); 1 for a batch lot not held
  // here.
  int GetBatchPasses(const Lot* batch_lot) const;
  // The equipment's usage counters for a batch that processes for
  // `duration` seconds.
  void UpdateCounters(Lot* batch_lot, int64_t duration);
  int CountBatches() const { return static_cast<int>(batches_.size()); }
  // The batch lots of the batches held, by id.
  std::vector<Lot*> GetHeldBatchLots() const;

  // ---- Downs (BatchProcessorDowns.cpp). A planned down never interrupts
  // processing; an unscheduled one sends every batch not yet processed back
  // to the queue.
  // LOT_REJOIN_QUEUE_EVENT of an interrupted batch: its unit comes back, the
  // planned batches its interval took return to the tool's plan, its
  // members rejoin their groups' queues and the batch leaves the tool. A
  // batch lot the tool no longer holds, or one done with processing (it
  // unloads instead), ends the handling.
  void RejoinBatch(SimEvent* ev);
  // A litho cluster's chain runs its lots on its members one at a time: a
  // chain lot aborted on this tool comes back to its queue as on a unit
  // tool, and gives back the unit the chain took.
  void RejoinChainLot(SimEvent* ev, Lot* lot);

  // ---- Start-of-run work in process (BatchProcessorInitialWip.cpp).
  // Starts the open start-of-run batch, if any, and forgets it.
  void StartInitialWipBatches();
  // Starts a start-of-run batch in process (completing never before
  // START_TIME), or, without a free unit, sends its members back to their
  // groups and deletes it.
  void StartInitialWipBatch(Batch* batch, Lot* batch_lot, Equipment* equipment);

 protected:
  EventFate HandleEventType(SimEvent* ev) override;
  // Batches waiting for unload operators unload at once, without them;
  // then the down is sent.
  void StartDown(const SimEvent& down) override;
  // The last process end of the batches in process; else a guess from the
  // first lot the equipment holds; never before now + 1.
  int64_t EstimateFreeTime() override;
  // Interrupts the batches not yet processed. A batch done with processing
  // goes on unloading: its unload operators stay booked until their release,
  // which stays filed under its batch lot.
  void InterruptWork() override;

 private:
  // A batch from commit until its unload completes, with its batch lot.
  struct BatchEntry {
    std::unique_ptr<Lot> batch_lot;
    std::unique_ptr<Batch> batch;
    bool processed = false;  // its processing completed
    EventRef unload_release;  // the unload operators' release, once booked
    // The planned batches its interval took from a schedule-driven tool's
    // plan; given back should the batch rejoin the queue unprocessed.
    std::vector<RuleAttributeStore::TakenBatch> taken_plan;
  };
  // The entry of the batch lot, found by address alone: events of a batch
  // that left the tool may still carry its (destroyed) batch lot. Null when
  // not held.
  BatchEntry* HeldEntry(const Lot* batch_lot);
  // Drops the event from the batch lot's pending events, when the tool
  // still holds the batch.
  void ForgetBatchEvent(const Lot* batch_lot, const SimEvent* ev);
  // LOT_COMPLETE_UNLOAD_EVENT of the batch at `time` with the group, and
  // the members' unload-start records and marks; no operators are booked.
  void ScheduleBatchUnload(Lot* batch_lot, OperatorGroup* group, Shift* shift, int64_t time);
  // The first operator group of the list that is the no-operator group or
  // has `need` free operators; null when none.
  OperatorGroup* FindOperatorGroup(const std::vector<OperatorGroup*>& groups, int activity) const;
  // The batch's release record names its first member and the batch.
  void NameBatchInRelease(SimEvent* release, const Batch& batch, const Lot* batch_lot);
  // Records 35 and, without a release event, 36 for the first member.
  void RecordOperatorBooking(Lot* batch_lot, OperatorGroup* group, Shift* shift, int count,
                             const SimEvent* release);
  // Processing of the batch begins at start: its LOT_COMPLETE_PROCESS_EVENT
  // at process_end (scheduled and listed as in process), every member's
  // process-start record and transition, and the equipment busy until
  // process_end. Gives the completion event.
  SimEvent* BeginBatchProcess(Batch* batch, Lot* batch_lot, int64_t start, int64_t process_end,
                              int passes);
  // The MACH_COMPLETE_SETUP_EVENT of the batch at now + setup_time, with
  // one setup-start record per member.
  SimEvent* StartBatchSetup(Lot* batch_lot, Setup* setup, int64_t setup_time);
  // The setup time from the current setup to the batch lot's, hidden behind
  // the preload where PRELOAD_TYPE allows.
  int64_t BatchSetupTime(const Batch& batch, Setup* setup) const;

  // Event handlers.
  void OnOperatorRelease(SimEvent* ev);
  void OnIntervalComplete(SimEvent* ev);
  void OnProcessComplete(SimEvent* ev);
  void OnLoadComplete(SimEvent* ev);
  void OnSetupComplete(SimEvent* ev);
  void OnUnloadComplete(SimEvent* ev);
  void OnBatchSizeExpire(SimEvent* ev);
  void OnLotEndBank(SimEvent* ev);
  // What a lot leaving the factory from this tool loses besides its time
  // windows and kanbans: rule attributes (a member leaving from its unload)
  // or nothing (a lot leaving from a bank).
  enum class RuleRemoval { kNone, kAttributes };
  void LeaveFactoryRemoving(Lot* lot, RuleRemoval removal);
  void RequestEndOfInstant() {
    if (!inEndOfStep()) requestEndOfStep();
  }

  // Formation helpers (MachineBatchFormation.cpp).
  // Steps of the non-schedule grouping: filters the candidates, collects
  // agent decision groups and the distinct batch setups, then builds.
  void GroupByDecisionsAndSetups();
  void GroupBySchedule();
  // Preload and planned-down checks of a schedule-driven batch of m lots;
  // false when it must wait (a preload wait signals the tool itself).
  bool IsScheduledBatchReady(Batch& batch, int lot_count, bool& preload_wait);
  // Whether the planned down waits in the latest-down list for its latest
  // start.
  bool IsPostponedDown(const ScheduledDown* down) const;

  // Start-of-run helpers (BatchProcessorInitialWip.cpp).
  // Sends the lot to its step's group at `time` as a requeued start-of-run
  // lot.
  void RequeueInitialWipLot(Lot* lot, int64_t time);
  // Whether the row's lot opens a new start-of-run batch: none is open, the
  // row started too late for it, or the lot does not fit (counted in wafers,
  // the lot would take the batch past its maximum).
  bool OpensNewWipBatch(const WipLot* row, Lot* lot) const;

  std::map<int, BatchEntry> batches_;  // by batch-lot id


  // The open start-of-run batch, while the start-of-run lots are placed.
  bool wip_batch_open_ = false;
  int64_t wip_batch_start_ = 0;
  Batch* wip_batch_ = nullptr;
  Lot* wip_batch_lot_ = nullptr;

  // Scratch of the dispatch attempts, kept to spare allocations per attempt.
  Batch work_batch_;
  std::vector<Lot*> candidates_;
  std::vector<BatchSetup*> candidate_setups_;
  std::vector<uint64_t> setup_seen_;  // by batch-setup id: attempt stamp
  uint64_t attempt_stamp_ = 0;
  std::map<int, std::vector<Lot*>> decision_groups_;  // agent batch number -> lots
  std::vector<const Lot*> families_;
  // The operator factor of the current attempt, read once per attempt.
  double operator_factor_ = 1.0;
  bool operator_factor_known_ = false;
};
