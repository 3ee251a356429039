#pragma once
// Cluster tools for the equipment tests: E1 of MachineTestSupport.h with
// chambers. ClusterTestBase holds what every cluster fixture uses;
// ClusterToolTest and ClusterPhaseTest are two ready models on top of it.
#include <string>
#include <vector>

#include "../support/OperatorRecords.h"
#include "MachineTestSupport.h"
#include "control/MachineSet.h"
#include "equipment/ClusterTool.h"
#include "kernel/EndOfStepList.h"
#include "kernel/LPManager.h"
#include "model/Chamber.h"
#include "model/EquipmentCounter.h"
#include "model/OperatorGroup.h"
#include "model/Recipe.h"
#include "model/Shift.h"

class ClusterTestBase : public MachineTest {
 protected:
  // A chamber of E1 at the position.
  Chamber* AddChamber(const std::string& name, int position) {
    auto* chamber = new Chamber(name, equipment_, position);
    equipment_->SetChamber(chamber);
    Model().AddChamber(chamber);
    Model().AppendToList(chamber);
    return chamber;
  }
  // In the built run, the chambers join the group as parts of E1.
  void JoinGroup(const std::vector<Chamber*>& chambers, EquipmentGroup* group) {
    for (Chamber* chamber : chambers) {
      FactoryState::Get()->AddEquipmentToGroup(chamber, equipment_, group);
    }
  }
  ClusterTool& Tool() { return static_cast<ClusterTool&>(BuiltMachine()); }

  // The chambers of most cluster tests: C1, C2 and C5 at positions 1, 2 and
  // 5, and a second group G2. Once built, JoinLayoutGroups puts all three in
  // G1 and C1, C2 in G2.
  void AddChamberLayout() {
    group2_ = AddGroup("G2");
    c1_ = AddChamber("C1", 1);
    c2_ = AddChamber("C2", 2);
    c5_ = AddChamber("C5", 5);
  }
  void JoinLayoutGroups() {
    JoinGroup({c1_, c2_, c5_}, group_);
    JoinGroup({c1_, c2_}, group2_);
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

  Recipe* recipe_ = nullptr;
  EquipmentGroup* group2_ = nullptr;
  Chamber* c1_ = nullptr;
  Chamber* c2_ = nullptr;
  Chamber* c5_ = nullptr;
};

// E1 as a cluster tool (processor type 4) with chambers C1, C2 and C5 at
// positions 1, 2 and 5, all three in group G1 and C1, C2 in group G2. The
// recipe RC1 of both steps runs on all three chambers at its best factor
// 1.0 and on C1 and C2 alone at 0.6; RC2 runs on C1 and C2 only (0.6);
// RC3 has no operating mode.
class ClusterToolTest : public ClusterTestBase {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    equipment_->SetProcessorType(4);
    AddChamberLayout();
    recipe_ = Model().FindOrAddRecipe("RC1");
    step1_->SetRecipe(recipe_);
    step2_->SetRecipe(recipe_);
    equipment_->AddOperatingMode(recipe_, 204800, 1.0);  // C1, C2, C5
    equipment_->AddOperatingMode(recipe_, 196608, 0.6);  // C1, C2
    equipment_->AddOperatingMode(Model().FindOrAddRecipe("RC2"), 196608, 0.6);
    equipment_->BuildOperatingModes();
    LPManager::setEndTime(kStart + 30 * kDay);
  }

  // Builds the run with the chambers in their groups.
  ClusterTool& BuildTool() {
    Build();
    JoinLayoutGroups();
    return Tool();
  }

  // Empties the end-of-instant list without running anyone.
  static void ForgetRegistrations() {
    EndOfStepList& list = LPManager::endOfStepList();
    while (!list.isEmpty()) list.pop()->setEndOfStepFlag(false);
  }
  static int CountRegistrations(const SimObj* object) {
    EndOfStepList& list = LPManager::endOfStepList();
    int count = 0;
    std::vector<SimObj*> popped;
    while (!list.isEmpty()) popped.push_back(list.pop());
    for (SimObj* o : popped) {
      count += o == object ? 1 : 0;
      list.add(o);
    }
    return count;
  }
  bool GroupWoken() const { return manager_->GetMachineSet(group_->GetId())->inEndOfStep(); }
};

// A cluster tool for the tests of lots in process: E1 (processor type 4)
// with chambers C1, C2 and C3 at positions 1 to 3, all in G1. Recipe RC1 of
// both steps runs on all three chambers at factor 1.0 and on C1 and C2 at
// 0.8. Full lots take the process and interval times given to SetStepTimes.
// Helpers put a lot on the tool's pending lists as dispatch and the phase
// ends would, and run the event loop.
class ClusterPhaseTest : public ClusterTestBase {
 protected:
  static constexpr const char* kAll = "111000000000000000";
  static constexpr const char* kFirstTwo = "110000000000000000";

  void SetUp() override {
    MachineTest::SetUp();
    equipment_->SetProcessorType(4);
    chambers_.clear();
    for (int position = 1; position <= 3; ++position) {
      chambers_.push_back(AddChamber("C" + std::to_string(position), position));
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
    JoinGroup(chambers_, group_);
    return Tool();
  }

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
    Shift* shift = addShift("A", kStart, kStart + 30 * kDay);
    OperatorGroup* group = addOperatorGroup("OPS");
    group->AddShift(shift, operators, 0.0);
    shift->AddOperatorGroup(group);
    for (int activity : {OPERATOR_LOAD, OPERATOR_UNLOAD, OPERATOR_PROCESS}) {
      Model().SetShiftOperator(activity, shift, equipment_, group);
    }
    shift_ = shift;
    return group;
  }

  // Runs one end of the instant of the tool at the time.
  void EndInstantAt(int64_t time) {
    ClusterTool& tool = Tool();
    tool.setSimTime(time);
    tool.endOfStep();
  }

  std::vector<Chamber*> chambers_;
  Shift* shift_ = nullptr;
};
