// The main pass over a process_flow table of 100,000 rows, a find-only pass
// over the same rows as the rework, split and litho passes make it, and the
// rework and split-and-merge passes themselves.
// The table is generated once: 50 routes of 500 steps, each step with two
// sub-steps of two alternatives, with every one of the 57 columns present
// (branch options, statistic keys, work centres, alternatives chosen by
// rate), and two products per route so that the per-product statistic keys
// are made. Building the store's fab, groups and products and emptying the
// store again are not timed.
//
// A pass runs once per load, so BM_MainPass runs on a fresh heap and its time
// includes the first touch of the ~250 MB the model's records take (three or
// four steps per row). To see the reader alone, keep the freed heap between
// iterations (glibc's allocator settings, on the command line):
//   MALLOC_TRIM_THRESHOLD_=4000000000 MALLOC_TOP_PAD_=400000000 process_flow_bench
//   --benchmark_min_time=3
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "input/FlowStepIndex.h"
#include "input/ProcessFlowReader.h"
#include "input/ProcessFlowTable.h"
#include "input/ReworkStepReader.h"
#include "input/SplitMergeStepReader.h"
#include "input/TableReader.h"
#include "model/DedicationManager.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/Route.h"
#include "model/SplitRule.h"
#include "model/Step.h"

namespace {

constexpr int kRoutes = 50;
constexpr int kStepsPerRoute = 500;
constexpr int kSubSteps = 2;
constexpr int kAlternatives = 2;
constexpr int kGroups = 200;
constexpr int kProductsPerRoute = 2;

std::filesystem::path Folder() {
  static const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                              ("zm_process_flow_bench_" + std::to_string(getpid()));
  return folder;
}

std::string TablePath() { return (Folder() / "process_flow.csv").string(); }

// The rework and split cells (each with its leading comma). The first
// alternative of the first sub-step of every step from the third on goes back
// two steps to rework (24,900 rows); every fifth step's splits a lot until
// three steps later (5,000 rows).
std::string ReworkCells(int route, int step, int sub, int alternative) {
  if (sub != 0 || alternative != 0 || step < 2) return ",,,,,,";
  return ",0.01,1,R" + std::to_string(route) + ",S" + std::to_string(step - 2) + ",,";
}

std::string SplitCells(int step, int sub, int alternative) {
  if (sub != 0 || alternative != 0 || step % 5 != 0 || step + 3 >= kStepsPerRoute) return ",,,,,";
  return ",0.1,0,5,S" + std::to_string(step + 3) + ",";
}

void WriteTable() {
  std::filesystem::create_directories(Folder());
  std::ofstream out(TablePath(), std::ios::binary);
  const std::vector<TableColumn> columns = ProcessFlowTable::Columns();
  for (size_t column = 0; column < columns.size(); ++column) {
    out << (column == 0 ? "" : ",") << columns[column].name;
  }
  out << "\n";
  for (int route = 0; route < kRoutes; ++route) {
    for (int step = 0; step < kStepsPerRoute; ++step) {
      const int group = (route * 7 + step) % kGroups;
      for (int sub = 0; sub < kSubSteps; ++sub) {
        for (int alternative = 0; alternative < kAlternatives; ++alternative) {
          // In column order: FAB .. NEXT_WORK_CENTER.
          out << "FAB,R" << route << ",S" << step << ",SUB" << sub << "," << alternative + 1 << ","
              << (alternative == 0 ? "0.6" : "") << ",G" << group << ",RCP" << step % 300 << ",SET"
              << step % 20 << ",BS" << step % 10 << ",1,0,25"  // sampling
              << ReworkCells(route, step, sub, alternative)
              << SplitCells(step, sub, alternative)
              << ",0.01,0,30,"                                 // hold
              << ",0.001,0,1"                                  // scrap
              << ",120.5," << (kStepsPerRoute - step) * 60 << ",STAGE" << step % 40 << ","
              << step / 10 << ",RTD" << step % 50 << ",K1,,"          // keys
              << ",OPT" << step % 3 << ",BG" << step / 3 << ",0.5,,"  // branch
              << ",,,"                                                // litho, altg
              << ",WC" << group % 50 << ",0,0," << (step % 5 == 0 ? "1" : "0") << "," << step * 10
              << ",1,0,12.5,1.5,WC" << (group + 1) % 50 << "\n";
        }
      }
    }
  }
}

// A fresh store with the fab, groups and products the table names.
void PrepareStore(ModelData& model) {
  ModelData::ResetForTests();
  model.SetModelFolder(Folder().string());
  model.CreateDefaultObjects();
  model.SetDedicationManager(std::make_unique<DedicationManager>(&model));
  model.AddTableFile(TABLE_PROCESS_FLOW, TablePath());
  Fab* fab = model.FindOrAddFab("FAB");
  for (int group = 0; group < kGroups; ++group) {
    auto* record = new EquipmentGroup(model.GetDefaultLocation(), fab, "G" + std::to_string(group));
    model.AddEquipmentGroup(record);
    model.AppendToList(record);
  }
  auto* group0 = new ProductGroup("PG", 0);
  auto* group1 = new ProductGroup("PG1", 1);
  model.AddProductGroup(group0);
  model.AddProductGroup(group1);
  for (int route = 0; route < kRoutes; ++route) {
    auto* record = new Route("R" + std::to_string(route), fab);
    model.AddRoute(record);
    model.AppendToList(record);
    for (int product = 0; product < kProductsPerRoute; ++product) {
      auto* item = new Product("P" + std::to_string(route) + "_" + std::to_string(product), group0,
                               group1, 0);
      model.AddProduct(item);
      model.AppendToList(item);
      item->SetRoute(fab, record);
      model.AddRouteProduct(record, item);
    }
  }
}

// Every row accepted, each route with its route steps, and the cells of the
// last columns where the generator put them.
bool Built(const ModelData& model) {
  if (model.FindRejectedRows(TABLE_PROCESS_FLOW, TablePath()) != nullptr) return false;
  const Route* route = model.FindRouteInFab(model.FindFab("FAB"), "R0");
  if (route == nullptr || route->GetStepCount() != kStepsPerRoute * kSubSteps) return false;
  const Step* first = route->GetFirstStep();
  return first->GetMinimumWait() == 90 && first->GetWorkcenter() != nullptr &&
         first->GetNextWorkcenter() != nullptr && first->GetWorkload() == 12.5 &&
         first->GetSamplingSize() == 50 && first->GetBranchOption() != nullptr;
}

void BM_MainPass(benchmark::State& state) {
  ModelData& model = *ModelData::GetInstance();
  for (auto _ : state) {
    state.PauseTiming();
    PrepareStore(model);
    auto index = std::make_unique<FlowStepIndex>(model);
    state.ResumeTiming();
    ProcessFlowReader::Read(model, *index);
    state.PauseTiming();
    if (!Built(model)) state.SkipWithError("the table was not read as generated");
    index.reset();
    ModelData::ResetForTests();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRoutes * kStepsPerRoute * kSubSteps *
                          kAlternatives);
}

// A find-only pass: every row looked up again through the frame.
void BM_LookupPass(benchmark::State& state) {
  ModelData& model = *ModelData::GetInstance();
  PrepareStore(model);
  FlowStepIndex index(model);
  ProcessFlowReader::Read(model, index);
  Fab* fab = model.FindFab("FAB");
  int64_t found = 0;
  for (auto _ : state) {
    TableReader reader(model, TABLE_PROCESS_FLOW, ProcessFlowTable::Columns());
    reader.SkipRejectedRows().MarkWarnings("==============BENCH===========");
    reader.Read([&](const TableRow& row) {
      FlowSteps steps;
      Route* route = model.FindRouteInFab(fab, row.Text(ProcessFlowTable::ROUTE));
      if (index.LookupFlowStep(route, ProcessFlowTable::StepNames(row), steps)) ++found;
    });
  }
  if (found != state.iterations() * kRoutes * kStepsPerRoute * kSubSteps * kAlternatives) {
    state.SkipWithError("a row was not found");
  }
  state.SetItemsProcessed(state.iterations() * kRoutes * kStepsPerRoute * kSubSteps *
                          kAlternatives);
  ModelData::ResetForTests();
}

// The rework pass and the split-and-merge pass over the same table, each on
// a store that the main pass filled once. A rework pass sets the same
// definitions again; every split pass adds its 5,000 rules anew (the store
// keeps them all, so the runs are kept short).
template <class Pass>
void RunFlowPass(benchmark::State& state, Pass pass, bool (*applied)(const ModelData&)) {
  ModelData& model = *ModelData::GetInstance();
  PrepareStore(model);
  FlowStepIndex index(model);
  ProcessFlowReader::Read(model, index);
  for (auto _ : state) pass(model, index);
  if (!applied(model)) state.SkipWithError("the pass left the steps as they were");
  state.SetItemsProcessed(state.iterations() * kRoutes * kStepsPerRoute * kSubSteps *
                          kAlternatives);
  ModelData::ResetForTests();
}

void BM_ReworkPass(benchmark::State& state) {
  RunFlowPass(state, &ReworkStepReader::Read, [](const ModelData& model) {
    const Route* route = model.FindRouteInFab(model.FindFab("FAB"), "R0");
    const Step* step = route->ViewSteps()[2 * kSubSteps]->ViewSubSteps().front();
    return step->GetRework().step == route->GetFirstStep();
  });
}

void BM_SplitMergePass(benchmark::State& state) {
  RunFlowPass(state, &SplitMergeStepReader::Read, [](const ModelData& model) {
    const std::vector<SplitRule*>& rules = model.ViewAllSplitRules();
    return !rules.empty() && rules.front()->GetMergeStep() != nullptr;
  });
}

BENCHMARK(BM_MainPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LookupPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReworkPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplitMergePass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  WriteTable();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Folder());
  return 0;
}
