// The simulator executable on the example model with the example dispatch
// plug-in (examples/dispatch_plugin) and with a probe plug-in that asks
// every question of SimulatorModelAPI: both bind against the executable's
// exported symbols, so a missing one fails the load. The example's order
// must differ from the built-in first-in-first-out order, and two runs must
// write the same bytes. A policy may put its queue in any order by any
// means, but may not change which lots wait in it.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../stats/ScratchFolder.h"
#include "ExecutableRun.h"
#include "kernel/RunStop.h"

namespace example_dispatch_plugin_test {

namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(ZELMORIA_FIXTURES) / ".." / ".." / "examples" / "minimal";

// Sets one PARAMETER,VALUE row of a settings table in the folder.
void SetRow(const fs::path& table, const std::string& key, const std::string& value) {
  std::ifstream in(table);
  std::string line, text;
  while (std::getline(in, line)) {
    if (line.rfind(key + ",", 0) == 0) line = key + "," + value;
    text += line + "\n";
  }
  in.close();
  std::ofstream(table) << text;
}

// A copy of the example model, one week long, writing the lot-event file,
// with the plug-in named (none: the built-in rules).
void PrepareModel(const fs::path& folder, const std::string& plugin) {
  fs::copy(kExample, folder, fs::copy_options::recursive);
  SetRow(folder / "model_config.csv", "END_TIME", "08/01/2024 00:00:00");
  SetRow(folder / "model_config.csv", "DISPATCH_DLL", plugin.empty() ? "\"\"" : plugin);
  SetRow(folder / "simulator_output.csv", "STAT_LOTEVENT", "1");
}

// The executable's exit code on the folder; its output goes to run.log
// there. `queue_change` is handed to the probe plug-in (see
// ApiProbePlugin.cpp).
int RunSimulator(const fs::path& folder, const std::string& queue_change = "") {
  return runExecutableIn(folder, queue_change.empty() ? "" : "ZM_PROBE_QUEUE=" + queue_change);
}

// Per equipment, the lots it started, in start order ("dd/mm/yyyy hh:mm:ss"
// turned into a sortable key, then lot).
std::map<std::string, std::vector<std::string>> StartOrder(const fs::path& lot_events) {
  constexpr size_t kLot = 1, kEquipment = 8, kStartProcess = 20;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> starts;
  std::istringstream rows(readWholeFile(lot_events));
  std::string row;
  std::getline(rows, row);  // header
  while (std::getline(rows, row)) {
    std::vector<std::string> cells;
    std::istringstream split(row);
    for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
    if (cells.size() <= kStartProcess || cells[kStartProcess].size() < 19) continue;
    const std::string& t = cells[kStartProcess];
    const std::string key = t.substr(6, 4) + t.substr(3, 2) + t.substr(0, 2) + t.substr(10);
    starts[cells[kEquipment]].emplace_back(key, cells[kLot]);
  }
  std::map<std::string, std::vector<std::string>> order;
  for (auto& [equipment, lots] : starts) {
    std::sort(lots.begin(), lots.end());
    for (const auto& start : lots) order[equipment].push_back(start.second);
  }
  return order;
}

TEST(ExampleDispatchPluginTest, ReordersQueuesByRemainingStepsAndRepeatsByteForByte) {
  ScratchFolder scratch;
  const fs::path fifo = fs::path(scratch.Path()) / "fifo";
  const fs::path first = fs::path(scratch.Path()) / "first";
  const fs::path second = fs::path(scratch.Path()) / "second";
  PrepareModel(fifo, "");
  PrepareModel(first, ZELMORIA_EXAMPLE_PLUGIN);
  PrepareModel(second, ZELMORIA_EXAMPLE_PLUGIN);
  ASSERT_EQ(RunSimulator(fifo), 0) << readWholeFile(fifo / "run.log");
  ASSERT_EQ(RunSimulator(first), 0) << readWholeFile(first / "run.log");
  ASSERT_EQ(RunSimulator(second), 0) << readWholeFile(second / "run.log");

  const auto by_fifo = StartOrder(fifo / "stat_lotevent.csv");
  const auto by_plugin = StartOrder(first / "stat_lotevent.csv");
  ASSERT_FALSE(by_plugin.empty());
  int reordered = 0;
  for (const auto& [equipment, lots] : by_plugin) {
    auto other = by_fifo.find(equipment);
    if (other == by_fifo.end() || other->second != lots) ++reordered;
  }
  EXPECT_GT(reordered, 0);

  // Every statistics file of the two plug-in runs, byte for byte.
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(first)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".csv" || name.rfind("stat_", 0) != 0) continue;
    EXPECT_EQ(readWholeFile(entry.path()), readWholeFile(second / name)) << name;
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

TEST(ExampleDispatchPluginTest, ProbePlugInReachesEveryOperationThroughTheExecutable) {
  ScratchFolder scratch;
  const fs::path folder = fs::path(scratch.Path()) / "probe";
  PrepareModel(folder, ZELMORIA_PROBE_PLUGIN);
  ASSERT_EQ(RunSimulator(folder), 0) << readWholeFile(folder / "run.log");
  const std::string log = readWholeFile(folder / "run.log");
  EXPECT_NE(log.find("api probe: every operation answered"), std::string::npos) << log;
}

TEST(ExampleDispatchPluginTest, QueueRebuiltInAnotherOrderRunsAsIfReorderedInPlace) {
  ScratchFolder scratch;
  const fs::path kept = fs::path(scratch.Path()) / "kept";
  const fs::path reversed = fs::path(scratch.Path()) / "reverse";
  PrepareModel(kept, ZELMORIA_PROBE_PLUGIN);
  PrepareModel(reversed, ZELMORIA_PROBE_PLUGIN);
  ASSERT_EQ(RunSimulator(kept), 0) << readWholeFile(kept / "run.log");
  ASSERT_EQ(RunSimulator(reversed, "reverse"), 0) << readWholeFile(reversed / "run.log");
  // The reversal must change which lot starts when, or the runs below
  // would show nothing.
  EXPECT_NE(StartOrder(kept / "stat_lotevent.csv"), StartOrder(reversed / "stat_lotevent.csv"));
  const auto expected = statFilesIn(reversed);
  ASSERT_FALSE(expected.empty());

  // The same lots in the same order, written back through new or reused
  // nodes of the list.
  for (const std::string change : {"assign", "rebuild"}) {
    SCOPED_TRACE(change);
    const fs::path folder = fs::path(scratch.Path()) / change;
    PrepareModel(folder, ZELMORIA_PROBE_PLUGIN);
    ASSERT_EQ(RunSimulator(folder, change), 0) << readWholeFile(folder / "run.log");
    const auto files = statFilesIn(folder);
    EXPECT_EQ(files.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
      const auto other = files.find(name);
      EXPECT_TRUE(other != files.end() && other->second == bytes) << name;
    }
  }
}

TEST(ExampleDispatchPluginTest, PolicyThatChangesTheLotsOfItsQueueStopsTheRun) {
  ScratchFolder scratch;
  for (const std::string change : {"clear", "foreign"}) {
    SCOPED_TRACE(change);
    const fs::path folder = fs::path(scratch.Path()) / change;
    PrepareModel(folder, ZELMORIA_PROBE_PLUGIN);
    const int code = RunSimulator(folder, change);
    const std::string log = readWholeFile(folder / "run.log");
    EXPECT_EQ(code, EXIT_CODE_FAILURE) << log;
    const std::string said = "api probe: changed the queue of ";
    const size_t at = log.find(said);
    ASSERT_NE(at, std::string::npos) << log;
    const size_t name_at = at + said.size();
    const std::string tool = log.substr(name_at, log.find('\n', name_at) - name_at);
    // The refusal names the time and the equipment whose policy it was.
    const std::regex refusal("(^|\n)[0-9]+ : " + tool +
                             " dispatch policy changed the lots of its queue\n");
    EXPECT_TRUE(std::regex_search(log, refusal)) << log;
    EXPECT_EQ(log.find("exception occurred"), std::string::npos) << log;
  }
}

}  // namespace

}  // namespace example_dispatch_plugin_test
