#pragma once
// A whole run of a fixture model (tests/fixtures/<name>) from a scratch
// copy, as the program runs it: the exit code and what it printed. The run
// state is reset before and after.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../stats/ScratchFolder.h"
#include "../support/RunStateReset.h"
#include "KernelTestSupport.h"

using FixtureRunResult = StopResult;

inline FixtureRunResult runFixtureModel(const std::string& fixture, const ScratchFolder& folder) {
  std::filesystem::copy(std::filesystem::path(ZELMORIA_FIXTURES) / fixture, folder.Path(),
                        std::filesystem::copy_options::recursive);
  resetRunState(folder.Path());
  const FixtureRunResult result = runProgramIn(folder.Path());
  resetRunState(folder.Path());
  return result;
}
