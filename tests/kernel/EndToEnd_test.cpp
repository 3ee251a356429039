// Whole runs of the example model through the entry routine, under the
// sanitizers in the test build: the same model and seed write the same files
// byte for byte, another seed changes them.
// The copy's process times are drawn (exponential around the table's
// minutes) so that the seed has something to decide.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "../stats/ScratchFolder.h"
#include "../support/RunStateReset.h"
#include "../support/WorkingDirectory.h"
#include "KernelTestSupport.h"
#include "kernel/run/ProgramMain.h"

namespace {

const std::filesystem::path kExample =
    std::filesystem::path(ZELMORIA_FIXTURES) / ".." / ".." / "examples" / "minimal";

using Files = std::map<std::string, std::string>;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Rewrites each line of the table through change.
template <class Change>
void EditTable(const std::filesystem::path& path, Change change) {
  std::istringstream in(ReadFile(path));
  std::string line, text;
  while (std::getline(in, line)) text += change(line) + "\n";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Runs a fresh copy of the example model with the seed and returns every
// file the run wrote (the copy's own tables left out).
Files RunExample(const std::string& seed) {
  ScratchFolder folder;
  const std::filesystem::path root = folder.Path();
  std::filesystem::copy(kExample, root, std::filesystem::copy_options::recursive);
  // Ten days of the month are enough and keep the runs short.
  EditTable(root / "model_config.csv", [&](const std::string& line) {
    if (line.rfind("END_TIME,", 0) == 0) return std::string("END_TIME,11/01/2024 00:00:00");
    return line.rfind("RANDOM_SEED,", 0) == 0 ? "RANDOM_SEED," + seed : line;
  });
  EditTable(root / "simulator_output.csv", [](const std::string& line) {
    return line.rfind("STAT_SIMULATOR,", 0) == 0 ? std::string("STAT_SIMULATOR,1") : line;
  });
  // FULL_RAW_PROCESS_TIME_DIST (the eighth column) "2": exponential.
  EditTable(root / "equipment_time.csv", [](const std::string& line) {
    if (line.rfind("FAB,", 0) == 0 && line.rfind("FAB,EQPT_ID", 0) != 0) {
      size_t comma = 0;
      for (int i = 0; i < 7; ++i) comma = line.find(',', comma) + 1;
      const size_t end = line.find(',', comma);
      return line.substr(0, comma) + "2" + line.substr(end);
    }
    return line;
  });
  std::map<std::string, bool> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    inputs[entry.path().filename().string()] = true;
  }

  resetRunState(folder.Path());
  int code = -1;
  {
    WorkingDirectory inside(folder.Path());
    std::string name = "zelmoria";
    std::string model = folder.Path();
    char* argv[] = {name.data(), model.data(), nullptr};
    testing::internal::CaptureStdout();
    code = program_main(2, argv);
    testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(code, 0);
  Files written;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    const std::string file = entry.path().filename().string();
    if (inputs.count(file) == 0 && entry.is_regular_file()) written[file] = ReadFile(entry.path());
  }
  resetRunState(folder.Path());
  return written;
}

TEST(EndToEndTest, SameSeedSameFilesAnotherSeedOtherFiles) {
  const Files first = RunExample("7");
  const Files again = RunExample("7");
  const Files other = RunExample("8");
  ASSERT_TRUE(first.count("stat_simulator_event.csv"));
  EXPECT_NE(first.at("stat_simulator_event.csv").find("RELEASE_LOT_EVENT"), std::string::npos);

  ASSERT_EQ(first.size(), again.size());
  for (const auto& [file, bytes] : first) {
    ASSERT_TRUE(again.count(file)) << file;
    EXPECT_TRUE(bytes == again.at(file)) << file << " differs between two runs of one seed";
  }
  bool changed = false;
  for (const auto& [file, bytes] : first) changed |= other.count(file) == 0 || other.at(file) != bytes;
  EXPECT_TRUE(changed) << "another seed wrote the same files";
}

}  // namespace
