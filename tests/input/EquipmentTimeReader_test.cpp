// The equipment_time table: times in seconds, derived half-lot times, the
// first row of a key, the named distributions rescaled once, the tables
// attached to the steps of a recipe, and the nominal lot time of every route
// and alternative step.
#include "input/EquipmentTimeReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProcessFlowTestSupport.h"
#include "model/Distribution.h"
#include "model/Equipment.h"
#include "model/EquipmentTime.h"
#include "model/Lot.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/RandomVariable.h"
#include "model/Recipe.h"
#include "model/Stage.h"

namespace equipment_time_reader_test {

namespace {

// The flow of tests/fixtures/equipment_time: routes R1 (S1 rA on G1, S2 rB
// on G2 in stage ST1, S3 rC on G3, S4 rD on G4) and R2 (S1 rA on G1, S2 rB
// on G2 without stage). E1 and E2 (time mode 2, largest batch 1 and 2) form
// G1, E3 (mode 3) forms G2, E4 (mode 1) forms G4; G3 has no equipment.
class EquipmentTimeReaderTest : public ProcessFlowTest {
 protected:
  void SetUp() override {
    ProcessFlowTest::SetUp();
    group3_ = AddGroup("G3");
    group4_ = AddGroup("G4");
    AddFixtureTable(TABLE_PROCESS_FLOW, "equipment_time/process_flow.csv");
    const RunResult flow = ReadFlow();
    ASSERT_EQ(flow.code, -1) << flow.output;
    AddEquipment("E1", 2, 1, group1_);
    AddEquipment("E2", 2, 2, group1_);
    AddEquipment("E3", 3, 1, group2_);
    AddEquipment("E4", 1, 1, group4_);
  }

  static void AddEquipment(const std::string& name, int time_mode, int max_batch,
                           EquipmentGroup* group) {
    auto* equipment = new Equipment(name);
    Model().AddEquipment(equipment);
    Model().AppendToList(equipment);
    equipment->SetEquipmentType(time_mode);
    equipment->SetBatchParams(Model().GetDefaultBatchSetup(), 1, max_batch, 0, 0,
                              Equipment::kUnlimited);
    Model().AddEquipmentToGroup(group, equipment);
  }

  // Lists one more file for the table. The reader runs once per load, so a
  // test lists all its files before reading.
  void AddTimes(const std::string& text) {
    AddTable(TABLE_EQUIPMENT_TIME, "equipment_time_" + std::to_string(++files_) + ".csv", text);
  }
  RunResult ReadTimes(const std::string& text) {
    AddTimes(text);
    return ReadAll();
  }
  static RunResult ReadAll() {
    return Run([] { EquipmentTimeReader::Read(Model()); });
  }

  static Equipment* Eq(const std::string& name) { return Model().FindEquipment(name); }

  // The equipment's own entry of the recipe; null when it has none.
  static const EquipmentTime* EntryOf(const std::string& equipment, const std::string& recipe) {
    for (const EquipmentTime* entry : Model().GetEquipmentList(Eq(equipment))) {
      if (entry->GetRecipe()->GetName() == recipe) return entry;
    }
    return nullptr;
  }

  static double Nominal(const RandomVariable* variable) {
    return variable == nullptr ? -1.0 : variable->GetNominalValue();
  }

  Step* StepOf(const std::string& route, const std::string& step) const {
    return RouteStepOf(RouteNamed(route), step);
  }

  // Product P1, whose route in FAB is R1.
  Product* AddProductOnR1() const {
    auto* product =
        new Product("P1", Model().FindProductGroup(0, "*"), Model().FindProductGroup(1, "*"), 0);
    Model().AddProduct(product);
    Model().AppendToList(product);
    product->SetRoute(fab_, RouteNamed("R1"));
    return product;
  }

  EquipmentGroup* group3_ = nullptr;
  EquipmentGroup* group4_ = nullptr;
  int files_ = 0;
};

const char* const kHeader =
    "FAB,EQPT_ID,EQPT_GROUP_NAME,RECIPE,PRODUCT,FULL_RAW_PROCESS_TIME_IN_MINS,"
    "FULL_INTERVAL_IN_MINS,FULL_RAW_PROCESS_TIME_DIST,FULL_INTERVAL_DIST,STAGE\n";

TEST_F(EquipmentTimeReaderTest, TimesInSecondsWithHalfLotTimesByTimeMode) {
  AddFixtureTable(TABLE_EQUIPMENT_TIME, "equipment_time/equipment_time.csv");
  const RunResult result = ReadAll();
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");

  struct Case {
    const char* equipment;
    const char* recipe;
    double full_process, full_interval, half_process, half_interval;  // -1: none
  };
  const Case cases[] = {
      // Empty half cells: 12/25 of the full time on time mode 3, the full
      // time itself on modes 1 and 2.
      {"E3", "rA", 1500, 1500, 720, 720},
      {"E4", "rA", 1500, 1500, 1500, 1500},
      {"E1", "rA", 1500, 1500, 1500, 1500},
      // The interval wins over a shorter process time.
      {"E2", "rA", 300, 300, 300, 300},
      // A negative process time gives way to the interval; an empty FAB is "FAB".
      {"E1", "rB", 240, 240, 240, 240},
      // A half interval above 0.0001 s is kept, however small.
      {"E3", "rC", 60, 60, 120, 0.0006},
      // Given half times: the half process time is at least the half interval.
      {"E4", "rD", 600, 600, 360, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.equipment) + " " + c.recipe);
    const EquipmentTime* entry = EntryOf(c.equipment, c.recipe);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetEquipment(), Eq(c.equipment));
    EXPECT_EQ(entry->GetGroup(), nullptr);
    EXPECT_EQ(entry->GetProduct(), Model().GetDefaultProduct());
    EXPECT_EQ(entry->GetStage(), Model().GetDefaultStage());
    EXPECT_DOUBLE_EQ(Nominal(entry->GetFullProcessTime()), c.full_process);
    EXPECT_DOUBLE_EQ(Nominal(entry->GetFullInterval()), c.full_interval);
    EXPECT_DOUBLE_EQ(Nominal(entry->GetHalfProcessTime()), c.half_process);
    EXPECT_DOUBLE_EQ(Nominal(entry->GetHalfInterval()), c.half_interval);
  }
  // A negative full interval, and a negative half interval that no full
  // interval replaces, drop the row.
  EXPECT_EQ(EntryOf("E2", "rB"), nullptr);
  EXPECT_EQ(Model().GetEquipmentList(Eq("E3")).size(), 2u);

  // A group row never has half times.
  const EquipmentTimeTable* by_group = StepOf("R1", "S3")->GetTimesByGroup();
  ASSERT_NE(by_group, nullptr);
  const EquipmentTime* group_entry = by_group->at(group1_->GetId())
                                         .at(Model().GetDefaultProduct()->GetId())
                                         .at(Model().GetDefaultStage()->GetId());
  EXPECT_EQ(group_entry->GetEquipment(), nullptr);
  EXPECT_EQ(group_entry->GetGroup(), group1_);
  EXPECT_DOUBLE_EQ(Nominal(group_entry->GetFullProcessTime()), 1500);
  EXPECT_EQ(group_entry->GetHalfProcessTime(), nullptr);
  EXPECT_EQ(group_entry->GetHalfInterval(), nullptr);
}

TEST_F(EquipmentTimeReaderTest, HalfTimesNeedTheHalfProcessColumn) {
  ReadTimes(
      "FAB,EQPT_ID,RECIPE,PRODUCT,FULL_RAW_PROCESS_TIME_IN_MINS,FULL_INTERVAL_IN_MINS,"
      "HALF_INTERVAL_IN_MINS\n"
      "FAB,E3,rA,*,25,25,3\n");
  const EquipmentTime* entry = EntryOf("E3", "rA");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetHalfProcessTime(), nullptr);
  EXPECT_EQ(entry->GetHalfInterval(), nullptr);
}

TEST_F(EquipmentTimeReaderTest, FirstRowOfAKeyWinsWhateverItsFab) {
  Model().FindOrAddFab("FAB2");
  const RunResult result = ReadTimes(std::string(kHeader) +
                                     "FAB,E1,,rA,*,10,10,,,\n"
                                     "FAB2,E1,,rA,*,20,20,,,\n"
                                     "FAB,E1,,rA,*,30,30,,,*\n"  // "*" is the default stage
                                     "FAB,E1,,rA,*,40,40,,,DEFAULT_NO_VALUE\n"
                                     "NOFAB,E2,,rA,*,50,50,,,\n"
                                     "FAB,E2,,rA,NOPRODUCT,50,50,,,\n"
                                     "FAB,E2,,NORECIPE,*,50,50,,,\n"
                                     "FAB,NOEQ,NOGROUP,rA,*,50,50,,,\n"
                                     // G1 is a group of FAB, not of FAB2.
                                     "FAB2,,G1,rA,*,50,50,,,\n");
  EXPECT_EQ(result.output, "");
  const std::vector<EquipmentTime*> entries = Model().GetEquipmentList(Eq("E1"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_DOUBLE_EQ(Nominal(entries[0]->GetFullInterval()), 600);
  EXPECT_TRUE(Model().GetEquipmentList(Eq("E2")).empty());
  EXPECT_EQ(StepOf("R1", "S1")->GetTimesByGroup(), nullptr);
}

TEST_F(EquipmentTimeReaderTest, NamedDistributionIsRescaledOnceOnly) {
  auto shared = std::make_shared<ConstantVariable>(2.0);
  auto unused = std::make_shared<ConstantVariable>(2.0);
  auto of_duplicate = std::make_shared<ConstantVariable>(3.0);
  Model().AddNamedDistribution("PT", shared);
  Model().AddNamedDistribution("PT_UNUSED", unused);
  Model().AddNamedDistribution("PT_DUP", of_duplicate);
  Model().FindOrAddRecipe("rNoStep");
  ReadTimes(std::string(kHeader) +
            "FAB,E1,,rA,*,2,2,PT,PT,\n"
            "FAB,E2,,rA,*,2,2,PT,,\n"
            "FAB,E3,,rA,*,2,2,,PT,\n"
            // A recipe that no step uses drops the row before its variables
            // are made.
            "FAB,E1,,rNoStep,*,2,2,PT_UNUSED,,\n"
            // A duplicate is dropped after its variables are made.
            "FAB,E1,,rA,*,3,3,PT_DUP,,\n");
  EXPECT_DOUBLE_EQ(shared->GetValue(), 120.0);
  EXPECT_TRUE(shared->GetScaled());
  EXPECT_DOUBLE_EQ(unused->GetValue(), 2.0);
  EXPECT_DOUBLE_EQ(of_duplicate->GetValue(), 180.0);

  const EquipmentTime* entry = EntryOf("E1", "rA");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetFullProcessTime()->GetDistribution(), shared.get());
  EXPECT_EQ(entry->GetFullInterval()->GetDistribution(), shared.get());
  EXPECT_DOUBLE_EQ(Nominal(entry->GetFullProcessTime()), 120.0);
  EXPECT_EQ(Model().GetEquipmentList(Eq("E1")).size(), 1u);
}

TEST_F(EquipmentTimeReaderTest, NoWarningFileIsWritten) {
  SetWarningFile(true);
  AddTimes(std::string(kHeader) + "FAB,E1,,rA,*,2,2,,,\nFAB,NOEQ,,rA,*,2,2,,,\n");
  ReadTimes(std::string(kHeader) + "FAB,E2,,rA,*,2,2,,,\n");
  EXPECT_FALSE(Exists("equipment_time.warning"));
}

TEST_F(EquipmentTimeReaderTest, AnEarlierWarningFileIsNotTruncated) {
  SetWarningFile(true);
  WriteFile("equipment_time.warning", "kept\n");
  AddTimes(std::string(kHeader) + "FAB,E1,,rA,*,2,2,,,\n");
  ReadTimes(std::string(kHeader) + "FAB,E2,,rA,*,2,2,,,\n");
  EXPECT_EQ(ReadFile("equipment_time.warning"), "kept\n");
}

TEST_F(EquipmentTimeReaderTest, MissingMandatoryColumnStopsTheRun) {
  const RunResult result =
      ReadTimes("FAB,EQPT_ID,RECIPE,PRODUCT,FULL_RAW_PROCESS_TIME_IN_MINS\nFAB,E1,rA,*,1\n");
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/equipment_time_1.csv", "FULL_INTERVAL_IN_MINS"));
  EXPECT_EQ(result.code, 2);
}

// --- attaching the tables to steps ---------------------------------------------

TEST_F(EquipmentTimeReaderTest, ProductRowAttachesOnlyToStepsOfTheProductsRoute) {
  AddProductOnR1();
  ReadTimes(std::string(kHeader) + "FAB,E1,,rA,P1,10,10,,,\n");
  const Step* r1 = StepOf("R1", "S1");
  ASSERT_NE(r1->GetTimesByEquipment(), nullptr);
  EXPECT_EQ(r1->ViewSubSteps().front()->GetTimesByEquipment(), r1->GetTimesByEquipment());
  EXPECT_EQ(StepOf("R2", "S1")->GetTimesByEquipment(), nullptr);
}

TEST_F(EquipmentTimeReaderTest, StepsOfARecipeShareOneTable) {
  // The row for any product, in a later file, attaches the recipe's table to
  // R2 as well, which then finds the P1 entry for a P1 lot.
  Product* product = AddProductOnR1();
  AddTimes(std::string(kHeader) + "FAB,E1,,rA,P1,10,10,,,\n");
  ReadTimes(std::string(kHeader) + "FAB,E2,,rA,*,20,20,,,\n");
  const Step* r1 = StepOf("R1", "S1");
  const Step* r2 = StepOf("R2", "S1");
  ASSERT_NE(r2->GetTimesByEquipment(), nullptr);
  EXPECT_EQ(r2->GetTimesByEquipment(), r1->GetTimesByEquipment());
  const EquipmentTime* found = r2->FindEquipmentTime(
      product, group1_, Eq("E1"), Model().GetDefaultProduct(), Model().GetDefaultStage());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetProduct(), product);
}

struct StageCase {
  const char* stage;
  bool r1_attached;  // R1 S2 is in stage ST1
  bool r2_attached;  // R2 S2 is in no stage
};

// One model per case: a table once attached stays.
class EquipmentTimeStageTest : public EquipmentTimeReaderTest,
                               public ::testing::WithParamInterface<StageCase> {};

TEST_P(EquipmentTimeStageTest, StageRowAttachesOnlyToStepsOfThatStage) {
  const StageCase& c = GetParam();
  ReadTimes(std::string(kHeader) + "FAB,E3,,rB,*,10,10,,," + c.stage + "\n");
  EXPECT_EQ(StepOf("R1", "S2")->HasEquipmentTimeTable(), c.r1_attached);
  EXPECT_EQ(StepOf("R2", "S2")->HasEquipmentTimeTable(), c.r2_attached);
}

// "*", an empty cell and an unknown stage all mean the default stage.
INSTANTIATE_TEST_SUITE_P(Stages, EquipmentTimeStageTest,
                         ::testing::Values(StageCase{"ST1", true, false}, StageCase{"", true, true},
                                           StageCase{"*", true, true},
                                           StageCase{"NO_SUCH_STAGE", true, true}));

TEST_F(EquipmentTimeReaderTest, AnyRecipeRowsHangOnTheDefaultStepAlone) {
  ReadTimes(std::string(kHeader) + "FAB,E1,,*,*,10,10,,,\nFAB,,G1,*,*,10,10,,,\n");
  const Step* default_step = Model().GetDefaultStep();
  ASSERT_NE(default_step->GetTimesByEquipment(), nullptr);
  ASSERT_NE(default_step->GetTimesByGroup(), nullptr);
  EXPECT_FALSE(StepOf("R1", "S1")->HasEquipmentTimeTable());
  EXPECT_EQ(Model().GetEquipmentList(Eq("E1")).size(), 1u);
}

// --- nominal lot time ------------------------------------------------------------

TEST_F(EquipmentTimeReaderTest, NominalLotTimeOfEveryRouteAndAlternativeStep) {
  ReadTimes(std::string(kHeader) +
            "FAB,E1,,rA,*,10,10,,,\n"
            "FAB,E2,,rA,*,6.666666667,6.666666667,,,\n"
            // Reached through the default step only: E4 has no rD row.
            "FAB,E4,,*,*,20,20,,,\n");
  struct Case {
    const char* route;
    const char* step;
    int64_t nominal;
  };
  const Case cases[] = {
      // 600 s, the longer of 600 s and 400 s, over 2 tools and a batch of 2.
      {"R1", "S1", 150},
      {"R2", "S1", 150},
      // Time mode 3 for a lot of no wafers: raised to 1 s.
      {"R1", "S2", 1},
      // A group without equipment: 0, not a division by zero.
      {"R1", "S3", 0},
      // Time mode 1 takes the raw process time of the "*" row.
      {"R1", "S4", 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.route) + " " + c.step);
    const Step* step = StepOf(c.route, c.step);
    EXPECT_EQ(step->GetGroupTime(), c.nominal);
    EXPECT_EQ(step->ViewSubSteps().front()->GetGroupTime(), c.nominal);
    EXPECT_EQ(step->GetGroupStep()->GetGroupTime(), 0);  // head steps keep 0
  }
}

TEST_F(EquipmentTimeReaderTest, NominalLotTimesAfterTheLastFileStay) {
  // After the first file S4 has only the "*" row (1200 s); the second gives
  // it an entry of its own, which wins.
  AddTimes(std::string(kHeader) + "FAB,E4,,*,*,20,20,,,\n");
  ReadTimes(std::string(kHeader) + "FAB,E4,,rD,*,5,5,,,\n");
  EXPECT_EQ(StepOf("R1", "S4")->GetGroupTime(), 300);
}

}  // namespace

}  // namespace equipment_time_reader_test
