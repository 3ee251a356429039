// The equipment_capacity_reduction table: recurring short downs of kind CR.
#include "input/EquipmentCapacityReductionReader.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "DownTablesTestSupport.h"
#include "model/CapacityReduction.h"

namespace equipment_capacity_reduction_reader_test {

namespace {

// Writes small CSV tables, lets the reader load them into the shared model and checks which
// capacity reductions end up on the equipment and its chambers. ReadReductions registers the text
// and runs the reader; the RunResult it returns holds the output and a code, which is -1 when the
// read came to its end and 2 when it stopped the run. Many unusable rows are dropped without a
// message, so a test compares what was kept, with the remark as the label of a row. Cells are
// matched to columns by position, so the rows below depend on the column order given here.
const std::string kMandatory =
    "EQPT_ID,CHAMBER,START_TIME,END_TIME,CAPACITY_REDUCTION_FREQ_HR,CAPACITY_REDUCTION_FREQ_DIST,"
    "CAPACITY_REDUCTION_DURATION_IN_MINS,CAPACITY_REDUCTION_DURATION_DIST,OP_GROUP,"
    "OP_DOWN_FRACTION,OP_DOWN_QTY,STATE,REMARK";
// The two delay columns stay apart from kMandatory because a table may lack them: that gives
// warnings, while a lacking mandatory column stops the run.
const std::string kHeader = kMandatory + ",DELAY_PRODUCTION_START,DELAY_PRODUCTION_START_DIST\n";

class EquipmentCapacityReductionReaderTest : public DownTableTest {
 protected:
  // The header is a parameter so that a test can leave out a column. The rows must end in a
  // newline and follow the order of the header in use; trailing cells may be left out.
  RunResult ReadReductions(const std::string& rows, const std::string& header = kHeader) {
    AddTable(TABLE_EQUIPMENT_CAPACITY_REDUCTION, "equipment_capacity_reduction.csv",
             header + rows);
    return Run([] { EquipmentCapacityReductionReader::Read(Model()); });
  }
  // Collects the reductions of both tools and of the chamber at position 1 of each, which must
  // exist because it is dereferenced unchecked. The "chamber:" prefix shows where a reduction was
  // attached. Remarks must differ within a test, since a later one with the same key replaces the
  // earlier one.
  std::map<std::string, const CapacityReduction*> ReductionsByRemark() const {
    std::map<std::string, const CapacityReduction*> reductions;
    for (const Equipment* tool : {unit_, cluster_}) {
      for (const CapacityReduction* reduction : tool->GetCapacityReductions()) {
        reductions[reduction->GetRemark()] = reduction;
      }
      for (const CapacityReduction* reduction : tool->GetChamber(1)->GetCapacityReductions()) {
        reductions["chamber:" + reduction->GetRemark()] = reduction;
      }
    }
    return reductions;
  }
};

TEST_F(EquipmentCapacityReductionReaderTest, OneRowFieldByField) {
  // The first row fills every column except CHAMBER and the duration distribution; the second
  // gives just a period, a duration and a remark, to show the defaults.
  const RunResult result = ReadReductions(
      "E1,,02/01/2020 00:00:00,03/01/2020 00:00:00,2,2,30,,OPS,0.5,1,UD,slow,5,2\n"
      "E1,,,,1,,10,,,,,,second,,\n");
  EXPECT_EQ(result.output, "");
  EXPECT_FALSE(Exists("equipment_capacity_reduction.warning"));

  const std::vector<CapacityReduction*> reductions = unit_->GetCapacityReductions();
  ASSERT_EQ(reductions.size(), 2u);
  const CapacityReduction& first = *reductions[0];
  EXPECT_EQ(first.GetId(), 1);
  // The column is in hours and the value is kept in minutes: 2 * 60 = 120.
  EXPECT_EQ(first.GetFrequencyValue(), 120);  // minutes
  // Distribution "2" makes an exponential variable with the value as its mean, while the empty
  // distribution cell of the duration makes a constant.
  ExpectExponential(first.GetFrequency(), 120);
  ExpectConstant(first.GetDuration(), 30);
  // The duration variable is made first.
  EXPECT_LT(first.GetDuration()->GetId(), first.GetFrequency()->GetId());
  EXPECT_EQ(first.GetStart(), At("02/01/2020 00:00:00"));
  EXPECT_EQ(first.GetEnd(), At("03/01/2020 00:00:00"));
  EXPECT_EQ(first.GetOperatorGroup(), operators_);
  EXPECT_EQ(first.GetOperatorFraction(), 0.5);
  EXPECT_EQ(first.GetOperatorQuantity(), 1);
  EXPECT_EQ(first.GetKind(), 5);  // whatever STATE says
  EXPECT_EQ(first.GetRemark(), "slow");
  ExpectExponential(first.GetProductionStartDelay(), 5);

  const CapacityReduction& second = *reductions[1];
  EXPECT_EQ(second.GetId(), 2);
  // Empty START_TIME and END_TIME cells fall back to the bounds of the run.
  EXPECT_EQ(second.GetStart(), start_);
  EXPECT_EQ(second.GetEnd(), end_);
  EXPECT_EQ(second.GetKind(), 5);
  ExpectConstant(second.GetProductionStartDelay(), 0);
}

TEST_F(EquipmentCapacityReductionReaderTest, PeriodAndWindowBounds) {
  // The period must lie between 1 and 168 hours, both included, so 0.99 and 168.1 fall out. The
  // duration must be shorter than the period: 59 minutes fit into 1 hour, 60 do not. A window may
  // have equal start and end but not a start after its end. An unknown tool, chamber or operator
  // group drops the row too.
  const RunResult result = ReadReductions(
      "E1,,,,1,,59,,,,,,1h-59m\n"
      "E1,,,,1,,60,,,,,,1h-60m\n"
      "E1,,,,168,,10,,,,,,168h\n"
      "E1,,,,168.1,,10,,,,,,168.1h\n"
      "E1,,,,0.99,,10,,,,,,0.99h\n"
      "E1,,,,,,,,,,,,empty\n"
      "E1,,,,-2,,-5,,,,,,negative\n"
      "E1,,02/01/2020 00:00:01,02/01/2020 00:00:00,2,,10,,,,,,start-after-end\n"
      "E1,,02/01/2020 00:00:00,02/01/2020 00:00:00,2,,10,,,,,,start-equals-end\n"
      "E9,,,,2,,10,,,,,,unknown-tool\n"
      "E1,CH9,,,2,,10,,,,,,unknown-chamber\n"
      "E1,CH1,,,2,,10,,,,,,unit-chamber\n"
      "E1,,,,2,,10,,NOBODY,0.5,2,,unknown-group\n"
      "E1,,,,2,NOTHING,-1,,,,,,no-frequency-variable\n"
      "E1,,,,2,,-1,NOTHING,,,,,no-duration-variable\n");
  // None of the eleven dropped rows leaves a trace in the output or in a warning file.
  EXPECT_EQ(result.output, "");
  EXPECT_FALSE(Exists("equipment_capacity_reduction.warning"));
  std::vector<std::string> kept;
  for (const auto& [remark, reduction] : ReductionsByRemark()) kept.push_back(remark);
  // The map yields its keys in string order, so "168h" comes before "1h-59m" and the list does not
  // follow the row order.
  const std::vector<std::string> expected = {"168h", "1h-59m", "chamber:unit-chamber",
                                             "start-equals-end"};
  EXPECT_EQ(kept, expected);
}

TEST_F(EquipmentCapacityReductionReaderTest, MissingDelayColumnsWarnAndLoad) {
  // One file per header; each file's header is checked on its own.
  const std::string files[] = {
      kMandatory + ",DELAY_PRODUCTION_START_DIST\nE1,,,,2,,10,,,,,,a,\n",
      kMandatory + ",DELAY_PRODUCTION_START\nE1,,,,2,,10,,,,,,b,3\n",
      kMandatory + "\nE1,,,,2,,10,,,,,,c\n",
  };
  // The files are added to one table and read in a single run, so their reductions gather on E1 in
  // the order of the files.
  for (size_t i = 0; i < std::size(files); ++i) {
    AddTable(TABLE_EQUIPMENT_CAPACITY_REDUCTION, "reductions" + std::to_string(i) + ".csv",
             files[i]);
  }
  const RunResult result = Run([] { EquipmentCapacityReductionReader::Read(Model()); });
  EXPECT_EQ(result.code, -1);
  // Four lines come from three files: the first lacks the start column, the second the
  // distribution column and the third both.
  EXPECT_EQ(result.output,
            "DELAY_PRODUCTION_START not found : warning\n"
            "DELAY_PRODUCTION_START_DIST not found : warning\n"
            "DELAY_PRODUCTION_START not found : warning\n"
            "DELAY_PRODUCTION_START_DIST not found : warning\n");
  const std::vector<CapacityReduction*> reductions = unit_->GetCapacityReductions();
  ASSERT_EQ(reductions.size(), 3u);
  ExpectConstant(reductions[0]->GetProductionStartDelay(), 0);
  ExpectConstant(reductions[1]->GetProductionStartDelay(), 3);  // no distribution: a constant
  ExpectConstant(reductions[2]->GetProductionStartDelay(), 0);
}

TEST_F(EquipmentCapacityReductionReaderTest, NumbersThatCannotBeRepresentedDropTheRow) {
  // 1e400 is beyond the range of a double. 1e300 minutes still fits a double, but as seconds it is
  // far above the 64-bit limit of about 9.2e18. Each such row is reported and dropped, and reading
  // goes on with the next.
  const RunResult result = ReadReductions(
      "E1,,,,1e400,,10,,,,,,infinite\n"
      "E1,,,,2,,1e300,,,,,,beyond-64-bit-seconds\n"
      "E1,,,,2,,10,,,,,,kept\n");
  EXPECT_EQ(result.output,
            RefusedLine("equipment_capacity_reduction.csv", 2, "CAPACITY_REDUCTION_FREQ_HR",
                        "1e400") +
                RefusedLine("equipment_capacity_reduction.csv", 3,
                            "CAPACITY_REDUCTION_DURATION_IN_MINS", "1e300"));
  ASSERT_EQ(unit_->GetCapacityReductions().size(), 1u);
  EXPECT_EQ(unit_->GetCapacityReductions()[0]->GetRemark(), "kept");
}

TEST_F(EquipmentCapacityReductionReaderTest, MissingMandatoryColumnStopsTheRun) {
  // The header lacks STATE alone. The column must be present even though its content has no
  // influence on the kind of the reduction.
  const RunResult result = ReadReductions(
      "E1,,,,2,,10,,,,,\n",
      "EQPT_ID,CHAMBER,START_TIME,END_TIME,CAPACITY_REDUCTION_FREQ_HR,"
      "CAPACITY_REDUCTION_FREQ_DIST,CAPACITY_REDUCTION_DURATION_IN_MINS,"
      "CAPACITY_REDUCTION_DURATION_DIST,OP_GROUP,OP_DOWN_FRACTION,OP_DOWN_QTY,REMARK,"
      "DELAY_PRODUCTION_START,DELAY_PRODUCTION_START_DIST\n");
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output,
            MissingColumnStop(Folder() + "/equipment_capacity_reduction.csv", "STATE"));
}

}  // namespace

}  // namespace equipment_capacity_reduction_reader_test
