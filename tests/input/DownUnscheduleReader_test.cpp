// The down_unschedule table: failure rules of equipment and chambers.
#include "input/DownUnscheduleReader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DownTablesTestSupport.h"
#include "model/UnscheduledDown.h"

namespace down_unschedule_reader_test {

namespace {

// Feeds small down_unschedule tables to the reader and checks the failure rules it attaches to the
// tools E1 and K1 and their chambers. A test writes its rows under this header or a shorter one,
// runs the reader with output and exit code captured, and then looks at the rules by position or
// by remark. Much of the checking concerns the random variables for failure, repair and production
// delay, including the order of their creation, which shows in their ids. The defaults differ from
// those of planned downs: an unrecognized type becomes kind 2 instead of 0.
const std::string kHeader =
    "EQPT_ID,CHAMBER,START_TIME,END_TIME,MTTF_IN_MINS,MTTR_IN_MINS,MTTF_DIST,MTTR_DIST,OP_GROUP,"
    "OP_DOWN_FRACTION,OP_DOWN_QTY,DOWN_TYPE,REMARK,DELAY_PRODUCTION_START,"
    "DELAY_PRODUCTION_START_DIST\n";

class DownUnscheduleReaderTest : public DownTableTest {
 protected:
  // Registers the table and then runs the reader. The result holds what was printed and the exit
  // code, while the rules themselves stay in the shared model.
  RunResult ReadUnschedule(const std::string& rows, const std::string& header = kHeader) {
    AddTable(TABLE_DOWN_UNSCHEDULE, "down_unschedule.csv", header + rows);
    return Run([] { DownUnscheduleReader::Read(Model()); });
  }
  std::map<std::string, const UnscheduledDown*> DownsByRemark() const {
    // Remarks act as keys and must differ within a test. Rules found on a chamber get a prefix, so
    // one map also shows where a rule was put.
    std::map<std::string, const UnscheduledDown*> downs;
    for (const Equipment* tool : {unit_, cluster_}) {
      for (const UnscheduledDown* down : tool->GetUnscheduledDowns()) {
        downs[down->GetRemark()] = down;
      }
      for (const UnscheduledDown* down : tool->GetChamber(1)->GetUnscheduledDowns()) {
        downs["chamber:" + down->GetRemark()] = down;
      }
    }
    return downs;
  }
};

TEST_F(DownUnscheduleReaderTest, OneRowFieldByField) {
  // Has to be in the model before the read, because the row's MTTR_DIST cell refers to it by name.
  Model().AddNamedDistribution("REPAIR", std::make_shared<ConstantVariable>(45));
  const RunResult result = ReadUnschedule(
      "E1,,05/01/2020 00:00:00,02/01/2020 00:00:00,600,30,2,REPAIR,OPS,0.25,1,ENG,breaks,4,2\n"
      "E1,,,,600,30,,,,,,,second,,\n");
  EXPECT_EQ(result.output, "");
  EXPECT_FALSE(Exists("down_unschedule.warning"));

  const std::vector<UnscheduledDown*> downs = unit_->GetUnscheduledDowns();
  ASSERT_EQ(downs.size(), 2u);
  const UnscheduledDown& first = *downs[0];
  EXPECT_EQ(first.GetId(), 1);
  EXPECT_EQ(unit_->GetUnscheduledDown(1), &first);
  // The mean stays in minutes, as in the cell, unlike the duration of a planned down, which is
  // turned into seconds.
  ExpectExponential(first.GetTimeToFailure(), 600);
  ASSERT_NE(first.GetTimeToRepair(), nullptr);
  EXPECT_EQ(first.GetTimeToRepair()->GetType(), 0);  // the named distribution
  // The variable keeps the 30 of the row's MTTR cell beside the named distribution, whose own
  // constant is 45.
  EXPECT_EQ(first.GetTimeToRepair()->GetValue(), 30);
  // The repair variable is made first.
  EXPECT_LT(first.GetTimeToRepair()->GetId(), first.GetTimeToFailure()->GetId());
  EXPECT_EQ(first.GetStart(), At("05/01/2020 00:00:00"));
  EXPECT_EQ(first.GetEnd(), At("02/01/2020 00:00:00"));  // before the start, kept
  EXPECT_EQ(first.GetOperatorGroup(), operators_);
  EXPECT_EQ(first.GetOperatorFraction(), 0.25);
  EXPECT_EQ(first.GetOperatorQuantity(), 1);
  EXPECT_EQ(first.GetKind(), 1);
  EXPECT_EQ(first.GetRemark(), "breaks");
  ExpectExponential(first.GetProductionStartDelay(), 4);

  const UnscheduledDown& second = *downs[1];
  EXPECT_EQ(second.GetId(), 2);
  ExpectConstant(second.GetTimeToFailure(), 600);  // an empty text names nothing
  ExpectConstant(second.GetTimeToRepair(), 30);
  // Empty times take the window of the run: its start for the start, its end for the end.
  EXPECT_EQ(second.GetStart(), start_);
  EXPECT_EQ(second.GetEnd(), end_);
  EXPECT_EQ(second.GetKind(), 2);
  EXPECT_EQ(second.GetOperatorGroup(), nullptr);
  ExpectConstant(second.GetProductionStartDelay(), 0);
}

TEST_F(DownUnscheduleReaderTest, RowsKeptAndDroppedSilently) {
  // The remark names the rule a row tries. A distribution name that is not known falls back to a
  // constant of the given number, but with -1 there is no variable and the row is dropped. So -1
  // with NOTHING goes, while -0.5 with NOTHING stays.
  const RunResult result = ReadUnschedule(
      "E9,,,,600,30,2,2,,,,,unknown-tool\n"
      "E1,CH9,,,600,30,2,2,,,,,unknown-chamber\n"
      "E1,CH1,,,600,30,2,2,,,,,unit-chamber\n"  // on the chamber for any tool
      "K1,CH1,,,600,30,2,2,,,,,cluster-chamber\n"
      "E1,,,,600,30,2,2,NOBODY,0.5,0,,unknown-group-not-looked-up\n"
      "E1,,,,600,30,2,2,NOBODY,0.5,2,,unknown-group\n"
      "E1,,,,-1,30,NOTHING,2,,,,,no-failure-variable\n"
      "E1,,,,600,-1,2,NOTHING,,,,,no-repair-variable\n"
      "E1,,,,-0.5,0,NOTHING,,,,,,zero-and-negative\n"
      "E1,,,,600,30,2,2,,,,SD,SD\n"
      "E1,,,,600,30,2,2,,,,ENG,ENG\n"
      "E1,,,,600,30,2,2,,,,NST,NST\n"
      "E1,,,,600,30,2,2,,,,TG,TG\n"
      "E1,,,,600,30,2,2,,,,CR,CR\n"
      "E1,,,,600,30,2,2,,,,sd,sd\n");
  EXPECT_EQ(result.output, "");
  EXPECT_FALSE(Exists("down_unschedule.warning"));

  // Unlike in the down_schedule table, a rule for CH1 goes to the chamber on the unit tool too, so
  // both chamber rows carry the prefix.
  const std::map<std::string, const UnscheduledDown*> downs = DownsByRemark();
  std::vector<std::string> kept;
  for (const auto& [remark, down] : downs) kept.push_back(remark);
  const std::vector<std::string> expected = {"CR",
                                             "ENG",
                                             "NST",
                                             "SD",
                                             "TG",
                                             "chamber:cluster-chamber",
                                             "chamber:unit-chamber",
                                             "sd",
                                             "unknown-group-not-looked-up",
                                             "zero-and-negative"};
  EXPECT_EQ(kept, expected);
  // A negative or zero time is kept as it stands; neither is raised or taken as absent.
  ExpectConstant(downs.at("zero-and-negative")->GetTimeToFailure(), -0.5);
  ExpectConstant(downs.at("zero-and-negative")->GetTimeToRepair(), 0);
  // Codes are matched with their case. TG, CR and the lower-case sd are not recognized and become
  // 2, the same kind as an empty cell.
  const std::map<std::string, int> kinds = {{"SD", 0}, {"ENG", 1}, {"NST", 3},
                                            {"TG", 2}, {"CR", 2},  {"sd", 2}};
  for (const auto& [remark, kind] : kinds) EXPECT_EQ(downs.at(remark)->GetKind(), kind) << remark;
  // Only rules on the tool itself are indexed by id.
  EXPECT_EQ(unit_->GetUnscheduledDown(downs.at("chamber:unit-chamber")->GetId()), nullptr);
}

TEST_F(DownUnscheduleReaderTest, OptionalColumnsMayBeAbsent) {
  const RunResult result = ReadUnschedule(
      "E1,,,,600,30,2,2,,,,,kept\n",
      "EQPT_ID,CHAMBER,START_TIME,END_TIME,MTTF_IN_MINS,MTTR_IN_MINS,MTTF_DIST,MTTR_DIST,"
      "OP_GROUP,OP_DOWN_FRACTION,OP_DOWN_QTY,DOWN_TYPE,REMARK\n");
  EXPECT_EQ(result.output, "");
  ASSERT_EQ(unit_->GetUnscheduledDowns().size(), 1u);
  // Without the two delay columns the rule still has a delay variable, a constant 0 rather than
  // null.
  ExpectConstant(unit_->GetUnscheduledDowns()[0]->GetProductionStartDelay(), 0);
}

TEST_F(DownUnscheduleReaderTest, NumbersThatCannotBeRepresentedDropTheRow) {
  // 1e400 does not fit a double. 1e300 does, but is refused because its seconds would not fit 64
  // bits, and the quantity is beyond the 32-bit limit of 2147483647.
  const RunResult result = ReadUnschedule(
      "E1,,,,1e400,30,2,2,,,,,infinite\n"
      "E1,,,,600,1e300,2,2,,,,,beyond-64-bit-seconds\n"
      "E1,,,,600,30,2,2,OPS,0.5,99999999999,,quantity\n"
      "E1,,,,600,30,2,2,,,,,kept\n");
  EXPECT_EQ(result.output,
            RefusedLine("down_unschedule.csv", 2, "MTTF_IN_MINS", "1e400") +
                RefusedLine("down_unschedule.csv", 3, "MTTR_IN_MINS", "1e300") +
                RefusedLine("down_unschedule.csv", 4, "OP_DOWN_QTY", "99999999999"));
  ASSERT_EQ(unit_->GetUnscheduledDowns().size(), 1u);
  EXPECT_EQ(unit_->GetUnscheduledDowns()[0]->GetRemark(), "kept");
  // Refused rows made no variable: the kept row's are the first two.
  EXPECT_EQ(unit_->GetUnscheduledDowns()[0]->GetTimeToRepair()->GetId(), 0);
}

TEST_F(DownUnscheduleReaderTest, MissingMandatoryColumnStopsTheRun) {
  // DOWN_TYPE may be empty in a row, as other tests show, but its column has to be in the header.
  const RunResult result = ReadUnschedule(
      "E1,,,,600,30,2,2,,,,\n",
      "EQPT_ID,CHAMBER,START_TIME,END_TIME,MTTF_IN_MINS,MTTR_IN_MINS,MTTF_DIST,MTTR_DIST,"
      "OP_GROUP,OP_DOWN_FRACTION,OP_DOWN_QTY,REMARK\n");
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/down_unschedule.csv", "DOWN_TYPE"));
}

}  // namespace

}  // namespace down_unschedule_reader_test
