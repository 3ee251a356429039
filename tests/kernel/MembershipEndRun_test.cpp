// Whole runs of tests/fixtures/membership_end_run: 24 lots wait at one G2
// step from 00:00. T2 is in G2 for the whole run and takes 60 minutes a lot;
// T is in G2 only from 06:00 to 12:00 and takes 45 minutes. T is in G1 for
// the whole run as well, so it keeps a queue of its own instead of sharing
// G2's. Once its G2 period ends T must start no further G2 lot, the lots
// already in its own queue included (the one it started at 11:15 runs to
// its end); T2 runs the rest. A tool in G2 alone must behave the same.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../stats/ScratchFolder.h"
#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace membership_end_run_test {

namespace {

TEST(MembershipEndRunTest, AToolStartsNoLotOfAGroupAfterItsPeriodThereEnds) {
  struct Case {
    const char* name;
    const char* mapping;  // replaces equipment_equipmentgroup_mapping.csv when set
  };
  const Case cases[] = {
      {"a tool in two groups", nullptr},
      {"a tool in that group alone",
       "FAB,EQPT_GROUP_NAME,EQPT_ID,CHAMBER,START_DATE,END_DATE\n"
       "FAB,G2,T,,01/01/2024 06:00:00,01/01/2024 12:00:00\n"
       "FAB,G2,T2,,,\n"},
  };
  // FIFO order: T takes the head of the queue whenever it is free, first at
  // 06:00, and its last lot at 11:15; the finish at 12:00 coincides with the
  // end of its period and starts nothing more.
  const std::map<std::string, std::string> starts_on_t = {
      {"L06", "01/01/2024 06:00:00"}, {"L08", "01/01/2024 06:45:00"},
      {"L10", "01/01/2024 07:30:00"}, {"L12", "01/01/2024 08:15:00"},
      {"L13", "01/01/2024 09:00:00"}, {"L15", "01/01/2024 09:45:00"},
      {"L17", "01/01/2024 10:30:00"}, {"L19", "01/01/2024 11:15:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const FixtureRunResult run = runFixtureModel(
        "membership_end_run", folder, {{"equipment_equipmentgroup_mapping.csv", c.mapping}});
    ASSERT_EQ(run.code, 0) << run.output;

    std::map<std::string, std::string> on_t;
    int on_t2 = 0;
    int rows = 0;
    for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) {
      ++rows;
      SCOPED_TRACE(row.at("LotID"));
      EXPECT_EQ(row.at("EquipmentGroup"), "G2");
      EXPECT_NE(row.at("CompletedProcessTime"), "");
      if (row.at("Equipment") == "T") {
        on_t[row.at("LotID")] = row.at("StartProcessTime");
      } else {
        EXPECT_EQ(row.at("Equipment"), "T2");
        // T2 is never idle: a start on every hour from 00:00 to 15:00.
        EXPECT_EQ(row.at("StartProcessTime").substr(13), ":00:00");
        ++on_t2;
      }
    }
    EXPECT_EQ(rows, 24);
    EXPECT_EQ(on_t, starts_on_t);
    EXPECT_EQ(on_t2, 16);
  }
}

}  // namespace

}  // namespace membership_end_run_test
