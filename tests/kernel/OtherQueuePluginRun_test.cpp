// The simulator executable with a plug-in that changes the queues of tools
// other than the one it is called for (tests/plugins/OtherQueuePlugin.cpp),
// on fixture tools_in_two_groups_run: the example model with ETCH_1..3 also
// in a second group ETCHX, so that each etch tool has a queue of its own.
//
// Any queue the plug-in asks for it may put in another order by any list
// operation, in a policy or in a hook: the run must go on exactly as with an
// in-place reversal (under the test build's sanitizers, without touching a
// freed node). A plug-in that takes a lot out of another tool's queue stops
// the run naming that tool.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "../stats/ScratchFolder.h"
#include "ExecutableRun.h"
#include "kernel/RunStop.h"

namespace other_queue_plugin_run_test {

namespace {

namespace fs = std::filesystem;

// A copy of the fixture with the plug-in configured and the lot events on.
void PrepareModel(const fs::path& folder) {
  fs::copy(fs::path(ZELMORIA_FIXTURES) / "tools_in_two_groups_run", folder,
           fs::copy_options::recursive);
  const fs::path config = folder / "model_config.csv";
  std::string text = std::regex_replace(readWholeFile(config), std::regex("DISPATCH_DLL,[^\n]*"),
                                        std::string("DISPATCH_DLL,") + ZELMORIA_OTHER_QUEUE_PLUGIN);
  std::ofstream(config, std::ios::trunc) << text;
  const fs::path output = folder / "simulator_output.csv";
  text = std::regex_replace(readWholeFile(output), std::regex("STAT_LOTEVENT,[^\n]*"), "STAT_LOTEVENT,1");
  std::ofstream(output, std::ios::trunc) << text;
}

// The executable's exit code with the plug-in's mode; output in run.log.
int RunSimulator(const fs::path& folder, const std::string& mode) {
  return runExecutableIn(folder, "ZM_OTHER_QUEUE=" + mode);
}

TEST(OtherQueuePluginRunTest, AnotherToolsQueueMayBeReorderedButNotChanged) {
  ScratchFolder scratch;
  // The baseline: other tools' queues reversed in place, nodes kept.
  const fs::path baseline = fs::path(scratch.Path()) / "reverse";
  PrepareModel(baseline);
  ASSERT_EQ(RunSimulator(baseline, "reverse"), 0) << readWholeFile(baseline / "run.log");
  const auto expected = statFilesIn(baseline);
  ASSERT_FALSE(expected.empty());

  struct Case {
    const char* mode;
    bool stops;  // else runs on as the baseline (same statistics for a policy)
  };
  for (const Case& c : {Case{"rebuild", false}, Case{"hook-rebuild", false},
                        Case{"drop", true}, Case{"hook-drop", true}}) {
    SCOPED_TRACE(c.mode);
    const fs::path folder = fs::path(scratch.Path()) / c.mode;
    PrepareModel(folder);
    const int code = RunSimulator(folder, c.mode);
    const std::string log = readWholeFile(folder / "run.log");
    EXPECT_EQ(log.find("ERROR: AddressSanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("exception occurred"), std::string::npos) << log;
    if (!c.stops) {
      EXPECT_EQ(code, 0) << log;
      EXPECT_EQ(log.find("changed the lots of its queue"), std::string::npos) << log;
      if (std::string(c.mode) == "rebuild") {
        const auto files = statFilesIn(folder);
        EXPECT_EQ(files.size(), expected.size());
        for (const auto& [name, bytes] : expected) {
          const auto other = files.find(name);
          EXPECT_TRUE(other != files.end() && other->second == bytes) << name;
        }
      }
      continue;
    }
    EXPECT_EQ(code, EXIT_CODE_FAILURE) << log;
    const std::string said = "other queue: dropped a lot of ";
    const size_t at = log.find(said);
    ASSERT_NE(at, std::string::npos) << log;
    const size_t name_at = at + said.size();
    const std::string tool = log.substr(name_at, log.find('\n', name_at) - name_at);
    // The one refusal names the tool whose queue lost the lot, not the
    // tool the plug-in was called for.
    const std::regex refusal("\n[0-9]+ : " + tool +
                             " dispatch policy changed the lots of its queue\n");
    EXPECT_TRUE(std::regex_search(log.substr(at), refusal)) << log;
    const size_t first = log.find("dispatch policy changed");
    EXPECT_EQ(log.find("dispatch policy changed", first + 1), std::string::npos) << log;
  }
}

}  // namespace

}  // namespace other_queue_plugin_run_test
