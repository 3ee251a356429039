// Reading a dispatch_rule_attribute_priority table of 100,000 rows: 1,000
// lots with 100 rows each, spread over ten equipment that do not dispatch by
// schedule, so that every row is filed by equipment and by lot and each
// lot's list is kept in rule order as its rows arrive. Priorities, batches
// and active ends are mixed so that rows land all over their lot's list.
// Each row names a step of a 200-step route and three parameters.
//
// Building the store (the route through the process-flow reader, equipment,
// lot names) and emptying it again are not timed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "input/FlowStepIndex.h"
#include "input/ProcessFlowReader.h"
#include "input/ProcessFlowTable.h"
#include "input/RuleAttributeReader.h"
#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "model/RuleAttributeStore.h"

namespace {

constexpr int kLots = 1000;
constexpr int kRowsPerLot = 100;
constexpr int kSteps = 200;
constexpr int kEquipment = 10;

std::filesystem::path Folder() {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zm_rule_attribute_bench_" + std::to_string(getpid()));
  return folder;
}

std::string PathOf(const char* file) { return (Folder() / file).string(); }

void WriteTables() {
  std::filesystem::create_directories(Folder());
  {
    std::ofstream out(PathOf("process_flow.csv"), std::ios::binary);
    const std::vector<TableColumn> columns = ProcessFlowTable::Columns();
    for (size_t column = 0; column < columns.size(); ++column) {
      out << (column == 0 ? "" : ",") << columns[column].name;
    }
    out << "\n";
    // FAB, ROUTE, STEP, SUB_STEP, ALTERNATIVE_NO, RATE_TO_ALTERNATIVE,
    // EQPT_GROUP_NAME, RECIPE; the other columns empty.
    for (int step = 0; step < kSteps; ++step) out << "FAB,R1,S" << step << ",,,,G1,RCP\n";
  }
  std::ofstream out(PathOf("rules.csv"), std::ios::binary);
  out << "RULE_ATTR_ID,FAB,EQPT_ID,ROUTE,STEP,LOT_ID,ACTIVE_START_TIME,ACTIVE_END_TIME,PRIORITY,"
         "BATCH_ID,PARAM_1,PARAM_2,PARAM_3\n";
  for (int row = 0; row < kRowsPerLot; ++row) {
    for (int lot = 0; lot < kLots; ++lot) {
      const int mix = (row * 7919 + lot * 104729) % 1000;
      out << "RA" << row << "_" << lot << ",FAB,E" << (row + lot) % kEquipment << ",R1,S"
          << (row * 3 + lot) % kSteps << ",L" << lot << ",01/01/2024 00:00:00,"
          << 1 + mix % 28 << "/01/2024 00:00:00," << mix % 50 << "," << mix % 7 << ","
          << mix * 0.5 << "," << row << ",7.25\n";
    }
  }
}

void PrepareStore(ModelData& model) {
  ModelData::ResetForTests();
  model.SetModelFolder(Folder().string());
  model.CreateDefaultObjects();
  model.SetDedicationManager(std::make_unique<DedicationManager>(&model));
  auto config = std::make_unique<ModelConfig>();
  config->SetStartTime(model.ParseDateTime("01/01/2024 00:00:00"));
  config->SetEndTime(model.ParseDateTime("01/02/2024 00:00:00"));
  model.SetModelConfig(std::move(config));
  Fab* fab = model.FindOrAddFab("FAB");
  auto* group = new EquipmentGroup(model.GetDefaultLocation(), fab, "G1");
  model.AddEquipmentGroup(group);
  model.AppendToList(group);
  for (int n = 0; n < kEquipment; ++n) {
    auto* equipment = new Equipment("E" + std::to_string(n));
    equipment->SetFab(fab);
    model.AddEquipment(equipment);
    model.AppendToList(equipment);
  }
  for (int lot = 0; lot < kLots; ++lot) model.RegisterLotName("L" + std::to_string(lot), LOT_NAME);
  model.AddTableFile(TABLE_PROCESS_FLOW, PathOf("process_flow.csv"));
  FlowStepIndex index(model);
  ProcessFlowReader::Read(model, index);
  model.AddTableFile(TABLE_DISPATCH_RULE_ATTRIBUTE_PRIORITY, PathOf("rules.csv"));
}

void BM_ReadRuleAttributes(benchmark::State& state) {
  ModelData& model = *ModelData::GetInstance();
  for (auto _ : state) {
    state.PauseTiming();
    PrepareStore(model);
    state.ResumeTiming();
    RuleAttributeReader::Read(model);
    state.PauseTiming();
    const RuleAttributeStore& store = model.GetRuleAttributeStore();
    if (store.GetCount() != static_cast<size_t>(kLots) * kRowsPerLot ||
        store.GetRuleAttributesOfLot("L0").size() != kRowsPerLot) {
      state.SkipWithError("the table was not read as generated");
    }
    ModelData::ResetForTests();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLots * kRowsPerLot);
}

BENCHMARK(BM_ReadRuleAttributes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  WriteTables();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Folder());
  return 0;
}
