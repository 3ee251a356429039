// The equipment_info table: one equipment per EQPT_ID with its types, batch
// parameters of the default batch setup, load and unload times, flags and
// numbered parameters.
#include "input/EquipmentInfoReader.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "input/CommonDistributionReader.h"
#include "model/Distribution.h"
#include "model/Equipment.h"
#include "model/Fab.h"
#include "model/Location.h"
#include "model/RandomVariable.h"

namespace equipment_info_reader_test {

namespace {

// The mandatory columns only; rows give EQPT_TYPE and MAX_BATCH_SIZE.
const char* const kMandatoryHeader =
    "FAB,EQPT_ID,LOCATION,CAPACITY,EQPT_TYPE,MAX_WAIT_MAX_BATCH_IN_MINS,"
    "MAX_WAIT_MIN_BATCH_IN_MINS,MIN_BATCH_SIZE,MAX_BATCH_SIZE,CONCURRENT_WAFERS,MODE_TYPE,"
    "LOAD_TIME,UNLOAD_TIME\n";

// All 36 columns, optional ones included. Rows below are positional, so inserting or moving a
// column here means recounting the commas of each row built on this header.
const char* const kFullHeader =
    "FAB,EQPT_ID,LOCATION,CAPACITY,EQPT_TYPE,MAX_WAIT_MAX_BATCH_IN_MINS,"
    "MAX_WAIT_MIN_BATCH_IN_MINS,MIN_BATCH_SIZE,MAX_BATCH_SIZE,CONCURRENT_WAFERS,MODE_TYPE,"
    "LOAD_TIME,LOAD_TIME_DIST,UNLOAD_TIME,UNLOAD_TIME_DIST,BATCH_WAIT_BY_EARLIEST_ARRIVAL,"
    "RESUME_PTIME,BATCH_SIZE_TYPE,BATCH_FORM_MARGIN,BATCH_WAIT_TIMEOUT,PREEMPTION,PRELOAD_TYPE,"
    "CASCADE_TIME,PARAM_1,PARAM_2,PARAM_3,PARAM_4,PARAM_5,PARAM_6,PARAM_7,PARAM_8,PARAM_9,"
    "PARAM_10,DISPATCH_MAX_QLOT,DISPATCH_INTERVAL_COUNT,WAIT_FOR_FULL_OP_MODE\n";

// Each test registers its table text or fixture files first and then calls ReadEquipment, because
// the reader takes its input from the files registered in the store. The results are looked up in
// the store afterwards.
class EquipmentInfoReaderTest : public DayRunReaderTest {
 protected:
  // Goes through Run so that a reader that stops the run gives its exit code and output to the
  // test as a RunResult.
  static RunResult ReadEquipment() {
    return Run([] { EquipmentInfoReader::Read(Model()); });
  }
  // Throws on an unknown name, so a row that was not read fails its test with that name instead of
  // being dereferenced as null. The reference is to the store's own object, which lets tests
  // compare its address with the lists.
  static Equipment& Get(const std::string& name) {
    Equipment* equipment = Model().FindEquipment(name);
    if (equipment == nullptr) throw std::runtime_error("no equipment " + name);
    return *equipment;
  }
  // Batch sizes and waits are asked for per batch setup; the values from this table are looked up
  // under the default one.
  static const BatchSetup* Star() { return Model().GetDefaultBatchSetup(); }
};

// MAX_BATCH_SIZE is decisive for the processor type: above 1 it gives 3 whatever the EQPT_TYPE.
// Otherwise type 5 gives 2, types 3 and 4 give 0, and types 1 and 2 give 1. An EQPT_TYPE outside 1
// to 5, or an empty one, counts as 1.
TEST_F(EquipmentInfoReaderTest, EqptTypeAndMaxBatchSizeGiveBothTypes) {
  struct Case {
    const char* eqpt_type;
    const char* max_batch_size;
    int equipment_type;
    int processor_type;
  };
  // For example, type 5 with batch size 4 is processor type 3, but with batch size 1 it is 2. Type
  // 7 is first replaced by 1 and so ends as processor type 1.
  const Case cases[] = {
      {"5", "4", 5, 3}, {"5", "1", 5, 2}, {"2", "", 2, 1},  {"3", "", 3, 0},
      {"4", "1", 4, 0}, {"3", "2", 3, 3}, {"7", "1", 1, 1}, {"0", "1", 1, 1},
      {"", "", 1, 1},   {"1", "", 1, 1},  {"-3", "", 1, 1}, {"1", "30", 1, 3},
  };
  std::string table = kMandatoryHeader;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The cells are placed by commas: three after the id skip LOCATION and CAPACITY, four after
    // the type skip both waits and MIN_BATCH_SIZE. The row ends at MAX_BATCH_SIZE, so the last
    // four mandatory columns have no cell at all, which is accepted.
    table += ",E" + std::to_string(i) + ",,," + cases[i].eqpt_type + ",,,," +
             cases[i].max_batch_size + "\n";
  }
  AddTable(TABLE_EQUIPMENT_INFO, "equipment_info.csv", table);
  ReadEquipment();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("EQPT_TYPE " + std::string(cases[i].eqpt_type) + ", MAX_BATCH_SIZE " +
                 cases[i].max_batch_size);
    const Equipment& equipment = Get("E" + std::to_string(i));
    EXPECT_EQ(equipment.GetEquipmentType(), cases[i].equipment_type);
    // Never above 5, and never the cluster types 4 and 5 here.
    EXPECT_EQ(equipment.GetProcessorType(), cases[i].processor_type);
  }
}

TEST_F(EquipmentInfoReaderTest, EmptyCellsReadAsTheirDefaults) {
  // Every column present and every cell empty but EQPT_ID; the commas give
  // the row a cell in each PARAM column.
  AddTable(TABLE_EQUIPMENT_INFO, "equipment_info.csv",
           std::string(kFullHeader) + ",E1" + std::string(34, ',') + "\n");
  // Empty cells are not worth a message, even in mandatory columns; those columns only have to be
  // in the header.
  EXPECT_EQ(ReadEquipment().output, "");
  Equipment& e = Get("E1");
  EXPECT_EQ(e.GetFab()->GetName(), "FAB");
  EXPECT_EQ(e.GetLocation(), Model().GetDefaultLocation());
  EXPECT_EQ(e.GetCapacity(), 100);
  EXPECT_EQ(e.GetEquipmentType(), 1);
  EXPECT_EQ(e.GetProcessorType(), 1);
  // The default wait is one day in seconds, 1440 min * 60.
  EXPECT_EQ(e.GetMaxWaitMaxBatch(Model(), Star()), 86400);
  EXPECT_EQ(e.GetMaxWaitMinBatch(Model(), Star()), 86400);
  EXPECT_EQ(e.GetMinBatchSize(Model(), Star()), 1);
  EXPECT_EQ(e.GetMaxBatchSize(Model(), Star()), 1);
  EXPECT_EQ(e.GetConcurrentWafers(), 25);
  EXPECT_EQ(e.GetModeType(), 1);
  ASSERT_NE(e.GetLoadTime(), nullptr);
  EXPECT_EQ(e.GetLoadTime()->GetType(), DIST_CONSTANT);
  EXPECT_EQ(e.GetLoadTime()->GetNominalValue(), 0.0);
  ASSERT_NE(e.GetUnloadTime(), nullptr);
  EXPECT_EQ(e.GetUnloadTime()->GetType(), DIST_CONSTANT);
  EXPECT_EQ(e.GetBatchWaitByEarliestArrival(), 1);
  EXPECT_FALSE(e.IsResumeProcessTime());
  EXPECT_EQ(e.GetBatchSizeType(), 0);
  EXPECT_EQ(e.GetBatchFormMargin(), 0.0);
  EXPECT_EQ(e.GetBatchWaitTimeout(), Equipment::kUnlimited);
  EXPECT_FALSE(e.IsPreemption());
  EXPECT_EQ(e.GetPreloadType(), 0);
  EXPECT_EQ(e.GetCascadeTime(), 0);
  // An empty PARAM cell that the row has gives 0.
  EXPECT_EQ(e.GetParams(),
            (std::map<int, double>{
                {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}}));
  EXPECT_EQ(e.GetDispatchMaxQueueLots(), Equipment::kUnlimited);
  EXPECT_EQ(e.GetDispatchIntervalCount(), 0);
  EXPECT_FALSE(e.IsWaitForFullOperatingMode());
  // No column of this table gives an initial setup, so it stays null, and the tool is available
  // from the start of the run.
  EXPECT_EQ(e.GetInitialSetup(), nullptr);
  EXPECT_EQ(e.GetAvailableFrom(), start_);
  EXPECT_EQ(Model().ViewAllEquipment(), (std::vector<Equipment*>{&e}));
}

// The three rows cover unit conversion, short rows and flag spelling. Minutes become seconds by a
// factor of 60, and integer results are cut, not rounded.
TEST_F(EquipmentInfoReaderTest, CellsAreConvertedToTheirUnits) {
  AddTable(TABLE_EQUIPMENT_INFO, "equipment_info.csv",
           std::string(kFullHeader) +
               // FAB .. MODE_TYPE
               "F1,E2,L1,abc,5,1.5,0.01,2,4,5,3,"
               // LOAD_TIME .. CASCADE_TIME
               "2,,0.5,2,N,3,2,0.25,10,Y,2,1.5,"
               // PARAM_1, PARAM_2; the row ends there
               "1.5,\"\"\n" +
               // flags that are not recognised, and the columns after the PARAMs
               "F1,E3,L1,,,,,,,,,,,,,n,0,,,,y,,5,,,,,,,,,,,7,3,1\n" +
               "F1,E4,L1,,,,,,,,,,,,,No,,,,,true,0,5,,,,,,,,,,,,,true\n");
  // Neither the text in CAPACITY nor the unknown flag spellings cause a message; they are replaced
  // silently.
  EXPECT_EQ(ReadEquipment().output, "");

  Equipment& e2 = Get("E2");
  EXPECT_EQ(e2.GetFab()->GetName(), "F1");
  EXPECT_EQ(e2.GetLocation()->GetName(), "L1");
  EXPECT_EQ(e2.GetCapacity(), 0);  // not a number: 0, not the default
  EXPECT_EQ(e2.GetEquipmentType(), 5);
  // EQPT_TYPE 5 alone would give 2; the MAX_BATCH_SIZE of 4 makes it 3.
  EXPECT_EQ(e2.GetProcessorType(), 3);
  EXPECT_EQ(e2.GetMaxWaitMaxBatch(Model(), Star()), 90);
  EXPECT_EQ(e2.GetMaxWaitMinBatch(Model(), Star()), 0);  // 0.6 s cut to whole seconds
  // Holds both waits of the row as a sorted set, 0 from MAX_WAIT_MIN_BATCH and 90 from
  // MAX_WAIT_MAX_BATCH.
  EXPECT_EQ(e2.GetMaxWaits(), (std::set<int64_t>{0, 90}));
  EXPECT_EQ(e2.GetMinBatchSize(Model(), Star()), 2);
  EXPECT_EQ(e2.GetMaxBatchSize(Model(), Star()), 4);
  EXPECT_EQ(e2.GetConcurrentWafers(), 5);
  EXPECT_EQ(e2.GetModeType(), 0);  // only 0 and 1 are mode types
  // LOAD_TIME 2 with an empty distribution: a constant 120 s.
  ASSERT_NE(e2.GetLoadTime(), nullptr);
  EXPECT_EQ(e2.GetLoadTime()->GetType(), DIST_CONSTANT);
  EXPECT_EQ(e2.GetLoadTime()->GetNominalValue(), 120.0);
  // Exact comparison works because a constant distribution gives its nominal value on every draw.
  EXPECT_EQ(e2.SampleLoadTime(), 120.0);
  ASSERT_NE(e2.GetUnloadTime(), nullptr);
  EXPECT_EQ(e2.GetUnloadTime()->GetType(), DIST_EXPONENTIAL);
  // UNLOAD_TIME 0.5 min is 30 s; the distribution cell 2 selects the exponential type around that
  // value.
  EXPECT_EQ(e2.GetUnloadTime()->GetNominalValue(), 30.0);
  EXPECT_EQ(e2.GetBatchWaitByEarliestArrival(), 0);
  // The cell is 3, so values other than 1 also switch this on; E3 has 0 and stays off.
  EXPECT_TRUE(e2.IsResumeProcessTime());
  EXPECT_EQ(e2.GetBatchSizeType(), 2);
  EXPECT_EQ(e2.GetBatchFormMargin(), 0.25);
  EXPECT_EQ(e2.GetBatchWaitTimeout(), 600);
  EXPECT_TRUE(e2.IsPreemption());
  EXPECT_EQ(e2.GetPreloadType(), 2);
  EXPECT_EQ(e2.GetCascadeTime(), 90);
  // Only the PARAM cells that the row has; the quoted empty cell gives 0.
  EXPECT_EQ(e2.GetParams(), (std::map<int, double>{{1, 1.5}, {2, 0}}));
  // The row ends before this column, and a cell it lacks reads like an empty one.
  EXPECT_EQ(e2.GetDispatchMaxQueueLots(), Equipment::kUnlimited);

  Equipment& e3 = Get("E3");
  EXPECT_EQ(e3.GetBatchWaitByEarliestArrival(), 1);  // "n" is not "N"
  EXPECT_FALSE(e3.IsPreemption());                   // "y" is not "Y"
  EXPECT_FALSE(e3.IsResumeProcessTime());
  // Without a preload type neither it nor the cascade time is kept.
  EXPECT_EQ(e3.GetPreloadType(), 0);
  // The row does give a CASCADE_TIME of 5, which would be 300 s; it is dropped because
  // PRELOAD_TYPE is empty. E4 shows the same for an explicit 0.
  EXPECT_EQ(e3.GetCascadeTime(), 0);
  EXPECT_EQ(e3.GetDispatchMaxQueueLots(), 7);
  EXPECT_EQ(e3.GetDispatchIntervalCount(), 3);
  EXPECT_TRUE(e3.IsWaitForFullOperatingMode());

  Equipment& e4 = Get("E4");
  EXPECT_EQ(e4.GetBatchWaitByEarliestArrival(), 1);
  EXPECT_FALSE(e4.IsPreemption());
  EXPECT_EQ(e4.GetCascadeTime(), 0);
  EXPECT_FALSE(e4.IsWaitForFullOperatingMode());  // only "1"
}

TEST_F(EquipmentInfoReaderTest, NamedDistributionIsRescaledToSecondsOnce) {
  AddTable(TABLE_COMMON_DISTRIBUTION, "common_distribution.csv",
           "DIST_NAME,DIST_TYPE,PARAM_1\nLT,0,3\n");
  // Has to come before the equipment table, whose LT cells refer to a distribution already in the
  // store.
  CommonDistributionReader::Read(Model());
  AddTable(TABLE_EQUIPMENT_INFO, "equipment_info.csv",
           std::string(kFullHeader) + ",E1,,,,,,,,,,1,LT,1,LT\n,E2,,,,,,,,,,1,LT\n");
  ReadEquipment();
  Equipment& e1 = Get("E1");
  Equipment& e2 = Get("E2");
  // Three cells name LT; all share it, multiplied by 60 once.
  EXPECT_EQ(e1.GetLoadTime()->GetDistribution(), Model().FindNamedDistribution("LT"));
  EXPECT_EQ(e2.GetLoadTime()->GetDistribution(), Model().FindNamedDistribution("LT"));
  // 3 min * 60 = 180 s. Scaling again for each of the three cells would give 3 * 60 * 60 * 60 =
  // 648000.
  EXPECT_EQ(e1.SampleLoadTime(), 180.0);
  EXPECT_EQ(e1.SampleUnloadTime(), 180.0);
  EXPECT_EQ(e2.SampleLoadTime(), 180.0);
  // The nominal value comes from the LOAD_TIME cell, 1 min, and not from the distribution, so it
  // differs from the sampled 180.
  EXPECT_EQ(e2.GetLoadTime()->GetNominalValue(), 60.0);
}

// The order of these two calls matters: files are read as registered, and the earlier definition
// of an id wins.
TEST_F(EquipmentInfoReaderTest, FirstDefinitionOfAnEquipmentStaysOverFiles) {
  AddFixtureTable(TABLE_EQUIPMENT_INFO, "equipment_info_duplicates/equipment_info.csv");
  AddFixtureTable(TABLE_EQUIPMENT_INFO, "equipment_info_duplicates/equipment_info_2.csv");
  ReadEquipment();
  Equipment& e1 = Get("E1");
  EXPECT_EQ(e1.GetCapacity(), 3);
  EXPECT_EQ(e1.GetLocation()->GetName(), "L1");
  EXPECT_EQ(e1.GetFab()->GetName(), "FAB");
  EXPECT_EQ(Get("E2").GetCapacity(), 8);  // the second file, through its own header
  EXPECT_EQ(Model().ViewAllEquipment(), (std::vector<Equipment*>{&e1, &Get("E2")}));
  EXPECT_EQ(Get("E2").GetId(), 1);  // a skipped row takes no id

  // Skipped rows still make their fabs (the blank line "FAB"), but no
  // location.
  std::vector<std::string> fabs;
  for (const Fab* fab : Model().ViewAllFabs()) fabs.push_back(fab->GetName());
  // Fabs are listed in the order in which rows first name them.
  EXPECT_EQ(fabs, (std::vector<std::string>{"FAB", "F_NEW", "F_DUP", "F_SECOND"}));
  EXPECT_EQ(Model().FindLocation("L_UNUSED"), nullptr);
  EXPECT_EQ(Model().FindLocation("L_DUP"), nullptr);
  EXPECT_EQ(Model().FindLocation("L_SECOND"), nullptr);
}

TEST_F(EquipmentInfoReaderTest, MissingMandatoryColumnStopsWithThePath) {
  AddFixtureTable(TABLE_EQUIPMENT_INFO, "equipment_info_no_mode_type/equipment_info.csv");
  const RunResult result = ReadEquipment();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, FixturePath("equipment_info_no_mode_type/equipment_info.csv") +
                               " : MODE_TYPE not found : error\n");
  // The header is checked before rows are taken, so a stop leaves no partly read equipment.
  EXPECT_TRUE(Model().ViewAllEquipment().empty());
}

TEST_F(EquipmentInfoReaderTest, MissingOptionalColumnsAreWarnedInColumnOrder) {
  AddFixtureTable(TABLE_EQUIPMENT_INFO, "equipment_info_warnings/equipment_info.csv");
  SetWarningFile(true);
  EXPECT_EQ(ReadEquipment().output, "");
  // The warnings go to this file and not to the run's output, which stays empty.
  EXPECT_EQ(ReadFile("equipment_info.warning"),
            "\nBATCH_WAIT_TIMEOUT not found : warning\nPARAM_3 not found : warning\n");
  Equipment& e = Get("E1");
  EXPECT_EQ(e.GetBatchWaitTimeout(), Equipment::kUnlimited);
  // A column missing from the header leaves its key out of the map, here 3, while an empty cell
  // under an existing column gives 0.
  EXPECT_EQ(e.GetParams(),
            (std::map<int, double>{
                {1, 0}, {2, 2.5}, {4, 4}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}}));
}

TEST_F(EquipmentInfoReaderTest, NoWarningFileWhileTheSwitchIsOff) {
  AddFixtureTable(TABLE_EQUIPMENT_INFO, "equipment_info_warnings/equipment_info.csv");
  SetWarningFile(false);
  ReadEquipment();
  EXPECT_FALSE(Exists("equipment_info.warning"));
  // The switch affects only the warnings; the table is still read in full.
  EXPECT_NE(Model().FindEquipment("E1"), nullptr);
}

// Unlike text such as "abc", which reads as 0, a number too large for its field rejects the row.
// 99999999999 is beyond the 32-bit limit of 2147483647.
TEST_F(EquipmentInfoReaderTest, UnrepresentableNumberDropsTheWholeRow) {
  AddTable(TABLE_EQUIPMENT_INFO, "equipment_info.csv",
           std::string(kMandatoryHeader) + "F_BAD,E1,L_BAD,99999999999\n,E2\n");
  const RunResult result = ReadEquipment();
  EXPECT_NE(result.output.find("column CAPACITY : value 99999999999 cannot be represented"),
            std::string::npos);
  EXPECT_EQ(Model().FindEquipment("E1"), nullptr);
  // The row is rejected before its fab and location are made, in contrast to a duplicate row,
  // which still makes its fab.
  EXPECT_EQ(Model().FindFab("F_BAD"), nullptr);
  EXPECT_EQ(Model().FindLocation("L_BAD"), nullptr);
  // The error is confined to its row; reading goes on with the next one.
  EXPECT_NE(Model().FindEquipment("E2"), nullptr);
}

}  // namespace

}  // namespace equipment_info_reader_test
