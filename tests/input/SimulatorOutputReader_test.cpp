#include "input/SimulatorOutputReader.h"

#include <gtest/gtest.h>

#include <set>

#include "ReaderTestSupport.h"
#include "model/OutputSwitches.h"

namespace simulator_output_reader_test {

namespace {

class SimulatorOutputReaderTest : public ReaderTest {
 protected:
  static std::set<int> SwitchesOn() {
    std::set<int> on;
    for (int number = 0; number < OUTPUT_SWITCH_COUNT; ++number) {
      if (Model().IsOutputOn(number)) on.insert(number);
    }
    return on;
  }
};

TEST_F(SimulatorOutputReaderTest, UnnamedSwitchesTakeTheirDefaultsWithOrWithoutTheTable) {
  const std::set<int> defaults{SWITCH_STAT_LOT, SWITCH_STAT_FAB, SWITCH_STAT_EQPTGROUP,
                               SWITCH_STAT_EQPT, SWITCH_STAT_PRODUCT};
  // No table configured: the switches exist all the same, and no reader
  // writes a warning file.
  SimulatorOutputReader::Read(Model());
  ASSERT_NE(Model().GetOutputSwitches(), nullptr);
  EXPECT_EQ(SwitchesOn(), defaults);
  EXPECT_FALSE(Model().IsTraceOutputOn(SWITCH_WARNING_FILE));

  AddTable(TABLE_SIMULATOR_OUTPUT, "simulator_output.csv", "KEY,VALUE\n");
  SimulatorOutputReader::Read(Model());
  EXPECT_EQ(SwitchesOn(), defaults);
}

TEST_F(SimulatorOutputReaderTest, LinesSetTheirSwitches) {
  AddFixtureTable(TABLE_SIMULATOR_OUTPUT, "simulator_output_table/simulator_output.csv");
  // A second file is never read.
  AddTable(TABLE_SIMULATOR_OUTPUT, "second.csv", "KEY,VALUE\nSTAT_ROUTE,1\n");
  SimulatorOutputReader::Read(Model());
  // The header line is not a setting (STAT_TIMEWINDOW stays off); "yes",
  // "0" and an empty value set off; the last value on a line decides; a key
  // in lower case and a line without a value name nothing (STAT_FAB and
  // STAT_EQPTGROUP keep their default on).
  EXPECT_EQ(SwitchesOn(), (std::set<int>{SWITCH_STAT_FAB, SWITCH_STAT_EQPTGROUP, SWITCH_STAT_WIP,
                                         SWITCH_DISPATCH_TRACE}));
}

TEST_F(SimulatorOutputReaderTest, UnreadableTableGivesTheDefaults) {
  Model().AddTableFile(TABLE_SIMULATOR_OUTPUT, Folder() + "/none.csv");
  const RunResult result = Run([] { SimulatorOutputReader::Read(Model()); });
  EXPECT_EQ(result.output,
            "Cannot open file \"" + Folder() + "/none.csv\" of table simulator_output, read as empty\n");
  EXPECT_EQ(SwitchesOn().size(), 5u);
  EXPECT_FALSE(Model().IsOutputOn(SWITCH_WARNING_FILE));
}

TEST_F(SimulatorOutputReaderTest, SwitchNames) {
  EXPECT_STREQ(SimulatorOutputReader::GetSwitchName(SWITCH_STAT_LOTEVENT), "STAT_LOTEVENT");
  EXPECT_STREQ(SimulatorOutputReader::GetSwitchName(SWITCH_WARNING_FILE), "WARNING_FILE");
  EXPECT_STREQ(SimulatorOutputReader::GetSwitchName(SWITCH_STAT_SIMULATOR), "STAT_SIMULATOR");
  EXPECT_STREQ(SimulatorOutputReader::GetSwitchName(OUTPUT_SWITCH_COUNT), "");
}

}  // namespace

}  // namespace simulator_output_reader_test
