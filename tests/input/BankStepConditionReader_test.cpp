#include "input/BankStepConditionReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "FlowControlTestSupport.h"
#include "model/BankStepCondition.h"

namespace bank_step_condition_reader_test {

namespace {

constexpr const char* kHeader = "FAB,ROUTE,STEP,IN_DAY,OUT_DAY\n";

class BankStepConditionReaderTest : public FlowControlTest {
 protected:
  RunResult Read(const std::string& rows) {
    AddTable(TABLE_BANK_STEP_CONDITION, "bank_step_condition.csv", kHeader + rows);
    return Run([] { BankStepConditionReader::Read(Model()); });
  }
  // The step's condition as the run sees it (a lot with a long time left).
  static BankStepCondition* At(const Step* step) {
    return Model().GetBankStepCondition(step, INT64_MAX);
  }
  using FlowControlTest::At;
};

TEST_F(BankStepConditionReaderTest, ConvertsDaysAndFindsTheStep) {
  const RunResult read = Read(
      "FAB,R1,S1,1,0.5\n"
      "FAB,R1,S2,2,1\n"
      "FAB,R1,S5,1,1\n"
      "FAB,R1,S5,3,2\n"
      "FAB,R1,S6,0,1\n"
      "FAB,R1,S6,,1\n"
      "FAB,R1,S6,1,-1\n"
      "FAB,R1,S9,1,1\n"
      "FAB,R1,S6,1e300,1\n"
      ",R1,S6,1,1\n");
  ASSERT_EQ(read.code, -1);
  EXPECT_EQ(read.output, InFolder("$FOLDER/bank_step_condition.csv line 10 column IN_DAY : "
                                  "value 1e300 cannot be represented, row skipped\n"));
  const BankStepCondition* s1 = At(At("S1"));
  ASSERT_NE(s1, nullptr);
  EXPECT_EQ(s1->GetInDays(), 86400);
  EXPECT_EQ(s1->GetOutDays(), 43200);
  // S2 is met through its first sub-step, which takes the condition.
  ASSERT_NE(At(At("S2", "A")), nullptr);
  EXPECT_EQ(At(At("S2", "A"))->GetInDays(), 2 * 86400);
  EXPECT_EQ(At(At("S2", "B")), nullptr);
  // Two rows for S5: both are built (ids 2 and 3), the step holds the second.
  ASSERT_NE(At(At("S5")), nullptr);
  EXPECT_EQ(At(At("S5"))->GetInDays(), 3 * 86400);
  EXPECT_EQ(At(At("S5"))->GetId(), 3);
  // IN_DAY 0 or empty, a negative OUT_DAY, an unknown step, an empty FAB
  // (no fab "DEFAULT_NO_VALUE" holds R1).
  EXPECT_EQ(At(At("S6")), nullptr);
  EXPECT_TRUE(Model().GetOption(OPTION_BANK_STEP));
}

TEST_F(BankStepConditionReaderTest, ATableOfSkippedRowsLeavesBankingOff) {
  Model().SetOption(OPTION_BANK_STEP, true);
  ASSERT_EQ(Read("FAB,R1,S1,0,1\nFAB,R9,S1,1,1\n").code, -1);
  EXPECT_FALSE(Model().GetOption(OPTION_BANK_STEP));
}

}  // namespace

}  // namespace bank_step_condition_reader_test
