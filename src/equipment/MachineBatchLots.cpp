// The end of a batch lot: the lot a batch tool made to stand for a batch
// leaves every list of the machine before it is destroyed.
#include <algorithm>

#include "equipment/Machine.h"
#include "kernel/SimEvent.h"
#include "model/Lot.h"

namespace {

// The event lets go of the lot it names. An operator release still gives
// its operators back; the other handlers find no batch for a null lot.
void LetGoOfLot(SimEvent* ev, const Lot* lot) {
  const auto let_go = [lot](Lot*& named) {
    if (named == lot) named = nullptr;
  };
  switch (ev->type) {
    case RELEASE_OPERATOR_EVENT:
      let_go(ev->as<ReleaseOperatorData>().lot);
      break;
    case MACH_INTERVAL_COMPLETE_EVENT:
    case LOT_COMPLETE_PROCESS_EVENT:
      let_go(ev->as<LotProcessData>().lot);
      break;
    case LOT_REJOIN_QUEUE_EVENT:
      let_go(ev->as<LotRejoinData>().lot);
      break;
    case LOT_COMPLETE_LOAD_EVENT:
      let_go(ev->as<LotLoadData>().lot);
      break;
    case LOT_COMPLETE_UNLOAD_EVENT:
      let_go(ev->as<LotUnloadData>().lot);
      break;
    case MACH_COMPLETE_SETUP_EVENT:
      let_go(ev->as<SetupCompleteData>().lot);
      break;
    case TIME_WINDOW_EXPIRE_EVENT:
      let_go(ev->as<TimeWindowExpireData>().lot);
      break;
    default:
      break;
  }
}

}  // namespace

void Machine::ForgetBatchLot(const Lot* batch_lot) {
  if (batch_lot == nullptr) return;
  for (SimEvent* ev : GetLotPendingEvents(batch_lot)) LetGoOfLot(ev, batch_lot);
  DropLotPendingEvents(batch_lot);
  // Process events carry their lot's id as their key; a detached one names
  // no lot any more.
  const int32_t id = batch_lot->GetId();
  in_process_events_.erase_if([id](const SimEvent* ev) { return ev->key == id; });
  RemoveSetupDone(batch_lot);
  RemovePendingLoadLot(batch_lot);
  RemovePendingProcessLot(batch_lot);
  RemovePendingUnloadLot(batch_lot);
}
