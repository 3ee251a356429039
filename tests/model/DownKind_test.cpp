/*
 * Checks how the text of a down record turns into a kind code, and how a code turns back into its
 * keyword. Each text goes through the static KindOf functions and through constructed records, so
 * the two routes cannot drift apart. The expected codes differ between planned downs and failures
 * just in the fallback, 0 against 2. A capacity reduction has the kind DOWN_CR whatever its text
 * says.
 */
#include "model/DownKind.h"

#include <gtest/gtest.h>

#include <string>

#include "model/CapacityReduction.h"
#include "model/ModelData.h"
#include "model/ScheduledDown.h"
#include "model/UnscheduledDown.h"

namespace down_kind_test {

namespace {

class DownKindTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }
};

TEST_F(DownKindTest, DownTypeTextGivesTheKindOfEachRecord) {
  struct Case {
    const char* text;
    int scheduled;
    int unscheduled;
  };
  // TG, CR and unknown texts fall back: SD for a planned down, UD for a
  // failure. The match is exact and case-sensitive.
  const Case cases[] = {
      {"SD", 0, 0},  {"ENG", 1, 1}, {"UD", 2, 2},          {"NST", 3, 3},  {"TG", 0, 2},
      {"CR", 0, 2},  {"", 0, 2},    {"NOT_DEFINED", 0, 2}, {"nst", 0, 2},  {" SD", 0, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScheduledDown::KindOf(c.text), c.scheduled) << c.text;
    EXPECT_EQ(UnscheduledDown::KindOf(c.text), c.unscheduled) << c.text;
    const ScheduledDown planned(0, 0, 0, 0, nullptr, 0, 0, c.text, "", 0);
    EXPECT_EQ(planned.GetKind(), c.scheduled) << c.text;
    const UnscheduledDown failure(nullptr, nullptr, 0, 0, nullptr, 0, 0, c.text, "");
    EXPECT_EQ(failure.GetKind(), c.unscheduled) << c.text;
    const CapacityReduction reduction(nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, c.text, "");
    EXPECT_EQ(reduction.GetKind(), DOWN_CR) << c.text;
  }
}

TEST_F(DownKindTest, KindCodesNameTheirKeywords) {
  const char* names[] = {"SD", "ENG", "UD", "NST", "TG", "CR", "NOT_DEFINED"};
  // The index in names is the code itself, so 1 reads back as "ENG". The neighbours of the range,
  // -1 and 7, share the text of code 6.
  for (int kind = 0; kind < 7; ++kind) EXPECT_EQ(DownKindName(kind), names[kind]);
  EXPECT_EQ(DownKindName(-1), "NOT_DEFINED");
  EXPECT_EQ(DownKindName(7), "NOT_DEFINED");
}

}  // namespace

}  // namespace down_kind_test
