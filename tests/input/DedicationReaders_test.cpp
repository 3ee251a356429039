// The dedication tables: equipment_dedication and the whitelist and
// blacklist readers, with their recipe selection and row checks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "input/DedicationListReader.h"
#include "input/EquipmentDedicationReader.h"
#include "model/DedicationEntry.h"
#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Product.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Stage.h"

namespace dedication_readers_test {

namespace {

// Nine columns, so a full row has eight commas. Tests that need a missing or optional column spell
// out their own header instead.
const char* const kListHeader =
    "FAB,EQPT_ID,EQPT_GROUP_NAME,RECIPE,PRODUCT,STAGE,START_TIME,END_TIME,ROUTE\n";

// Tests share one small model: tools E1 and E2, group G1 with recipes GR1 and GR2, product P1,
// route R1 and stage ST1, all in fab FAB. Names such as NOEQ or NORECIPE are deliberately absent
// from it. Neither tool has recipes until a test dedicates it, so what a selector picks depends on
// what the test read before.
class DedicationReadersTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    // The default location used for the group below comes from these objects, so they have to
    // exist first.
    Model().CreateDefaultObjects();
    // Must precede the AddGroupRecipe calls at the end, because Manager() dereferences this
    // pointer without a check.
    Model().SetDedicationManager(std::make_unique<DedicationManager>(&Model()));
    // Dates are day first: this window runs from 1 January to 1 February, 31 days of 86400
    // seconds, which is the 2678400 in the expected entries.
    const auto window = SetRunWindow("01/01/2024 00:00:00", "01/02/2024 00:00:00");
    start_ = window.first;
    end_ = window.second;
    Fab* fab = Model().FindOrAddFab("FAB");
    group_ = new EquipmentGroup(Model().GetDefaultLocation(), fab, "G1");
    Model().AddEquipmentGroup(group_);
    Model().AppendToList(group_);
    for (const char* name : {"E1", "E2"}) {
      auto* equipment = new Equipment(name);
      equipment->SetFab(fab);
      Model().AddEquipment(equipment);
      Model().AppendToList(equipment);
    }
    // The names are picked for the selector test: XABY has AB in the middle, ABQ also contains AB
    // but is never dedicated to E1, and *ABC begins with the wildcard character. The order matters
    // too, since the recipes of a selection are expected in id order.
    for (const char* name : {"XABY", "QQQ", "ABQ", "*ABC", "GR1", "GR2"}) {
      Model().FindOrAddRecipe(name);
    }
    auto* product = new Product("P1", nullptr, nullptr, 0);
    Model().AddProduct(product);
    Model().AppendToList(product);
    auto* route = new Route("R1", fab);
    Model().AddRoute(route);
    Model().AppendToList(route);
    Model().FindOrAddStage("ST1");
    // GR2 goes in before GR1, against the order of creation, so an expected GR1 before GR2 cannot
    // come from the order of insertion.
    Manager().AddGroupRecipe(group_, Model().FindRecipe("GR2"));
    Manager().AddGroupRecipe(group_, Model().FindRecipe("GR1"));
  }

  static DedicationManager& Manager() { return *Model().GetDedicationManager(); }
  // Writes the text as a new file of the table and runs the matching reader over it. The file
  // number counts over all tables of a test, so the second call makes table_2.csv even for another
  // table; expected messages rely on this. The result has code -1 when the reader came to its end
  // and 2 when it stopped the run.
  RunResult ReadTable(TableId table, const std::string& text) {
    AddTable(table, "table_" + std::to_string(++files_) + ".csv", text);
    return Run([table] {
      if (table == TABLE_EQUIPMENT_DEDICATION) {
        EquipmentDedicationReader::Read(Model());
      } else if (table == TABLE_EQUIPMENT_DEDICATION_WHITELIST) {
        DedicationListReader::ReadWhitelist(Model());
      } else {
        // Every table other than the two above ends up here, so a test for a further table needs a
        // branch of its own.
        DedicationListReader::ReadBlacklist(Model());
      }
    });
  }
  // Dedicates E1 to XABY and QQQ.
  void DedicateE1() {
    // A failed ASSERT leaves only this helper, not the test that called it. The REMARK column has
    // to be in the header although its cells may be empty.
    ASSERT_EQ(ReadTable(TABLE_EQUIPMENT_DEDICATION, "EQPT_ID,RECIPE,REMARK\nE1,XABY,\nE1,QQQ,x\n").code, -1);
  }
  // Every entry made so far, in the order made: "<W|B> recipe subject
  // product stage route start-end" (times relative to the run's start).
  std::vector<std::string> Entries() const {
    std::vector<std::string> found;
    // The pending changes pile up over all reads of a test, so entries of a whitelist read first
    // stand before those of a blacklist read after it.
    for (const DedicationEntry* entry : Manager().GetPendingChanges()) {
      // An entry is for a tool or for a group; a null equipment means that the group is set.
      const std::string subject = entry->GetEquipment() != nullptr
                                      ? entry->GetEquipment()->GetName()
                                      : "group " + entry->GetGroup()->GetName();
      found.push_back(std::string(entry->IsWhitelist() ? "W " : "B ") +
                      entry->GetRecipe()->GetName() + " " + subject + " " +
                      entry->GetProduct()->GetName() + " " + entry->GetStage()->GetName() + " " +
                      entry->GetRoute()->GetName() + " " +
                      std::to_string(entry->GetStart() - start_) + "-" +
                      std::to_string(entry->GetEnd() - start_));
    }
    return found;
  }

  // Set in SetUp; start_ is the zero point of the times that Entries() prints.
  EquipmentGroup* group_ = nullptr;
  int64_t start_ = 0;
  int64_t end_ = 0;
  int files_ = 0;
};

TEST_F(DedicationReadersTest, EquipmentDedicationFillsTheRecipeSetsAndTheDedicatedEquipment) {
  const RunResult result = ReadTable(TABLE_EQUIPMENT_DEDICATION,
                                     "EQPT_ID,RECIPE,REMARK\n"
                                     "E1,XABY,\n"
                                     "E1,XABY,again\n"
                                     "E1,NORECIPE,\n"
                                     "E2,*,\n"
                                     "NOEQ,QQQ,\n");
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");
  const DedicationManager::RecipeSet e1 = Manager().GetEquipmentRecipes(Model().FindEquipment("E1"));
  // One recipe is left of three E1 rows: the repeated XABY row adds nothing and the unknown
  // NORECIPE is dropped without a message.
  ASSERT_EQ(e1.size(), 1u);
  EXPECT_EQ((*e1.begin())->GetName(), "XABY");
  // E2 is dedicated, but to no recipe: it cannot stand for a group that has
  // recipes.
  EXPECT_TRUE(Manager().GetEquipmentRecipes(Model().FindEquipment("E2")).empty());
  EXPECT_FALSE(Manager().CheckHomogeneous(Model().FindEquipment("E2"), group_));
  EXPECT_FALSE(Exists("equipment_dedication.warning"));
}

TEST_F(DedicationReadersTest, MandatoryColumnsStopTheRunOptionalOnesMayBeMissing) {
  const RunResult no_remark = ReadTable(TABLE_EQUIPMENT_DEDICATION, "EQPT_ID,RECIPE\nE1,XABY\n");
  EXPECT_EQ(no_remark.code, 2);
  EXPECT_EQ(no_remark.output, MissingColumnStop(Folder() + "/table_1.csv", "REMARK"));

  // EQPT_GROUP_NAME, STAGE and ROUTE are missing here as well, yet the stop names END_TIME, the
  // only mandatory one absent.
  const RunResult no_end = ReadTable(TABLE_EQUIPMENT_DEDICATION_BLACKLIST,
                                     "FAB,EQPT_ID,RECIPE,PRODUCT,START_TIME\nFAB,E1,GR1,*,\n");
  EXPECT_EQ(no_end.code, 2);
  EXPECT_EQ(no_end.output, MissingColumnStop(Folder() + "/table_2.csv", "END_TIME"));

  // No EQPT_GROUP_NAME, STAGE or ROUTE column: accepted, and the row is for
  // every stage and route.
  const RunResult lean = ReadTable(TABLE_EQUIPMENT_DEDICATION_WHITELIST,
                                   "FAB,EQPT_ID,RECIPE,PRODUCT,START_TIME,END_TIME\n"
                                   "FAB,E1,GR1,*,,\n");
  ASSERT_EQ(lean.code, -1) << lean.output;
  // Empty times become the start and end of the run window, and absent stage and route columns
  // give the DEFAULT_NO_VALUE objects. The single entry also shows that the stopped blacklist read
  // left none behind.
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "W GR1 E1 * DEFAULT_NO_VALUE DEFAULT_NO_VALUE 0-2678400"}));
}

TEST_F(DedicationReadersTest, RecipeSelectorsPickFromTheSubjectsRecipes) {
  // Has to come before the whitelist is read, because selectors are resolved against the recipes
  // E1 has at that moment.
  DedicateE1();
  // Each row has a product, stage or period of its own, so no two rows
  // share a key and every selected recipe makes an entry.
  const RunResult result = ReadTable(TABLE_EQUIPMENT_DEDICATION_WHITELIST,
                                     std::string(kListHeader) +
                                         "FAB,E2,,*,*,,,,\n"          // E2 has no recipes: none
                                         "FAB,E1,,*,P1,,,,\n"         // both, in id order
                                         "FAB,E1,,AB*ignored,*,,,,\n" // contains AB: XABY only
                                         "FAB,E1,,*ABC,*,ST1,,,\n"    // a plain name
                                         "FAB,E1,,ABQ,P1,ST1,,,\n"    // a plain name, not E1's
                                         "FAB,E1,,NORECIPE,*,,,,\n"   // none
                                         "FAB,,G1,*,*,,,,\n"          // the group's recipes
                                         "FAB,E2,G1,GR*,*,,,,\n"      // E2 wins over G1: none
                                         "FAB,NOEQ,G1,G*,P1,,,,R1\n"  // G1's, by name
                                         "FAB,,NOGROUP,*,*,,,,\n");   // no subject
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");
  // Six of the ten rows make these nine entries. A lone * takes all recipes of the subject, text
  // before a later * is searched for anywhere in their names, and any other cell is one recipe by
  // its full name, which the subject need not have. The group counts only if the tool is unknown:
  // NOEQ falls back to G1, while E2 is found and gives nothing.
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "W XABY E1 P1 DEFAULT_NO_VALUE DEFAULT_NO_VALUE 0-2678400",
                           "W QQQ E1 P1 DEFAULT_NO_VALUE DEFAULT_NO_VALUE 0-2678400",
                           "W XABY E1 * DEFAULT_NO_VALUE DEFAULT_NO_VALUE 0-2678400",
                           "W *ABC E1 * ST1 DEFAULT_NO_VALUE 0-2678400",
                           "W ABQ E1 P1 ST1 DEFAULT_NO_VALUE 0-2678400",
                           "W GR1 group G1 * DEFAULT_NO_VALUE DEFAULT_NO_VALUE 0-2678400",
                           "W GR2 group G1 * DEFAULT_NO_VALUE DEFAULT_NO_VALUE 0-2678400",
                           "W GR1 group G1 P1 DEFAULT_NO_VALUE R1 0-2678400",
                           "W GR2 group G1 P1 DEFAULT_NO_VALUE R1 0-2678400",
                       }));
}

// Both readers get the same seven rows, so any difference in the entries comes from the list and
// not from the data.
TEST_F(DedicationReadersTest, RowChecksOfBothLists) {
  const std::string rows =
      "FAB,E1,,GR1,*,NOSTAGE,,,\n"                                   // stage: list decides
      "FAB,E1,,GR1,P1,,02/01/2024 00:00:00,01/01/2024 12:00:00,\n"    // end before start
      "FAB,E1,,GR1,P1,,02/01/2024 00:00:00,02/01/2024 00:00:00,\n"    // one instant: kept
      "NOFAB,E1,,GR1,*,,,,\n"                                         // unknown fab
      "FAB,E1,,GR1,NOPRODUCT,,,,\n"                                   // unknown product
      "FAB,E1,,GR1,*,,,,NOROUTE\n"                                    // unknown route
      ",E1,,GR2,*,,,,\n";                                             // default fab
  const RunResult white =
      ReadTable(TABLE_EQUIPMENT_DEDICATION_WHITELIST, std::string(kListHeader) + rows);
  const RunResult black =
      ReadTable(TABLE_EQUIPMENT_DEDICATION_BLACKLIST, std::string(kListHeader) + rows);
  ASSERT_EQ(white.code, -1) << white.output;
  ASSERT_EQ(black.code, -1) << black.output;
  // The whitelist keeps three rows and the blacklist two. An unknown stage is the one difference:
  // the whitelist takes the row with the default stage, the blacklist drops it. The second row
  // would run from 86400 to 43200 and is dropped by both, while 86400-86400 stays.
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "W GR1 E1 * DEFAULT_NO_VALUE DEFAULT_NO_VALUE 0-2678400",
                           "W GR1 E1 P1 DEFAULT_NO_VALUE DEFAULT_NO_VALUE 86400-86400",
                           "W GR2 E1 * DEFAULT_NO_VALUE DEFAULT_NO_VALUE 0-2678400",
                           "B GR1 E1 P1 DEFAULT_NO_VALUE DEFAULT_NO_VALUE 86400-86400",
                           "B GR2 E1 * DEFAULT_NO_VALUE DEFAULT_NO_VALUE 0-2678400",
                       }));
}

TEST_F(DedicationReadersTest, BadDateStopsTheRunButOnlyOnARowThatGetsThatFar) {
  const RunResult result = ReadTable(TABLE_EQUIPMENT_DEDICATION_WHITELIST,
                                     std::string(kListHeader) +
                                         "NOFAB,E1,,GR1,*,,1/2,,\n"
                                         "FAB,E1,,GR1,*,,1/2,,\n");
  EXPECT_EQ(result.code, 2);
  // Lines count from the header as 1, so 3 is the second data row. The first holds the same bad
  // date, but its unknown fab drops it before the date is looked at.
  EXPECT_EQ(result.output, BadDateStop(Folder() + "/table_1.csv", 3, "START_TIME", "1/2"));
}

}  // namespace

}  // namespace dedication_readers_test
