// The equipment_efficiency table: efficiency periods of equipment.
#include "input/EquipmentEfficiencyReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "model/EfficiencyPeriod.h"
#include "model/Equipment.h"

namespace equipment_efficiency_reader_test {

namespace {

// Loads efficiency rows for a single piece of equipment, E1, and checks the periods stored in the
// model. ReadEfficiency puts the full header before the rows and runs the reader, so the test with
// a missing column builds its own table. The base fixture supplies start_ and end_, the bounds of
// the run that replace empty or outlying dates.
class EquipmentEfficiencyReaderTest : public DayRunReaderTest {
 protected:
  void SetUp() override {
    DayRunReaderTest::SetUp();
    auto* equipment = new Equipment("E1");
    Model().AddEquipment(equipment);
    Model().AppendToList(equipment);
  }
  RunResult ReadEfficiency(const std::string& rows) {
    AddTable(TABLE_EQUIPMENT_EFFICIENCY, "equipment_efficiency.csv",
             "EQPT_ID,START_DATE,END_DATE,EFFICIENCY\n" + rows);
    return Run([] { EquipmentEfficiencyReader::Read(Model()); });
  }
};

TEST_F(EquipmentEfficiencyReaderTest, RowsMakePeriodsBoundedByTheRun) {
  // Four of the six rows give a period. An empty efficiency cell drops its row, while "abc" reads
  // as 0 and makes a period.
  const RunResult result = ReadEfficiency(
      "E1,,,0.85\n"                                         // the whole run, no scaling
      "E1,05/01/2020 00:00:00,31/12/2019 00:00:00,0.5\n"    // an end before the run: its end
      "E1,31/12/2019 00:00:00,10/01/2020 00:00:00,2\n"      // a start before: its start
      "E1,,,\n"                                             // no efficiency: no period
      "E9,,,0.1\n"                                          // unknown equipment
      "E1,20/01/2020 00:00:00,02/01/2020 00:00:00,abc\n");  // kept as read, overlaps
  EXPECT_EQ(result.output, "");
  struct Expected {
    int64_t start;
    int64_t end;
    double efficiency;
  };
  // The last entry starts on the 20th and ends on the 2nd: dates inside the run are neither
  // reordered nor checked against each other, and overlaps are kept.
  const Expected expected[] = {
      {start_, end_, 0.85},
      {Model().ParseDateTime("05/01/2020 00:00:00"), end_, 0.5},
      {start_, Model().ParseDateTime("10/01/2020 00:00:00"), 2},
      {Model().ParseDateTime("20/01/2020 00:00:00"), Model().ParseDateTime("02/01/2020 00:00:00"),
       0},
  };
  const std::vector<EfficiencyPeriod*>& periods = Model().ViewAllEfficiencyPeriods();
  // Must hold before the loop, which uses one index for both lists.
  ASSERT_EQ(periods.size(), std::size(expected));
  for (size_t i = 0; i < periods.size(); ++i) {
    SCOPED_TRACE("period " + std::to_string(i));
    // Ids follow the stored periods and not the rows, so dropped rows leave no gap.
    EXPECT_EQ(periods[i]->GetId(), static_cast<int>(i));
    EXPECT_EQ(periods[i]->GetEquipment(), Model().FindEquipment("E1"));
    EXPECT_EQ(periods[i]->GetStart(), expected[i].start);
    EXPECT_EQ(periods[i]->GetEnd(), expected[i].end);
    EXPECT_EQ(periods[i]->GetEfficiency(), expected[i].efficiency);
  }
}

TEST_F(EquipmentEfficiencyReaderTest, MalformedDateStopsEvenWithoutEfficiency) {
  // The row has no efficiency and would be dropped, yet its date still stops the run, so dates are
  // parsed before that decision.
  const RunResult result = ReadEfficiency("E1,1-1-2020,,\n");
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output,
            BadDateStop(Folder() + "/equipment_efficiency.csv", 2, "START_DATE", "1-1-2020"));
}

TEST_F(EquipmentEfficiencyReaderTest, EveryColumnIsMandatory) {
  // The header alone is enough to stop the run; no data row is needed.
  AddTable(TABLE_EQUIPMENT_EFFICIENCY, "e.csv", "EQPT_ID,START_DATE,EFFICIENCY\n");
  const RunResult result = Run([] { EquipmentEfficiencyReader::Read(Model()); });
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/e.csv", "END_DATE"));
}

}  // namespace

}  // namespace equipment_efficiency_reader_test
