#pragma once
// A whole run of a fixture model (tests/fixtures/<name>) from a scratch
// copy, as the program runs it: the exit code and what it printed. The run
// state is reset before and after.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../stats/ScratchFolder.h"
#include "../support/RunStateReset.h"
#include "../support/WorkingDirectory.h"
#include "kernel/run/ProgramMain.h"

struct FixtureRunResult {
  int code = -1;
  std::string output;
};

inline FixtureRunResult runFixtureModel(const std::string& fixture, const ScratchFolder& folder) {
  std::filesystem::copy(std::filesystem::path(ZELMORIA_FIXTURES) / fixture, folder.Path(),
                        std::filesystem::copy_options::recursive);
  resetRunState(folder.Path());
  FixtureRunResult result;
  {
    WorkingDirectory inside(folder.Path());
    std::string name = "zelmoria";
    std::string model = folder.Path();
    char* argv[] = {name.data(), model.data(), nullptr};
    testing::internal::CaptureStdout();
    result.code = program_main(2, argv);
    result.output = testing::internal::GetCapturedStdout();
  }
  resetRunState(folder.Path());
  return result;
}
