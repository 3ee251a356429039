// The check that the model folder takes the run's output files, made before
// anything is simulated.
#include "kernel/run/OutputFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../stats/ScratchFolder.h"
#include "kernel/RunStop.h"

namespace output_folder_test {

namespace {

// What the check printed, and the exit code it stopped with (-1: no stop).
struct CheckResult {
  std::string output;
  int code = -1;
};

// Only a RunStop is caught, so any other exception still fails the test. A folder that passes
// leaves code at -1, which no expected stop code here equals.
CheckResult Check(const std::string& folder) {
  CheckResult result;
  testing::internal::CaptureStdout();
  try {
    requireWritableOutputFolder(folder);
  } catch (const RunStop& stop) {
    result.code = stop.code();
  }
  // Read after the try block so that the capture ends on both paths, with or without a stop.
  result.output = testing::internal::GetCapturedStdout();
  return result;
}

// The whole expected output, newline included. The tests compare it for equality, so one extra
// printed line would fail them.
std::string StopLine(const std::string& folder, const char* reason) {
  return "Cannot write output files into the model folder \"" + folder + "\": " + reason + "\n";
}

TEST(OutputFolderTest, WritableFolderPassesAndKeepsNoProbe) {
  ScratchFolder folder;
  const CheckResult result = Check(folder.Path());
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");
  // Fails if the check leaves behind a file it created to try the folder.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(OutputFolderTest, FolderThatTakesNoFileStopsNamingIt) {
  ScratchFolder scratch;
  // Below a regular file nothing can be created, whoever runs the test.
  std::ofstream(scratch.Path() + "/file") << "x";
  const std::string below_file = scratch.Path() + "/file/model";
  CheckResult result = Check(below_file);
  EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(result.output, StopLine(below_file, "Not a directory"));

  // Here the parent exists but the folder does not, so the system's reason differs from the one
  // for a path below a regular file.
  result = Check(scratch.Path() + "/missing");
  EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(result.output, StopLine(scratch.Path() + "/missing", "No such file or directory"));
}

TEST(OutputFolderTest, ReadOnlyFolderStops) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "read-only folder not checked: running as root, which writes into it; "
                    "FolderThatTakesNoFileStopsNamingIt covers the stop";
  }
  ScratchFolder scratch;
  // Without the owner's write bit no entry can be created in the folder, though it still exists
  // and can be listed.
  std::filesystem::permissions(scratch.Path(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const CheckResult result = Check(scratch.Path());
  // Given back before the result is judged, so the folder is writable again whatever the
  // expectations find.
  std::filesystem::permissions(scratch.Path(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(result.output, StopLine(scratch.Path(), "Permission denied"));
}

}  // namespace

}  // namespace output_folder_test
