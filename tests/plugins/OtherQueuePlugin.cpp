// A dispatch plug-in that changes the queues of tools other than the one it
// is called for. ZM_OTHER_QUEUE chooses how:
//   reverse      each policy call reverses, with list::reverse (which keeps
//                the list's nodes), the own queue of every other tool of the
//                group of the front lot's step;
//   rebuild      the same lots in the same new order, but cleared and
//                refilled, so through new nodes;
//   drop         the first policy call that finds another tool's non-empty
//                queue takes its last lot out;
//   hook-rebuild the process-completion hook rebuilds, reversed, the queue
//                of every other tool that has one;
//   hook-drop    the first process-completion hook that finds another
//                tool's non-empty queue takes its last lot out.
// A drop prints "other queue: dropped a lot of <tool>" first. The queues
// are asked for anew at each call, as the interface requires.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DispatchPolicy.h"
#include "Equipment.h"
#include "Lot.h"
#include "SimulatorEventHook.h"
#include "SimulatorModelAPI.h"

namespace {

using LotList = SimulatorModelAPI::LotList;

const std::string& Mode() {
  static const std::string mode = [] {
    const char* text = std::getenv("ZM_OTHER_QUEUE");
    return std::string(text != nullptr ? text : "");
  }();
  return mode;
}

// Every tool a policy was called for so far, in first-call order.
std::vector<Equipment*>& KnownTools() {
  static std::vector<Equipment*> tools;
  return tools;
}

void Remember(Equipment* tool) {
  for (Equipment* known : KnownTools()) {
    if (known == tool) return;
  }
  KnownTools().push_back(tool);
}

bool dropped = false;

// Changes the queue of `other` as `change` says ("reverse", "rebuild" or
// "drop"), unless it is `own` (a shared queue) or empty.
void Change(SimulatorModelAPI* api, Equipment* other, const LotList* own,
            const std::string& change) {
  LotList* queue = nullptr;
  api->GetEquipmentQueue(other, queue);
  if (queue == nullptr || queue == own || queue->empty()) return;
  if (change == "reverse") {
    queue->reverse();
  } else if (change == "rebuild") {
    const std::vector<Lot*> reversed(queue->rbegin(), queue->rend());
    queue->clear();
    for (Lot* lot : reversed) queue->push_back(lot);
  } else if (change == "drop" && !dropped) {
    std::printf("other queue: dropped a lot of %s\n", other->GetName().c_str());
    std::fflush(stdout);
    queue->pop_back();
    dropped = true;
  }
}

void Policy(SimulatorModelAPI* api, Equipment* tool) {
  Remember(tool);
  LotList* own = nullptr;
  api->GetEquipmentQueue(tool, own);
  if (own == nullptr || own->empty()) return;
  const std::string& mode = Mode();
  if (mode != "reverse" && mode != "rebuild" && mode != "drop") return;
  std::vector<Equipment*> siblings;
  api->GetLotStepEquipment(own->front(), siblings);
  for (Equipment* other : siblings) {
    if (other != tool) Change(api, other, own, mode);
  }
}

}  // namespace

void DispatchPolicy::FIFODispatch(SimulatorModelAPI* api, Equipment* tool) { Policy(api, tool); }
void DispatchPolicy::Start(SimulatorModelAPI* api, Equipment* tool) { Policy(api, tool); }

void SimulatorEventHook::HookLotCompleteProcess(SimulatorModelAPI* api, Lot*, Equipment* tool) {
  const std::string& mode = Mode();
  if (mode != "hook-rebuild" && mode != "hook-drop") return;
  const std::string change = mode == "hook-rebuild" ? "rebuild" : "drop";
  LotList* own = nullptr;
  api->GetEquipmentQueue(tool, own);
  for (Equipment* other : KnownTools()) {
    if (other != tool) Change(api, other, own, change);
  }
}
