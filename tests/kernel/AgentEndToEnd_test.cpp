// The simulator executable driven by the scripted agent of
// scripts/agent_client.py over real sockets: a whole run with the agent's
// pauses gives the same lot statistics as a run without the agent, and a
// stop request ends the run early with exit code 0.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

  // A copy of the example model, one week long; with `pipes`, naming
  // sockets of its own (the socket folder is shared by every run of the
  // user).
  fs::path PrepareModel(const std::string& name, bool pipes) {
    const fs::path folder = fs::path(scratch_.Path()) / name;
    fs::copy(kProject / "examples" / "minimal", folder, fs::copy_options::recursive);
    const fs::path config = folder / "model_config.csv";
    SetRow(config, "END_TIME", "08/01/2024 00:00:00");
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
