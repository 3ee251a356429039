// The entry routine end to end on a copy of the example model: the banner
// without a model, the run's log lines in their order, the end-of-run
// plug-in hook, and a failed load that reports failure.
#include "kernel/run/ProgramMain.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "../support/WorkingDirectory.h"
#include "KernelTestSupport.h"
#include "factory/FactoryState.h"
#include "kernel/run/LogLine.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "stats/StatManager.h"
#include "stats/TraceManager.h"

namespace program_main_test {

namespace {

// The example model is found relative to the fixtures: two levels up, then examples/minimal.
// Moving either directory breaks every test that copies it.
const std::filesystem::path kExample =
    std::filesystem::path(ZELMORIA_FIXTURES) / ".." / ".." / "examples" / "minimal";

// Replaces the value of one model_config parameter of the model in folder.
void SetParameterIn(const std::string& folder, const std::string& key, const std::string& value) {
  const std::string path = folder + "/model_config.csv";
  std::ifstream in(path);
  std::string line, text;
  while (std::getline(in, line)) {
    // The comma is part of the prefix, so a key that merely begins a longer one does not match:
    // END_TIME would leave a row END_TIME_X,5 alone. A key without a row changes nothing, as no
    // row is added.
    if (line.rfind(key + ",", 0) == 0) line = key + "," + value;
    text += line + "\n";
  }
  // The text is complete in memory by now. Opening the same path for output empties the file, so
  // reading has to be finished first.
  in.close();
  std::ofstream(path) << text;
}

struct RunResult {
  int code = -1;
  std::string output;
};

class ProgramMainTest : public testing::Test {
 protected:
  // program_main runs inside the test process, so whatever an earlier test left in these
  // process-wide objects must be cleared before it. The copy keeps the example itself untouched by
  // runs and by changed parameters.
  void SetUp() override {
    std::filesystem::copy(kExample, folder_.Path(), std::filesystem::copy_options::recursive);
    ModelData::ResetForTests();
    FactoryState::ResetForTests();
    StatManager::ResetForTests(folder_.Path());
    TraceManager::GetInstance().Reset();
    LPManager::init();
  }
  void TearDown() override {
    ModelData::ResetForTests();
    FactoryState::ResetForTests();
    TraceManager::GetInstance().Reset();
    LPManager::init();
  }

  RunResult Run() { return RunOn(folder_.Path()); }
  // Runs program_main with the scratch folder as working directory, even when the model folder
  // passed is another one, such as the missing folder of a located stop.
  RunResult RunOn(const std::string& folder) {
    WorkingDirectory inside(folder_.Path());
    // argv needs writable characters, hence the local strings, which outlive the call. The closing
    // nullptr is not counted in the 2.
    std::string name = "zelmoria";
    std::string model = folder;
    char* argv[] = {name.data(), model.data(), nullptr};
    RunResult result;
    testing::internal::CaptureStdout();
    result.code = program_main(2, argv);
    result.output = testing::internal::GetCapturedStdout();
    return result;
  }

  void SetModelParameter(const std::string& key, const std::string& value) {
    SetParameterIn(folder_.Path(), key, value);
  }

  // Googletest builds a new fixture object for each test, so changes to this copy do not reach the
  // next test.
  ScratchFolder folder_;
};

TEST(ProgramMainBannerTest, NoArgumentPrintsBannerAndSucceeds) {
  char name[] = "zelmoria";
  char* argv[] = {name, nullptr};
  testing::internal::CaptureStdout();
  const int rc = program_main(1, argv);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("2.1.3353.12433\n"), std::string::npos);
}

TEST_F(ProgramMainTest, ExampleRunLogsItsThreeClosingLinesInOrder) {
  const RunResult run = Run();
  ASSERT_EQ(run.code, 0) << run.output;
  // The group in the middle takes whole lines only, so other output may come between the closing
  // lines, but each must start its own line. The final $ makes the exit line the last thing
  // printed.
  const std::regex closing(
      "==== Complete Simulation Run : \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n"
      "(.*\n)*"
      "==== Complete Statistic Calculation : [-0-9: ]+\n"
      "==== Exit Zelmoria : [-0-9: ]+\n$");
  EXPECT_TRUE(std::regex_search(run.output, closing)) << run.output;
}

struct PlugInCase {
  const char* library;
  bool hooked;
};

// ProgramMainTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ProgramMainPlugInTest : public ProgramMainTest,
                              public testing::WithParamInterface<PlugInCase> {};

TEST_P(ProgramMainPlugInTest, EndOfRunHookIsCalledOnlyWhenThePlugInHasIt) {
  // The directory goes in front because a bare library name is looked up in the model folder, as
  // the MissingDispatchLibrary case shows.
  SetModelParameter("DISPATCH_DLL", std::string(ZELMORIA_TEST_PLUGIN_DIR) + "/" + GetParam().library);
  const RunResult run = Run();
  EXPECT_EQ(run.code, 0) << run.output;
  const size_t hook = run.output.find("plug-in: complete simulation hook, model set, factory set");
  EXPECT_EQ(hook != std::string::npos, GetParam().hooked) << run.output;
  // Without the hook, its position is npos, the largest size_t, and the order check would fail for
  // the plug-in that rightly has none.
  if (GetParam().hooked) {
    EXPECT_LT(hook, run.output.find("==== Complete Simulation Run"));
  }
  EXPECT_NE(run.output.find("==== Exit Zelmoria"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(PlugIns, ProgramMainPlugInTest,
                         testing::Values(PlugInCase{"libzm_test_complete_hook.so", true},
                                         PlugInCase{"libzm_test_no_hook.so", false}));

TEST_F(ProgramMainTest, AModelThatCannotBeLoadedEndsInFailure) {
  std::filesystem::remove(folder_.Path() + "/VORTELIX.cfg");
  const RunResult run = Run();
  EXPECT_EQ(run.code, 2) << run.output;
  EXPECT_EQ(run.output.find("==== Exit Zelmoria"), std::string::npos);
}

// A message that cannot say where the input was wrong gets one line in front
// of it that does; the message itself keeps its text.
struct LocatedStopCase {
  // Becomes part of the test's name, so it must be unique among the cases and hold only letters
  // and digits.
  const char* name;
  // Changes the model copy in the folder; returns the folder to run on.
  std::string (*prepare)(const std::string& folder);
  int code;
  // The line in front, exactly ("$FOLDER" stands for the scratch folder).
  const char* located;
  // A pattern for the message it locates, on the next line.
  const char* message;
};

class ProgramMainLocatedStopTest : public ProgramMainTest,
                                   public testing::WithParamInterface<LocatedStopCase> {};

TEST_P(ProgramMainLocatedStopTest, LineInFrontNamesWhereTheInputWasWrong) {
  const LocatedStopCase& c = GetParam();
  const RunResult run = RunOn(c.prepare(folder_.Path()));
  EXPECT_EQ(run.code, c.code) << run.output;
  std::string located = c.located;
  // The scratch path is known only at run time. The 7 is the length of "$FOLDER", and the search
  // restarts after each replacement because a line may name the folder several times.
  for (size_t at = located.find("$FOLDER"); at != std::string::npos; at = located.find("$FOLDER")) {
    located.replace(at, 7, folder_.Path());
  }
  // The added newline lets the first line of output match too, and it shifts positions so that at
  // is where the located line starts in run.output. With a 10-character line at position 30, the
  // match is at 30 and the following line starts at 30 + 10 + 1 = 41.
  const size_t at = ("\n" + run.output).find("\n" + located + "\n");
  ASSERT_NE(at, std::string::npos) << run.output;
  const std::string after = run.output.substr(at + located.size() + 1);
  // The ^ ties the pattern to the start of the remaining text, so the message must be the very
  // next line.
  const std::regex message(std::string("^") + c.message + "\n");
  EXPECT_TRUE(std::regex_search(after, message)) << run.output;
  EXPECT_EQ(run.output.find("==== Exit Zelmoria"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, ProgramMainLocatedStopTest,
    testing::Values(
        LocatedStopCase{"MissingConfigurationFile",
                        [](const std::string& folder) {
                          std::filesystem::remove(folder + "/VORTELIX.cfg");
                          return folder;
                        },
                        2, "Cannot open configuration file \"$FOLDER/VORTELIX.cfg\"",
                        "model_config not found : error"},
        LocatedStopCase{"MissingModelFolder",
                        [](const std::string& folder) { return folder + "/nowhere"; }, 2,
                        "Model folder \"$FOLDER/nowhere\" not found, no configuration file "
                        "\"$FOLDER/nowhere/VORTELIX.cfg\"",
                        "model_config not found : error"},
        LocatedStopCase{"MissingDispatchLibrary",
                        [](const std::string& folder) {
                          // The relative name is expected back as a path below the model folder.
                          SetParameterIn(folder, "DISPATCH_DLL", "missing.so");
                          return folder;
                        },
                        2,
                        "Cannot load dispatch library \"$FOLDER/missing.so\": $FOLDER/missing.so: "
                        "cannot open shared object file: No such file or directory",
                        "\\w+ not able to load (Start|FIFODispatch)"}),
    [](const testing::TestParamInfo<LocatedStopCase>& info) {
      return std::string(info.param.name);
    });

// The statistics are written at the end of the run into the model folder:
// a folder that takes no file stops the run before anything is simulated.
TEST_F(ProgramMainTest, ModelFolderThatTakesNoFileStopsBeforeTheRun) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "running as root, which writes into a read-only folder; "
                    "OutputFolderTest covers the stop with a folder below a regular file";
  }
  // Only the folder itself loses the write bit. The copied model files stay readable, so the model
  // can still load and the stop comes from the output check.
  std::filesystem::permissions(folder_.Path(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const RunResult run = Run();
  std::filesystem::permissions(folder_.Path(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(run.code, 2) << run.output;
  EXPECT_NE(run.output.find("Cannot write output files into the model folder \"" +
                            folder_.Path() + "\": Permission denied\n"),
            std::string::npos)
      << run.output;
  // This text is no part of the stop line expected above, which says "output files", so finding it
  // would mean a different message was printed.
  EXPECT_EQ(run.output.find("Cannot write file"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("==== Complete Simulation Run"), std::string::npos) << run.output;
}

TEST(LogLineTest, MemoryFigureFollowsTheTimeMemorySwitch) {
  ModelData::ResetForTests();
  const std::regex plain("==== Step : \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n");
  const std::regex withMemory("==== Step : \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,MEMORY:\\d+\n");
  // No switch table read: the figure is shown.
  EXPECT_TRUE(std::regex_match(formatLogLine("Step"), withMemory));
  auto switches = std::make_unique<OutputSwitches>();
  // The table is handed over to ModelData by the move below. This pointer keeps it reachable for
  // switching the figure on, and must not be used after the reset at the end.
  OutputSwitches* raw = switches.get();
  ModelData::GetInstance()->SetOutputSwitches(std::move(switches));
  // regex_match covers the whole line, so a memory figure after the time would fail the plain
  // pattern.
  EXPECT_TRUE(std::regex_match(formatLogLine("Step"), plain));
  raw->SetOn(SWITCH_TRACE_TIME_MEMORY);
  EXPECT_TRUE(std::regex_match(formatLogLine("Step"), withMemory));
  ModelData::ResetForTests();
}

}  // namespace

}  // namespace program_main_test
