// An example dispatch plug-in: every tool takes first the lot that has the
// fewest steps left on its route, ties by lot id. It only asks the
// simulator (SimulatorModelAPI) and reorders the tool's queue in place;
// the tool then walks the queue in that order.
#include "DispatchPolicy.h"
#include "Lot.h"
#include "SimulatorModelAPI.h"

namespace {

void OrderByRemainingSteps(SimulatorModelAPI* api, Equipment* equipment) {
  SimulatorModelAPI::LotList* queue = nullptr;
  api->GetEquipmentQueue(equipment, queue);
  if (queue == nullptr) return;
  // A policy may reorder the queue, never add or remove lots; list::sort
  // only relinks the nodes.
  queue->sort([api](Lot* a, Lot* b) {
    const int left_a = api->GetRemainingStepCount(a);
    const int left_b = api->GetRemainingStepCount(b);
    if (left_a != left_b) return left_a < left_b;
    return a->GetId() < b->GetId();
  });
}

}  // namespace

// Tools without dispatch rules of their own.
void DispatchPolicy::FIFODispatch(SimulatorModelAPI* api, Equipment* equipment) {
  OrderByRemainingSteps(api, equipment);
}

// Tools with dispatch rules.
void DispatchPolicy::Start(SimulatorModelAPI* api, Equipment* equipment) {
  OrderByRemainingSteps(api, equipment);
}
