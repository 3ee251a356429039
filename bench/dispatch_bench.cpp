// The dispatch decision of one unit tool in a group of 20 tools with 1,000
// lots queued, every lot in every tool's own queue. A second group holds a
// further number of queued lots (the benchmark's second argument) to show
// that a decision costs the same whatever waits elsewhere in the factory.
//
//   BM_RankQueue: one decision per instant with ranking due every time
//     (the built-in rule of the first argument: 1 FIFO, 2 due date, 3 CR).
//   BM_DispatchWalk: the whole dispatch of the tool (decision and queue
//     walk) when no queued lot may start yet, so the walk visits all 1,000.
//   BM_CanStartLotOnChambers: the chamber test a cluster tool makes for
//     each (recipe, group) pair of its queue, on 18 chambers, when the pair
//     was asked before (the memo answers); the argument turns the
//     wait-for-full-mode rule on.
//   BM_ClusterChamberCheck: the dispatch decision's chamber test of a
//     cluster tool with 500 lots of 5 recipes and 2 groups queued, when no
//     pair can start (the whole queue is read) and the memo answers: all
//     chambers busy, or (argument 1) 8 of 18 busy under the wait for the
//     full mode.
//   BM_ClusterDecision: one whole dispatch decision of that tool with its
//     chambers free: the chamber test, then the ranking (FIFO).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "equipment/ClusterTool.h"
#include "equipment/UnitProcessor.h"
#include "factory/FactoryState.h"
#include "kernel/LPManager.h"
#include "kernel/run/ManufManager.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Lot.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "stats/StatManager.h"
#include "stats/TraceManager.h"

namespace {

constexpr int64_t kStart = 1704067200;
constexpr int kTools = 20;
constexpr int kQueuedLots = 1000;

// An empty model store, factory and kernel, with a year-long run from kStart.
ModelData& FreshModel() {
  ModelData::ResetForTests();
  ModelData& model = *ModelData::GetInstance();
  model.CreateDefaultObjects();
  model.SetModelFolder("/tmp");
  FactoryState::ResetForTests();
  FactoryState::Get()->SetModelData(&model);
  StatManager::ResetForTests("/tmp");
  TraceManager::GetInstance().Reset();
  LPManager::init();
  registerSimEventTypes();

  auto config = std::make_unique<ModelConfig>();
  config->SetStartTime(kStart);
  config->SetEndTime(kStart + 365 * 86400);
  config->SetReportStartTime(kStart);
  config->SetReportIntervalHours(24);
  config->SetTraceStart(kStart);
  config->SetTraceEnd(kStart);
  model.SetModelConfig(std::move(config));
  return model;
}

// Leaves nothing of a model behind; its objects are gone already.
void ClearRun() {
  ModelData::ResetForTests();
  FactoryState::ResetForTests();
  TraceManager::GetInstance().Reset();
  LPManager::init();
}

// A model of two groups: G1 with kTools unit tools, G2 with one tool; one
// route of two steps (S1 on G1, S2 on G2).
class DispatchModel {
 public:
  DispatchModel(int rule_code, int other_lots, int64_t minimum_wait) {
    ModelData& model = FreshModel();

    Fab* fab = model.FindOrAddFab("FAB");
    EquipmentGroup* g1 = AddGroup(fab, "G1");
    EquipmentGroup* g2 = AddGroup(fab, "G2");
    std::vector<Equipment*> tools;
    for (int i = 0; i < kTools; ++i) tools.push_back(AddTool(fab, "T" + std::to_string(i)));
    Equipment* other = AddTool(fab, "OTHER");
    const char* rules[] = {"FIFODispatch", "FIFODispatch", "RankDueDate", "RankCR"};
    for (Equipment* tool : tools) tool->AddDispatchRule(rules[rule_code], 1);

    route_ = new Route("R1", fab);
    model.AddRoute(route_);
    model.AppendToList(route_);
    Step* s1 = AddStep("S1", g1, "STAGE_A");
    s1->SetMinimumWait(minimum_wait);
    Step* s2 = AddStep("S2", g2, "STAGE_B");

    LPManager::setMaxSimObj(kTools + 1 + 2 + 5);
    manager_ = std::make_unique<ManufManager>();
    manager_->Build();
    FactoryState& factory = *FactoryState::Get();
    for (Equipment* tool : tools) factory.AddEquipmentToGroup(nullptr, tool, g1);
    factory.AddEquipmentToGroup(nullptr, other, g2);

    for (int i = 0; i < kQueuedLots; ++i) Queue(s1, g1, i);
    for (int i = 0; i < other_lots; ++i) Queue(s2, g2, kQueuedLots + i);
    unit_ = static_cast<UnitProcessor*>(manager_->GetMachine(tools[0]->GetId()));
  }
  ~DispatchModel() {
    manager_.reset();
    lots_.clear();
    ClearRun();
  }

  UnitProcessor& Unit() { return *unit_; }

 private:
  static EquipmentGroup* AddGroup(Fab* fab, const std::string& name) {
    auto* group = new EquipmentGroup(nullptr, fab, name);
    ModelData::GetInstance()->AddEquipmentGroup(group);
    ModelData::GetInstance()->AppendToList(group);
    return group;
  }
  static Equipment* AddTool(Fab* fab, const std::string& name) {
    auto* tool = new Equipment(name);
    tool->SetProcessorType(0);
    tool->SetFab(fab);
    ModelData::GetInstance()->AddEquipment(tool);
    ModelData::GetInstance()->AppendToList(tool);
    return tool;
  }
  Step* AddStep(const std::string& name, EquipmentGroup* group, const std::string& stage) {
    ModelData& model = *ModelData::GetInstance();
    auto* step = new Step(name, route_);
    step->SetStepType(Step::kInRoute);
    step->SetEquipmentGroup(group);
    step->SetStage(model.FindOrAddStage(stage));
    model.AddStep(step);
    route_->AddStep(step);
    return step;
  }
  void Queue(Step* step, EquipmentGroup* group, int i) {
    // Spread priorities, arrivals and due dates so that every rule has work.
    lots_.push_back(std::make_unique<Lot>(0, route_->GetId(), step->GetId(), -1, 25,
                                          kStart - 86400 + (i * 7919) % 86400,
                                          kStart + 86400 + (i * 104729) % (30 * 86400),
                                          "L" + std::to_string(i), "PROD"));
    Lot* lot = lots_.back().get();
    lot->SetPosition(route_->GetId(), step->GetId(), -1, group->GetId());
    lot->SetPriority(i % 5);
    lot->SetArrivalTime(kStart - (i * 31) % 3600);
    FactoryState::Get()->SetLotPosition(lot, false);
    FactoryState::Get()->EnqueueLot(lot, group, nullptr);
  }

  Route* route_ = nullptr;
  std::unique_ptr<ManufManager> manager_;
  std::vector<std::unique_ptr<Lot>> lots_;
  UnitProcessor* unit_ = nullptr;
};

// Drops the ranking records now and then: no statistics thread drains them.
void DropRecords(benchmark::State& state, int64_t& count) {
  if (++count % 50000 != 0) return;
  state.PauseTiming();
  TraceManager::GetInstance().Reset();
  state.ResumeTiming();
}

void BM_RankQueue(benchmark::State& state) {
  DispatchModel model(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 0);
  UnitProcessor& unit = model.Unit();
  int64_t t = kStart;
  int64_t count = 0;
  for (auto _ : state) {
    unit.SetSimTime(++t);
    unit.MakeDispatchDecision();
    DropRecords(state, count);
  }
  state.SetLabel("1000 lots queued at 20 tools");
}
BENCHMARK(BM_RankQueue)
    ->ArgsProduct({{1, 2, 3}, {0, 20000}})
    ->ArgNames({"rule", "lots_elsewhere"});

void BM_DispatchWalk(benchmark::State& state) {
  // No lot has waited its minimum queue time: the walk sees every lot.
  DispatchModel model(3, static_cast<int>(state.range(0)), 365 * 86400);
  UnitProcessor& unit = model.Unit();
  int64_t t = kStart;
  int64_t count = 0;
  for (auto _ : state) {
    unit.SetSimTime(++t);
    unit.DispatchAndStart();
    DropRecords(state, count);
  }
  state.SetLabel("RankCR, 1000 lots queued at 20 tools, none startable");
}
BENCHMARK(BM_DispatchWalk)->Arg(0)->Arg(20000)->ArgName("lots_elsewhere");

// One cluster tool of 18 chambers, all in group G1, with 8 busy; the recipe
// has a mode on all 18 chambers (its best), on the first 9 and on the last 9.
class ClusterModel {
 public:
  explicit ClusterModel(bool wait_for_full_mode) {
    ModelData& model = FreshModel();

    Fab* fab = model.FindOrAddFab("FAB");
    group_ = new EquipmentGroup(nullptr, fab, "G1");
    model.AddEquipmentGroup(group_);
    model.AppendToList(group_);
    auto* tool = new Equipment("CT");
    tool->SetProcessorType(4);
    tool->SetFab(fab);
    tool->SetWaitForFullOperatingMode(wait_for_full_mode);
    model.AddEquipment(tool);
    model.AppendToList(tool);
    std::vector<Chamber*> chambers;
    for (int p = 1; p <= ChamberMask::kPositions; ++p) {
      auto* chamber = new Chamber("CH" + std::to_string(p), tool, p);
      tool->SetChamber(chamber);
      model.AddChamber(chamber);
      model.AppendToList(chamber);
      chambers.push_back(chamber);
    }
    recipe_ = model.FindOrAddRecipe("RC1");
    tool->AddOperatingMode(recipe_, static_cast<int32_t>(ChamberMask::kAllBits), 1.0);
    tool->AddOperatingMode(recipe_, 0x3FE00, 0.5);
    tool->AddOperatingMode(recipe_, 0x001FF, 0.5);
    tool->BuildOperatingModes();

    LPManager::setMaxSimObj(8);
    manager_ = std::make_unique<ManufManager>();
    manager_->Build();
    for (Chamber* chamber : chambers) {
      FactoryState::Get()->AddEquipmentToGroup(chamber, tool, group_);
    }
    cluster_ = static_cast<ClusterTool*>(manager_->GetMachine(tool->GetId()));
    cluster_->OccupyChambers(ChamberMask(0x000FF));
  }
  ~ClusterModel() {
    manager_.reset();
    ClearRun();
  }

  ClusterTool& Tool() { return *cluster_; }
  const Recipe* GetRecipe() const { return recipe_; }
  const EquipmentGroup* GetGroup() const { return group_; }

 private:
  std::unique_ptr<ManufManager> manager_;
  EquipmentGroup* group_ = nullptr;
  Recipe* recipe_ = nullptr;
  ClusterTool* cluster_ = nullptr;
};

void BM_CanStartLotOnChambers(benchmark::State& state) {
  ClusterModel model(state.range(0) != 0);
  ClusterTool& tool = model.Tool();
  bool can_start = tool.CanStartLotOnChambers(model.GetRecipe(), model.GetGroup());
  for (auto _ : state) {
    can_start = tool.CanStartLotOnChambers(model.GetRecipe(), model.GetGroup());
    benchmark::DoNotOptimize(can_start);
  }
  state.SetLabel(can_start ? "18 chambers, 8 busy: starts" : "18 chambers, 8 busy: waits");
}
BENCHMARK(BM_CanStartLotOnChambers)->Arg(0)->Arg(1)->ArgName("wait_for_full_mode");

// One cluster tool of 18 chambers in two groups (G1 all, G2 the first 9),
// with 500 lots queued over 10 steps: recipes RC1 to RC5, each on G1 and
// on G2, interleaved in queue order. Every recipe has a mode on all 18
// chambers (its best) and one on the first 9.
class ClusterQueueModel {
 public:
  static constexpr int kLots = 500;
  static constexpr int kRecipes = 5;

  explicit ClusterQueueModel(bool wait_for_full_mode) {
    ModelData& model = FreshModel();
    Fab* fab = model.FindOrAddFab("FAB");
    EquipmentGroup* groups[2] = {AddGroup(model, fab, "G1"), AddGroup(model, fab, "G2")};
    tool_ = new Equipment("CT");
    tool_->SetProcessorType(4);
    tool_->SetFab(fab);
    tool_->SetWaitForFullOperatingMode(wait_for_full_mode);
    model.AddEquipment(tool_);
    model.AppendToList(tool_);
    std::vector<Chamber*> chambers;
    for (int p = 1; p <= ChamberMask::kPositions; ++p) {
      auto* chamber = new Chamber("CH" + std::to_string(p), tool_, p);
      tool_->SetChamber(chamber);
      model.AddChamber(chamber);
      model.AppendToList(chamber);
      chambers.push_back(chamber);
    }
    route_ = new Route("R1", fab);
    model.AddRoute(route_);
    model.AppendToList(route_);
    std::vector<Step*> steps;
    for (int r = 0; r < kRecipes; ++r) {
      Recipe* recipe = model.FindOrAddRecipe("RC" + std::to_string(r + 1));
      tool_->AddOperatingMode(recipe, static_cast<int32_t>(ChamberMask::kAllBits), 1.0);
      tool_->AddOperatingMode(recipe, 0x3FE00, 0.5);
      for (EquipmentGroup* group : groups) {
        auto* step = new Step("S" + std::to_string(steps.size()), route_);
        step->SetStepType(Step::kInRoute);
        step->SetEquipmentGroup(group);
        step->SetRecipe(recipe);
        step->SetStage(model.FindOrAddStage("STAGE"));
        model.AddStep(step);
        route_->AddStep(step);
        steps.push_back(step);
      }
    }
    tool_->BuildOperatingModes();

    LPManager::setMaxSimObj(10);
    manager_ = std::make_unique<ManufManager>();
    manager_->Build();
    FactoryState& factory = *FactoryState::Get();
    for (EquipmentGroup* group : groups) factory.AddEquipmentToGroup(nullptr, tool_, group);
    for (size_t i = 0; i < chambers.size(); ++i) {
      factory.AddEquipmentToGroup(chambers[i], tool_, groups[0]);
      if (i < 9) factory.AddEquipmentToGroup(chambers[i], tool_, groups[1]);
    }
    for (int i = 0; i < kLots; ++i) {
      Step* step = steps[static_cast<size_t>(i) % steps.size()];
      lots_.push_back(std::make_unique<Lot>(0, route_->GetId(), step->GetId(),
                                            step->GetRecipe()->GetId(), 25, kStart, kStart + 86400,
                                            "L" + std::to_string(i), "PROD"));
      Lot* lot = lots_.back().get();
      lot->SetPosition(route_->GetId(), step->GetId(), step->GetRecipe()->GetId(),
                       step->GetEquipmentGroup()->GetId());
      lot->SetArrivalTime(kStart - (i * 31) % 3600);
      factory.SetLotPosition(lot, false);
      factory.EnqueueLot(lot, step->GetEquipmentGroup(), nullptr);
    }
    cluster_ = static_cast<ClusterTool*>(manager_->GetMachine(tool_->GetId()));
    factory.SetCurrentLotQueue(tool_);
  }
  ~ClusterQueueModel() {
    manager_.reset();
    lots_.clear();
    ClearRun();
  }

  ClusterTool& Tool() { return *cluster_; }

 private:
  static EquipmentGroup* AddGroup(ModelData& model, Fab* fab, const std::string& name) {
    auto* group = new EquipmentGroup(nullptr, fab, name);
    model.AddEquipmentGroup(group);
    model.AppendToList(group);
    return group;
  }

  Equipment* tool_ = nullptr;
  Route* route_ = nullptr;
  std::unique_ptr<ManufManager> manager_;
  std::vector<std::unique_ptr<Lot>> lots_;
  ClusterTool* cluster_ = nullptr;
};

void BM_ClusterChamberCheck(benchmark::State& state) {
  const bool full_mode_wait = state.range(0) != 0;
  ClusterQueueModel model(full_mode_wait);
  ClusterTool& tool = model.Tool();
  tool.OccupyChambers(ChamberMask(full_mode_wait ? 0x000FFu : ChamberMask::kAllBits));
  bool can_start = tool.CanQueuedLotStartOnChambers();  // fills the memo
  for (auto _ : state) {
    can_start = tool.CanQueuedLotStartOnChambers();
    benchmark::DoNotOptimize(can_start);
  }
  state.SetLabel(std::string("500 lots, 5 recipes, 2 groups: ") +
                 (can_start ? "starts" : "none can start"));
}
BENCHMARK(BM_ClusterChamberCheck)->Arg(0)->Arg(1)->ArgName("full_mode_wait");

void BM_ClusterDecision(benchmark::State& state) {
  ClusterQueueModel model(false);
  ClusterTool& tool = model.Tool();
  int64_t t = kStart;
  int64_t count = 0;
  for (auto _ : state) {
    tool.SetSimTime(++t);
    tool.MakeDispatchDecision();
    DropRecords(state, count);
  }
  state.SetLabel("FIFO, 500 lots of 5 recipes and 2 groups, chambers free");
}
BENCHMARK(BM_ClusterDecision);

}  // namespace

BENCHMARK_MAIN();
