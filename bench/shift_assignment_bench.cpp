// The operator assignments of the last load step on a long model: 730 days
// of three shifts (2,190 shifts), three operator groups on every shift, and
// 1,443 tools, each served by one group in all three activities. The rows
// hold 8 bytes per shift, tool and activity (about 76 MB).
//
// "seconds" is the time of ModelCompletion::AssignShiftOperators alone;
// "rss_growth_MB" how much the process's peak resident size grew during it
// (getrusage), so it covers the rows and any spare capacity they keep.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

#include "input/ModelCompletion.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/Shift.h"

namespace {

double PeakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void BuildModel(ModelData& model) {
  model.CreateDefaultObjects();
  std::vector<OperatorGroup*> groups;
  for (const char* name : {"A", "B", "C"}) {
    auto* group = new OperatorGroup(name, 0);
    model.AddOperatorGroup(group);
    model.AppendToList(group);
    groups.push_back(group);
  }
  for (int i = 0; i < 1443; ++i) {
    auto* equipment = new Equipment("E" + std::to_string(i));
    model.AddEquipment(equipment);
    model.AppendToList(equipment);
    equipment->SetOperatorNeeds(groups[static_cast<size_t>(i % 3)], 0.5, 1, 0.5, 1, 0.5, 1,
                                Equipment::kUnlimited);
  }
  for (int i = 0; i < 730 * 3; ++i) {
    auto* shift = new Shift("S" + std::to_string(i), 1704067200 + int64_t{i} * 28800,
                            1704067200 + int64_t{i + 1} * 28800);
    model.AddShift(shift);
    model.AppendToList(shift);
    for (OperatorGroup* group : groups) {
      group->AddShift(shift, 5, 1.0);
      shift->AddOperatorGroup(group);
    }
  }
}

void BM_AssignShiftOperators(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ModelData::ResetForTests();
    ModelData& model = *ModelData::GetInstance();
    BuildModel(model);
    const double rss_before = PeakRssMegabytes();
    state.ResumeTiming();
    const auto begin = std::chrono::steady_clock::now();
    ModelCompletion::AssignShiftOperators(model);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.counters["seconds"] = seconds;
    state.counters["rss_growth_MB"] = PeakRssMegabytes() - rss_before;
  }
  ModelData::ResetForTests();
}
BENCHMARK(BM_AssignShiftOperators)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
