#pragma once
// The model of a cluster tool (processor type 4): each lot is started on
// its own and takes a set of chambers (see ClusterTool). Beyond the shared
// handler table it ends the production delay that follows an up.
#include <vector>

#include "equipment/ClusterTool.h"

class ClusterProcessor : public ClusterTool {
 public:
  ClusterProcessor(Equipment* equipment, const RunServices& services)
      : ClusterTool(equipment, services) {}

  // ---- Dispatch (ClusterProcessorDispatch.cpp).
  // Chooses at most one lot of the ranked queue whose recipe has an
  // operating mode on the chambers its step's group may use now, and starts
  // it there; true when one started. Passed over: terminated lots (they
  // leave the factory), lots blocked in this instant, lots without the
  // agent's decision for the tool (dispatch modes other than 2), the head of
  // the queue an operator factor below 1 leaves out, lots below their step's
  // minimum wait, lots waiting for the full operating mode, lots without a
  // free reticle (an IDLE tool starts waiting for one) or kanban slot.
  bool DispatchLot();
  // The lot (the parent that runs for a childless split child) leaves the
  // queue and waits on the pending-load list with the chambers, which it
  // takes; the tool has one unit less.
  void StartLotOnChambers(Lot* lot, ChamberMask chambers);

  // ---- Start-of-run lots (ClusterProcessorInitialWip.cpp): each goes into
  // process on the chambers of its recipe's operating mode among those its
  // group may use, ending its processing (and interval) after its time
  // divided by the mode's factor from its recorded start, never before
  // START_TIME. Sent back to its group instead: a lot without a mode there
  // or on a tool down or waiting for a down ("WIP not able to process at
  // equipment <name> requeue wip: <id>"), or, after their own DATA_ERROR
  // line, one without a free unit, a free reticle or a group of the tool.
  void LoadInitialWip(const std::set<EquipmentGroup*, RecordIdLess>& groups) override;

 protected:
  EventFate HandleEventType(SimEvent* ev) override;
  bool DispatchOne() override { return DispatchLot(); }

 private:
  void PlaceOrSendBack(WipLot* row, Lot* lot,
                       const std::set<EquipmentGroup*, RecordIdLess>& groups);

  // Scratch: the rest of the ranked queue once a dispatch walk changes it.
  std::vector<Lot*> walk_;
};
