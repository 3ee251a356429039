// A whole run of tests/fixtures/chamber_repair_operators_run: a unit tool EU
// whose one lot needs the one operator of OPS for its hour of processing
// (00:00 to 01:00), and a cluster tool CT1 with no lots whose chamber CT1_B
// goes down at 00:30 for a 30-minute repair by the same group. Nothing
// happens on CT1 after the down, so the repair can start only if the tool
// is woken when operators come free elsewhere or come on duty.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace chamber_repair_operators_run_test {

namespace {

// The unscheduled-down minutes of a chamber in stat_eqpt_chmbr.csv (no
// header line: equipment, chamber and the UD minutes are fields 3, 4, 13).
std::vector<std::string> DownMinutes(const ScratchFolder& folder, const std::string& chamber) {
  std::vector<std::string> minutes;
  std::istringstream lines(folder.Read("stat_eqpt_chmbr.csv"));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    if (cells.size() > 13 && cells[4] == chamber) minutes.push_back(cells[13]);
  }
  return minutes;
}

TEST(ChamberRepairOperatorsRunTest, RepairStartsWhenOperatorsComeFreeOrOnDuty) {
  struct Case {
    const char* name;
    const char* shift_info;      // replaces shift_info.csv when set
    const char* operator_shift;  // replaces operator_shift.csv when set
  };
  const Case cases[] = {
      // The operator comes free on EU at 01:00.
      {"operator freed on another tool", nullptr, nullptr},
      // Two operators come on duty at 01:00: one for EU's lot, one for the
      // repair.
      {"operators come on duty",
       "SHIFT,START_TIME,END_TIME\nS1,01/01/2024 01:00:00,02/01/2024 00:00:00\n",
       "OP_GROUP,SHIFT,COMPLIANCE_SCORE,NUMBER_OF_OPERATOR,REMARK\nOPS,S1,1,2,\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const FixtureRunResult run =
        runFixtureModel("chamber_repair_operators_run", folder,
                        {{"shift_info.csv", c.shift_info}, {"operator_shift.csv", c.operator_shift}});
    ASSERT_EQ(run.code, 0) << run.output;
    // Down from 00:30, repaired from 01:00 to 01:30; before, the chamber
    // stayed down to the end of the day.
    EXPECT_EQ(DownMinutes(folder, "CT1_B"), std::vector<std::string>{"60.00"});
  }
}

}  // namespace

}  // namespace chamber_repair_operators_run_test
