// The equipment_workcenter_mapping table: the work centres it creates after
// those of the process flow, the memberships on both sides, the rows it
// drops, and the full-size model's mapping read in place.
#include "input/EquipmentWorkcenterMappingReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "input/EquipmentInfoReader.h"
#include "model/Equipment.h"
#include "model/Workcenter.h"

namespace equipment_workcenter_mapping_reader_test {

namespace {

using Names = std::vector<std::string>;

// The macro has to expand to a string literal, because the path is joined by literal
// concatenation.
const char* const kModelFolder = ZELMORIA_SHARED_MODELS "/smt2020-hvlm";

// The tests look at a mapping from both ends, the tools of a centre and the centres of a tool,
// because the reader has to keep the two sides in step. No fab is set up, as the table has no FAB
// column.
class EquipmentWorkcenterMappingReaderTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Model().CreateDefaultObjects();
  }
  // The tool has to be in the model before the mapping is read, since a row with an unknown tool
  // is dropped. The returned pointer lets a test check the tool's own list of centres.
  static Equipment* AddTool(const std::string& name) {
    auto* equipment = new Equipment(name);
    Model().AddEquipment(equipment);
    Model().AppendToList(equipment);
    return equipment;
  }
  static RunResult ReadMapping() {
    return Run([] { EquipmentWorkcenterMappingReader::Read(Model()); });
  }
  // Joining name and id checks two things at once: the order of the list and that ids are handed
  // out in that order, starting at 0.
  static Names CentreList() {
    Names names;
    for (const Workcenter* centre : Model().ViewAllWorkcenters()) {
      names.push_back(centre->GetName() + "#" + std::to_string(centre->GetId()));
    }
    return names;
  }
  // The centre must exist: the result of FindWorkcenter() is used without a null check, and it is
  // null for an unknown name such as GHOST.
  static Names ToolsOf(const std::string& centre) {
    Names names;
    for (const Equipment* equipment : Model().FindWorkcenter(centre)->GetEquipment()) {
      names.push_back(equipment->GetName());
    }
    return names;
  }
  static Names CentresOf(const Equipment* equipment) {
    Names names;
    for (const Workcenter* centre : equipment->GetWorkcenters()) names.push_back(centre->GetName());
    return names;
  }
};

TEST_F(EquipmentWorkcenterMappingReaderTest, RowsMapToolsAndCreateCentresAfterTheFlowsOwn) {
  Equipment* e1 = AddTool("E1");
  Equipment* e2 = AddTool("E2");
  Equipment* e3 = AddTool("E3");
  // The centres the process flow made.
  Model().FindOrAddWorkcenter("PF1");
  // PF1 and PF2 take ids 0 and 1 before the read, so centres created by the reader start at 2.
  Model().FindOrAddWorkcenter("PF2");
  AddTable(TABLE_EQUIPMENT_WORKCENTER_MAPPING, "equipment_workcenter_mapping.csv",
           "WORK_CENTER,EQPT_ID\n"
           "PF1,E1\n"
           "GHOST,NOPE\n"  // unknown tool: GHOST is never made
           "NEW,E1\n"
           "new,E2\n"      // another centre than NEW
           "PF1,E1\n"      // the same pair: one membership
           ",E3\n"
           "GHOST,\n"
           "PF2,E2\n");
  const RunResult result = ReadMapping();
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  // Dropped rows use up no id: GHOST comes before NEW in the table, yet NEW gets 2. The row with
  // an empty centre creates no nameless centre either.
  EXPECT_EQ(CentreList(), (Names{"PF1#0", "PF2#1", "NEW#2", "new#3"}));
  EXPECT_EQ(Model().FindWorkcenter("GHOST"), nullptr);
  EXPECT_EQ(ToolsOf("PF1"), (Names{"E1"}));
  EXPECT_EQ(ToolsOf("PF2"), (Names{"E2"}));
  EXPECT_EQ(ToolsOf("NEW"), (Names{"E1"}));
  EXPECT_EQ(ToolsOf("new"), (Names{"E2"}));
  // Centres are listed in the order of the rows that added them. The repeated PF1,E1 row, which
  // comes after NEW,E1, neither adds a second entry nor moves the first.
  EXPECT_EQ(CentresOf(e1), (Names{"PF1", "NEW"}));
  EXPECT_EQ(CentresOf(e2), (Names{"PF2", "new"}));
  EXPECT_TRUE(CentresOf(e3).empty());
  EXPECT_FALSE(Exists("equipment_workcenter_mapping.warning"));
}

TEST_F(EquipmentWorkcenterMappingReaderTest, MissingColumnStopsTheRun) {
  // E1 is not in the model here, but the missing column ends the run instead of the row being
  // dropped silently.
  AddTable(TABLE_EQUIPMENT_WORKCENTER_MAPPING, "m.csv", "EQPT_ID\nE1\n");
  const RunResult result = ReadMapping();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/m.csv", "WORK_CENTER"));
}

TEST_F(EquipmentWorkcenterMappingReaderTest, FullSizeModelMapsEveryTool) {
  SKIP_WITHOUT_FULL_SIZE_MODEL(std::string(kModelFolder) + "/equipment_info.csv");
  Model().AddTableFile(TABLE_EQUIPMENT_INFO, std::string(kModelFolder) + "/equipment_info.csv");
  Model().AddTableFile(TABLE_EQUIPMENT_WORKCENTER_MAPPING,
                       std::string(kModelFolder) + "/equipment_workcenter_mapping.csv");
  // The tools have to be read first; with none in the model, every mapping row would name an
  // unknown tool and be dropped.
  Run([] { EquipmentInfoReader::Read(Model()); });
  const RunResult result = ReadMapping();
  ASSERT_EQ(result.code, -1) << result.output;

  // Memberships are summed from the centres' side here and counted from the tools' side below, so
  // a link recorded on one side only would make the two totals differ.
  size_t memberships = 0;
  for (const Workcenter* centre : Model().ViewAllWorkcenters()) {
    memberships += centre->GetEquipment().size();
  }
  EXPECT_EQ(Model().ViewAllWorkcenters().size(), 12u);
  EXPECT_EQ(memberships, 1443u);
  size_t mapped = 0;
  for (const Equipment* equipment : Model().ViewAllEquipment()) {
    // A tool counts only with exactly one centre; none or two add 0. With 1443 memberships in
    // total, 1443 such tools leave no membership over for a tool with several centres.
    mapped += equipment->GetWorkcenters().size() == 1 ? 1 : 0;
  }
  EXPECT_EQ(mapped, 1443u);
}

}  // namespace

}  // namespace equipment_workcenter_mapping_reader_test
