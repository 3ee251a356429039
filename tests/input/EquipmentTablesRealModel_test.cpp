// The equipment tables of the full-size model folder of the shared models,
// read in place through the readers (nothing is copied). Batch setups come
// from the process flow, which is not read here: the names that batch_info
// uses are made first, as the process flow would make them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "input/BatchInfoReader.h"
#include "input/CommonDistributionReader.h"
#include "input/EquipmentCounterReader.h"
#include "input/EquipmentDispatchReader.h"
#include "input/EquipmentGroupInfoReader.h"
#include "input/EquipmentGroupMappingReader.h"
#include "input/EquipmentInfoReader.h"
#include "input/EquipmentTimeReader.h"
#include "input/FlowStepIndex.h"
#include "input/ModelConfigReader.h"
#include "input/ProcessFlowReader.h"
#include "input/ProductReader.h"
#include "input/SetupMatrixReader.h"
#include "input/TableReader.h"
#include "input/WaferStartScheduleReader.h"
#include "model/BatchSetup.h"
#include "model/Distribution.h"
#include "model/Equipment.h"
#include "model/EquipmentCounter.h"
#include "model/EquipmentGroup.h"
#include "model/GroupMembership.h"
#include "model/Product.h"
#include "model/RandomVariable.h"
#include "model/Route.h"
#include "model/Step.h"
#include "model/WaferStart.h"

namespace equipment_tables_real_model_test {

namespace {

const char* const kModelFolder = ZELMORIA_SHARED_MODELS "/smt2020-hvlm";

class EquipmentTablesRealModelTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    // Without the folder every test here is skipped.
    SKIP_WITHOUT_FULL_SIZE_MODEL(std::string(kModelFolder) + "/equipment_info.csv");
    Model().CreateDefaultObjects();
    const std::pair<TableId, const char*> tables[] = {
        {TABLE_MODEL_CONFIG, "model_config.csv"},
        {TABLE_COMMON_DISTRIBUTION, "common_distribution.csv"},
        {TABLE_EQUIPMENTGROUP_INFO, "equipmentgroup_info.csv"},
        {TABLE_EQUIPMENT_INFO, "equipment_info.csv"},
        {TABLE_EQUIPMENT_EQUIPMENTGROUP_MAPPING, "equipment_equipmentgroup_mapping.csv"},
        {TABLE_SETUP_MATRIX, "setup_matrix.csv"},
        {TABLE_EQUIPMENT_DISPATCH, "equipment_dispatch.csv"},
        {TABLE_BATCH_INFO, "batch_info.csv"},
    };
    for (const auto& [table, file] : tables) {
      Model().AddTableFile(table, std::string(kModelFolder) + "/" + file);
    }
  }

  // The batch setups that batch_info names, each made once.
  static void MakeBatchSetupsOfBatchInfo() {
    constexpr auto kBatchSetup = ColumnList<1>({{0, "BATCH_SETUP", ColumnRule::kMandatory}});
    TableReader names(Model(), TABLE_BATCH_INFO, kBatchSetup);
    names.Read([](const TableRow& row) {
      if (Model().FindBatchSetup(row.Text(0)) != nullptr) return;
      auto* batch_setup = new BatchSetup(row.Text(0));
      Model().AddBatchSetup(batch_setup);
      Model().AppendToList(batch_setup);
    });
  }
};

TEST_F(EquipmentTablesRealModelTest, ReadsWithoutErrorOrMessage) {
  const RunResult result = Run([] {
    ModelConfigReader::Read(Model());
    CommonDistributionReader::Read(Model());
    EquipmentGroupInfoReader::Read(Model());
    EquipmentInfoReader::Read(Model());
    EquipmentGroupMappingReader::Read(Model());
    SetupMatrixReader::Read(Model());
    EquipmentDispatchReader::Read(Model());
    MakeBatchSetupsOfBatchInfo();
    BatchInfoReader::Read(Model());
  });
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");
  EXPECT_FALSE(Exists("equipment_info.warning"));  // every column is there

  EXPECT_EQ(Model().ViewAllEquipmentGroups().size(), 106u);
  const std::vector<Equipment*>& equipment = Model().ViewAllEquipment();
  ASSERT_EQ(equipment.size(), 1443u);
  EXPECT_EQ(Model().ViewAllGroupMemberships().size(), 1443u);

  std::map<int, int> processor_types;
  for (const Equipment* e : equipment) {
    ++processor_types[e->GetProcessorType()];
    // Every tool is in exactly one group for the whole run, and dispatches
    // first come, first served.
    ASSERT_EQ(Model().GetGroupsOfEquipment(e).size(), 1u) << e->GetName();
    EXPECT_EQ(e->GetDispatchRules(), (Equipment::DispatchRules{{1, "FIFODispatch"}}));
  }
  // EQPT_TYPE 3 and 4 give 0, 1 and 2 give 1, and the 75 tools with a
  // MAX_BATCH_SIZE above 1 are batch tools.
  EXPECT_EQ(processor_types, (std::map<int, int>{{0, 350}, {1, 1018}, {3, 75}}));
  const GroupMembership* first = Model().ViewAllGroupMemberships().front();
  EXPECT_EQ(first->GetStart(), Model().GetStartTime());
  EXPECT_EQ(first->GetEnd(), Model().GetEndTime());
  EXPECT_FALSE(Model().GetOption(OPTION_SCHEDULE_DISPATCH));

  Equipment* etcher = Model().FindEquipment("DE_BE_13_1");
  ASSERT_NE(etcher, nullptr);
  EXPECT_EQ(etcher->GetSetupTime(Model().FindSetup("DE_BE_13_1"), Model().FindSetup("DE_BE_13_2"),
                                 Model().GetDefaultSetup()),
            420.0);

  Equipment* furnace = Model().FindEquipment("Diffusion_BE_123_1");
  ASSERT_NE(furnace, nullptr);
  const BatchSetup* recipe = Model().FindBatchSetup("r_3_414");
  ASSERT_NE(recipe, nullptr);
  EXPECT_EQ(furnace->GetMinBatchSize(Model(), recipe), 75);
  EXPECT_EQ(furnace->GetMaxBatchSize(Model(), recipe), 100);
  EXPECT_EQ(furnace->GetMaxWaitMaxBatch(Model(), recipe), 0);
  EXPECT_EQ(furnace->GetMaxWaitMinBatch(Model(), recipe), 604800);
  EXPECT_EQ(Model().ViewAllBatchSetups().size(), 28u);
}

// The counters and the process times need the process flow, which is read
// here in load order before them (batch_info comes after equipment_time, so
// the batch sizes are those of equipment_info).
TEST_F(EquipmentTablesRealModelTest, CountersAndTimesReadAfterTheProcessFlowWithoutMessage) {
  for (const auto& [table, file] : {std::pair{TABLE_PROCESS_FLOW, "process_flow.csv"},
                                    std::pair{TABLE_EQUIPMENT_COUNTER, "equipment_counter.csv"},
                                    std::pair{TABLE_EQUIPMENT_TIME, "equipment_time.csv"}}) {
    Model().AddTableFile(table, std::string(kModelFolder) + "/" + file);
  }
  FlowStepIndex flow_steps(Model());
  const RunResult result = Run([&flow_steps] {
    ModelConfigReader::Read(Model());
    CommonDistributionReader::Read(Model());
    EquipmentGroupInfoReader::Read(Model());
    EquipmentInfoReader::Read(Model());
    EquipmentGroupMappingReader::Read(Model());
    ProcessFlowReader::Read(Model(), flow_steps);
    EquipmentCounterReader::Read(Model());
    EquipmentTimeReader::Read(Model());
  });
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");
  EXPECT_FALSE(Exists("equipment_counter.warning"));
  EXPECT_FALSE(Exists("equipment_time.warning"));

  // One wafer counter per row.
  EXPECT_EQ(Model().ViewAllEquipmentCounters().size(), 2076u);
  const EquipmentCounter* counter = Model().FindEquipmentCounter("DE_BE_11_1;;DE_BE_11_WK;*");
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->GetIncrementUnit(), 2);
  EXPECT_DOUBLE_EQ(counter->GetLowSpec(), 2000);
  EXPECT_DOUBLE_EQ(counter->GetInitialValue(), 1812);
  ASSERT_NE(counter->GetDuration(), nullptr);
  EXPECT_EQ(counter->GetDuration()->GetDistribution(),
            Model().FindNamedDistribution("PMD_DE_BE_11_WK"));

  // Every row is a group row: every route step and alternative step gets
  // its recipe's group table and a nominal lot time. That time is 0 on the
  // groups of per-wafer and cascade tools (time modes 3 and 4), which need
  // 1 s for a lot of no wafers, divided by several tools.
  int timed_steps = 0;
  int zero_time_steps = 0;
  for (const Step* step : Model().ViewAllSteps()) {
    if (step->GetStepType() != Step::kInRoute && step->GetStepType() != Step::kSubStep) continue;
    SCOPED_TRACE(step->GetRoute()->GetName() + " " + std::to_string(step->GetPosition()));
    EXPECT_NE(step->GetTimesByGroup(), nullptr);
    if (step->GetGroupTime() == 0) ++zero_time_steps;
    ++timed_steps;
  }
  EXPECT_EQ(timed_steps, 2 * 926);
  EXPECT_EQ(zero_time_steps, 812);
  // The first step of r_3: 501.33 min on the 11 furnaces of Diffusion_FE_120
  // (time mode 1, largest batch 150): 30079 s / 11 / 150.
  const Step* first = Model().FindRoute("r_3")->ViewSteps().front();
  EXPECT_EQ(first->GetGroupTime(), 18);
  // Named process-time distributions are rescaled to seconds, once.
  EXPECT_TRUE(Model().FindNamedDistribution("PT_r_3_2")->GetScaled());
}

// Products come before the equipment tables and the process flow fills
// their routes; the wafer starts are read after it, in load order.
TEST_F(EquipmentTablesRealModelTest, ProductsAndWaferStartsReadAroundTheProcessFlowWithoutMessage) {
  for (const auto& [table, file] :
       {std::pair{TABLE_PRODUCT, "product.csv"}, std::pair{TABLE_PROCESS_FLOW, "process_flow.csv"},
        std::pair{TABLE_WAFER_START_SCHEDULE, "wafer_start_schedule.csv"}}) {
    Model().AddTableFile(table, std::string(kModelFolder) + "/" + file);
  }
  FlowStepIndex flow_steps(Model());
  const RunResult result = Run([&flow_steps] {
    ModelConfigReader::Read(Model());
    CommonDistributionReader::Read(Model());
    ProductReader::Read(Model());
    EquipmentGroupInfoReader::Read(Model());
    EquipmentInfoReader::Read(Model());
    EquipmentGroupMappingReader::Read(Model());
    ProcessFlowReader::Read(Model(), flow_steps);
    WaferStartScheduleReader::Read(Model());
  });
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");
  EXPECT_FALSE(Exists("wafer_start_schedule.warning"));

  const Product* part3 = Model().FindProduct("part_3");
  const Product* part4 = Model().FindProduct("part_4");
  ASSERT_NE(part3, nullptr);
  ASSERT_NE(part4, nullptr);
  EXPECT_EQ(part3->GetTargetCycleTime(), 4651666);  // 53.838738 days, cut
  EXPECT_GT(part3->GetRoute(Model().FindFab("FAB"))->GetStepCount(), 0);
  // Every row is kept, each lot id once.
  EXPECT_EQ(part3->GetWaferStarts().size(), 20898u);
  EXPECT_EQ(part4->GetWaferStarts().size(), 20859u);
  EXPECT_EQ(Model().GetLotNameTable(LOT_NAME).size(), 41757u);
  const WaferStart* first = Model().FindWaferStart("Lot_3_1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetDueDate(), Model().ParseDateTime("23/02/2018 20:07:47"));
  EXPECT_EQ(first->GetPriority(), 90);
  EXPECT_EQ(first->GetStartStep(), nullptr);
}

}  // namespace

}  // namespace equipment_tables_real_model_test
