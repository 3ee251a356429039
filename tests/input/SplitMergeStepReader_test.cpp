/*
 * Checks the second pass over the process_flow table, which turns the split and merge columns into
 * SplitRule objects. The main pass, ReadFlow, comes first: it builds the route steps that index_
 * looks up and turns on OPTION_SPLIT when a row gives a split rate. ReadPass then reads the table
 * again, ties the rules to alternative steps and appends to the same process_flow.warning. Steps
 * are compared by address, so expected and actual pointers both come from the one model.
 */
#include "input/SplitMergeStepReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProcessFlowTestSupport.h"
#include "model/RandomVariable.h"
#include "model/SplitRule.h"

namespace split_merge_step_reader_test {

namespace {

// Written once for each file of the pass, even when no row of that file is refused.
constexpr const char* kMarker = "==============SPLIT_MERGE_STEP===========\n";

class SplitMergeStepTest : public ProcessFlowTest {
 protected:
  RunResult ReadPass() {
    return Run([this] { SplitMergeStepReader::Read(Model(), index_); });
  }
  // The first alternative step of the route step (named by its step and,
  // under several route steps, its sub-step).
  Step* AlternativeOf(const std::string& step, const std::string& sub_step = "") const {
    // Neither lookup is checked for null, so the step and sub-step must exist in R1.
    const Step* head = index_.FindHeadStep(RouteNamed("R1"), step);
    const Step* route_step = sub_step.empty() ? head->GetFirstMember() : head->FindMember(sub_step);
    return route_step->ViewSubSteps().front();
  }
  Step* RouteStep(const std::string& step, const std::string& sub_step) const {
    return index_.FindHeadStep(RouteNamed("R1"), step)->FindMember(sub_step);
  }
};

// tests/fixtures/split_merge_steps: R1 = A .. F, Y, M (sub-steps S1, S2), Z
// with one split row per step (two for Z); R2 holds cells that cannot be
// represented and a row the main pass rejected.
TEST_F(SplitMergeStepTest, AcceptedRowsBecomeRulesOfTheirAlternativeStep) {
  WarningFileOn();
  AddFixtureTable(TABLE_PROCESS_FLOW, "split_merge_steps/process_flow.csv");
  ASSERT_EQ(ReadFlow().code, -1);
  ASSERT_TRUE(Model().GetOption(OPTION_SPLIT));
  const RunResult result = ReadPass();
  ASSERT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  Step* m1 = RouteStep("M", "S1");
  Step* m2 = RouteStep("M", "S2");
  Step* z = index_.FindHeadStep(RouteNamed("R1"), "Z")->GetFirstMember();
  // Expected rules in the order of their rows, which is also the order of their ids. The split
  // step is an alternative step, while the merge step is a route step, one level above; a null
  // merge step stands for a permanent split.
  const struct {
    const char* label;
    double rate;
    int size;
    Step* split_step;
    Step* merge_step;
  } rules[] = {
      {"no merge sub-step: the last route step of M", 0.5, 5, AlternativeOf("A"), m2},
      {"empty MERGE_STEP: permanent", 0.5, 3, AlternativeOf("F"), nullptr},
      {"merge sub-step S1", 0.5, 3, AlternativeOf("Y"), m1},
      {"unknown MERGE_STEP: permanent", 0.5, 3, AlternativeOf("M", "S1"), nullptr},
      {"merge at its own route step", 0.5, 2, AlternativeOf("Z"), z},
      {"second row of Z", 0.25, 1, AlternativeOf("Z"), nullptr},
  };
  const std::vector<SplitRule*>& all = Model().ViewAllSplitRules();
  ASSERT_EQ(all.size(), std::size(rules));
  EXPECT_EQ(Model().GetSplitRule(0), nullptr);
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(rules[i].label);
    const SplitRule* rule = all[i];
    // Ids count from 1: the rule at index 0 has id 1, and id 0 finds nothing.
    EXPECT_EQ(rule->GetId(), static_cast<int>(i) + 1);
    EXPECT_EQ(Model().GetSplitRule(rule->GetId()), rule);
    ASSERT_NE(rule->GetSplitRate(), nullptr);
    EXPECT_EQ(rule->GetSplitRate()->GetNominalValue(), rules[i].rate);
    EXPECT_EQ(rule->GetSplitSize(), rules[i].size);
    EXPECT_EQ(rule->GetSplitStep(), rules[i].split_step);
    EXPECT_EQ(rule->GetMergeStep(), rules[i].merge_step);
  }
  // The step keeps the later of its two rules; rate 0 or below, size empty
  // or 0, a merge step before the split step: no rule.
  EXPECT_EQ(AlternativeOf("Z")->GetSplitRule(), all.back());
  EXPECT_EQ(AlternativeOf("A")->GetSplitRule(), all.front());
  for (const char* step : {"B", "C", "D", "E"}) {
    EXPECT_EQ(AlternativeOf(step)->GetSplitRule(), nullptr) << step;
  }
  EXPECT_EQ(AlternativeOf("M", "S2")->GetSplitRule(), nullptr);

  const std::string path = FixturePath("split_merge_steps/process_flow.csv");
  EXPECT_EQ(ReadFile("process_flow.warning"),
            "\n" + path + "\n" + kMarker + path +
                " line 13 column SPLIT_RATE : value 1e999 cannot be represented, row skipped\n" +
                path +
                " line 14 column SPLIT_SIZE : value 99999999999 cannot be represented, row "
                "skipped\n");
}

TEST_F(SplitMergeStepTest, HeaderWithoutMergeSubStepMergesAtTheLastRouteStep) {
  // Row A splits at rate 1 with size 5 and names only M, whose route steps are S1 and S2, so the
  // rule must merge at S2.
  AddFlow("flow.csv", Header({"ROUTE", "STEP", "SUB_STEP", "EQPT_GROUP_NAME", "SPLIT_RATE",
                              "SPLIT_SIZE", "MERGE_STEP"}) +
                          "\nR1,A,,G1,1,5,M\nR1,M,S1,G1\nR1,M,S2,G1\n");
  ASSERT_EQ(ReadFlow().code, -1);
  ASSERT_EQ(ReadPass().code, -1);
  ASSERT_NE(AlternativeOf("A")->GetSplitRule(), nullptr);
  EXPECT_EQ(AlternativeOf("A")->GetSplitRule()->GetMergeStep(), RouteStep("M", "S2"));
}

// Two files; the second one's row has the split rate given.
class SplitMergeFilesTest : public SplitMergeStepTest {
 protected:
  std::string ReadTwoFiles(const std::string& split_rate) {
    WarningFileOn();
    AddFlow("first.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME"}) + "\nR1,A,G1\nR1,B,G1\n");
    AddFlow("second.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "SPLIT_RATE", "SPLIT_SIZE"}) +
                              "\nR1,B,G1," + split_rate + ",5\n");
    EXPECT_EQ(ReadFlow().code, -1);
    // Kept to cut off what the main pass wrote. The second pass has to append: if it replaced the
    // file with a shorter one, substr would throw.
    const std::string main_pass = ReadFile("process_flow.warning");
    EXPECT_EQ(ReadPass().code, -1);
    return ReadFile("process_flow.warning").substr(main_pass.size());
  }
};

TEST_F(SplitMergeFilesTest, WithoutSplitRateThePassDoesNothing) {
  // An empty SPLIT_RATE cell does not count as a split rate, so the option stays off and not even
  // a marker is written.
  EXPECT_EQ(ReadTwoFiles(""), "");
  EXPECT_FALSE(Model().GetOption(OPTION_SPLIT));
  EXPECT_TRUE(Model().ViewAllSplitRules().empty());
}

TEST_F(SplitMergeFilesTest, EachFileAppendsTheMarker) {
  // first.csv gives no rule yet gets its marker; the one rule comes from step B in second.csv.
  EXPECT_EQ(ReadTwoFiles("1"), std::string(kMarker) + kMarker);
  EXPECT_EQ(Model().ViewAllSplitRules().size(), 1u);
}

TEST_F(SplitMergeStepTest, MissingMandatoryColumnEndsTheRun) {
  // Set by hand because the main pass is not run here; with the option off the pass would do
  // nothing and the column would not be missed.
  Model().SetOption(OPTION_SPLIT, true);
  std::string header = Header({"ROUTE", "STEP", "EQPT_GROUP_NAME"});
  // Header puts MERGE_STEP in although it was not asked for, so it is cut out again. If the text
  // were absent, find would give npos and erase would throw.
  header.erase(header.find(",MERGE_STEP"), std::string(",MERGE_STEP").size());
  AddFlow("flow.csv", header + "\nR1,A,G1\n");
  const RunResult result = ReadPass();
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/flow.csv", "MERGE_STEP"));
  EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
}

}  // namespace

}  // namespace split_merge_step_reader_test
