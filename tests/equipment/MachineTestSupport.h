#pragma once
// A small built simulation for the equipment tests: one group G1 with one
// unit equipment E1, a route R1 of two steps in two stages, and helpers to
// hand events to a machine, take events out of the event list and read the
// statistics records a machine submitted.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "../kernel/KernelTestSupport.h"
#include "../stats/ScratchFolder.h"
#include "../support/RunStateReset.h"
#include "equipment/Machine.h"
#include "factory/FactoryState.h"
#include "kernel/PriorityQ.h"
#include "kernel/run/ManufManager.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/EquipmentTime.h"
#include "model/RandomVariable.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Lot.h"
#include "model/Product.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/Reticle.h"
#include "model/Route.h"
#include "model/Setup.h"
#include "model/Shift.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "stats/StatManager.h"
#include "stats/StatRecord.h"
#include "stats/TraceManager.h"

class MachineTest : public testing::Test {
 protected:
  static constexpr int64_t kStart = 1704067200;  // 2024-01-01 00:00:00 UTC
  static constexpr int64_t kDay = 86400;

  void SetUp() override {
    resetRunState(folder_.Path());
    SetConfig("");

    fab_ = Model().FindOrAddFab("FAB");
    group_ = AddGroup("G1");
    equipment_ = AddEquipment("E1");
    route_ = new Route("R1", fab_);
    Model().AddRoute(route_);
    Model().AppendToList(route_);
    step1_ = AddStep("S1", "STAGE_A");
    step2_ = AddStep("S2", "STAGE_B");
  }
  void TearDown() override {
    manager_.reset();
    ModelData::ResetForTests();
    FactoryState::ResetForTests();
    TraceManager::GetInstance().Reset();
    LPManager::init();
    lots_.clear();
  }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  static void SetConfig(const std::string& dispatch_dll) {
    auto config = std::make_unique<ModelConfig>();
    config->SetStartTime(kStart);
    config->SetEndTime(kStart + 30 * kDay);
    config->SetReportStartTime(kStart);
    config->SetReportIntervalHours(24);
    config->SetTraceStart(kStart);
    config->SetTraceEnd(kStart + kDay);
    config->SetDispatchDll(dispatch_dll);
    Model().SetModelConfig(std::move(config));
  }

  EquipmentGroup* AddGroup(const std::string& name) {
    auto* group = new EquipmentGroup(nullptr, fab_, name);
    Model().AddEquipmentGroup(group);
    Model().AppendToList(group);
    return group;
  }
  // An equipment of FAB, a unit tool unless another processor type is asked.
  Equipment* AddEquipment(const std::string& name, int processor_type = 0) {
    auto* equipment = new Equipment(name);
    equipment->SetProcessorType(processor_type);
    equipment->SetFab(fab_);
    Model().AddEquipment(equipment);
    Model().AppendToList(equipment);
    return equipment;
  }
  Step* AddStep(const std::string& name, const std::string& stage) {
    auto* step = new Step(name, route_);
    step->SetStepType(Step::kInRoute);
    step->SetEquipmentGroup(group_);
    step->SetStage(Model().FindOrAddStage(stage));
    Model().AddStep(step);
    route_->AddStep(step);
    return step;
  }

  // Builds the simulation and puts E1 into G1.
  ManufManager& Build() {
    LPManager::setMaxSimObj(static_cast<int>(Model().ViewAllEquipmentGroups().size() +
                                             Model().ViewAllEquipment().size()) +
                            5);
    manager_ = std::make_unique<ManufManager>();
    manager_->Build();
    FactoryState::Get()->AddEquipmentToGroup(nullptr, equipment_, group_);
    return *manager_;
  }
  Machine& BuiltMachine() { return *manager_->GetMachine(equipment_->GetId()); }

  // `count` operators of a new group serving E1 for the activities in a day
  // shift from the start, with the compliance in that shift (the tool's
  // operator factor once the shift has started).
  struct LoadOperators {
    OperatorGroup* group;
    Shift* shift;
  };
  LoadOperators AddShiftOperators(const std::string& name, int count, double compliance,
                                  std::initializer_list<int> activities) {
    auto* group = new OperatorGroup(name);
    Model().AddOperatorGroup(group);
    auto* shift = new Shift("DAY", kStart, kStart + kDay);
    Model().AddShift(shift);
    group->AddShift(shift, count, compliance);
    for (int activity : activities) Model().SetShiftOperator(activity, shift, equipment_, group);
    return {group, shift};
  }
  // Five loading operators of the compliance.
  LoadOperators AddLoadOperators(double compliance) {
    return AddShiftOperators("OP1", 5, compliance, {OPERATOR_LOAD});
  }

  Lot* NewLot(const std::string& name, const Step* step) {
    lots_.push_back(std::make_unique<Lot>(0, route_->GetId(), step->GetId(), -1, 25, kStart,
                                          kStart + 10 * kDay, name, "PROD"));
    return lots_.back().get();
  }

  // Hands an event of the type to the object as the run loop would.
  static void Deliver(SimObj* target, int type, int64_t time) {
    SimEvent* ev = target->alloc_event(type);
    ev->type = static_cast<uint32_t>(type);
    ev->time = time;
    ev->sourceId = target->getId();
    ev->targetId = target->getId();
    ev->target = target;
    ev->SetValueData(time);
    target->setSimTime(time);
    target->handleEvent(ev);
  }

  // Takes every event of the type out of the event list (the others go back
  // to their pools), in event order.
  static std::vector<SimEvent*> TakeEvents(uint32_t type) {
    std::vector<SimEvent*> taken;
    while (!PriorityQ::isEmpty()) {
      SimEvent* ev = PriorityQ::removeTop();
      if (ev->type == type) taken.push_back(ev);
    }
    return taken;
  }

  // The statistics records submitted since the last reset, oldest first.
  static const std::vector<StatRecord*>& Records() {
    return TraceManager::GetInstance().GetQueue().StagingList();
  }
  static const StatRecord& LastRecord() {
    EXPECT_FALSE(Records().empty());
    return *Records().back();
  }

  // ---- Unit equipment runs (dispatch and UnitProcessor tests).
  // Gives the step fixed full-lot process and interval times on E1, which
  // runs full lots (equipment type 2).
  void SetStepTimes(Step* step, double process, double interval) {
    equipment_->SetEquipmentType(2);
    auto constant = [this](double value) {
      variables_.push_back(
          std::make_unique<RandomVariable>(std::make_shared<ConstantVariable>(value)));
      variables_.back()->SetNominalValue(value);
      return variables_.back().get();
    };
    time_entries_.push_back(std::make_unique<EquipmentTime>(
        nullptr, nullptr, nullptr, nullptr, nullptr, constant(process), constant(interval),
        nullptr, nullptr));
    auto table = std::make_shared<EquipmentTimeTable>();
    (*table)[equipment_->GetId()][Model().GetDefaultProduct()->GetId()]
            [Model().GetDefaultStage()->GetId()] = time_entries_.back().get();
    step->SetEquipmentTimeTable(table, nullptr);
  }
  // E1 starts at kStart in setup "SA"; the step needs "SB", a change of
  // `seconds`.
  void NeedASetupChange(Step* step, int64_t seconds) {
    auto* from = new ::Setup("SA");
    auto* to = new ::Setup("SB");
    Model().AddSetup(from);
    Model().AddSetup(to);
    step->SetSetup(to);
    equipment_->SetInitialState(from, kStart);
    equipment_->SetSetupTime(from, to, seconds);
  }
  // A new lot that entered the factory and joined G1's queue at `arrival`.
  Lot* QueueLot(const std::string& name, const Step* step, int64_t arrival) {
    Lot* lot = NewLot(name, step);
    lot->SetPosition(route_->GetId(), step->GetId(), -1, group_->GetId());
    lot->SetArrivalTime(arrival);
    FactoryState::Get()->SetLotPosition(lot, false);
    FactoryState::Get()->EnqueueLot(lot, group_, nullptr);
    return lot;
  }
  // Wakes the machine at `time` and runs the event loop up to `end`.
  void RunMachineUntil(int64_t time, int64_t end) {
    Machine& machine = BuiltMachine();
    SimEvent* ev = machine.createEvent(SIGNAL_SIMOBJ_EVENT, time, &machine);
    ev->SetValueData(time);
    SimObj::schedule(ev);
    LPManager::setEndTime(end);
    LPManager::run();
  }
  // The step needs, for lots of the default product, a reticle RT of which
  // there is no copy.
  void NeedAMissingReticle(Step* step) {
    auto* reticle = new Reticle("RT", 0);
    Model().AddReticle(reticle);
    Model().AppendToList(reticle);
    auto* needs = new ReticleNeeds();
    (*needs)[Model().GetDefaultProduct()->GetId()].insert(reticle);
    reticle_needs_.reset(needs);
    step->SetReticleNeeds(needs);
  }
  // ---- Down announcements to the built machine, made at its time.
  // A down of the kind lasting `duration` seconds, on the chamber (null: the
  // whole tool).
  static SimEvent::DownDefinition DownOf(int kind, int64_t duration, Chamber* chamber = nullptr) {
    SimEvent::DownDefinition definition;
    definition.chamber = chamber;
    definition.duration = duration;
    definition.downKind = kind;
    return definition;
  }
  // A planned down that may wait while the queue holds `threshold` lots,
  // until `latest`.
  SimEvent* PlannedDownEvent(const SimEvent::DownDefinition& definition, int id, int64_t latest,
                        int threshold) {
    Machine& machine = BuiltMachine();
    SimEvent* ev = machine.createEvent(PLAN_MACH_SCHEDULE_DOWN, machine.GetSimTime(), &machine);
    ev->SetScheduledDownData(definition, id, nullptr, nullptr, machine.GetSimTime(), latest,
                             threshold, 0, "PM");
    return ev;
  }
  // An unscheduled down of a rule in force from `from` to `to`, that may
  // wait as a planned one does.
  SimEvent* UnscheduledDownEvent(const SimEvent::DownDefinition& definition, int id, int64_t from,
                            int64_t to, int64_t latest, int threshold) {
    Machine& machine = BuiltMachine();
    SimEvent* ev = machine.createEvent(MACH_UNSCHEDULE_DOWN, machine.GetSimTime(), &machine);
    ev->SetUnscheduledDownData(definition, id, nullptr, nullptr, machine.GetSimTime(), from, to,
                               latest, threshold, 0, "FAIL");
    return ev;
  }
  // Hands the event to the built machine at `time`, outside the event loop.
  void Hand(SimEvent* ev, int64_t time) {
    Machine& machine = BuiltMachine();
    ev->time = time;
    machine.setSimTime(time);
    machine.handleEvent(ev);
  }

  // Records of the type, oldest first.
  static std::vector<const StatRecord*> RecordsOfType(StatEventType type) {
    std::vector<const StatRecord*> found;
    for (const StatRecord* record : Records()) {
      if (record->type_ == type) found.push_back(record);
    }
    return found;
  }

  std::vector<std::unique_ptr<RandomVariable>> variables_;
  std::vector<std::unique_ptr<EquipmentTime>> time_entries_;
  ScratchFolder folder_;
  std::unique_ptr<ManufManager> manager_;
  std::vector<std::unique_ptr<Lot>> lots_;
  std::unique_ptr<ReticleNeeds> reticle_needs_;
  Fab* fab_ = nullptr;
  EquipmentGroup* group_ = nullptr;
  Equipment* equipment_ = nullptr;
  Route* route_ = nullptr;
  Step* step1_ = nullptr;
  Step* step2_ = nullptr;
};
