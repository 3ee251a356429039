#include "input/BranchGroupReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProcessFlowTestSupport.h"
#include "model/BranchOption.h"
#include "model/Distribution.h"
#include "model/RandomVariable.h"

namespace branch_group_reader_test {

namespace {

constexpr const char* kOptionMarker = "==============BRANCH_OPTION_STEP===========\n";
constexpr const char* kGroupMarker = "==============BRANCH_GROUP_STEP===========\n";

class BranchGroupTest : public ProcessFlowTest {
 protected:
  // The main pass, then the first `passes` branch passes.
  RunResult ReadPasses(int passes) {
    return Run([&] {
      ProcessFlowReader::Read(Model(), index_);
      if (passes > 0) BranchGroupReader::ReadBranchOptionSteps(Model(), index_);
      if (passes > 1) BranchGroupReader::ReadBranchGroupSteps(Model(), index_);
      if (passes > 2) BranchGroupReader::ReadNextBranchGroupSteps(Model(), index_);
    });
  }

  Step* Group(const std::string& name) const {
    return index_.FindBranchGroupStep(RouteNamed("R1"), name);
  }
  Step* Of(const std::string& step) const { return RouteStepOf(RouteNamed("R1"), step); }
  BranchOption* Option(const std::string& group, const std::string& option) const {
    return index_.FindBranchOption(RouteNamed("R1"), group, option);
  }
  static CustomVariable* Bins(const BranchOption* option) {
    return dynamic_cast<CustomVariable*>(option->GetChoice()->GetDistribution());
  }
  // The first alternative step of the route step.
  Step* AlternativeOf(const std::string& step) const { return Of(step)->ViewSubSteps().front(); }
};

// The example route S1 .. S6 with group G of options A (S2, S3; S3 jumps to
// group S6) and B (S4), in one file and split over two files: the groups are
// completed after each file over every group built so far, with the same
// result.
class BranchExampleTest : public BranchGroupTest,
                          public testing::WithParamInterface<std::vector<const char*>> {};

TEST_P(BranchExampleTest, GroupsBecomeTheRouteChainAndNextGroupJumpsAhead) {
  for (const char* file : GetParam()) AddFixtureTable(TABLE_PROCESS_FLOW, file);
  ASSERT_EQ(ReadPasses(2).code, -1);

  Step* ms1 = Group("S1");
  Step* mg = Group("G");
  Step* ms5 = Group("S5");
  Step* ms6 = Group("S6");
  ASSERT_TRUE(ms1 && mg && ms5 && ms6);
  EXPECT_EQ(FirstStepOfRoute(RouteNamed("R1")), ms1);
  // M(S1) -> M(G) -> M(S5) -> M(S6), at the positions of their first steps.
  const std::vector<Step*> chain = {nullptr, ms1, mg, ms5, ms6, nullptr};
  const int positions[] = {0, 1, 4, 5};
  for (size_t i = 1; i + 1 < chain.size(); ++i) {
    SCOPED_TRACE(chain[i]->GetName());
    EXPECT_EQ(chain[i]->GetPreviousStep(), chain[i - 1]);
    EXPECT_EQ(chain[i]->GetNextStep(), chain[i + 1]);
    EXPECT_EQ(chain[i]->GetPosition(), positions[i - 1]);
    EXPECT_EQ(chain[i]->GetStepType(), Step::kBranchGroup);
  }
  EXPECT_EQ(Of("S1")->GetNextStep(), mg);
  EXPECT_EQ(Of("S2")->GetPreviousStep(), ms1);
  EXPECT_EQ(Of("S4")->GetPreviousStep(), ms1);
  EXPECT_EQ(Of("S2")->GetNextStep(), Of("S3"));
  EXPECT_EQ(Of("S3")->GetNextStep(), ms5);
  EXPECT_EQ(Of("S4")->GetNextStep(), ms5);
  EXPECT_EQ(Of("S5")->GetNextStep(), ms6);
  // Alternative steps follow their route steps.
  EXPECT_EQ(AlternativeOf("S3")->GetNextStep(), ms5);
  EXPECT_EQ(AlternativeOf("S4")->GetPreviousStep(), ms1);

  BranchOption* a = Option("G", "A");
  BranchOption* b = Option("G", "B");
  EXPECT_EQ(mg->GetBranchGroups(), (std::vector<BranchOption*>{a, b}));
  EXPECT_EQ(a->GetFirstStep(), Of("S2"));
  EXPECT_EQ(a->GetLastStep(), Of("S3"));
  EXPECT_EQ(b->GetLastStep(), Of("S4"));
  EXPECT_EQ(a->GetGroupStep(), mg);
  ASSERT_NE(a->GetChoice(), nullptr);
  EXPECT_EQ(a->GetChoice(), b->GetChoice());
  EXPECT_DOUBLE_EQ(a->GetChoice()->GetNominalValue(), 1.0);
  EXPECT_EQ(Bins(a)->GetName(), "G");
  ASSERT_EQ(Bins(a)->GetBinCount(), 2);
  EXPECT_DOUBLE_EQ(Bins(a)->GetBin(0)->cumulative, 0.3);
  EXPECT_DOUBLE_EQ(Bins(a)->GetBin(1)->cumulative, 1.0);
  EXPECT_EQ(Bins(a)->GetBin(1)->low, b->GetId());
  // A step without branch cells is a group of its own, taken with rate 1.
  EXPECT_DOUBLE_EQ(Option("S1", "S1")->GetChoice()->GetNominalValue(), 1.0);

  // NEXT_BRANCH_GROUP: S3 and group G lead straight to M(S6), so option A
  // skips S5. Only S3's own alternative step follows; B's S4 does not.
  ASSERT_EQ(Run([&] { BranchGroupReader::ReadNextBranchGroupSteps(Model(), index_); }).code, -1);
  EXPECT_EQ(Of("S3")->GetNextStep(), ms6);
  EXPECT_EQ(AlternativeOf("S3")->GetNextStep(), ms6);
  EXPECT_EQ(mg->GetNextStep(), ms6);
  EXPECT_EQ(ms6->GetPreviousStep(), mg);
  EXPECT_EQ(Of("S4")->GetNextStep(), ms5);
  EXPECT_EQ(ms5->GetNextStep(), ms6);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BranchExampleTest,
    testing::Values(std::vector<const char*>{"branch_groups/process_flow.csv"},
                    std::vector<const char*>{"branch_groups_two_files/first.csv",
                                             "branch_groups_two_files/second.csv"}));

// --- headers and markers ---------------------------------------------------------

// One header of a single-file table and what the three passes make of it.
struct HeaderCase {
  const char* name;
  std::vector<std::string> columns;
  int code;
  std::string output;
  std::string markers;  // what the passes append to process_flow.warning
  bool options_listed;  // whether group A got its option
};

class BranchHeaderTest : public BranchGroupTest, public testing::WithParamInterface<HeaderCase> {};

TEST_P(BranchHeaderTest, EachPassChecksItsOwnColumnsAndMarksEveryFileItReads) {
  const HeaderCase& c = GetParam();
  WarningFileOn();
  // Every row names its cells up to the fourth column only.
  AddFlow("flow.csv", Header(c.columns) + "\nR1,A,G1,X\nR1,B,G1\n");
  const RunResult result = ReadPasses(3);
  EXPECT_EQ(result.code, c.code);
  EXPECT_EQ(result.output, InFolder(c.output));
  EXPECT_EQ(ReadFile("process_flow.warning"), "\n" + Folder() + "/flow.csv\n" + c.markers);
  const Step* a = Group("A");
  EXPECT_EQ(a != nullptr && !a->ViewBranchGroups().empty(), c.options_listed);
  if (!c.options_listed && result.code == -1) {
    // The route steps keep the links of the main pass.
    EXPECT_EQ(Of("A")->GetNextStep(), Of("B"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, BranchHeaderTest,
    testing::Values(
        HeaderCase{"EveryColumn",
                   {"ROUTE", "STEP", "EQPT_GROUP_NAME", "BRANCH_OPTION", "BRANCH_GROUP",
                    "BRANCH_RATE", "NEXT_BRANCH_GROUP", "WORK_CENTER"},
                   -1,
                   "",
                   std::string(kOptionMarker) + kGroupMarker + kGroupMarker,
                   true},
        // No branch pass reads the table: no marker at all.
        HeaderCase{"NoBranchGroup",
                   {"ROUTE", "STEP", "EQPT_GROUP_NAME", "BRANCH_OPTION", "BRANCH_RATE",
                    "WORK_CENTER"},
                   -1,
                   "",
                   "",
                   false},
        // The main pass made the group steps; they get no options.
        HeaderCase{"NoBranchRate",
                   {"ROUTE", "STEP", "EQPT_GROUP_NAME", "BRANCH_OPTION", "BRANCH_GROUP",
                    "WORK_CENTER"},
                   -1,
                   "",
                   "",
                   false},
        HeaderCase{"NoNextBranchGroup",
                   {"ROUTE", "STEP", "EQPT_GROUP_NAME", "BRANCH_OPTION", "BRANCH_GROUP",
                    "BRANCH_RATE", "WORK_CENTER"},
                   -1,
                   "",
                   std::string(kOptionMarker) + kGroupMarker,
                   true},
        // Mandatory for the branch passes, though not for the main pass.
        HeaderCase{"NoWorkCenter",
                   {"ROUTE", "STEP", "EQPT_GROUP_NAME", "BRANCH_OPTION", "BRANCH_GROUP",
                    "BRANCH_RATE"},
                   2,
                   MissingColumnStop("$FOLDER/flow.csv", "WORK_CENTER"),
                   "",
                   false}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// --- rates -------------------------------------------------------------------------

TEST_F(BranchGroupTest, RatesAreBinnedByOptionAndSummedAsGiven) {
  AddFlow("flow.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "BRANCH_GROUP",
                              "BRANCH_OPTION", "BRANCH_RATE", "WORK_CENTER"}) +
                          "\n"
                          "R1,A,G1,G,X,0.3\n"
                          "R1,B,G1,G,Y,0.5\n"
                          "R1,C,G1,H,X,0.7\n"
                          "R1,D,G1,H,Y,0.7\n"
                          "R1,E,G1,K,X,0.4\n"
                          "R1,F,G1,K,X,0.9\n"
                          "R1,I,G1,L,,0.3\n"
                          "R1,J,G1,M,X,-1\n"
                          "R1,K,G1,M,Y,0.2abc\n");
  ASSERT_EQ(ReadPasses(2).code, -1);
  struct Expected {
    const char* group;
    const char* option;
    double total;
    std::vector<double> cumulative;
  };
  const Expected cases[] = {
      {"G", "X", 0.8, {0.3, 1.0}},  // short of 1: a draw above 0.8 passes the group by
      {"H", "X", 1.4, {0.7, 1.0}},  // over 1: capped bins, the total as given
      {"K", "X", 0.4, {1.0}},       // only an option's first row counts
      {"L", "I", 1.0, {1.0}},       // no option: the STEP, rate 1 whatever the cell
      {"M", "X", -0.8, {0.5, 1.0}}, // -1 shares what is left; "0.2abc" reads 0.2
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.group);
    const BranchOption* option = Option(c.group, c.option);
    ASSERT_NE(option, nullptr);
    ASSERT_NE(option->GetChoice(), nullptr);
    EXPECT_DOUBLE_EQ(option->GetChoice()->GetNominalValue(), c.total);
    ASSERT_EQ(Bins(option)->GetBinCount(), static_cast<int>(c.cumulative.size()));
    for (size_t i = 0; i < c.cumulative.size(); ++i) {
      EXPECT_DOUBLE_EQ(Bins(option)->GetBin(static_cast<int>(i))->cumulative, c.cumulative[i]);
    }
  }
}

TEST_F(BranchGroupTest, RateThatCannotBeRepresentedDropsOnlyThatOption) {
  AddFlow("flow.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "BRANCH_GROUP",
                              "BRANCH_OPTION", "BRANCH_RATE", "WORK_CENTER"}) +
                          "\n"
                          "R1,A,G1,G,X,1e999\n"
                          "R1,B,G1,G,Y,0.5\n");
  const RunResult result = ReadPasses(2);
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, Folder() +
                               "/flow.csv line 2 column BRANCH_RATE : value 1e999 cannot be "
                               "represented, row skipped\n");
  EXPECT_EQ(Group("G")->GetBranchGroups(), std::vector<BranchOption*>{Option("G", "Y")});
  EXPECT_DOUBLE_EQ(Option("G", "Y")->GetChoice()->GetNominalValue(), 0.5);
  EXPECT_EQ(Option("G", "X")->GetChoice(), nullptr);
}

// --- rows the passes skip --------------------------------------------------------

TEST_F(BranchGroupTest, RowsTheMainPassRejectedAreSkippedButStillCounted) {
  WarningFileOn();
  // Line 2 is rejected (unknown group); resolving it would make step X.
  AddFlow("flow.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "BRANCH_GROUP",
                              "BRANCH_OPTION", "BRANCH_RATE", "NEXT_BRANCH_GROUP",
                              "WORK_CENTER"}) +
                          "\n"
                          "R1,A,G1\n"
                          "R1,X,NOGROUP,G,C,0.5,A\n"
                          "R1,B,G1,,,,A\n");
  ASSERT_EQ(ReadPasses(3).code, -1);
  EXPECT_EQ(index_.FindHeadStep(RouteNamed("R1"), "X"), nullptr);
  EXPECT_EQ(Option("G", "C"), nullptr);
  EXPECT_EQ(Group("G"), nullptr);
  EXPECT_EQ(Group("A")->GetNextStep(), Group("B"));
  // Line 3 is B's row: its NEXT_BRANCH_GROUP is read, but B ends the route.
  EXPECT_EQ(Of("B")->GetNextStep(), nullptr);
}

TEST_F(BranchGroupTest, NextBranchGroupChangesOnlyAStepThatLeadsElsewhere) {
  AddFlow("flow.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "BRANCH_GROUP",
                              "BRANCH_OPTION", "BRANCH_RATE", "NEXT_BRANCH_GROUP",
                              "WORK_CENTER"}) +
                          "\n"
                          "R1,S1,G1\n"
                          "R1,S2,G1,,,,S4\n"      // jumps over S3
                          "R1,S3,G1,,,,NOPE\n"    // no such group: nothing
                          "R1,S4,G1,,X,,S1\n"     // no group: looked up as S4;S4, not S4;X
                          "R1,S5,G1,,,,S1\n");    // ends the route: nothing
  ASSERT_EQ(ReadPasses(3).code, -1);
  EXPECT_EQ(Of("S2")->GetNextStep(), Group("S4"));
  EXPECT_EQ(Group("S2")->GetNextStep(), Group("S4"));
  EXPECT_EQ(Group("S4")->GetPreviousStep(), Group("S2"));
  EXPECT_EQ(Of("S3")->GetNextStep(), Group("S4"));
  EXPECT_EQ(Group("S3")->GetNextStep(), Group("S4"));
  EXPECT_EQ(Of("S4")->GetNextStep(), Group("S5"));
  EXPECT_EQ(Of("S5")->GetNextStep(), nullptr);
  EXPECT_EQ(Group("S1")->GetPreviousStep(), nullptr);
}

TEST_F(BranchGroupTest, NextBranchGroupNamingAnEarlierGroupMakesALoop) {
  // S3, option B of group G, names group S1 as the next one.
  AddFixtureTable(TABLE_PROCESS_FLOW, "branch_loop/process_flow.csv");
  ASSERT_EQ(ReadPasses(3).code, -1);
  EXPECT_EQ(Of("S3")->GetNextStep(), Group("S1"));
  EXPECT_EQ(Group("G")->GetNextStep(), Group("S1"));
  EXPECT_EQ(Group("S1")->GetPreviousStep(), Group("G"));
  EXPECT_EQ(Of("S1")->GetNextStep(), Group("G"));
  EXPECT_EQ(Of("S2")->GetNextStep(), Group("S4"));
}

}  // namespace

}  // namespace branch_group_reader_test
