// The equipment tables of the full-size model folder of the shared models,
// read in place through the readers (nothing is copied). Batch setups come
// from the process flow, which is not read here: the names that batch_info
// uses are made first, as the process flow would make them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "input/BatchInfoReader.h"
#include "input/CommonDistributionReader.h"
#include "input/EquipmentDispatchReader.h"
#include "input/EquipmentGroupInfoReader.h"
#include "input/EquipmentGroupMappingReader.h"
#include "input/EquipmentInfoReader.h"
#include "input/ModelConfigReader.h"
#include "input/SetupMatrixReader.h"
#include "input/TableReader.h"
#include "model/BatchSetup.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/GroupMembership.h"

namespace {

const char* const kModelFolder = "/work/shared/models/smt2020-hvlm";

class EquipmentTablesRealModelTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    if (!std::filesystem::exists(std::string(kModelFolder) + "/equipment_info.csv")) {
      GTEST_SKIP() << "no model folder " << kModelFolder;
    }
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
    TableReader names(Model(), TABLE_BATCH_INFO, {{"BATCH_SETUP", ColumnRule::kMandatory}});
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

}  // namespace
