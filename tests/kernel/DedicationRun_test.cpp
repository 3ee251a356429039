// A whole run of the example model with two blacklist entries: one for a
// cleaning tool from the first morning to the next day, one for a furnace
// from the run's start (empty START_TIME) to the third day. The first is a
// timed start and end, the second is in force from the load and ends by
// event; every tool of a single group without entry is marked to dispatch
// from its group's queue.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../stats/ScratchFolder.h"
#include "../support/RunStateReset.h"
#include "KernelTestSupport.h"
#include "model/DedicationManager.h"
#include "model/ModelData.h"

namespace dedication_run_test {

namespace {

const std::filesystem::path kExample =
    std::filesystem::path(ZELMORIA_FIXTURES) / ".." / ".." / "examples" / "minimal";

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Replace(const std::filesystem::path& path, const std::string& from, const std::string& to) {
  std::string text = ReadText(path);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(DedicationRunTest, BlacklistChangesAreCountedAndOtherToolsShareTheirGroupQueue) {
  ScratchFolder folder;
  const std::filesystem::path root = folder.Path();
  std::filesystem::copy(kExample, root, std::filesystem::copy_options::recursive);
  Replace(root / "model_config.csv", "END_TIME,01/02/2024 00:00:00", "END_TIME,04/01/2024 00:00:00");
  Replace(root / "simulator_output.csv", "STAT_SIMULATOR,0", "STAT_SIMULATOR,1");
  std::ofstream(root / "VORTELIX.cfg", std::ios::app)
      << "equipment_dedication_blacklist,blacklist.csv\n";
  std::ofstream(root / "blacklist.csv", std::ios::binary)
      << "FAB,EQPT_ID,EQPT_GROUP_NAME,RECIPE,PRODUCT,STAGE,START_TIME,END_TIME,ROUTE\n"
         "FAB,CLEAN_1,,R_LOGIC_10,*,*,01/01/2024 06:00:00,02/01/2024 00:00:00,*\n"
         "FAB,DIFF_1,,R_LOGIC_20,*,*,,03/01/2024 00:00:00,*\n";

  resetRunState(folder.Path());
  const StopResult run = runProgramIn(folder.Path());
  const DedicationManager* dedication = ModelData::GetInstance()->GetDedicationManager();
  ASSERT_NE(dedication, nullptr);
  const size_t pending_starts = dedication->GetPendingStarts().size();
  const size_t pending_ends = dedication->GetPendingEnds().size();
  resetRunState(folder.Path());
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(pending_starts, 1u);
  EXPECT_EQ(pending_ends, 2u);  // the furnace's entry too, in force since the load

  const std::string events = ReadText(root / "stat_simulator_event.csv");
  EXPECT_NE(events.find("DEDI,DEDI,DEDICATION_START_EVENT,1\n"), std::string::npos) << events;
  EXPECT_NE(events.find("DEDI,DEDI,DEDICATION_END_EVENT,2\n"), std::string::npos) << events;
  const std::string warnings = ReadText(root / "equipment_info.warning");
  EXPECT_EQ(warnings.find("Equipment:CLEAN_1,"), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("Equipment:DIFF_1,"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("Homogenous non-schedule Equipment:CLEAN_2,CLEAN,premption:0\n"),
            std::string::npos)
      << warnings;
}

}  // namespace

}  // namespace dedication_run_test
