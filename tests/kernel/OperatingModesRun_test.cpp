// Whole runs of two one-day models of a cluster tool CT (capacity 2,
// chambers CA, CB and CC at positions 1 to 3) with one recipe R of 60
// minutes and three lots arriving at 01:00:
// - tests/fixtures/full_mode_wait_run: R runs on CA alone at factor 0.5
//   (listed first) and on all three chambers at 1.0; CT waits for the full
//   operating mode.
// - tests/fixtures/lost_chambers_run: R has CA alone at 0.5, CB and CC at
//   0.8 and all three at 1.0, in that order; CT does not wait. L1 runs on CA
//   from 01:00 to 03:00, L2 on CB and CC from 01:00 to 02:15, and L3 on CB
//   and CC from 02:15. When L1 ends at 03:00 L3 is re-timed onto the whole
//   tool, where the lookup keeps the first listed mode (CA alone): L3 gives
//   up CB and CC and ends on CA at 03:48.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace operating_modes_run_test {

namespace {

// Each lot's StartProcessTime in the run's stat_lotevent.csv ("" for a lot
// that never started).
std::map<std::string, std::string> ProcessStarts(const ScratchFolder& folder) {
  std::map<std::string, std::string> starts;
  for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv")))
    starts[row.at("LotID")] = row.at("StartProcessTime");
  return starts;
}

TEST(OperatingModesRunTest, ToolWaitingForFullModeStartsLotsWhateverTheModeOrder) {
  const std::string kModesWorstFirst =
      "EQPT_ID,OPERATING_MODE,CHAMBER_KEY,THP_FACTOR\n"
      "CT,R,100000000000000000,50\n"
      "CT,R,111000000000000000,100\n";
  const std::string kModesBestFirst =
      "EQPT_ID,OPERATING_MODE,CHAMBER_KEY,THP_FACTOR\n"
      "CT,R,111000000000000000,100\n"
      "CT,R,100000000000000000,50\n";
  // With CA alone listed first, the whole tool runs one lot at a time on
  // CA for 120 minutes (CB and CC alone have no mode); listed second, it
  // runs each lot on all three chambers for 60 minutes.
  const std::map<std::string, std::string> kOnCaAlone = {
      {"L1", "01/01/2024 01:00:00"}, {"L2", "01/01/2024 03:00:00"}, {"L3", "01/01/2024 05:00:00"}};
  const std::map<std::string, std::string> kOnAllThree = {
      {"L1", "01/01/2024 01:00:00"}, {"L2", "01/01/2024 02:00:00"}, {"L3", "01/01/2024 03:00:00"}};
  struct Case {
    const char* name;
    const std::string* modes;
    bool wait_for_full_mode;
    const std::map<std::string, std::string>* starts;
  };
  const Case cases[] = {
      // Before, the lots waited for ever for the 1.0 mode, which the lookup
      // never picks on the whole tool.
      {"worst listed first, waiting", &kModesWorstFirst, true, &kOnCaAlone},
      {"worst listed first, not waiting", &kModesWorstFirst, false, &kOnCaAlone},
      {"best listed first, waiting", &kModesBestFirst, true, &kOnAllThree},
      {"best listed first, not waiting", &kModesBestFirst, false, &kOnAllThree},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    std::filesystem::copy(std::filesystem::path(ZELMORIA_FIXTURES) / "full_mode_wait_run",
                          folder.Path(), std::filesystem::copy_options::recursive);
    std::ofstream(folder.Path() + "/equipment_chamber_operating_mode.csv", std::ios::trunc)
        << *c.modes;
    if (!c.wait_for_full_mode) {
      // The last column of CT's row is WAIT_FOR_FULL_OP_MODE.
      const std::string info = folder.Read("equipment_info.csv");
      const size_t end = info.find_last_not_of("\r\n");
      ASSERT_EQ(info[end], '1');
      std::ofstream(folder.Path() + "/equipment_info.csv", std::ios::trunc)
          << info.substr(0, end) + info.substr(end + 1);
    }
    resetRunState(folder.Path());
    const StopResult run = runProgramIn(folder.Path());
    resetRunState(folder.Path());
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(ProcessStarts(folder), *c.starts);
  }
}

// Fields of a row of stat_eqpt_chmbr.csv (it has no header line).
std::map<std::string, std::vector<std::string>> ChamberRows(const ScratchFolder& folder) {
  std::map<std::string, std::vector<std::string>> rows;
  std::istringstream lines(folder.Read("stat_eqpt_chmbr.csv"));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    if (cells.size() > 17) rows[cells[4]] = cells;
  }
  return rows;
}

TEST(OperatingModesRunTest, ChambersALotGivesUpAtRetimingGoIdle) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel("lost_chambers_run", folder);
  ASSERT_EQ(run.code, 0) << run.output;
  ASSERT_EQ(ProcessStarts(folder),
            (std::map<std::string, std::string>{{"L1", "01/01/2024 01:00:00"},
                                                {"L2", "01/01/2024 01:00:00"},
                                                {"L3", "01/01/2024 02:15:00"}}));
  const auto rows = ChamberRows(folder);
  ASSERT_EQ(rows.size(), 3u);
  struct Expected {
    const char* chamber;
    const char* started_lots;
    const char* completed_lots;
    const char* busy_minutes;
    const char* idle_minutes;
  };
  // CA: L1 for 120 minutes, then L3 from 03:00 to 03:48. CB and CC: L2 and
  // then L3 from 01:00 to 03:00; before, they stayed busy to the end of the
  // day. L3's completion is counted where it ended, on CA.
  const Expected expected[] = {
      {"CA", "2", "2", "168.00", "1271.98"},
      {"CB", "2", "1", "120.00", "1319.98"},
      {"CC", "2", "1", "120.00", "1319.98"},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.chamber);
    const std::vector<std::string>& row = rows.at(e.chamber);
    EXPECT_EQ(row[5], e.started_lots);
    EXPECT_EQ(row[7], e.completed_lots);
    EXPECT_EQ(row[9], e.busy_minutes);
    EXPECT_EQ(row[17], e.idle_minutes);
  }
}

}  // namespace

}  // namespace operating_modes_run_test
