#pragma once
// A small built simulation with a cluster tool: the equipment test model of
// MachineTestSupport.h with E1 as a cluster tool of three chambers.
#include <string>
#include <vector>

#include "MachineTestSupport.h"
#include "control/MachineSet.h"
#include "equipment/ClusterTool.h"
#include "kernel/EndOfStepList.h"
#include "kernel/LPManager.h"
#include "model/Chamber.h"
#include "model/Recipe.h"

// E1 as a cluster tool (processor type 4) with chambers C1, C2 and C5 at
// positions 1, 2 and 5, all three in group G1 and C1, C2 in group G2. The
// recipe RC1 of both steps runs on all three chambers at its best factor
// 1.0 and on C1 and C2 alone at 0.6; RC2 runs on C1 and C2 only (0.6);
// RC3 has no operating mode.
class ClusterToolTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    equipment_->SetProcessorType(4);
    group2_ = new EquipmentGroup(nullptr, fab_, "G2");
    Model().AddEquipmentGroup(group2_);
    Model().AppendToList(group2_);
    c1_ = AddChamber("C1", 1);
    c2_ = AddChamber("C2", 2);
    c5_ = AddChamber("C5", 5);
    recipe_ = Model().FindOrAddRecipe("RC1");
    step1_->SetRecipe(recipe_);
    step2_->SetRecipe(recipe_);
    equipment_->AddOperatingMode(recipe_, 204800, 1.0);  // C1, C2, C5
    equipment_->AddOperatingMode(recipe_, 196608, 0.6);  // C1, C2
    equipment_->AddOperatingMode(Model().FindOrAddRecipe("RC2"), 196608, 0.6);
    equipment_->BuildOperatingModes();
    LPManager::setEndTime(kStart + 30 * kDay);
  }

  Chamber* AddChamber(const std::string& name, int position) {
    auto* chamber = new Chamber(name, equipment_, position);
    equipment_->SetChamber(chamber);
    Model().AddChamber(chamber);
    Model().AppendToList(chamber);
    return chamber;
  }

  // Builds the run with the chambers in their groups.
  ClusterTool& BuildTool() {
    Build();
    FactoryState& factory = *FactoryState::Get();
    for (Chamber* chamber : {c1_, c2_, c5_}) factory.AddEquipmentToGroup(chamber, equipment_, group_);
    for (Chamber* chamber : {c1_, c2_}) factory.AddEquipmentToGroup(chamber, equipment_, group2_);
    return Tool();
  }
  ClusterTool& Tool() { return static_cast<ClusterTool&>(BuiltMachine()); }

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

  EquipmentGroup* group2_ = nullptr;
  Chamber* c1_ = nullptr;
  Chamber* c2_ = nullptr;
  Chamber* c5_ = nullptr;
  Recipe* recipe_ = nullptr;
};
