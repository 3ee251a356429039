// A dispatch plug-in that asks every question of SimulatorModelAPI at each
// dispatch, with the tool it is given and the first lot of its queue, and
// leaves the queue as it is. Loaded with every symbol bound at once, it
// shows that the executable exports each operation; run under the
// sanitizers, that none reads outside a table on real model data.
//
// With ZM_PROBE_QUEUE set it then changes the queue it was handed:
//   reverse  list::reverse, which keeps the list's nodes;
//   assign   the same lots written back reversed with assign;
//   rebuild  cleared and refilled with the same lots, reversed;
//   clear    emptied, at the first dispatch;
//   foreign  given a lot that waits in another queue, at the first dispatch
//            that finds one.
// The last two print "api probe: changed the queue of <tool>" first.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DispatchPolicy.h"
#include "Equipment.h"
#include "Lot.h"
#include "SimulatorEventHook.h"
#include "SimulatorModelAPI.h"

namespace {

long calls = 0;

void AskEverything(SimulatorModelAPI* api, Equipment* tool) {
  SimulatorModelAPI::LotList* queue = nullptr;
  api->GetEquipmentQueue(tool, queue);
  Lot* lot = queue != nullptr && !queue->empty() ? queue->front() : nullptr;
  const int step = lot != nullptr ? lot->GetStepId() : -1;
  std::vector<int> ids;
  std::vector<Equipment*> tools;
  std::set<int> batches;
  std::map<int, int64_t> entries;
  SimulatorModelAPI::LotList lots;
  SimulatorModelAPI::LotList* list = nullptr;

  api->GetStepName(step);
  api->GetLotStepName(lot);
  api->GetStepAhead(lot, 1);
  api->GetNextStepName(lot, 1);
  api->GetStageAheadName(lot, 1);
  api->GetNextStepStageName(lot);
  api->GetNextStepGroupName(lot);
  api->GetSubStepIds(step, ids);
  api->GetLotStepEquipment(lot, tools);
  api->GetStepAheadEquipment(lot, 1, tools);
  api->GetRouteLastMaskLayer(lot);
  api->GetRemainingMaskLayers(lot);
  api->GetRemainingStepCount(lot);

  api->GetLotProductName(lot);
  api->GetLotProductGroupName(lot);
  api->GetLotRouteName(lot);
  api->GetLotStageName(lot);
  api->GetLotGroupName(lot);
  api->GetLotRecipeName(lot);
  api->GetLotBatchSetupName(lot);
  api->GetLotSetupName(lot);
  api->GetLotOperationName(lot);
  api->GetGroupName(0);
  api->GetStepGroupId(step);
  api->GetStepStageId(step);
  api->GetStepMainNumber(step);
  api->GetStepGroupTime(step);
  api->GetLotBatchSetupId(lot);
  api->GetLotSetupId(lot);
  EquipmentGroup* group = api->GetLotStepGroup(lot);
  if (lot != nullptr) api->GetRecipe(lot->GetRecipeId());
  api->GetLotReticleIds(lot, ids);
  api->GetFirstEquipmentOfGroup(group);

  if (lot != nullptr) {
    api->GetProcessTime(lot, tool);
    api->GetIntervalTime(lot, tool);
  }
  api->GetAverageProcessTime(step, lot);
  api->GetAverageIntervalTime(step, lot);
  api->GetRemainingCycleTimeToStep(step, step);
  if (lot != nullptr) {
    api->GetRemainingCycleTime(lot);
    api->GetRouteCycleTime(lot);
    api->GetStepRemainingCycleTime(lot);
    api->GetCycleTimeAhead(lot, 60.0);
    api->GetLotOddText(lot);
    api->GetLotStandardLeadTimeText(lot);
    api->GetStepLeadTimeEnd(lot);
    api->GetStepLeadTimeStart(lot);
    api->GetRemainingLeadTime(lot);
    api->GetStepCycleTimeParam(step, 0);
  }
  api->GetSetupTimeById(tool, -1, -1);
  api->GetMaxBatchSizeById(tool, -1);

  api->CountAllowedEquipment(lot);
  api->GetAvailableAllowedEquipmentText(lot);

  api->GetLotBatchId(lot, tool, 0);
  api->MatchesRuleAttribute(lot, tool, 0);
  api->GetLinkedBatches(0, batches);

  api->GetTimeWindowName(0);
  api->GetTimeWindowLimit(0);
  api->GetTimeWindowPriority(0);
  api->GetTimeWindowStartStepId(0);
  api->GetTimeWindowEndStepId(0);
  api->GetTimeWindowTriggerTime(0, 0);
  api->GetTimeWindowTriggerPriority(0, 0, 9999);
  api->GetTimeWindowStepIds(0, ids);
  api->GetLinkedTimeWindowIds(0, ids);
  api->GetWindowsFromLotStep(lot, ids);
  api->GetWindowsToLotStep(lot, ids);
  api->GetLotTimeWindowEntries(lot, entries);

  api->IsPushPullStart(step);
  api->IsPushPullEnd(step);
  api->GetPushPullWip(0);
  api->GetPushPullNumberAtStep(step);
  api->GetPushPullEndGroup(0);

  api->GetFactoryState();
  api->GetLotQueue(tool, lots);
  api->GetGroupQueue(0, lots);
  api->GetPushPullWaitList(0, list);
  api->CountLotQueue(tool);
  api->IsLotFastEquipment(lot, tool);
  api->IsEquipmentUp(tool);
  api->GetEquipmentSetupId(tool);
  api->IsReticleAtEquipment(tool, 0);
  api->GetEquipmentNextFreeTime(tool);
  api->GetLotDispatchScore(lot);
  api->GetEquipmentTimeWindowValue(tool);
  api->QueryGroupTimeWindowLots(0);
  api->QueryLotTimeWindowSteps(lot);
  api->QueryTimeWindowLoad(lot, 0, 0);
  api->QueryTimeWindowCount(0, tool);
  api->QueryLotTimeWindow(lot, step);
  api->GetTimeWindowEquipment(lot, step);

  api->GetModelFolder();
  api->GetUserDefineValueStore();
  api->IsDispatchTraceOn();
  ++calls;
}

const std::string& QueueChange() {
  static const std::string change = [] {
    const char* text = std::getenv("ZM_PROBE_QUEUE");
    return std::string(text != nullptr ? text : "");
  }();
  return change;
}

void SayChanged(Equipment* tool) {
  std::printf("api probe: changed the queue of %s\n", tool->GetName().c_str());
  std::fflush(stdout);
}

// The first lot of another queue that is not in `queue`; null when none.
Lot* LotWaitingElsewhere(SimulatorModelAPI* api, const SimulatorModelAPI::LotList& queue) {
  SimulatorModelAPI::LotList lots;
  for (int group = 0; group < 64; ++group) {
    api->GetGroupQueue(group, lots);
    for (Lot* lot : lots) {
      if (std::find(queue.begin(), queue.end(), lot) == queue.end()) return lot;
    }
  }
  return nullptr;
}

void ChangeQueue(SimulatorModelAPI* api, Equipment* tool) {
  static bool changed = false;
  const std::string& change = QueueChange();
  SimulatorModelAPI::LotList* queue = nullptr;
  api->GetEquipmentQueue(tool, queue);
  if (change.empty() || queue == nullptr || changed) return;
  std::vector<Lot*> reversed(queue->rbegin(), queue->rend());
  if (change == "reverse") {
    queue->reverse();
  } else if (change == "assign") {
    queue->assign(reversed.begin(), reversed.end());
  } else if (change == "rebuild") {
    queue->clear();
    for (Lot* lot : reversed) queue->push_back(lot);
  } else if (change == "clear") {
    SayChanged(tool);
    queue->clear();
    changed = true;
  } else if (change == "foreign") {
    if (Lot* lot = LotWaitingElsewhere(api, *queue)) {
      SayChanged(tool);
      queue->push_front(lot);
      changed = true;
    }
  }
}

}  // namespace

void DispatchPolicy::FIFODispatch(SimulatorModelAPI* api, Equipment* tool) {
  AskEverything(api, tool);
  ChangeQueue(api, tool);
}
void DispatchPolicy::Start(SimulatorModelAPI* api, Equipment* tool) {
  AskEverything(api, tool);
  ChangeQueue(api, tool);
}

void SimulatorEventHook::HookCompleteSimulation(SimulatorModelAPI* api) {
  api->LogNowLine("api probe");
  if (calls > 0 && api == SimulatorModelAPI::GetInstance()) {
    std::printf("api probe: every operation answered at %ld dispatches\n", calls);
  }
  std::fflush(stdout);
}
