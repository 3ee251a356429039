// The end of a lot's stay on a cluster tool: the unload end opens the time
// windows that start at the step, scraps, and then banks the lot or moves
// it on to its next step (leaving the factory after its last one); the end
// of a bank hold moves it on. A batch's members each go their own way, and
// the batch with its batch lot is discarded after the last of them.
#include <cinttypes>
#include <string>
#include <vector>

#include "equipment/Batch.h"
#include "equipment/ClusterTool.h"
#include "kernel/Console.h"
#include "model/Equipment.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/RuleAttributeStore.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "services/OperatorPool.h"

void ClusterTool::ProcessUnloadComplete(SimEvent* ev) {
  const LotUnloadData& data = ev->as<LotUnloadData>();
  Lot* lot = LotOfEvent(*ev, data.lot);
  if (lot == nullptr) return;
  OperatorChoice choice;
  choice.group = static_cast<OperatorGroup*>(data.data);
  choice.shift = services_.operators->GetOperatorShift(choice.group);
  const std::string& mask = event_mask_.assign(GetUnloadChamberMask(lot));
  EraseUnloadChamberMask(lot);
  if (!RunsBatches()) {
    FinishUnload(lot, -1, mask, choice, ev->time);
    return;
  }
  if (Batch* batch = BatchOf(lot)) {
    // Members leave the factory on the way; the batch keeps its own list.
    for (Lot* member : batch->ViewLots()) FinishUnload(member, lot->GetId(), mask, choice, ev->time);
  }
  DiscardBatch(lot);
}

void ClusterTool::FinishUnload(Lot* lot, int32_t batch_id, const std::string& mask,
                               const OperatorChoice& choice, int64_t time) {
  RecordLot(lot, batch_id, StatEventType::LOT_COMPLETE_UNLOAD_EVENT, mask, choice, time);
  const int64_t now = GetSimTime();
  ModelData& model = *services_.model;
  const Step* step = model.GetStep(lot->GetStepId());
  if (step != nullptr && step->IsSubStep() && step->GetGroupStep() != nullptr) {
    step = step->GetGroupStep();
  }
  if (step != nullptr && !model.ViewTimeWindowsStartingAt(step).empty()) {
    for (TimeWindow* window : model.ViewTimeWindowsStartingAt(step)) {
      RecordLotEvent(-1, -1, lot, -1, equipment_, nullptr, kNoChamberMask, nullptr, nullptr, 0,
                     StatEventType::TIME_WINDOW_START_MVOUT, now, window);
    }
    ScheduleTimeWindowExpiries(lot);
  }
  if (lot->GetSavedQuantity() > 0) lot->RestoreQuantity();
  if (model.GetRoute(lot->GetRouteId()) == nullptr) {
    consolePrintf("Not able to find route :%d\n", lot->GetRouteId());
  }
  DrawStepScrap(lot);
  ApplyPlannedScrap(lot);
  CompleteLotUnload(lot);
  if (BankLot(lot, now)) return;
  if (MoveLotToNextStep(lot, now)) {
    LeaveFactoryFrom(lot, batch_id < 0 ? RuleRemoval::kAttributesAndUserValues
                                       : RuleRemoval::kAttributes);
  }
}

void ClusterTool::ProcessBankEnd(SimEvent* ev) {
  Lot* lot = ev->as<LotHoldData>().lot;
  const int64_t now = GetSimTime();
  RecordLot(lot, -1, StatEventType::LOT_END_BANK_EVENT, kNoChamberMask, OperatorChoice(), now);
  if (MoveLotToNextStep(lot, now)) LeaveFactoryFrom(lot, RuleRemoval::kNone);
}

void ClusterTool::LeaveFactoryFrom(Lot* lot, RuleRemoval removal) {
  if (removal == RuleRemoval::kAttributesAndUserValues) {
    LeaveFactory(lot);
    return;
  }
  EndTimeWindows(lot, true);
  ReleaseLotKanbans(lot, true);
  if (removal == RuleRemoval::kAttributes) {
    services_.model->GetRuleAttributeStore().RemoveRuleAttributes(lot->GetName());
  }
  RemoveLotFromFactory(lot);
}
