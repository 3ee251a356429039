// The down_schedule table: planned downs of equipment and chambers.
#include "input/DownScheduleReader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DownTablesTestSupport.h"
#include "model/ScheduledDown.h"

namespace down_schedule_reader_test {

namespace {

// Feeds small down_schedule tables to the reader and checks the planned downs that end up on the
// unit tool E1, the cluster tool K1 or their chambers. The fixture builds that model, a test
// writes its rows under this header or a shorter one, and the reader runs with its printed output
// and exit code captured. Downs are then inspected on the tools directly or collected by remark.
// Together the tests separate three outcomes: a row dropped silently, a row refused with a
// message, and a run stopped by a missing column.
const std::string kHeader =
    "EQPT_ID,CHAMBER,START_TIME,SCHEDULED_START,LATEST_START,DURATION_IN_MINS,OP_GROUP,"
    "OP_DOWN_FRACTION,OP_DOWN_QTY,DOWN_TYPE,REMARK,TRIGGER_LATEST_WIP,DELAY_PRODUCTION_START,"
    "DELAY_PRODUCTION_START_DIST\n";

class DownScheduleReaderTest : public DownTableTest {
 protected:
  // Writes header and rows as one file, registers it and runs the reader. Tests for absent columns
  // pass their own header; the others rely on the full one.
  RunResult ReadSchedule(const std::string& rows, const std::string& header = kHeader) {
    AddTable(TABLE_DOWN_SCHEDULE, "down_schedule.csv", header + rows);
    return Run([] { DownScheduleReader::Read(Model()); });
  }
  // Every down made, by its remark, wherever it was put.
  std::map<std::string, const ScheduledDown*> DownsByRemark() const {
    // Keyed by remark, so rows of one test need distinct remarks or a later down replaces an
    // earlier one. The chamber prefix shows where a down landed.
    std::map<std::string, const ScheduledDown*> downs;
    for (const Equipment* tool : {unit_, cluster_}) {
      for (const ScheduledDown* down : tool->ViewScheduledDowns()) downs[down->GetRemark()] = down;
      for (const ScheduledDown* down : tool->GetChamber(1)->GetScheduledDowns()) {
        downs["chamber:" + down->GetRemark()] = down;
      }
    }
    return downs;
  }
};

TEST_F(DownScheduleReaderTest, OneRowFieldByField) {
  const RunResult result = ReadSchedule(
      "E1,,02/01/2020 08:00:00,01/01/2020 06:00:00,01/01/2020 07:00:00,90.5,OPS,0.5,2,ENG,"
      "PM weekly,5,3,2\n"
      "E1,,03/01/2020 00:00:00,,,60,,,,,,,,\n");
  EXPECT_EQ(result.output, "");
  EXPECT_FALSE(Exists("down_schedule.warning"));

  const std::vector<ScheduledDown*>& downs = unit_->ViewScheduledDowns();
  ASSERT_EQ(downs.size(), 2u);
  const ScheduledDown& first = *downs[0];
  // Dates are day first: this is 2 January, a day after the scheduled and latest starts in the
  // same row.
  const int64_t start = At("02/01/2020 08:00:00");
  EXPECT_EQ(first.GetId(), 1);
  EXPECT_EQ(first.GetStart(), start);
  EXPECT_EQ(first.GetScheduledStart(), At("01/01/2020 06:00:00"));  // as written
  EXPECT_EQ(first.GetLatestStart(), start);                         // raised to the start
  // Minutes become whole seconds: 90.5 * 60 = 5430.
  EXPECT_EQ(first.GetDuration(), 5430);
  EXPECT_EQ(first.GetKind(), 1);
  EXPECT_EQ(first.GetOperatorGroup(), operators_);
  EXPECT_EQ(first.GetOperatorFraction(), 0.5);
  EXPECT_EQ(first.GetOperatorQuantity(), 2);
  EXPECT_EQ(first.GetRemark(), "PM weekly");
  EXPECT_EQ(first.GetTriggerLatestWip(), 5);
  // The distribution cell 2 selects an exponential, with the delay cell 3 as its mean. The second
  // row leaves both empty and still gets a variable, a constant 0.
  ExpectExponential(first.GetProductionStartDelay(), 3);

  const ScheduledDown& second = *downs[1];
  EXPECT_EQ(second.GetId(), 2);
  EXPECT_EQ(second.GetStart(), At("03/01/2020 00:00:00"));
  // With no scheduled or latest start given, both fall back to the row's own start.
  EXPECT_EQ(second.GetScheduledStart(), second.GetStart());
  EXPECT_EQ(second.GetLatestStart(), second.GetStart());
  EXPECT_EQ(second.GetKind(), 0);
  EXPECT_EQ(second.GetOperatorGroup(), nullptr);
  EXPECT_EQ(second.GetRemark(), "");
  EXPECT_EQ(second.GetTriggerLatestWip(), 0);
  ExpectConstant(second.GetProductionStartDelay(), 0);

  // The index is keyed by the scheduled start, not the actual one: the first down is filed under 1
  // January 06:00 though it starts on 2 January 08:00.
  const std::map<int64_t, int64_t> index = {{At("01/01/2020 06:00:00"), 5430},
                                            {At("03/01/2020 00:00:00"), 3600}};
  EXPECT_EQ(unit_->GetScheduledStartIndex(), index);
}

TEST_F(DownScheduleReaderTest, RowsKeptAndDroppedSilently) {
  // The remark names the rule a row tries. A duration must reach one whole second: 0.02 minutes is
  // 1.2 s and is kept as 1. A start before the run drops the row, while an empty start takes the
  // run's start.
  const RunResult result = ReadSchedule(
      "E1,,,,,0.01,,,,,tiny\n"  // 0.6 s truncates to 0
      "E1,,,,,0.02,,,,,one-second\n"
      "E1,,,,,,,,,,no-duration\n"
      "E1,,,,,-5,,,,,negative\n"
      "E1,,31/12/2019 23:59:59,,,10,,,,,early\n"
      "E1,,,,,10,,,,,empty-start\n"
      "E9,,,,,10,,,,,unknown-tool\n"
      "E1,CH9,,,,10,,,,,unknown-chamber\n"
      "E1,CH1,,,,10,,,,,unit-chamber\n"  // not a cluster tool: on the tool
      "K1,CH1,,,,10,,,,,cluster-chamber\n"
      "K1,,,,,10,,,,,cluster-tool\n"
      "E1,,,,,10,OPS,0.5,0,,quantity-0\n"
      "E1,,,,,10,OPS,,2,,no-fraction\n"
      "E1,,,,,10,OPS,0.000001,2,,fraction-too-small\n"
      "E1,,,,,10,NOBODY,0.5,0,,unknown-group-not-looked-up\n"
      "E1,,,,,10,NOBODY,0.5,2,,unknown-group\n"
      "E1,,,,,10,OPS,0.5,2,,operators\n"
      "E1,,,,,10,,,,SD,SD\n"
      "E1,,,,,10,,,,ENG,ENG\n"
      "E1,,,,,10,,,,UD,UD\n"
      "E1,,,,,10,,,,NST,NST\n"
      "E1,,,,,10,,,,ud,ud\n"
      "E1,,,,,10,,,,TG,TG\n"
      "E1,,,,,10,,,,CR,CR\n"
      "E1,,,,,10,,,,NOT_DEFINED,NOT_DEFINED\n");
  EXPECT_EQ(result.output, "");
  // The fixture switches the warning file on, so its absence shows that these drops leave no trace
  // there either.
  EXPECT_FALSE(Exists("down_schedule.warning"));

  const std::map<std::string, const ScheduledDown*> downs = DownsByRemark();
  std::vector<std::string> kept;
  for (const auto& [remark, down] : downs) kept.push_back(remark);
  // Map order compares bytes, so upper-case remarks come before lower-case ones.
  const std::vector<std::string> expected = {
      "CR",           "ENG",        "NOT_DEFINED", "NST",        "SD",
      "TG",           "UD",         "chamber:cluster-chamber",   "cluster-tool",
      "empty-start",  "fraction-too-small",        "no-fraction", "one-second",
      "operators",    "quantity-0", "ud",          "unit-chamber",
      "unknown-group-not-looked-up"};
  EXPECT_EQ(kept, expected);

  EXPECT_EQ(downs.at("one-second")->GetDuration(), 1);
  EXPECT_EQ(downs.at("empty-start")->GetStart(), start_);
  EXPECT_EQ(downs.at("empty-start")->GetLatestStart(), start_);
  // The group is looked up when both fraction and quantity are large enough. Otherwise the down is
  // kept without a group, even for the unknown NOBODY, and still carries the numbers from the row.
  struct Operators {
    const char* remark;
    const OperatorGroup* group;
    double fraction;
    int quantity;
  };
  const Operators operators[] = {
      {"quantity-0", nullptr, 0.5, 0},
      {"no-fraction", nullptr, 0, 2},
      {"fraction-too-small", nullptr, 0.000001, 2},
      {"unknown-group-not-looked-up", nullptr, 0.5, 0},
      {"operators", operators_, 0.5, 2},
  };
  for (const Operators& want : operators) {
    SCOPED_TRACE(want.remark);
    const ScheduledDown* down = downs.at(want.remark);
    EXPECT_EQ(down->GetOperatorGroup(), want.group);
    EXPECT_EQ(down->GetOperatorFraction(), want.fraction);
    EXPECT_EQ(down->GetOperatorQuantity(), want.quantity);
  }
  // Codes are matched with their case, and whatever is not ENG, UD or NST becomes 0, so ud counts
  // as SD rather than UD.
  const std::map<std::string, int> kinds = {{"SD", 0}, {"ENG", 1}, {"UD", 2},          {"NST", 3},
                                            {"ud", 0}, {"TG", 0},  {"CR", 0}, {"NOT_DEFINED", 0},
                                            {"operators", 0}};
  for (const auto& [remark, kind] : kinds) EXPECT_EQ(downs.at(remark)->GetKind(), kind) << remark;
}

TEST_F(DownScheduleReaderTest, OptionalColumnsMayBeAbsent) {
  const RunResult result = ReadSchedule(
      "E1,,31/12/2019 23:59:59,,,10,,,,SD,early\n"
      "E1,,01/01/2020 00:00:00,,,10,,,,SD,kept\n",
      "EQPT_ID,CHAMBER,START_TIME,SCHEDULED_START,LATEST_START,DURATION_IN_MINS,OP_GROUP,"
      "OP_DOWN_FRACTION,OP_DOWN_QTY,DOWN_TYPE,REMARK\n");
  EXPECT_EQ(result.output, "");
  ASSERT_EQ(unit_->ViewScheduledDowns().size(), 1u);
  const ScheduledDown& down = *unit_->ViewScheduledDowns()[0];
  // A start equal to the run's start is accepted; one second earlier is not.
  EXPECT_EQ(down.GetStart(), start_);
  EXPECT_EQ(down.GetTriggerLatestWip(), 0);
  ExpectConstant(down.GetProductionStartDelay(), 0);
  // The early row made its delay variable before its start dropped it.
  EXPECT_EQ(Model().MakeDistribution("0", 0, 0)->GetId(), 2);
}

TEST_F(DownScheduleReaderTest, NumbersThatCannotBeRepresentedDropTheRow) {
  // 1e400 overflows a double, while 1e300 is a valid double whose seconds do not fit 64 bits.
  // 99999999999 exceeds the 32-bit limit of 2147483647.
  const RunResult result = ReadSchedule(
      "E1,,,,,1e400,,,,SD,infinite\n"
      "E1,,,,,1e300,,,,SD,beyond-64-bit-seconds\n"
      "E1,,,,,10,,,,SD,wip,99999999999,,\n"
      "E1,,,,,10,,,,SD,delay,,1e300,\n"
      "E1,,,,,10,,,,SD,kept\n");
  EXPECT_EQ(result.output, RefusedLine("down_schedule.csv", 2, "DURATION_IN_MINS", "1e400") +
                               RefusedLine("down_schedule.csv", 3, "DURATION_IN_MINS", "1e300") +
                               RefusedLine("down_schedule.csv", 4, "TRIGGER_LATEST_WIP",
                                           "99999999999") +
                               RefusedLine("down_schedule.csv", 5, "DELAY_PRODUCTION_START",
                                           "1e300"));
  ASSERT_EQ(unit_->ViewScheduledDowns().size(), 1u);
  EXPECT_EQ(unit_->ViewScheduledDowns()[0]->GetRemark(), "kept");
  // Refused rows use up no down id, so the kept row is still number 1.
  EXPECT_EQ(unit_->ViewScheduledDowns()[0]->GetId(), 1);
}

TEST_F(DownScheduleReaderTest, MissingMandatoryColumnStopsTheRun) {
  const RunResult result = ReadSchedule(
      "E1,,,,,10,,,,SD\n",
      "EQPT_ID,CHAMBER,START_TIME,SCHEDULED_START,LATEST_START,DURATION_IN_MINS,OP_GROUP,"
      "OP_DOWN_FRACTION,OP_DOWN_QTY,DOWN_TYPE\n");
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/down_schedule.csv", "REMARK"));
  // The stop comes before the row is turned into a down, though its other cells are usable.
  EXPECT_TRUE(unit_->ViewScheduledDowns().empty());
}

}  // namespace

}  // namespace down_schedule_reader_test
