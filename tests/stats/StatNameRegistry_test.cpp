#include "stats/StatNameRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace stat_name_registry_test {

namespace {

// The handle of a pair must read what Get reads after every change to the
// registry: a remembered handle that outlives a replacement of its name, a
// growth of the table or a clear would print a stale name.
TEST(StatNameRegistryTest, HandlesReadWhatGetReads) {
  StatNameRegistry registry;
  enum Op { SET, ASK, CLEAR };
  struct Case {
    const char* what;
    Op op;
    int32_t kind;
    int32_t id;
    const char* name;  // SET: the new name; ASK: what both must read
  };
  constexpr int32_t kStep = STAT_NAME_STEP;
  constexpr int32_t kRecipe = STAT_NAME_RECIPE;
  constexpr int32_t kFar = StatNameRegistry::DENSE_ID_LIMIT;
  const Case cases[] = {
      {"nothing registered", ASK, kStep, 3, ""},
      {"register step 3", SET, kStep, 3, "S3"},
      {"step 3", ASK, kStep, 3, "S3"},
      {"step 3 again, remembered", ASK, kStep, 3, "S3"},
      {"step 1, below it, unregistered", ASK, kStep, 1, ""},
      {"register step 1", SET, kStep, 1, "S1"},
      {"step 1 once registered", ASK, kStep, 1, "S1"},
      {"rename step 3, same length", SET, kStep, 3, "S4"},
      {"step 3 renamed", ASK, kStep, 3, "S4"},
      {"rename step 3, longer", SET, kStep, 3, "S3 with a name past the short buffer"},
      {"step 3 renamed again", ASK, kStep, 3, "S3 with a name past the short buffer"},
      {"same id in another kind", ASK, kRecipe, 3, ""},
      {"register step 9, past the handles", SET, kStep, 9, "S9"},
      {"step 9", ASK, kStep, 9, "S9"},
      {"a name that reads NULL", SET, kRecipe, 2, "NULL"},
      {"recipe 2", ASK, kRecipe, 2, "NULL"},
      {"negative id", ASK, kStep, -1, ""},
      {"register the negative id", SET, kStep, -1, "minus"},
      {"negative id once registered", ASK, kStep, -1, "minus"},
      {"another negative id", ASK, kStep, -2, ""},
      {"id past the dense table", SET, kStep, kFar, "far"},
      {"far step", ASK, kStep, kFar, "far"},
      {"rename far step", SET, kStep, kFar, "fat"},
      {"far step renamed", ASK, kStep, kFar, "fat"},
      {"kind past the known ones", SET, STAT_NAME_KIND_COUNT, 1, "odd"},
      {"odd kind", ASK, STAT_NAME_KIND_COUNT, 1, "odd"},
      {"clear", CLEAR, 0, 0, nullptr},
      {"step 3 after the clear", ASK, kStep, 3, ""},
      {"far step after the clear", ASK, kStep, kFar, ""},
      {"register step 3 anew", SET, kStep, 3, "S3"},
      {"step 3 anew", ASK, kStep, 3, "S3"},
  };
  for (const Case& c : cases) {
    switch (c.op) {
      case SET:
        registry.Set(c.kind, c.id, c.name);
        break;
      case CLEAR:
        registry.Clear();
        break;
      case ASK: {
        const StatText text = registry.GetText(c.kind, c.id);
        EXPECT_EQ(registry.Get(c.kind, c.id), c.name) << c.what;
        EXPECT_EQ(text.Str(), c.name) << c.what;
        EXPECT_EQ(text.IsNull(), std::string(c.name) == "NULL") << c.what;
        EXPECT_FALSE(text.IsUnset()) << c.what;
        break;
      }
    }
  }
}

// A handle stays readable, with the text it was given, after its name has
// been replaced and the registry cleared: step records keep handles for as
// long as the lot waits.
TEST(StatNameRegistryTest, HandleOutlivesItsNameAndTheClear) {
  StatNameRegistry registry;
  registry.Set(STAT_NAME_ROUTE, 0, "R0");
  const StatText before = registry.GetText(STAT_NAME_ROUTE, 0);
  registry.Set(STAT_NAME_ROUTE, 0, "R1");
  registry.Clear();
  EXPECT_EQ(before.Str(), "R0");
  // Equal names share one copy, whichever pair they were asked under.
  registry.Set(STAT_NAME_ROUTE, 5, "R0");
  EXPECT_EQ(&registry.GetText(STAT_NAME_ROUTE, 5).Str(), &before.Str());
}

}  // namespace

}  // namespace stat_name_registry_test
