#pragma once
// The equipment test simulation with E1 as a batch tool (processor type 3)
// of one batch setup on both steps, needing no operators, and helpers to
// queue lots at its group and to run the tool's events and end-of-instant
// steps up to a time.
#include <string>
#include <vector>

// Product before the base fixture, whose time-table helper needs it whole.
#include "model/Product.h"
#include "MachineTestSupport.h"
#include "equipment/BatchProcessor.h"
#include "factory/EquipmentState.h"
#include "kernel/EndOfStepList.h"
#include "model/BatchSetup.h"
#include "model/Recipe.h"

class BatchTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    equipment_->SetProcessorType(3);
    equipment_->SetCapacity(1);
    // Only the no-operator group loads, processes and unloads (unless the
    // test asks for a tool without any operator row).
    if (!without_operator_rows_) {
      equipment_->SetOperatorNeeds(Model().GetDefaultOperatorGroup(), 0, 0, 0, 0, 0, 0,
                                   Equipment::kUnlimited);
    }
    batch_setup_ = Model().FindOrAddBatchSetup("BS1");
    step1_->SetBatchSetup(batch_setup_);
    step2_->SetBatchSetup(batch_setup_);
    recipe_ = Model().FindOrAddRecipe("RC1");
    step1_->SetRecipe(recipe_);
    step2_->SetRecipe(recipe_);
    SetBatchSizes(1, 5, kDay, kDay);
    LPManager::setEndTime(kStart + 30 * kDay);
  }
  void TearDown() override {
    others_.clear();
    MachineTest::TearDown();
  }

  // Sizes and waits (seconds) of the batch setup; no wait timeout.
  void SetBatchSizes(int min, int max, int64_t wait_max, int64_t wait_min,
                     int64_t timeout = Equipment::kUnlimited) {
    equipment_->SetBatchParams(batch_setup_, min, max, wait_max, wait_min, timeout);
  }

  BatchProcessor& Tool() { return static_cast<BatchProcessor&>(BuiltMachine()); }

  // A lot of `wafers` wafers that arrived at its step at `arrival`, waiting
  // in G1's queue.
  Lot* QueueBatchLot(const std::string& name, int64_t arrival, int wafers = 25,
                const Step* step = nullptr) {
    if (step == nullptr) step = step1_;
    Lot* lot = NewLot(name, step);
    PlaceLot(lot, step, arrival, wafers);
    FactoryState::Get()->EnqueueLot(lot, group_, nullptr);
    return lot;
  }
  void PlaceLot(Lot* lot, const Step* step, int64_t arrival, int wafers) {
    lot->SetQuantity(wafers);
    lot->SetWaferCount(wafers);
    lot->SetArrivalTime(arrival);
    lot->SetPosition(route_->GetId(), step->GetId(), recipe_->GetId(), group_->GetId());
    FactoryState::Get()->SetLotPosition(lot, false);
  }

  // Runs the tool up to `until`: its events in event order (events for other
  // objects are kept in others_), and after each instant the end-of-instant
  // steps of every registered object.
  void RunUntil(int64_t until) {
    BatchProcessor& tool = Tool();
    for (;;) {
      SimEvent* ev = PriorityQ::top();
      if (ev == nullptr || ev->time > until) break;
      ev = PriorityQ::removeTop();
      if (ev->target == &tool) {
        tool.setSimTime(ev->time);
        tool.handleEvent(ev);
      } else {
        others_.push_back(ev);
      }
      SimEvent* next = PriorityQ::top();
      if (next == nullptr || next->time > ev->time) EndInstant();
    }
  }
  // The end-of-instant steps of the registered objects (the tool at its
  // current time).
  static void EndInstant() {
    EndOfStepList& list = LPManager::endOfStepList();
    while (!list.isEmpty()) list.pop()->endOfStep();
  }
  // Moves the tool to `time` and runs one end of instant there.
  void DispatchAt(int64_t time) {
    Tool().SetSimTime(time);
    Tool().requestEndOfStep();
    EndInstant();
  }

  static std::vector<int> LotIds(const std::vector<Lot*>& lots) {
    std::vector<int> ids;
    for (const Lot* lot : lots) ids.push_back(lot->GetId());
    return ids;
  }
  // The members of the tool's only batch; empty when it holds none.
  std::vector<Lot*> OnlyBatchMembers() {
    BatchProcessor& tool = Tool();
    const std::vector<Lot*> held = tool.GetHeldBatchLots();
    return held.size() == 1 ? tool.GetBatchLots(held.front()) : std::vector<Lot*>();
  }

  BatchSetup* batch_setup_ = nullptr;
  Recipe* recipe_ = nullptr;
  bool without_operator_rows_ = false;
  std::vector<SimEvent*> others_;
};
