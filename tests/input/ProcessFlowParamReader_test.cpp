#include "input/ProcessFlowParamReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProcessFlowTestSupport.h"
#include "input/BranchGroupReader.h"
#include "model/StepFinder.h"

namespace process_flow_param_reader_test {

namespace {

using Params = std::vector<double>;

class ProcessFlowParamTest : public ProcessFlowTest {
 protected:
  // The flow of tests/fixtures/flow_param: R1 = A, a branch group BG with
  // options O1 (C, rate 0.3) and O2 (D.S1, D.S2, rate 0.7), E, every other
  // step a group of its own; R2 = P, Q from a file without the branch
  // columns, so outside branch groups. Stages ST1 .. ST4, D's two sub-steps
  // share ST3.
  void ReadFlowWithBranches() {
    AddFixtureTable(TABLE_PROCESS_FLOW, "flow_param/process_flow.csv");
    AddFixtureTable(TABLE_PROCESS_FLOW, "flow_param/process_flow_plain.csv");
    const RunResult result = Run([this] {
      ProcessFlowReader::Read(Model(), index_);
      BranchGroupReader::Read(Model(), index_);
    });
    ASSERT_EQ(result.code, -1) << result.output;
  }
  RunResult ReadParams() {
    return Run([] { ProcessFlowParamReader::Read(Model()); });
  }

  Step* Find(const std::string& route, const std::string& step,
             const std::string& sub_step = kNoSubStep) const {
    return FindStep(RouteNamed(route), step, sub_step);
  }
};

TEST_F(ProcessFlowParamTest, ParametersAreSummedAlongTheRouteWeightedByOptionRates) {
  ReadFlowWithBranches();
  AddFixtureTable(TABLE_PROCESS_FLOW_PARAM, "flow_param/process_flow_param.csv");
  const RunResult result = ReadParams();
  ASSERT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  Step* a = Find("R1", "A");
  Step* c = Find("R1", "C");
  Step* d1 = Find("R1", "D");  // the empty SUB_STEP named the first sub-step
  Step* d2 = Find("R1", "D", "S2");
  Step* e = Find("R1", "E");
  Step* branch = index_.FindBranchGroupStep(RouteNamed("R1"), "BG");
  ASSERT_TRUE(a && c && d1 && d2 && e && branch);
  ASSERT_NE(d1, d2);

  // The rows' values; the rows of an unknown step, route or fab change
  // nothing.
  const struct {
    const char* label;
    const Step* step;
    Params params;
    Params running;
  } steps[] = {
      // Group A (rate 1) before the branch: Z = 5, 1.
      {"A", a, {5, 1, 0, 0, 0, 0}, {5, 1, 0, 0, 0, 0}},
      // Short row: the missing cells read 0. Running sums Z + 10, Z + 2.
      {"C in O1", c, {10, 2, 0, 0, 0, 0}, {15, 3, 0, 0, 0, 0}},
      {"D.S1 in O2", d1, {20, 3, 0, 0, 0, 0}, {25, 4, 0, 0, 0, 0}},
      // Same stage as D.S1: does not count and repeats its sums.
      {"D.S2 in O2", d2, {40, 0, 0, 0, 0, 0}, {25, 4, 0, 0, 0, 0}},
      // After the branch Z = 5 + 17, 1 + 2.7.
      {"E", e, {100, 0, 0, 0, 0, 0}, {122, 3.7, 0, 0, 0, 0}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.label);
    EXPECT_EQ(s.step->GetCycleTimeParams(), s.params);
    const Params running = s.step->GetSecondParams();
    ASSERT_EQ(running.size(), 6u);
    for (size_t j = 0; j < 6; ++j) EXPECT_DOUBLE_EQ(running[j], s.running[j]) << j;
    // Alternative steps take both.
    for (const Step* alternative : s.step->ViewSubSteps()) {
      EXPECT_EQ(alternative->GetCycleTimeParams(), s.params);
      EXPECT_EQ(alternative->GetSecondParams(), running);
    }
  }

  // The head step takes the row's values and the step's lead time and
  // workload.
  const Step* head_c = c->GetGroupStep();
  EXPECT_EQ(head_c->GetCycleTimeParams(), (Params{10, 2, 0, 0, 0, 0}));
  EXPECT_EQ(head_c->GetStandardLeadTime(), c->GetStandardLeadTime());
  EXPECT_EQ(head_c->GetWorkload(), c->GetWorkload());

  // The branch group: W = 0.3 x C + 0.7 x D.S1; its lead time is weighted the
  // same way; its stage is that of the last step walked (D.S2).
  const Params weighted = branch->GetCycleTimeParams();
  ASSERT_EQ(weighted.size(), 6u);
  EXPECT_DOUBLE_EQ(weighted[0], 17);
  EXPECT_DOUBLE_EQ(weighted[1], 2.7);
  EXPECT_DOUBLE_EQ(branch->GetStandardLeadTime(),
                   0.3 * c->GetStandardLeadTime() + 0.7 * d1->GetStandardLeadTime());
  EXPECT_EQ(branch->GetStage(), d2->GetStage());

  const Route* r1 = RouteNamed("R1");
  EXPECT_DOUBLE_EQ(r1->GetParam(0), 122);
  EXPECT_DOUBLE_EQ(r1->GetParam(1), 3.7);
  // Outside branch groups: six zero totals and no running sums.
  const Route* r2 = RouteNamed("R2");
  for (int j = 0; j < 6; ++j) EXPECT_EQ(r2->GetParam(j), 0.0) << j;
  EXPECT_EQ(Find("R2", "P")->GetCycleTimeParams(), (Params{7, 7, 7, 7, 7, 7}));
  EXPECT_TRUE(Find("R2", "P")->GetSecondParams().empty());

  // Summing again changes nothing.
  ProcessFlowParamReader::Accumulate(Model());
  EXPECT_DOUBLE_EQ(r1->GetParam(0), 122);
  EXPECT_DOUBLE_EQ(e->GetSecondParam(0), 122);
  EXPECT_DOUBLE_EQ(c->GetSecondParam(0), 15);
}

TEST_F(ProcessFlowParamTest, RowWithoutParameterColumnsGivesSixZeros) {
  ReadFlowWithBranches();
  AddTable(TABLE_PROCESS_FLOW_PARAM, "param.csv", "FAB,ROUTE,STEP,SUB_STEP\nFAB,R1,C,\n");
  ASSERT_EQ(ReadParams().code, -1);
  EXPECT_EQ(Find("R1", "C")->GetCycleTimeParams(), Params(6, 0.0));
  // Steps the table never names have no parameters and never count.
  EXPECT_TRUE(Find("R1", "A")->GetCycleTimeParams().empty());
  EXPECT_EQ(RouteNamed("R1")->GetParam(0), 0.0);
}

TEST_F(ProcessFlowParamTest, MissingKeyColumnEndsTheRun) {
  const struct {
    const char* header;
    std::string output;
  } cases[] = {
      {"ROUTE,STEP,SUB_STEP,CYCLE_TIME_P0", MissingColumnStop(Folder() + "/param.csv", "FAB")},
      {"FAB,ROUTE,STEP,CYCLE_TIME_P0", MissingColumnStop(Folder() + "/param.csv", "SUB_STEP")},
      {"FAB,STEP,CYCLE_TIME_P0", MissingColumnStop(Folder() + "/param.csv", "ROUTE")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    AddTable(TABLE_PROCESS_FLOW_PARAM, "param.csv", std::string(c.header) + "\nFAB,R1,A,,1\n");
    const RunResult result = ReadParams();
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
  }
}

}  // namespace

}  // namespace process_flow_param_reader_test
