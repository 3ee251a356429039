// The end-of-instant pass of a litho-cluster chain (ChainProcessor::
// DispatchCluster) with 500 lots queued at the first member of a cluster of
// three unit tools (COAT, EXPOSE, DEVELOP, one group each). Every global
// operator new is counted; "allocs_per_pass" is what one pass allocated on
// average once the pass had run before (its scratch lists grown).
//
//   BM_DispatchClusterBlocked: the cluster is free but EXPOSE is down, so
//     every queued lot is a candidate and every one is turned away; the
//     pass ranks COAT's queue, walks it, sorts the 500 candidates, tries
//     each, then walks the queue again for lots of other steps.
//   BM_DispatchClusterBusy: a lot runs on DEVELOP (the cluster is not free);
//     the pass only walks COAT's queue for lots of other steps (there are
//     none), in place.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "equipment/ChainProcessor.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "kernel/LPManager.h"
#include "kernel/run/ManufManager.h"
#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/LithoCluster.h"
#include "model/Lot.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Step.h"
#include "services/MachineStates.h"
#include "stats/StatManager.h"
#include "stats/TraceManager.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int64_t kStart = 1704067200;
constexpr int kQueuedLots = 500;

class ChainModel {
 public:
  // `busy`: one lot at the last place starts first and keeps the cluster
  // busy; otherwise EXPOSE is down and nothing can start.
  explicit ChainModel(bool busy) {
    ModelData::ResetForTests();
    ModelData& model = *ModelData::GetInstance();
    model.CreateDefaultObjects();
    model.SetModelFolder("/tmp");
    model.SetDedicationManager(std::make_unique<DedicationManager>(&model));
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

    Fab* fab = model.FindOrAddFab("FAB");
    auto* cluster = new LithoCluster("LC");
    model.AppendToList(cluster);
    model.AddLithoCluster(cluster);
    route_ = new Route("R1", fab);
    model.AddRoute(route_);
    model.AppendToList(route_);
    for (const char* name : {"COAT", "EXPOSE", "DEVELOP"}) {
      auto* group = new EquipmentGroup(nullptr, fab, std::string("G_") + name);
      model.AddEquipmentGroup(group);
      model.AppendToList(group);
      groups_.push_back(group);
      auto* tool = new Equipment(name);
      tool->SetProcessorType(0);
      tool->SetFab(fab);
      model.AddEquipment(tool);
      model.AppendToList(tool);
      cluster->AddEquipment(tool);
      tool->SetLithoCluster(cluster);
      tools_.push_back(tool);
      auto* step = new Step(std::string("S_") + name, route_);
      step->SetStepType(Step::kInRoute);
      step->SetEquipmentGroup(group);
      step->SetRecipe(model.FindOrAddRecipe(std::string("R_") + name));
      step->SetLithoClusterOrder(static_cast<int>(steps_.size()));
      model.AddStep(step);
      route_->AddStep(step);
      model.GetDedicationManager()->AddGroupRecipe(step);
      steps_.push_back(step);
    }

    LPManager::setMaxSimObj(3 + 3 + 1 + 5);
    manager_ = std::make_unique<ManufManager>();
    manager_->Build();
    FactoryState& factory = *FactoryState::Get();
    for (int i = 0; i < 3; ++i) factory.AddEquipmentToGroup(nullptr, tools_[i], groups_[i]);
    chain_ = manager_->GetChainProcessor(cluster->GetId());

    if (busy) {
      Queue(2, 0);
    } else {
      manager_->Services().states->SetEquipmentState(tools_[1], EQUIPMENT_UD);
    }
    for (int i = 0; i < kQueuedLots; ++i) Queue(0, i + 1);
  }
  ~ChainModel() {
    manager_.reset();
    lots_.clear();
    ModelData::ResetForTests();
    FactoryState::ResetForTests();
    TraceManager::GetInstance().Reset();
    LPManager::init();
  }

  ChainProcessor& Chain() { return *chain_; }

 private:
  void Queue(int place, int i) {
    Step* step = steps_[static_cast<size_t>(place)];
    lots_.push_back(std::make_unique<Lot>(0, route_->GetId(), step->GetId(),
                                          step->GetRecipe()->GetId(), 25, kStart,
                                          kStart + 86400 + (i * 104729) % (30 * 86400),
                                          "L" + std::to_string(i), "PROD"));
    Lot* lot = lots_.back().get();
    lot->SetPosition(route_->GetId(), step->GetId(), step->GetRecipe()->GetId(),
                     step->GetEquipmentGroup()->GetId());
    lot->SetArrivalTime(kStart - (i * 31) % 3600);
    FactoryState::Get()->SetLotPosition(lot, false);
    FactoryState::Get()->EnqueueLot(lot, step->GetEquipmentGroup(), nullptr);
  }

  Route* route_ = nullptr;
  std::vector<EquipmentGroup*> groups_;
  std::vector<Equipment*> tools_;
  std::vector<Step*> steps_;
  std::unique_ptr<ManufManager> manager_;
  std::vector<std::unique_ptr<Lot>> lots_;
  ChainProcessor* chain_ = nullptr;
};

void RunPasses(benchmark::State& state, bool busy) {
  ChainModel model(busy);
  ChainProcessor& chain = model.Chain();
  chain.DispatchCluster();  // grows the scratch lists; starts the busy lot
  int64_t passes = 0;
  const uint64_t before = g_allocations.load(std::memory_order_relaxed);
  for (auto _ : state) {
    chain.DispatchCluster();
    ++passes;
    // The rankings' records pile up: no statistics thread drains them.
    if (passes % 50000 == 0) {
      state.PauseTiming();
      TraceManager::GetInstance().Reset();
      state.ResumeTiming();
    }
  }
  const uint64_t allocations = g_allocations.load(std::memory_order_relaxed) - before;
  state.counters["allocs_per_pass"] =
      static_cast<double>(allocations) / static_cast<double>(passes > 0 ? passes : 1);
  state.SetLabel(busy ? "busy, 500 lots at COAT" : "free, EXPOSE down, 500 candidates");
}

void BM_DispatchClusterBlocked(benchmark::State& state) { RunPasses(state, false); }
BENCHMARK(BM_DispatchClusterBlocked);

void BM_DispatchClusterBusy(benchmark::State& state) { RunPasses(state, true); }
BENCHMARK(BM_DispatchClusterBusy);

}  // namespace

BENCHMARK_MAIN();
