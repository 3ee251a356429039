// The reticle and reticle_param tables: the first row of a reticle name, the
// steps a reticle_param row reaches (every step of the recipe, or those whose
// outermost step carries the name), the recipe's default-step table, and the
// groups that a returned reticle wakes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "input/ReticleParamReader.h"
#include "input/ReticleReader.h"
#include "model/EquipmentGroup.h"
#include "model/Location.h"
#include "model/Product.h"
#include "model/Recipe.h"
#include "model/Reticle.h"
#include "model/Route.h"
#include "model/Step.h"

namespace reticle_readers_test {

namespace {

using Names = std::vector<std::string>;
// product name -> reticle names
using NeedsByName = std::map<std::string, Names>;

const char* const kParamHeader = "FAB,RETICLE,PRODUCT,RECIPE,STEP,REMARK\n";

class ReticleReadersTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Fill();
  }
  // The records every case starts from.
  virtual void Fill() {
    Model().CreateDefaultObjects();
    for (const char* name : {"P1", "P2"}) Model().AddProduct(new Product(name, nullptr, nullptr, 0));
    for (const char* name : {"R1", "R2", "R3"}) AddReticle(name, 1);
  }
  // A fresh store, filled again, for the next case of a table.
  void Restart() {
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    Fill();
  }

  static void AddReticle(const char* name, int quantity) {
    auto* reticle = new Reticle(name, quantity);
    Model().AddReticle(reticle);
    Model().AppendToList(reticle);
  }
  static RunResult ReadReticles() {
    return Run([] { ReticleReader::Read(Model()); });
  }
  static RunResult ReadParams() {
    return Run([] { ReticleParamReader::Read(Model()); });
  }
  static Names ListedReticles() {
    Names names;
    for (const Reticle* reticle : Model().ViewAllReticles()) {
      names.push_back(reticle->GetName() + "#" + std::to_string(reticle->GetId()) + "x" +
                      std::to_string(reticle->GetQuantity()));
    }
    return names;
  }
  static NeedsByName ByName(const ReticleNeeds* needs) {
    NeedsByName result;
    if (needs == nullptr) return result;
    for (const auto& [product_id, reticles] : *needs) {
      Names& names = result[Model().GetProduct(product_id)->GetName()];
      for (const Reticle* reticle : reticles) names.push_back(reticle->GetName());
    }
    return result;
  }
  static Names GroupNames(const char* reticle) {
    Names names;
    for (const EquipmentGroup* group : Model().GetGroupsOfReticle(Model().FindReticle(reticle))) {
      names.push_back(group->GetName());
    }
    return names;
  }
};

TEST_F(ReticleReadersTest, FirstRowOfANameWinsAndIdsFollowThePlaceholder) {
  // Only the placeholder before the table.
  ModelData::ResetForTests();
  Model().SetModelFolder(Folder());
  Model().CreateDefaultObjects();
  AddTable(TABLE_RETICLE, "r.csv",
           "RETICLE,QUANTITY\n"
           "A,3\n"
           "B,\n"
           "A,5\n"
           "DEFAULT_NO_VALUE,4\n"
           "C,99999999999\n"
           "D,-2\n"
           "E,2.7\n");
  const RunResult result = ReadReticles();
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, InFolder("$FOLDER/r.csv line 6 column QUANTITY : value 99999999999 "
                                    "cannot be represented, row skipped\n"));
  EXPECT_EQ(ListedReticles(), (Names{"A#1x3", "B#2x0", "D#3x-2", "E#4x2"}));
  EXPECT_EQ(Model().FindReticle("A"), Model().GetReticle(1));
  EXPECT_EQ(Model().GetDefaultReticle()->GetId(), 0);
  EXPECT_EQ(Model().GetDefaultReticle()->GetQuantity(), 0);
  EXPECT_EQ(Model().FindReticle("DEFAULT_NO_VALUE"), Model().GetDefaultReticle());
  EXPECT_EQ(Model().FindReticle("C"), nullptr);
}

TEST_F(ReticleReadersTest, MissingMandatoryColumnsEndTheRun) {
  struct Case {
    TableId table;
    const char* header;
    const char* column;
  };
  const Case cases[] = {
      {TABLE_RETICLE, "QUANTITY\n", "RETICLE"},
      {TABLE_RETICLE, "RETICLE\n", "QUANTITY"},
      {TABLE_RETICLE_PARAM, "PRODUCT,RECIPE\n", "RETICLE"},
      {TABLE_RETICLE_PARAM, "RETICLE,RECIPE\n", "PRODUCT"},
      {TABLE_RETICLE_PARAM, "RETICLE,PRODUCT\n", "RECIPE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    Model().CreateDefaultObjects();
    AddTable(c.table, "t.csv", c.header);
    const RunResult result = c.table == TABLE_RETICLE ? ReadReticles() : ReadParams();
    EXPECT_EQ(result.output, MissingColumnStop(InFolder("$FOLDER/t.csv"), c.column));
    EXPECT_EQ(result.code, 2);
  }
}

// Recipe RC runs at step 10 of routes A and B (group G1) and at member A1
// of group step 20 of route A (group G2); RO runs at step 30 of route A
// (G1); RX and RY run nowhere; RZ runs at step 40, which no row names.
class ReticleParamTest : public ReticleReadersTest {
 protected:
  void Fill() override {
    ReticleReadersTest::Fill();
    Location* location = Model().FindOrAddLocation("L");
    Fab* fab = Model().FindOrAddFab("FAB");
    g1_ = new EquipmentGroup(location, fab, "G1");
    g2_ = new EquipmentGroup(location, fab, "G2");
    Model().AddEquipmentGroup(g1_);
    Model().AddEquipmentGroup(g2_);
    for (const char* name : {"RC", "RO", "RX", "RY", "RZ"}) Model().FindOrAddRecipe(name);
    route_a_ = new Route("A", fab);
    route_b_ = new Route("B", fab);
    Model().AddRoute(route_a_);
    Model().AddRoute(route_b_);
    a10_ = NewStep(route_a_, "10", "RC", g1_);
    b10_ = NewStep(route_b_, "10", "RC", g1_);
    group20_ = NewStep(route_a_, "20", nullptr, nullptr);
    member_ = NewStep(route_a_, "A1", "RC", g2_);
    member_->SetGroupStep(group20_);
    a30_ = NewStep(route_a_, "30", "RO", g1_);
    a40_ = NewStep(route_a_, "40", "RZ", g2_);
  }

  static Step* NewStep(Route* route, const char* name, const char* recipe, EquipmentGroup* group) {
    auto* step = new Step(name, route);
    Model().AddStep(step);
    step->SetEquipmentGroup(group);
    if (recipe != nullptr) {
      step->SetRecipe(Model().FindRecipe(recipe));
      Model().AddRecipeStep(step->GetRecipe(), step);
    }
    return step;
  }
  static NeedsByName DefaultStepTable(const char* recipe) {
    return ByName(Model().FindReticleTable(Model().FindRecipe(recipe), Model().GetDefaultStep()));
  }
  static bool HasRecipeEntry(const char* recipe) {
    return Model().FindReticleTable(Model().FindRecipe(recipe), Model().GetDefaultStep()) !=
           nullptr;
  }

  EquipmentGroup* g1_ = nullptr;
  EquipmentGroup* g2_ = nullptr;
  Route* route_a_ = nullptr;
  Route* route_b_ = nullptr;
  Step* a10_ = nullptr;
  Step* b10_ = nullptr;
  Step* group20_ = nullptr;
  Step* member_ = nullptr;
  Step* a30_ = nullptr;
  Step* a40_ = nullptr;
};

TEST_F(ReticleParamTest, RowsReachTheStepsOfTheirRecipe) {
  AddTable(TABLE_RETICLE_PARAM, "p.csv",
           std::string(kParamHeader) +
               "F,R1,P1,RC,*\n"            // every step of RC, and RC's default-step table
               "X,R2,P1,RC,20\n"           // the member, through its outermost step
               ",R3,P1,RC,A1\n"            // a member's own name reaches nothing
               ",R3,P2,RC,10\n"            // step 10 of both routes
               ",R3,P2,RC,10\n"            // stored once
               ",R2,P2,RC,10\n"            // a second candidate
               ",R1,P1,RX,,x\n"            // empty cell: every step; RX has none
               ",R2,P1,RY,NONE\n"          // no step carries the name: the entry only
               ",DEFAULT_NO_VALUE,P2,RO,*\n"  // the placeholder is a reticle like any
               ",R1,*,RC,*\n"              // dropped: "*" product
               ",R1,P1,*,*\n"              // dropped: "*" recipe, though it is a name
               ",R9,P1,RC,*\n"             // dropped: unknown reticle
               ",R1,P9,RC,*\n"             // dropped: unknown product
               ",R1,P1,R9,*\n");           // dropped: unknown recipe
  const RunResult result = ReadParams();
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");

  struct Case {
    const char* what;
    Step* step;
    NeedsByName needs;
  };
  const Case cases[] = {
      {"A/10", a10_, {{"P1", {"R1"}}, {"P2", {"R2", "R3"}}}},
      {"B/10", b10_, {{"P1", {"R1"}}, {"P2", {"R2", "R3"}}}},
      {"member A1 of 20", member_, {{"P1", {"R1", "R2"}}}},
      {"group step 20 runs no recipe", group20_, {}},
      {"A/30", a30_, {{"P2", {"DEFAULT_NO_VALUE"}}}},
      {"A/40, never named", a40_, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ByName(c.step->GetReticleNeeds()), c.needs);
    // The step's needs are its table in the store.
    EXPECT_EQ(c.step->GetReticleNeeds(), Model().FindReticleTable(c.step->GetRecipe(), c.step));
  }
  EXPECT_EQ(group20_->GetReticleNeeds(), nullptr);
  EXPECT_EQ(a40_->GetReticleNeeds(), nullptr);

  EXPECT_EQ(DefaultStepTable("RC"), (NeedsByName{{"P1", {"R1"}}}));
  EXPECT_EQ(DefaultStepTable("RX"), (NeedsByName{{"P1", {"R1"}}}));
  EXPECT_EQ(DefaultStepTable("RO"), (NeedsByName{{"P2", {"DEFAULT_NO_VALUE"}}}));
  EXPECT_TRUE(HasRecipeEntry("RY"));
  EXPECT_EQ(DefaultStepTable("RY"), NeedsByName{});
  EXPECT_FALSE(HasRecipeEntry("RZ"));
  EXPECT_FALSE(HasRecipeEntry("*"));
  EXPECT_EQ(Model().GetDefaultStep()->GetReticleNeeds(), nullptr);

  EXPECT_EQ(GroupNames("R1"), (Names{"G1", "G2"}));
  EXPECT_EQ(GroupNames("R2"), (Names{"G1", "G2"}));
  EXPECT_EQ(GroupNames("R3"), (Names{"G1"}));
  EXPECT_EQ(GroupNames("DEFAULT_NO_VALUE"), (Names{"G1"}));
}

TEST_F(ReticleParamTest, ARowWithoutAStepCellReachesNoStep) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"no STEP column", "RETICLE,PRODUCT,RECIPE\nR1,P1,RC\n"},
      {"a line that ends before it", std::string(kParamHeader) + ",R1,P1,RC\n"},
      {"a trailing comma gives no empty cell", std::string(kParamHeader) + ",R1,P1,RC,\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    AddTable(TABLE_RETICLE_PARAM, "p.csv", c.text);
    const RunResult result = ReadParams();
    ASSERT_EQ(result.code, -1) << result.output;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(a10_->GetReticleNeeds(), nullptr);
    EXPECT_EQ(member_->GetReticleNeeds(), nullptr);
    EXPECT_TRUE(HasRecipeEntry("RC"));
    EXPECT_EQ(DefaultStepTable("RC"), NeedsByName{});
    EXPECT_TRUE(GroupNames("R1").empty());
  }
}

}  // namespace

}  // namespace reticle_readers_test
