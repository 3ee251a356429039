#pragma once
// The model of a batch cluster tool (processor type 5): lots start together
// as a batch, which takes one set of chambers (see ClusterTool). It is never
// sent a production delay: that event has no handler here.
//
// A batch is represented in events, pending lists, setups and statistics by
// its batch lot, a Lot made for it and owned here with its Batch from the
// start of the batch until DeleteBatchLot. Events keep naming a batch lot
// after that (a cancelled or re-timed event is still due): a handler finds
// the batch lot of an event with HeldBatchLot, by the lot id the event
// carries as its key, and never follows the payload's pointer before that.
#include <map>
#include <memory>
#include <vector>

#include "equipment/Batch.h"
#include "equipment/ClusterTool.h"

class BatchSetup;

class BatchClusterProcessor : public ClusterTool {
 public:
  BatchClusterProcessor(Equipment* equipment, const RunServices& services);
  ~BatchClusterProcessor() override;

  // ---- Start-of-run lots (BatchClusterProcessorInitialWip.cpp). Rows of
  // the tool come sorted by process start (an earlier one after a later one
  // stops the run: "processing wip sorting is inaccurate for equipment "); a
  // row joins the open batch while it started within 300 s of the batch's
  // first row (on a schedule-driven tool: while it has the same BATCH_ID)
  // and the batch is below its size limit (counted in wafers: and the row's
  // lot does not take it past the maximum), else it opens the next batch
  // and the open one is placed. A row that finds no open batch opens one.
  // A lot goes back to its group when the tool is down or waiting for a
  // down, when its new batch would find no free unit, or when its group is
  // not the tool's.
  void LoadInitialWip(const std::set<EquipmentGroup*, RecordIdLess>& groups) override;
  // Places the batch still open; nothing when none is.
  void StartInitialWipBatches();

  // ---- Dispatch (BatchClusterDispatch.cpp).
  // Forms at most one batch from the ranked queue and starts it on the
  // chambers its group may use now; true when one started. The agent's
  // batch numbers go first, smallest first, and then no batch is formed by
  // batch setup; otherwise the batch setups of the queue are tried in the
  // order of their first lot. A batch starts only where its recipe has an
  // operating mode; on a tool that waits for its full operating mode, when
  // a faster one needs chambers that are taken or outside the group, only
  // while a chamber of its group is down. A tool with the
  // SCHEDULE policy stops the run ("Batch Cluster Processor do not support
  // schedule feature,<name>").
  bool DispatchBatch();
  // The members (the parent that runs for a childless split child, which
  // then stands last in the member list) leave the queue; the batch lot
  // waits on the pending-load list with the chambers, which it takes; the
  // tool has one unit less.
  void StartBatchOnChambers(Lot* batch_lot, ChamberMask chambers);

  // ---- Batches (BatchClusterBatches.cpp).
  // Fills the candidate, which comes with its batch setup and time and no
  // members, from the ranked lots: an operator factor below 1 leaves out
  // the head of the list; at most one lot per family; in wafer mode
  // (BATCH_SIZE_TYPE 1) no lot that would take a non-empty batch past the
  // maximum; only lots whose kanban slots are free (held on trial while
  // forming, none left taken). Sets the formed flag when the batch is full
  // or has waited long enough for its size; members then sorted by lot id.
  void FormBatch(Batch& candidate, const std::vector<Lot*>& ranked);
  // The batch lot of a formed batch: a new lot with the ids, name and lot
  // type of the first member and the members' wafers, released and due now;
  // the tool keeps it with a copy of the batch.
  Lot* CreateBatchLot(const Batch& batch);
  // Null for null; a lot that is no batch lot of the tool prints "<now>
  // getting unknown batch: <id>" and stops the run.
  Batch* GetLotBatch(const Lot* batch_lot) const;
  // The held batch lot of the id, or of the lot an event carries as its key;
  // null once the batch is deleted (lot ids are never reused).
  Lot* FindBatchLot(int batch_lot_id) const;
  Lot* HeldBatchLot(const SimEvent& ev) const { return FindBatchLot(ev.key); }
  // Forgets the batch and destroys it with its batch lot. First the batch
  // lot leaves every list of the machine (pending load, process and unload,
  // setup done, in-process events, pending events), and each event filed
  // under it that is still due lets go of it (the event stays due).
  void DeleteBatchLot(Lot* batch_lot);
  // How many times the batch runs (RunsOfBatch); 1 for a batch lot not held
  // here.
  int GetBatchRunCount(const Lot* batch_lot) const;
  // A copy of the members; empty for a lot that is no batch lot here.
  std::vector<Lot*> GetBatchLots(const Lot* batch_lot) const;
  int CountBatches() const { return static_cast<int>(batch_table_.size()); }

 protected:
  bool DispatchOne() override { return DispatchBatch(); }

  // ---- The lots in process are batch lots: their events find the batch
  // lot by the event's key, and the unload end deletes it.
  bool RunsBatches() const override { return true; }
  Batch* BatchOf(Lot* batch_lot) override { return GetLotBatch(batch_lot); }
  void DiscardBatch(Lot* batch_lot) override { DeleteBatchLot(batch_lot); }
  Lot* LotOfEvent(const SimEvent& ev, Lot* /*carried*/) override { return HeldBatchLot(ev); }

 private:
  // A batch from its start until DeleteBatchLot.
  struct BatchEntry {
    std::unique_ptr<Lot> batch_lot;
    std::unique_ptr<Batch> batch;
  };
  // Whether the row's lot closes the open start-of-run batch.
  bool ClosesWipBatch(const WipLot* row, const Lot* lot) const;
  // Puts the batch into process from its time on the chambers its group may
  // use, and takes them; the operating mode's factor does not scale a
  // batch's times, a one-lot batch above the maximum in wafer mode runs
  // several times over. Without a free unit or a mode its members go back
  // to their group at START_TIME ("WIP DATA_ERROR: Not enough capacity for
  // batch equipment / THP 0% <name>") and the batch is deleted.
  void PlaceInitialWipBatch(Lot* batch_lot);

  // Whether the candidate's recipe may start on the chambers its group may
  // use now (rewritten to the chambers of its operating mode).
  bool PassesChamberTest(const Batch& candidate, ChamberMask& chambers);

  // The open start-of-run batch, and the start of the first row that opened
  // a batch (kept while a later row may still join).
  Lot* wip_batch_lot_ = nullptr;
  bool wip_batch_started_ = false;
  int64_t wip_batch_start_ = 0;

  // batch_table_: by batch-lot id, so in creation order.
  std::map<int, BatchEntry> batch_table_;

  // Scratch of the dispatch attempts, kept to spare allocations.
  std::vector<Lot*> walk_;
  std::map<int, std::vector<Lot*>> decision_batches_;  // agent batch number -> lots
  std::vector<BatchSetup*> batch_setups_;
  std::vector<const Lot*> families_;
};
