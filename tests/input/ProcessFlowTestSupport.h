#pragma once
// Shared set-up of the process_flow tests: a store with its default records,
// a dedication manager, fab "FAB" with equipment groups G1 and G2, and one
// step index for the passes of the test. Tables are written with the columns
// a case needs first and the other mandatory columns after them, so that a
// row lists only the cells it is about (missing trailing cells are empty).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "input/FlowStepIndex.h"
#include "input/ProcessFlowReader.h"
#include "input/ProcessFlowTable.h"
#include "model/DedicationManager.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Location.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "model/Route.h"
#include "model/Step.h"

class ProcessFlowTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Model().CreateDefaultObjects();
    Model().SetDedicationManager(std::make_unique<DedicationManager>(&Model()));
    fab_ = Model().FindOrAddFab("FAB");
    group1_ = AddGroup("G1");
    group2_ = AddGroup("G2");
  }

  EquipmentGroup* AddGroup(const std::string& name) {
    auto* group = new EquipmentGroup(Model().GetDefaultLocation(), fab_, name);
    Model().AddEquipmentGroup(group);
    Model().AppendToList(group);
    return group;
  }

  // The given columns, then every mandatory column of the main pass that is
  // not among them, in column order.
  static std::string Header(const std::vector<std::string>& first) {
    std::string header;
    for (const std::string& name : first) header += (header.empty() ? "" : ",") + name;
    for (const TableColumn& column : ProcessFlowTable::Columns()) {
      if (column.rule != ColumnRule::kMandatory) continue;
      if (std::find(first.begin(), first.end(), column.name) != first.end()) continue;
      header += (header.empty() ? "" : ",") + std::string(column.name);
    }
    return header;
  }

  void AddFlow(const std::string& name, const std::string& text) const {
    AddTable(TABLE_PROCESS_FLOW, name, text);
  }

  RunResult ReadFlow() {
    return Run([this] { ProcessFlowReader::Read(Model(), index_); });
  }

  void WarningFileOn() {
    auto switches = std::make_unique<OutputSwitches>();
    switches->SetOn(SWITCH_WARNING_FILE);
    Model().SetOutputSwitches(std::move(switches));
  }

  Route* RouteNamed(const std::string& name) const { return Model().FindRouteInFab(fab_, name); }

  // The names of the route's head steps (the STEP of each route step), in
  // the route's order.
  static std::vector<std::string> StepOrder(const Route* route) {
    std::vector<std::string> names;
    for (const Step* step : route->ViewSteps()) {
      names.push_back(step->GetGroupStep() != nullptr ? step->GetGroupStep()->GetName() : "?");
    }
    return names;
  }

  // The route step of the route's head step of that name (the first one).
  Step* RouteStepOf(const Route* route, const std::string& step) const {
    const Step* head = index_.FindHeadStep(route, step);
    return head == nullptr ? nullptr : head->GetFirstMember();
  }

  Fab* fab_ = nullptr;
  EquipmentGroup* group1_ = nullptr;
  EquipmentGroup* group2_ = nullptr;
  FlowStepIndex index_{*ModelData::GetInstance()};
};
