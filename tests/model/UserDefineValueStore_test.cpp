#include "model/UserDefineValueStore.h"

#include <gtest/gtest.h>

#include <string>

#include "model/ModelData.h"

namespace user_define_value_store_test {

namespace {

class UserDefineValueStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }

  UserDefineValueStore& store_ = *UserDefineValueStore::Instance();
};

TEST_F(UserDefineValueStoreTest, KeywordsMapToTheirScopesAndAnythingElseToGlobal) {
  const struct {
    const char* keyword;
    int scope;
    bool known;
  } cases[] = {
      {"LOT", 0, true},        {"EQUIPMENT", 1, true}, {"OPERATION", 2, true},
      {"RECIPE", 3, true},     {"GLOBAL", 4, true},    {"EG", 5, true},
      {"PRODUCT", 6, true},    {"TW", 7, true},        {"PRODUCT_GROUP", 8, true},
      {"Lot", 4, false},       {"", 4, false},         {"LOT ", 4, false},
      {"PRODUCT_GRO", 4, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UserDefineValueStore::ScopeOf(c.keyword), c.scope) << '"' << c.keyword << '"';
    EXPECT_EQ(UserDefineValueStore::IsScopeKeyword(c.keyword), c.known) << '"' << c.keyword << '"';
  }
}

TEST_F(UserDefineValueStoreTest, GetValueFallsBackToTheStarEntryOnlyForAnEntityWithoutEntry) {
  store_.Set("*", SCOPE_EQUIPMENT, "K", "5");
  store_.Set("EQ1", SCOPE_EQUIPMENT, "OTHER", "x");
  store_.Set("EQ2", SCOPE_EQUIPMENT, "K", "7");
  store_.Set("", SCOPE_EQUIPMENT, "K", "empty-name");
  store_.Set("L1", SCOPE_LOT, "K", "lot");
  const struct {
    int scope;
    const char* name;
    const char* key;
    const char* expected;
  } cases[] = {
      {SCOPE_EQUIPMENT, "EQ9", "K", "5"},   // no entry: the "*" entry answers
      {SCOPE_EQUIPMENT, "EQ1", "K", ""},    // own entry without the key: no fallback
      {SCOPE_EQUIPMENT, "EQ2", "K", "7"},   // own value
      {SCOPE_EQUIPMENT, "", "K", ""},       // the empty name answers nothing
      {SCOPE_EQUIPMENT, "EQ9", "NEVER", ""},  // a key stored nowhere
      {SCOPE_LOT, "L2", "K", ""},           // the lot scope has no "*" entry
      {SCOPE_RECIPE, "EQ2", "K", ""},       // a scope without entries
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store_.GetValue(c.scope, c.name, c.key), c.expected)
        << c.scope << " " << c.name << " " << c.key;
  }
}

TEST_F(UserDefineValueStoreTest, UpdateReplacesOnlyAnExistingValue) {
  EXPECT_FALSE(store_.Update("EQ1", "EQUIPMENT", "K", "1"));
  EXPECT_EQ(store_.GetValue(SCOPE_EQUIPMENT, "EQ1", "K"), "1");
  EXPECT_TRUE(store_.Update("EQ1", "EQUIPMENT", "K", "2"));
  EXPECT_EQ(store_.GetValue(SCOPE_EQUIPMENT, "EQ1", "K"), "2");

  // "Lot" is not the LOT keyword: the value lands in the global scope.
  EXPECT_FALSE(store_.Update("L1", "Lot", "K", "g"));
  EXPECT_TRUE(store_.GetLotValues("L1").empty());
  EXPECT_EQ(store_.GetValues("GLOBAL", "L1"), (UserDefineValueStore::Values{{"K", "g"}}));
  EXPECT_EQ(store_.GetValues("Lot", "L1"), (UserDefineValueStore::Values{{"K", "g"}}));

  // A later Set of the same name, scope and key wins.
  store_.Set("L1", SCOPE_LOT, "K", "first");
  store_.Set("L1", SCOPE_LOT, "K", "second");
  EXPECT_EQ(store_.GetLotValues("L1"), (UserDefineValueStore::Values{{"K", "second"}}));
}

TEST_F(UserDefineValueStoreTest, RemoveForgetsTheEntityButKeepsTheKeyKnown) {
  store_.Set("*", SCOPE_EQUIPMENT, "K", "5");
  store_.Set("EQ1", SCOPE_EQUIPMENT, "K", "1");
  EXPECT_FALSE(store_.Remove("EQ2", SCOPE_EQUIPMENT));
  EXPECT_FALSE(store_.Remove("EQ1", SCOPE_LOT));
  EXPECT_TRUE(store_.GetValues("EQUIPMENT", "EQ2").empty());

  EXPECT_TRUE(store_.Remove("EQ1", SCOPE_EQUIPMENT));
  EXPECT_TRUE(store_.GetValues("EQUIPMENT", "EQ1").empty());
  // Without its own entry the equipment now reads the "*" value.
  EXPECT_EQ(store_.GetValue(SCOPE_EQUIPMENT, "EQ1", "K"), "5");
  EXPECT_TRUE(store_.Remove("*", SCOPE_EQUIPMENT));
  EXPECT_EQ(store_.GetValue(SCOPE_EQUIPMENT, "EQ1", "K"), "");
}

}  // namespace

}  // namespace user_define_value_store_test
