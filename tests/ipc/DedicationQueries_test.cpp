// The agent's queries of which recipes may run where: route dedications of
// products and recipes, and the entries and dedicated recipes of equipment
// and groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AgentModelFixture.h"
#include "model/DedicationEntry.h"
#include "model/Stage.h"

namespace dedication_queries_test {

namespace {

using agent_model_fixture::kEnd;
using agent_model_fixture::kStart;
using nlohmann::json;

constexpr int64_t kNow = kStart + 86400;  // 2024-01-02T00:00:00

// Groups G1 (E1, E2) and G2 (E3); recipes RA, RB, RC. Route R1 of products
// P1 and P2 runs RA at G1 twice and RB at G2; route R2 of P3 runs RA at G2.
class DedicationQueriesTest : public agent_model_fixture::AgentModelTest {
 protected:
  void SetUp() override {
    AgentModelTest::SetUp();
    g1_ = AddGroup("F1", "G1");
    g2_ = AddGroup("F1", "G2");
    for (const char* name : {"E1", "E2", "E3"}) e_.push_back(AddEquipment(name));
    ra_ = AddRecipe("RA");
    rb_ = AddRecipe("RB");
    rc_ = AddRecipe("RC");
    p1_ = AddProduct("P1", nullptr);
    p2_ = AddProduct("P2", nullptr);
    p3_ = AddProduct("P3", nullptr);
    r1_ = AddRoute("R1", p1_);
    p2_->SetRoute(Model().FindOrAddFab("F1"), r1_);
    Model().AddRouteProduct(r1_, p2_);
    r2_ = AddRoute("R2", p3_);
    AddStep(r1_, "S1", g1_, ra_);
    AddStep(r1_, "S2", g2_, rb_);
    AddStep(r1_, "S3", g1_, ra_);
    AddStep(r2_, "T1", g2_, ra_);
  }
  void Start() {
    StartFactory(kNow);
    Join(e_[0], g1_);
    Join(e_[1], g1_);
    Join(e_[2], g2_);
  }
  // "<id>|<group>|<product>|<tool>|<recipe>|<stage>|<route>|<start>|<end>|<type>"
  static std::vector<std::string> Texts(const json& reply, const char* key = "dedication_list") {
    std::vector<std::string> rows;
    if (!reply.contains(key)) return rows;
    for (const json& row : reply.at(key)) {
      std::string text;
      for (const char* field : {"id", "eq_group", "product", "eq_name", "recipe", "stage",
                                "route", "starttime", "endtime", "dedi_type"}) {
        text += (text.empty() ? "" : "|") + row.at(field).get<std::string>();
      }
      rows.push_back(text);
    }
    return rows;
  }
  static std::string Whole(const std::string& head, const std::string& type) {
    return "-1|" + head + "|2024-01-01T00:00:00|2024-01-11T00:00:00|" + type;
  }

  EquipmentGroup* g1_ = nullptr;
  EquipmentGroup* g2_ = nullptr;
  std::vector<Equipment*> e_;
  Recipe* ra_ = nullptr;
  Recipe* rb_ = nullptr;
  Recipe* rc_ = nullptr;
  Product* p1_ = nullptr;
  Product* p2_ = nullptr;
  Product* p3_ = nullptr;
  Route* r1_ = nullptr;
  Route* r2_ = nullptr;
};

using Rows = std::vector<std::string>;

TEST_F(DedicationQueriesTest, ProductRecipeListShowsTheRouteTableWithTheAgentsChanges) {
  Start();
  // The agent kept RA off G1 for R1.
  Model().SetRouteDedicationFlag(r1_, ra_, g1_, false);
  EXPECT_EQ(Texts(Ask("get_product_recipe_list", {"P2", "NO_SUCH_PRODUCT", "P3"}), "recipe_list"),
            (Rows{Whole("G1|P2||RA||", "B"), Whole("G2|P2||RB||", "W"),
                  Whole("G2|P3||RA||", "W")}));
}

TEST_F(DedicationQueriesTest, RecipeDedicationListsEachGroupAndProductOnceFromSubStepsOnly) {
  // A route step of RA at G1 on R2: not a sub-step, so not asked.
  auto* route_step = new Step("T9", r2_);
  route_step->SetStepType(Step::kInRoute);
  route_step->SetEquipmentGroup(g1_);
  route_step->SetRecipe(ra_);
  Model().AddStep(route_step);
  Model().AddRecipeStep(ra_, route_step);
  Start();
  Model().SetRouteDedicationFlag(r2_, ra_, g2_, false);
  EXPECT_EQ(Texts(Ask("get_recipe_dedication", {"RA", "NO_SUCH_RECIPE", "RC", "RA"})),
            (Rows{Whole("G1|P1||RA||", "W"), Whole("G1|P2||RA||", "W"), Whole("G2|P3||RA||", "B"),
                  Whole("G1|P1||RA||", "W"), Whole("G1|P2||RA||", "W"),
                  Whole("G2|P3||RA||", "B")}));
}

TEST_F(DedicationQueriesTest, EntriesThatHaveNotEndedAreListedForTheirEquipmentOrGroup) {
  Stage* stage = Model().FindOrAddStage("ST");
  // For E1: ends now (gone), ends a second later, starts tomorrow.
  Dedication().AddWhitelistEntry(e_[0], nullptr, ra_, p1_, r1_, stage, kStart, kNow);
  Dedication().AddWhitelistEntry(e_[0], nullptr, rb_, Model().GetDefaultProduct(),
                                 Model().GetDefaultRoute(), Model().GetDefaultStage(), kStart,
                                 kNow + 1);
  Dedication().AddWhitelistEntry(e_[0], nullptr, rc_, p1_, Model().GetDefaultRoute(),
                                 Model().GetDefaultStage(), kNow + 86400, kEnd);
  // For the group G1 and any of its tools.
  Dedication().AddBlacklistEntry(nullptr, g1_, rc_, Model().GetDefaultProduct(),
                                 Model().GetDefaultRoute(), Model().GetDefaultStage(), kStart,
                                 kEnd);
  // E2's dedicated recipes, and one of E3.
  Dedication().AddEquipmentRecipe(e_[1], rb_);
  Dedication().AddEquipmentRecipe(e_[1], ra_);
  Dedication().AddEquipmentRecipe(e_[2], rc_);
  Dedication().PrepareSchedule();
  Start();
  const std::vector<DedicationEntry*> entries = Dedication().GetPendingChanges();
  const auto id_of = [&](const Recipe* recipe, bool whitelist) {
    for (const DedicationEntry* entry : entries) {
      if (entry->GetRecipe() == recipe && entry->IsWhitelist() == whitelist) {
        return std::to_string(entry->GetId());
      }
    }
    return std::string("?");
  };
  const std::string e1_rb = id_of(rb_, true) +
                            "|||E1|RB|||2024-01-01T00:00:00|2024-01-02T00:00:01|W";
  const std::string e1_rc = id_of(rc_, true) +
                            "||P1|E1|RC|||2024-01-03T00:00:00|2024-01-11T00:00:00|W";
  const std::string g1_rc = id_of(rc_, false) +
                            "|G1|||RC|||2024-01-01T00:00:00|2024-01-11T00:00:00|B";
  const std::string e2_ra = Whole("||E2|RA||", "W");
  const std::string e2_rb = Whole("||E2|RB||", "W");

  // Entries in schedule order (start, then end). An equipment with
  // dedicated recipes and no entries gives only those.
  EXPECT_EQ(Texts(Ask("get_eq_dedication", {"E1", "E2", "NO_SUCH_TOOL"})),
            (Rows{e1_rb, e1_rc, e2_ra, e2_rb}));
  EXPECT_EQ(Texts(Ask("get_eg_dedication", {"G1", "NO_SUCH_GROUP"})),
            (Rows{e1_rb, g1_rc, e1_rc, e2_ra, e2_rb}));
  EXPECT_EQ(Texts(Ask("get_eg_dedication", {"G2"})), (Rows{Whole("||E3|RC||", "W")}));
}

TEST_F(DedicationQueriesTest, NoRowsLeaveOnlyTheHeader) {
  Start();
  for (const char* command : {"get_product_recipe_list", "get_recipe_dedication",
                              "get_eq_dedication", "get_eg_dedication"}) {
    SCOPED_TRACE(command);
    const json reply = Ask(command, {"NOTHING"});
    EXPECT_EQ(Status(reply), "00");
    EXPECT_EQ(reply.size(), 1u);
  }
}

}  // namespace

}  // namespace dedication_queries_test
