// The equipment_chamber_operating_mode table: the modes of cluster tools, the
// 18-character chamber key, the factor in percent, and the lookup built after
// each file.
#include "input/ChamberOperatingModeReader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/Recipe.h"

namespace chamber_operating_mode_reader_test {

namespace {

const char* const kHeader = "EQPT_ID,OPERATING_MODE,CHAMBER_KEY,THP_FACTOR\n";
// Chamber positions 1, 2, 3 and 1 + 2 as keys.
const char* const kPos1 = "100000000000000000";
const char* const kPos2 = "010000000000000000";
const char* const kPos3 = "001000000000000000";
const char* const kPos12 = "110000000000000000";
const char* const kPos123 = "111000000000000000";
constexpr int32_t kBit1 = 1 << 17;
constexpr int32_t kBit2 = 1 << 16;
constexpr int32_t kBit3 = 1 << 15;

// CT (processor type 4) and BT (5) with chambers at positions 1 to 3, and P0
// to P3 of the other processor types; recipes rA, rB, rC.
class ChamberOperatingModeReaderTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Model().CreateDefaultObjects();
    AddTool("CT", 4);
    AddTool("BT", 5);
    for (int type = 0; type <= 3; ++type) AddTool("P" + std::to_string(type), type);
    for (const char* name : {"rA", "rB", "rC"}) Model().FindOrAddRecipe(name);
  }

  static void AddTool(const std::string& name, int processor_type) {
    auto* equipment = new Equipment(name);
    Model().AddEquipment(equipment);
    Model().AppendToList(equipment);
    equipment->SetProcessorType(processor_type);
    for (int position = 1; position <= 3; ++position) {
      auto* chamber = new Chamber(name + "_C" + std::to_string(position), equipment, position);
      equipment->SetChamber(chamber);
      Model().AddChamber(chamber);
    }
  }

  void AddModes(const std::string& rows) {
    AddTable(TABLE_EQUIPMENT_CHAMBER_OPERATING_MODE, "modes_" + std::to_string(++files_) + ".csv",
             kHeader + rows);
  }
  static RunResult ReadModes() {
    return Run([] { ChamberOperatingModeReader::Read(Model()); });
  }

  static Equipment& Eq(const std::string& name) { return *Model().FindEquipment(name); }
  static const Recipe* R(const std::string& name) { return Model().FindRecipe(name); }
  // The modes of the tool for the recipe as (key, factor) pairs.
  static std::vector<std::pair<int32_t, double>> Modes(const std::string& tool,
                                                       const std::string& recipe) {
    std::vector<std::pair<int32_t, double>> modes;
    for (const Equipment::OperatingMode& mode : Eq(tool).GetOperatingModes(R(recipe))) {
      modes.emplace_back(mode.chamber_key, mode.factor);
    }
    return modes;
  }

  int files_ = 0;
};

TEST_F(ChamberOperatingModeReaderTest, KeysAndFactorsOfClusterTools) {
  AddModes(std::string("CT,rA,") + kPos12 + ",85\n" +
           // 17 and 19 characters: passed over.
           "CT,rA,11000000000000000,90\n" + "CT,rA,1100000000000000000,90\n" +
           // Any character but '1' counts as '0'; an empty factor is 0.
           "CT,rB,1x1 00000000000000,\n" +
           // Not cluster tools, whatever the key.
           "P0,rA," + kPos1 + ",50\n" + "P1,rA," + kPos1 + ",50\n" + "P2,rA," + kPos1 + ",50\n" +
           "P3,rA," + kPos1 + ",50\n" +
           // Type 5 is a cluster tool too.
           "BT,rA," + kPos1 + ",50\n" +
           // OPERATING_MODE names a recipe; an unknown one or an unknown tool
           // drops the row.
           "CT,MODE_X," + kPos1 + ",50\n" + "NOEQ,rA," + kPos1 + ",50\n");
  const RunResult result = ReadModes();
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");

  using ModeList = std::vector<std::pair<int32_t, double>>;
  EXPECT_EQ(Modes("CT", "rA"), (ModeList{{196608, 0.85}}));
  EXPECT_EQ(Modes("CT", "rB"), (ModeList{{kBit1 | kBit3, 0.0}}));
  EXPECT_EQ(Modes("BT", "rA"), (ModeList{{kBit1, 0.5}}));
  for (const char* tool : {"P0", "P1", "P2", "P3"}) {
    SCOPED_TRACE(tool);
    EXPECT_FALSE(Eq(tool).HasOperatingModes());
  }
  EXPECT_FALSE(Exists("equipment_chamber_operating_mode.warning"));
}

TEST_F(ChamberOperatingModeReaderTest, LookupIsBuiltAfterEachFileOverAllModes) {
  // rC: the best factor 0.9 reached by two keys; for all three chambers the
  // mode listed first is found, at 0.8.
  AddModes(std::string("CT,rC,") + kPos1 + ",80\n" + "CT,rC," + kPos2 + ",90\n" + "CT,rC," + kPos3 +
           ",90\n");
  // A second file gives the tool another recipe; the tool is built again.
  AddModes(std::string("CT,rA,") + kPos12 + ",85\n");
  ReadModes();
  Equipment& tool = Eq("CT");
  EXPECT_DOUBLE_EQ(tool.GetRecipeModeFactor(R("rC")), 0.9);
  EXPECT_EQ(tool.GetBestModeKeys(R("rC")), (std::set<int32_t>{kBit2, kBit3}));
  EXPECT_DOUBLE_EQ(tool.GetChamberModeFactor(R("rC"), kPos123), 0.8);
  EXPECT_DOUBLE_EQ(tool.GetChamberModeFactor(R("rC"), std::string("011000000000000000")), 0.9);
  // Without a built lookup the factor would be the share of chambers, 1.0.
  EXPECT_DOUBLE_EQ(tool.GetChamberModeFactor(R("rA"), kPos123), 0.85);
}

TEST_F(ChamberOperatingModeReaderTest, MissingColumnStopsTheRun) {
  AddTable(TABLE_EQUIPMENT_CHAMBER_OPERATING_MODE, "m.csv",
           std::string("EQPT_ID,OPERATING_MODE,THP_FACTOR\nCT,rA,85\n"));
  const RunResult result = ReadModes();
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/m.csv", "CHAMBER_KEY"));
  EXPECT_EQ(result.code, 2);
}

}  // namespace

}  // namespace chamber_operating_mode_reader_test
