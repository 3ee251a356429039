// A run that cannot write one of its output files goes on (the other files
// are still worth having), names the file, and ends with the failure code
// instead of reporting success.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../stats/ScratchFolder.h"
#include "../support/RunStateReset.h"
#include "KernelTestSupport.h"
#include "kernel/RunStop.h"

namespace lost_output_run_test {

namespace {

const std::filesystem::path kExample =
    std::filesystem::path(ZELMORIA_FIXTURES) / ".." / ".." / "examples" / "minimal";

// A copy of the example model, two days long, with the event-count report on.
void CopyExample(const ScratchFolder& folder) {
  const std::filesystem::path root = folder.Path();
  std::filesystem::copy(kExample, root, std::filesystem::copy_options::recursive);
  std::ifstream in(root / "model_config.csv");
  std::string line, text;
  while (std::getline(in, line)) {
    if (line.rfind("END_TIME,", 0) == 0) line = "END_TIME,03/01/2024 00:00:00";
    text += line + "\n";
  }
  in.close();
  std::ofstream(root / "model_config.csv", std::ios::trunc) << text;
  std::ofstream(root / "simulator_output.csv", std::ios::app) << "STAT_SIMULATOR,1\n";
}

StopResult RunIn(const ScratchFolder& folder) {
  resetRunState(folder.Path());
  const StopResult run = runProgramIn(folder.Path());
  resetRunState(folder.Path());
  return run;
}

TEST(LostOutputRunTest, FileThatCannotBeWrittenEndsTheRunInFailure) {
  struct Case {
    const char* file;
    bool as_folder;  // else a link to the full device: every write fails
    const char* prefix;
  };
  const Case cases[] = {
      {"stat_fab.csv", true, "Trace Management: "},
      {"stat_lot.csv", false, "Trace Management: "},
      {"equipment_info.warning", false, ""},
      {"stat_simulator_event.csv", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!c.as_folder && !std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ScratchFolder folder;
    CopyExample(folder);
    const std::filesystem::path target = std::filesystem::path(folder.Path()) / c.file;
    if (c.as_folder) {
      std::filesystem::create_directory(target);
    } else {
      std::filesystem::create_symlink("/dev/full", target);
    }
    const StopResult run = RunIn(folder);
    EXPECT_EQ(run.code, EXIT_CODE_FAILURE) << run.output;
    EXPECT_NE(run.output.find(std::string(c.prefix) + "Cannot write file: " + target.string() +
                              "\n"),
              std::string::npos)
        << run.output;
    // The run went on to its end.
    EXPECT_NE(run.output.find("Exit Zelmoria"), std::string::npos) << run.output;
  }
}

TEST(LostOutputRunTest, RunThatWritesEverythingSucceeds) {
  ScratchFolder folder;
  CopyExample(folder);
  const StopResult run = RunIn(folder);
  EXPECT_EQ(run.code, EXIT_CODE_NORMAL) << run.output;
  EXPECT_EQ(run.output.find("Cannot write file"), std::string::npos) << run.output;
}

}  // namespace

}  // namespace lost_output_run_test
