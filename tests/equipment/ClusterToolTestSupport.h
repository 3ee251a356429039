#pragma once
// A cluster tool for the tests of lots in process: E1 (processor type 4)
// with chambers C1, C2 and C3 at positions 1 to 3, all in G1. Recipe RC1 of
// both steps runs on all three chambers at factor 1.0 and on C1 and C2 at
// 0.8. Full lots take the process and interval times given to SetStepTimes.
// Helpers put a lot on the tool's pending lists as dispatch and the phase
// ends would, and run the event loop.
#include <memory>
#include <string>
#include <vector>

#include "MachineTestSupport.h"
#include "equipment/ClusterTool.h"
#include "model/Chamber.h"
#include "model/EquipmentCounter.h"
#include "model/OperatorGroup.h"
#include "model/Recipe.h"
#include "model/Shift.h"

class ClusterPhaseTest : public MachineTest {
 protected:
  static constexpr const char* kAll = "111000000000000000";
  static constexpr const char* kFirstTwo = "110000000000000000";

  void SetUp() override {
    MachineTest::SetUp();
    equipment_->SetProcessorType(4);
    chambers_.clear();
    for (int position = 1; position <= 3; ++position) {
      auto* chamber = new Chamber("C" + std::to_string(position), equipment_, position);
      equipment_->SetChamber(chamber);
      Model().AddChamber(chamber);
      Model().AppendToList(chamber);
      chambers_.push_back(chamber);
    }
    recipe_ = Model().FindOrAddRecipe("RC1");
    step1_->SetRecipe(recipe_);
    step2_->SetRecipe(recipe_);
    equipment_->AddOperatingMode(recipe_, 229376, 1.0);  // C1, C2, C3
    equipment_->AddOperatingMode(recipe_, 196608, 0.8);  // C1, C2
    equipment_->BuildOperatingModes();
    SetStepTimes(step1_, 3600, 3000);
    LPManager::setEndTime(kStart + 30 * kDay);
  }

  ClusterTool& BuildTool() {
    Build();
    for (Chamber* chamber : chambers_) {
      FactoryState::Get()->AddEquipmentToGroup(chamber, equipment_, group_);
    }
    return Tool();
  }
  ClusterTool& Tool() { return static_cast<ClusterTool&>(BuiltMachine()); }

  // A lot of G1's step 1 that the tool started on the chambers, as dispatch
  // leaves it: capacity and chambers taken, waiting to load.
  Lot* StartedLot(const std::string& name, const char* mask) {
    // The factory state owns the lot: one that leaves the factory is
    // destroyed there.
    FactoryState& factory = *FactoryState::Get();
    Lot* lot = factory.CreateLot(0, route_->GetId(), step1_->GetId(), recipe_->GetId(), 25, kStart,
                                 kStart + 10 * kDay, name, "PROD");
    lot->SetPosition(route_->GetId(), step1_->GetId(), recipe_->GetId(), group_->GetId());
    lot->SetArrivalTime(kStart);
    factory.SetLotPosition(lot, false);
    ClusterTool& tool = Tool();
    tool.ConsumeCapacity();
    tool.OccupyChambers(ChamberMask::FromText(mask));
    tool.AddPendingLoadLot(lot, mask);
    return lot;
  }
  // The same lot loaded with its setup done, waiting for its processing.
  Lot* LoadedLot(const std::string& name, const char* mask) {
    Lot* lot = StartedLot(name, mask);
    ClusterTool& tool = Tool();
    tool.RemovePendingLoadLot(lot);
    tool.AddPendingProcessLot(lot, mask);
    tool.SetCurrentSetup(lot, nullptr);
    return lot;
  }

  // An operator group assigned to every phase of E1 in a shift of its own,
  // on duty with `operators` free.
  OperatorGroup* StaffedGroup(int operators) {
    auto* shift = new Shift("A", kStart, kStart + 30 * kDay);
    Model().AddShift(shift);
    Model().AppendToList(shift);
    auto* group = new OperatorGroup("OPS");
    Model().AddOperatorGroup(group);
    Model().AppendToList(group);
    group->AddShift(shift, operators, 0.0);
    shift->AddOperatorGroup(group);
    for (int activity : {OPERATOR_LOAD, OPERATOR_UNLOAD, OPERATOR_PROCESS}) {
      Model().SetShiftOperator(activity, shift, equipment_, group);
    }
    shift_ = shift;
    return group;
  }

  // The live events of the type in the event list, by time (the list keeps
  // them).
  static std::vector<int64_t> EventTimes(uint32_t type) {
    std::vector<int64_t> times;
    std::vector<SimEvent*> all;
    while (!PriorityQ::isEmpty()) all.push_back(PriorityQ::removeTop());
    for (SimEvent* ev : all) {
      if (ev->type == type && !ev->isCancelled()) times.push_back(ev->time);
      PriorityQ::insert(ev);
    }
    return times;
  }

  // Runs one end of the instant of the tool at the time.
  void EndInstantAt(int64_t time) {
    ClusterTool& tool = Tool();
    tool.setSimTime(time);
    tool.endOfStep();
  }

  std::vector<Chamber*> chambers_;
  Recipe* recipe_ = nullptr;
  Shift* shift_ = nullptr;
};
