// The simulator executable driven by the scripted agent of
// scripts/agent_client.py over real sockets: a whole run with the agent's
// pauses gives the same lot statistics as a run without the agent, a stop
// request ends the run early with exit code 0, and an agent that decides
// every tool's dispatch carries the run to its end.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../stats/ScratchFolder.h"

namespace agent_end_to_end_test {

namespace {

namespace fs = std::filesystem;

const fs::path kProject = fs::path(ZELMORIA_FIXTURES) / ".." / "..";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sets one PARAMETER,VALUE row of model_config, adding it when missing.
void SetRow(const fs::path& table, const std::string& key, const std::string& value) {
  std::istringstream in(ReadFile(table));
  std::string line, text;
  bool found = false;
  while (std::getline(in, line)) {
    if (line.rfind(key + ",", 0) == 0) {
      line = key + "," + value;
      found = true;
    }
    text += line + "\n";
  }
  if (!found) text += key + "," + value + "\n";
  std::ofstream(table) << text;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class AgentEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("python3 -c 'import selectors' > /dev/null 2>&1") != 0) {
      GTEST_SKIP() << "python3 is not installed";
    }
  }

  void TearDown() override {
    // The lock a run leaves beside its socket name, for the next run of the
    // name; this test's names are not used again.
    std::error_code ignored;
    fs::remove(fs::path("/tmp/zelmoria-" + std::to_string(geteuid())) / (Socket("srv") + ".lock"),
               ignored);
  }

  // A copy of the example model (or of the fixture model `fixture`), one
  // week long unless `end_time` says otherwise; with `pipes`, naming sockets
  // of its own (the socket folder is shared by every run of the user).
  fs::path PrepareModel(const std::string& name, bool pipes,
                        const std::string& end_time = "08/01/2024 00:00:00",
                        const std::string& fixture = "") {
    const fs::path folder = fs::path(scratch_.Path()) / name;
    const fs::path source = fixture.empty() ? kProject / "examples" / "minimal"
                                            : fs::path(ZELMORIA_FIXTURES) / fixture;
    fs::copy(source, folder, fs::copy_options::recursive);
    const fs::path config = folder / "model_config.csv";
    SetRow(config, "END_TIME", end_time);
    if (pipes) {
      SetRow(config, "NAMED_PIPE_SERVER", Socket("srv"));
      SetRow(config, "NAMED_PIPE_CLIENT_STAT", Socket("stat"));
      SetRow(config, "NAMED_PIPE_CLIENT_CALLBACK", Socket("cb"));
      SetRow(config, "NAMED_PIPE_TIMEOUT_MINUTE", "1");
    }
    return folder;
  }
  static std::string Socket(const std::string& kind) {
    return "e2e" + std::to_string(getpid()) + kind;
  }

  // The simulator's exit code; with an agent, the agent runs beside it
  // and must end by itself, with code 0, once the run has ended (else 100).
  static int Run(const fs::path& folder, bool agent = false, const std::string& agent_options = "") {
    const std::string quoted = "'" + folder.string() + "'";
    // Table paths are read relative to the working directory: the model's.
    std::string command = "cd " + quoted + " || exit 99; ";
    if (agent) {
      command += "python3 '" + (kProject / "scripts" / "agent_client.py").string() +
                 "' --server " + Socket("srv") + " --stat " + Socket("stat") + " --callback " +
                 Socket("cb") + " " + agent_options + " > agent.log 2>&1 & agent=$!; ";
    }
    command += "'" + std::string(ZELMORIA_EXECUTABLE) + "' " + quoted + " > run.log 2>&1; code=$?; ";
    if (agent) command += "wait $agent || code=100; ";
    command += "exit $code";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  ScratchFolder scratch_;
};

TEST_F(AgentEndToEndTest, AnAgentThatLetsTheRunGoOnChangesNoLotStatistics) {
  const fs::path plain = PrepareModel("plain", false);
  const fs::path piped = PrepareModel("piped", true);
  ASSERT_EQ(Run(plain), 0) << ReadFile(plain / "run.log");
  ASSERT_EQ(Run(piped, true), 0) << ReadFile(piped / "run.log") << ReadFile(piped / "agent.log");

  EXPECT_EQ(ReadFile(piped / "stat_lot.csv"), ReadFile(plain / "stat_lot.csv"));
  const std::string log = ReadFile(piped / "ipc.log");
  EXPECT_EQ(Count(log, "===RequestRecevied:register_simu_pause_event\n"), 1u) << log;
  EXPECT_EQ(Count(log, "===Unreadable Request:"), 1u) << log;
  // The pauses: the start, then every day (the run step, the fixed
  // interval of 1440 minutes and the report-period end each give one),
  // the last day's at the end time excepted.
  EXPECT_EQ(Count(log, "==IPC : Simulator Waiting Decision, SIM_TIME:"), 1u + 3u * 6u) << log;
  EXPECT_EQ(Count(log, "===RequestRecevied:run_next_step\n"), 1u + 3u * 6u) << log;
  EXPECT_EQ(Count(log, "==IPC : Stop Simulation"), 0u);
  EXPECT_FALSE(fs::exists(fs::path("/tmp/zelmoria-" + std::to_string(geteuid())) / Socket("srv")))
      << "the run removes its socket";
}

TEST_F(AgentEndToEndTest, StopSimulationEndsTheRunWithExitCodeZero) {
  const fs::path piped = PrepareModel("stopped", true);
  ASSERT_EQ(Run(piped, true, "--stop-at 3"), 0)
      << ReadFile(piped / "run.log") << ReadFile(piped / "agent.log");
  const std::string log = ReadFile(piped / "ipc.log");
  EXPECT_EQ(Count(log, "==IPC : Simulator Waiting Decision, SIM_TIME:"), 3u) << log;
  EXPECT_EQ(Count(log, "==IPC : Stop Simulation, Now:2024-01-02 00:00:00===\n"), 1u) << log;
}

// --- the agent's changes to the run ---------------------------------------

// The rows of a CSV file without quoting, each a map from header to cell.
std::vector<std::map<std::string, std::string>> ReadTable(const fs::path& path) {
  std::istringstream in(ReadFile(path));
  std::vector<std::map<std::string, std::string>> rows;
  std::vector<std::string> header;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    if (header.empty()) {
      header = cells;
      continue;
    }
    std::map<std::string, std::string>& row = rows.emplace_back();
    for (size_t i = 0; i < header.size() && i < cells.size(); ++i) row[header[i]] = cells[i];
  }
  return rows;
}

// "dd/mm/yyyy hh:mm:ss" as a sortable "yyyy-mm-dd hh:mm:ss"; empty stays
// empty.
std::string Sortable(const std::string& time) {
  if (time.size() < 19) return time;
  return time.substr(6, 4) + "-" + time.substr(3, 2) + "-" + time.substr(0, 2) + time.substr(10);
}

TEST_F(AgentEndToEndTest, ARegisteredToolAsksTheAgentOnceItsIntervalHasEnded) {
  const fs::path piped = PrepareModel("registered", true);
  ASSERT_EQ(Run(piped, true, "--register-eq DIFF_1 --stop-at 3"), 0)
      << ReadFile(piped / "run.log") << ReadFile(piped / "agent.log");
  const std::string agent = ReadFile(piped / "agent.log");
  EXPECT_NE(agent.find("pause 2: expire_dispatch_interval_event ['DIFF_1']"), std::string::npos)
      << agent;
}

// The agent forbids recipe R_LOGIC_20 of route R_LOGIC (product LOGIC_A) on
// DIFF for the second day of January and allows it again on the third.
TEST_F(AgentEndToEndTest, AForbiddenRecipeWaitsAtItsGroupAndRunsOnceAllowedAgain) {
  const fs::path piped = PrepareModel("dedication", true);
  SetRow(piped / "simulator_output.csv", "STAT_LOTEVENT", "1");
  ASSERT_EQ(Run(piped, true,
                "--dedicate 2024-01-02T00:00:00,B,DIFF,LOGIC_A,R_LOGIC_20 "
                "--dedicate 2024-01-03T00:00:00,W,DIFF,LOGIC_A,R_LOGIC_20"),
            0)
      << ReadFile(piped / "run.log") << ReadFile(piped / "agent.log");
  EXPECT_EQ(Count(ReadFile(piped / "ipc.log"), "===RequestRecevied:change_recipe_dedication\n"),
            2u);

  const std::string from = "2024-01-02 00:00:00";
  const std::string to = "2024-01-03 00:00:00";
  size_t waited = 0, others_in_between = 0;
  for (const auto& row : ReadTable(piped / "stat_lotevent.csv")) {
    const std::string load = Sortable(row.at("StartLoadTime"));
    const std::string arrival = Sortable(row.at("ArrivalTime"));
    const bool forbidden = row.at("ProductName") == "LOGIC_A" && row.at("Step") == "20";
    if (forbidden) {
      EXPECT_FALSE(load >= from && load < to) << row.at("LotID") << " started at " << load;
      if (arrival < to && load >= to) ++waited;
      // Nothing stays behind: a lot that came before the permission starts
      // within a day of it.
      if (!arrival.empty() && arrival < to) {
        EXPECT_FALSE(load.empty()) << row.at("LotID") << " never started step 20";
      }
    } else if (load >= from && load < to) {
      ++others_in_between;
    }
  }
  EXPECT_GT(waited, 0u) << "lots held on the second day ran after the permission";
  EXPECT_GT(others_in_between, 0u) << "every other lot kept moving";
}

// Lot L1 of the fixture reaches the one-tool group ONE at 02:00 on the first
// day while the agent forbids its recipe there, so it is held. The agent
// allows the recipe again at the next day's pause; no other lot ever comes
// to ONE, so nothing but the permission itself can start the lot on the
// idle tool.
TEST_F(AgentEndToEndTest, AnIdleToolStartsALotAllowedAgainAtThePermission) {
  const fs::path piped =
      PrepareModel("released", true, "04/01/2024 00:00:00", "dedication_release_run");
  ASSERT_EQ(Run(piped, true,
                "--dedicate 2024-01-01T00:00:00,B,ONE,P,R_20 "
                "--dedicate 2024-01-02T00:00:00,W,ONE,P,R_20"),
            0)
      << ReadFile(piped / "run.log") << ReadFile(piped / "agent.log");
  EXPECT_EQ(Count(ReadFile(piped / "ipc.log"), "===RequestRecevied:change_recipe_dedication\n"),
            2u);
  size_t rows = 0;
  for (const auto& row : ReadTable(piped / "stat_lotevent.csv")) {
    if (row.at("LotID") != "L1" || row.at("Step") != "20") continue;
    ++rows;
    EXPECT_EQ(row.at("ArrivalTime"), "01/01/2024 02:00:00");
    EXPECT_EQ(row.at("Equipment"), "ONE_1");
    EXPECT_EQ(row.at("StartProcessTime"), "02/01/2024 00:00:00");
    EXPECT_EQ(row.at("CompletedProcessTime"), "02/01/2024 01:00:00");
  }
  EXPECT_EQ(rows, 1u);
}

TEST_F(AgentEndToEndTest, AnAgentDecidingEveryToolsDispatchRunsToTheEnd) {
  const fs::path piped = PrepareModel("dispatched", true);
  ASSERT_EQ(Run(piped, true, "--quiet --dispatch '" + piped.string() + "'"), 0)
      << ReadFile(piped / "run.log") << ReadFile(piped / "agent.log");
  const std::string log = ReadFile(piped / "ipc.log");
  const size_t decisions = Count(log, "===RequestRecevied:set_eq_dispatch_decision\n");
  EXPECT_GT(decisions, 100u);
  EXPECT_EQ(Count(log, "===RequestRecevied:get_eq_queue_lot_list\n"), decisions);
  // The agent names only lots the list gave it.
  EXPECT_EQ(Count(log, "Lot Not Found"), 0u);
  EXPECT_EQ(Count(log, "===Unreadable Request:"), 1u) << "the agent's one malformed request";
  // Lots went through the whole route under the agent's decisions.
  const std::string lots = ReadFile(piped / "stat_lot.csv");
  EXPECT_GT(Count(lots, "\n"), 2u) << lots;
}

// "dd/mm/yyyy hh:mm:ss" of a statistics file as "yyyy-mm-ddThh:mm:ss".
std::string IsoTime(const std::string& cell) {
  if (cell.size() != 19) return "bad time " + cell;
  return cell.substr(6, 4) + "-" + cell.substr(3, 2) + "-" + cell.substr(0, 2) + "T" + cell.substr(11);
}

TEST_F(AgentEndToEndTest, TheAgentReceivesEveryLotAndEveryPeriodOfTheMonthBeforeTheEnd) {
  const fs::path piped = PrepareModel("kpi", true, "01/02/2024 00:00:00");
  const fs::path kpi_log = piped / "kpi.log";
  ASSERT_EQ(Run(piped, true, "--quiet --kpi-log '" + kpi_log.string() + "'"), 0)
      << ReadFile(piped / "run.log") << ReadFile(piped / "agent.log");

  std::vector<nlohmann::json> messages;
  std::istringstream lines(ReadFile(kpi_log));
  for (std::string line; std::getline(lines, line);) messages.push_back(nlohmann::json::parse(line));
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back()["command_name"], "finished_kpi_send");

  // One message per lot that left the fab, holding that lot's row alone.
  std::set<std::string> finished_lots;
  for (const auto& row : ReadTable(piped / "stat_lot.csv")) {
    if (!row.at("CompleteTime").empty()) finished_lots.insert(row.at("LotID"));
  }
  EXPECT_EQ(finished_lots.size(), 159u);
  std::set<std::string> pushed_lots;
  std::vector<std::string> period_commands;
  std::vector<nlohmann::json> products;
  for (const nlohmann::json& message : messages) {
    const std::string command = message["command_name"];
    if (command == "send_lot_kpi") {
      ASSERT_EQ(message["lot_kpi"].size(), 1u);
      EXPECT_TRUE(pushed_lots.insert(message["lot_kpi"][0]["lot_name"]).second);
    } else if (command != "finished_kpi_send") {
      period_commands.push_back(command);
      if (command == "send_product_kpi") products.push_back(message["product_kpi"]);
    }
  }
  EXPECT_EQ(pushed_lots, finished_lots);

  // Every report period, the last included, in the order of the collectors.
  std::vector<std::string> expected;
  for (int period = 0; period < 31; ++period) {
    for (const char* command : {"send_eq_kpi", "send_eg_kpi", "send_product_kpi", "send_fab_kpi"})
      expected.push_back(command);
  }
  EXPECT_EQ(period_commands, expected);

  // Each product row of the file, with its period bounds as the agent's
  // time texts.
  const auto product_rows = ReadTable(piped / "stat_product.csv");
  ASSERT_EQ(products.size(), 31u);
  size_t row = 0;
  for (size_t period = 0; period < products.size(); ++period) {
    const nlohmann::json& kpi = products[period];
    ASSERT_EQ(kpi["product"].size(), 2u) << period;
    for (size_t i = 0; i < 2 && row < product_rows.size(); ++i, ++row) {
      const auto& cells = product_rows[row];
      EXPECT_EQ(kpi["product"][i], cells.at("ProductName"));
      EXPECT_EQ(kpi["period_number"][i], std::to_string(period));
      EXPECT_EQ(kpi["period_number"][i], cells.at("PeriodNumber"));
      EXPECT_EQ(kpi["period_start_time"][i], IsoTime(cells.at("PeriodStartTime")));
      EXPECT_EQ(kpi["period_end_time"][i], IsoTime(cells.at("PeriodEndTime")));
    }
  }
  EXPECT_EQ(row, product_rows.size());
}

// Column `column` of every data row of a CSV file.
std::vector<std::string> Cells(const fs::path& file, size_t column) {
  std::istringstream in(ReadFile(file));
  std::string line;
  std::vector<std::string> cells;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string cell;
    for (size_t i = 0; i <= column && std::getline(row, cell, ','); ++i) {
    }
    cells.push_back(cell);
  }
  return cells;
}

TEST_F(AgentEndToEndTest, ARunStartsFromASnapshotTheAgentTook) {
  const fs::path first = PrepareModel("first", true);
  SetRow(first / "model_config.csv", "END_TIME", "01/02/2024 00:00:00");
  const fs::path snapshot = first / "snap";
  ASSERT_EQ(Run(first, true,
                "--snapshot '" + snapshot.string() + "' --snapshot-time 2024-01-31T00:00:00"),
            0)
      << ReadFile(first / "run.log") << ReadFile(first / "agent.log");
  for (const char* name :
       {"snapshot_wip.csv", "down_unschedule.csv", "down_schedule.csv", "snapshot_eq.csv"}) {
    ASSERT_TRUE(fs::is_regular_file(snapshot / name)) << name;
  }

  // The same model from the snapshot's instant: no wafer starts or WIP of
  // its own, the four files named in its configuration.
  const fs::path restart = PrepareModel("restart", false);
  SetRow(restart / "model_config.csv", "START_TIME", "31/01/2024 00:00:00");
  SetRow(restart / "model_config.csv", "END_TIME", "01/02/2024 00:00:00");
  const std::string wip = ReadFile(restart / "wip.csv");
  std::ofstream(restart / "wip.csv") << wip.substr(0, wip.find('\n') + 1);
  const std::string starts = ReadFile(restart / "wafer_start_schedule.csv");
  std::ofstream(restart / "wafer_start_schedule.csv") << starts.substr(0, starts.find('\n') + 1);
  std::ofstream(restart / "VORTELIX.cfg", std::ios::app)
      << "snapshot_wip," << (snapshot / "snapshot_wip.csv").string() << "\n"
      << "snapshot_eq," << (snapshot / "snapshot_eq.csv").string() << "\n"
      << "down_schedule," << (snapshot / "down_schedule.csv").string() << "\n"
      << "down_unschedule," << (snapshot / "down_unschedule.csv").string() << "\n";
  ASSERT_EQ(Run(restart), 0) << ReadFile(restart / "run.log");

  // Every lot of the snapshot, and no other, is in the restarted run.
  std::vector<std::string> saved = Cells(snapshot / "snapshot_wip.csv", 1);
  ASSERT_FALSE(saved.empty());
  std::set<std::string> expected(saved.begin(), saved.end());
  std::vector<std::string> seen_rows = Cells(restart / "stat_lot.csv", 0);
  std::set<std::string> seen(seen_rows.begin(), seen_rows.end());
  EXPECT_EQ(seen, expected);
}

}  // namespace

}  // namespace agent_end_to_end_test
