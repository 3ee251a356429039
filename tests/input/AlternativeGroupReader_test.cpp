/*
 * Checks how three readers, run one after another over the same process_flow table, turn its
 * alternative columns into options, group steps and a random choice between options. Rows go in
 * through small CSV tables, the readers share one model and one step index, and the tests then
 * look up the resulting steps and options by name on route R1. ProcessFlowReader runs first, then
 * BranchGroupReader, then AlternativeGroupReader. Besides the links between steps, the tests
 * compare the exact text of process_flow.warning and the result code: -1 when all passes finish, 2
 * when a missing column stops them.
 */
#include "input/AlternativeGroupReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProcessFlowTestSupport.h"
#include "input/BranchGroupReader.h"
#include "model/AlternativeOption.h"
#include "model/Distribution.h"
#include "model/RandomVariable.h"

namespace alternative_group_reader_test {

namespace {

// Both markers are compared as exact text, trailing newline included, with the option marker ahead
// of the group marker.
constexpr const char* kOptionMarker = "==============ALT_OPTION_STEP===========\n";
constexpr const char* kGroupMarker = "==============Alternative_GROUP_STEP===========\n";

class AlternativeGroupTest : public ProcessFlowTest {
 protected:
  // Every pass over process_flow in the loader's order.
  RunResult ReadAllPasses() {
    // All three readers get the same index_, which the lookup helpers below also use, so those
    // helpers find nothing useful until this has run.
    return Run([&] {
      ProcessFlowReader::Read(Model(), index_);
      BranchGroupReader::Read(Model(), index_);
      AlternativeGroupReader::Read(Model(), index_);
    });
  }

  // Gives null when no accepted row named that group and option on R1; several tests rely on this
  // to show that nothing was made.
  AlternativeOption* Option(const std::string& group, const std::string& option) const {
    return index_.FindAlternativeOption(RouteNamed("R1"), group, option);
  }
  // The route step of the head step of that name in the option.
  Step* In(const std::string& option, const std::string& step) const {
    // The head is used without a null check, so callers must name a step that was read. A test for
    // a step that should not exist asks the index directly instead.
    const Step* head = index_.FindHeadStep(RouteNamed("R1"), step);
    for (Step* member : head->ViewMembers()) {
      const AlternativeOption* its = member->GetAlternativeOption();
      // One step name can have several members, one per option. A member with an option matches by
      // the option's name, and a member without one matches only the empty name, so In("X", "S2")
      // finds S2 of X and In("", "S1") finds the plain S1.
      if (its != nullptr ? its->GetName() == option : option.empty()) return member;
    }
    return nullptr;
  }
  Step* Plain(const std::string& step) const { return In("", step); }
  static Step* GroupOf(const AlternativeOption* option) { return option->GetGroupStep(); }
};

TEST_F(AlternativeGroupTest, GroupStepStandsBetweenTheStepsAroundItsOptions) {
  // S1; S2 in options X and Y of group AG, rates 0.5 each; S3.
  AddFixtureTable(TABLE_PROCESS_FLOW, "alternative_groups/process_flow.csv");
  ASSERT_EQ(ReadAllPasses().code, -1);
  AlternativeOption* x = Option("AG", "X");
  AlternativeOption* y = Option("AG", "Y");
  ASSERT_TRUE(x && y);
  Step* ag = GroupOf(x);
  ASSERT_NE(ag, nullptr);
  EXPECT_EQ(GroupOf(y), ag);
  EXPECT_EQ(ag->GetName(), "AG");
  EXPECT_EQ(ag->GetStepType(), Step::kAlternativeGroup);
  // The group step has no place among the numbered steps of the route; it is reached through
  // links, through its options, or by id.
  EXPECT_EQ(ag->GetPosition(), -1);
  EXPECT_EQ(ag->GetRoute(), RouteNamed("R1"));
  EXPECT_EQ(Model().GetStep(ag->GetId()), ag);
  // The group step is last in the model's list, after the steps made from rows.
  EXPECT_EQ(Model().ViewAllSteps().back(), ag);
  EXPECT_TRUE(Model().GetOption(OPTION_ALTERNATIVE_GROUP));
  EXPECT_EQ(ag->GetAlternativeGroups(), (std::vector<AlternativeOption*>{x, y}));

  ASSERT_NE(x->GetChoice(), nullptr);
  EXPECT_EQ(x->GetChoice(), y->GetChoice());
  // The nominal value of the shared choice is the total of the option rates: 0.5 + 0.5 = 1.0.
  EXPECT_DOUBLE_EQ(x->GetChoice()->GetNominalValue(), 1.0);
  auto* bins = dynamic_cast<CustomVariable*>(x->GetChoice()->GetDistribution());
  ASSERT_NE(bins, nullptr);
  EXPECT_EQ(bins->GetName(), "AG");
  ASSERT_EQ(bins->GetBinCount(), 2);
  EXPECT_DOUBLE_EQ(bins->GetBin(0)->cumulative, 0.5);
  EXPECT_DOUBLE_EQ(bins->GetBin(1)->cumulative, 1.0);
  // A bin's low value is the id of its option, so a value drawn from the distribution identifies
  // the option to take.
  EXPECT_EQ(bins->GetBin(0)->low, x->GetId());

  Step* s1 = Plain("S1");
  Step* s3 = Plain("S3");
  Step* xs2 = In("X", "S2");
  Step* ys2 = In("Y", "S2");
  EXPECT_EQ(x->GetFirstStep(), xs2);
  EXPECT_EQ(x->GetLastStep(), xs2);
  EXPECT_EQ(y->GetLastStep(), ys2);
  // The main path runs S1, AG, S3. The sub-steps of S1 carry their own next link, which has to
  // lead to AG as well.
  EXPECT_EQ(s1->GetNextStep(), ag);
  EXPECT_EQ(s1->ViewSubSteps().front()->GetNextStep(), ag);
  EXPECT_EQ(ag->GetPreviousStep(), s1);
  EXPECT_EQ(ag->GetNextStep(), s3);
  EXPECT_EQ(s3->GetPreviousStep(), ag);
  // Option steps link past their own group step: S2 in X and in Y has S1 before it and S3 after
  // it, never AG.
  for (const Step* option_step : {xs2, ys2}) {
    EXPECT_EQ(option_step->GetPreviousStep(), s1);
    EXPECT_EQ(option_step->GetNextStep(), s3);
    EXPECT_EQ(option_step->ViewSubSteps().front()->GetNextStep(), s3);
  }
  // The branch passes found no branch columns.
  EXPECT_EQ(FirstStepOfRoute(RouteNamed("R1")), s1);
}

TEST_F(AlternativeGroupTest, EachPassAppendsItsMarkerOncePerFileItReads) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
    std::string markers;
  };
  const std::string alternative = std::string(kOptionMarker) + kGroupMarker;
  // With two files, the branch case expects two option markers and four group markers, so the
  // group marker comes twice per file. Markers are grouped by pass, not by file.
  const Case cases[] = {
      // Branch columns, no ALTG columns: the alternative passes end at once.
      {"branch columns in two files",
       {"branch_groups_two_files/first.csv", "branch_groups_two_files/second.csv"},
       "==============BRANCH_OPTION_STEP===========\n"
       "==============BRANCH_OPTION_STEP===========\n"
       "==============BRANCH_GROUP_STEP===========\n"
       "==============BRANCH_GROUP_STEP===========\n"
       "==============BRANCH_GROUP_STEP===========\n"
       "==============BRANCH_GROUP_STEP===========\n"},
      // No BRANCH_GROUP column: no branch marker.
      {"alternative columns", {"alternative_groups/process_flow.csv"}, alternative},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The model is shared by all cases, so each starts from a reset one. The fab has to be found
    // again and a fresh index built, because the fixture's own were set up before the reset.
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    Model().CreateDefaultObjects();
    fab_ = Model().FindOrAddFab("FAB");
    AddGroup("G1");
    WarningFileOn();
    // The warning file starts with an empty line, then lists the table files in the order they
    // were added, and the markers follow.
    std::string listed = "\n";
    for (const char* file : c.files) {
      AddFixtureTable(TABLE_PROCESS_FLOW, file);
      listed += FixturePath(file) + "\n";
    }
    FlowStepIndex index(Model());
    const RunResult result = Run([&] {
      ProcessFlowReader::Read(Model(), index);
      BranchGroupReader::Read(Model(), index);
      AlternativeGroupReader::Read(Model(), index);
    });
    EXPECT_EQ(result.code, -1);
    EXPECT_EQ(ReadFile("process_flow.warning"), listed + c.markers);
  }
}

// --- headers -----------------------------------------------------------------------

struct HeaderCase {
  const char* name;
  std::vector<std::string> columns;
  // Rows may be shorter than the header; the cells left off at the end count as empty.
  const char* rows;
  int code;
  // May contain $FOLDER, which InFolder replaces with the test's folder before the comparison.
  std::string output;
  std::string markers;
  bool grouped;  // option 8 and a group step AG
};

class AlternativeHeaderTest : public AlternativeGroupTest,
                              public testing::WithParamInterface<HeaderCase> {};

TEST_P(AlternativeHeaderTest, PassesNeedTheirColumnsAndAnOptionToMakeAGroup) {
  const HeaderCase& c = GetParam();
  WarningFileOn();
  // Cleared first, so that a true value afterwards can only come from the passes.
  Model().SetOption(OPTION_ALTERNATIVE_GROUP, false);
  AddFlow("flow.csv", Header(c.columns) + "\n" + c.rows);
  const RunResult result = ReadAllPasses();
  EXPECT_EQ(result.code, c.code);
  EXPECT_EQ(result.output, InFolder(c.output));
  EXPECT_EQ(ReadFile("process_flow.warning"), "\n" + Folder() + "/flow.csv\n" + c.markers);
  EXPECT_EQ(Model().GetOption(OPTION_ALTERNATIVE_GROUP), c.grouped);
  const AlternativeOption* x = Option("AG", "X");
  // The null test comes first because some cases make no option at all, and GroupOf dereferences
  // its argument.
  EXPECT_EQ(x != nullptr && GroupOf(x) != nullptr, c.grouped);
}

// WORK_CENTER is listed although no row fills it: without that column the passes stop with code 2,
// as the NoWorkCenter case shows.
const std::vector<std::string> kAltColumns = {"ROUTE",     "STEP",        "EQPT_GROUP_NAME",
                                              "ALTG_GROUP", "ALTG_OPTION", "ALTG_RATE",
                                              "WORK_CENTER"};

// The name of each case becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Headers, AlternativeHeaderTest,
    testing::Values(
        HeaderCase{"EveryColumn", kAltColumns, "R1,A,G1,AG,X\n", -1, "",
                   std::string(kOptionMarker) + kGroupMarker, true},
        // Each pass still reads the file and marks it.
        HeaderCase{"NoRowNamesBothCells", kAltColumns, "R1,A,G1,AG\nR1,B,G1,,X\n", -1, "",
                   std::string(kOptionMarker) + kGroupMarker, false},
        HeaderCase{"NoAlternativeColumns",
                   {"ROUTE", "STEP", "EQPT_GROUP_NAME", "WORK_CENTER"},
                   "R1,A,G1\n",
                   -1,
                   "",
                   "",
                   false},
        // Without the branch columns the branch passes never get that far.
        HeaderCase{"NoWorkCenter",
                   {"ROUTE", "STEP", "EQPT_GROUP_NAME", "ALTG_GROUP", "ALTG_OPTION", "ALTG_RATE"},
                   "R1,A,G1,AG,X\n",
                   2,
                   MissingColumnStop("$FOLDER/flow.csv", "WORK_CENTER"),
                   "",
                   false}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// --- rates and layouts ---------------------------------------------------------------

TEST_F(AlternativeGroupTest, RatesAreReadAsGivenWithoutDefault) {
  AddFlow("flow.csv", Header(kAltColumns) +
                          "\n"
                          "R1,A,G1,AG,X\n"
                          "R1,A,G1,AG,Y\n"
                          "R1,B,G1,BG,X,0.2\n"
                          "R1,B,G1,BG,Y,0.3\n"
                          "R1,B,G1,BG,Y,0.9\n");
  ASSERT_EQ(ReadAllPasses().code, -1);
  // Empty rates: a total of 0, with which the consumers take every option.
  EXPECT_DOUBLE_EQ(Option("AG", "X")->GetChoice()->GetNominalValue(), 0.0);
  // Only an option's first row counts.
  const RandomVariable* bg = Option("BG", "X")->GetChoice();
  // 0.2 + 0.3 = 0.5. The second row for Y, with 0.9, adds nothing.
  EXPECT_DOUBLE_EQ(bg->GetNominalValue(), 0.5);
  const auto* bins = dynamic_cast<const CustomVariable*>(bg->GetDistribution());
  ASSERT_EQ(bins->GetBinCount(), 2);
  // The first bound is the rate as given, 0.2, not its share of the total, which would be 0.4. The
  // last bound is 1.0 although the rates add up to only 0.5.
  EXPECT_DOUBLE_EQ(bins->GetBin(0)->cumulative, 0.2);
  EXPECT_DOUBLE_EQ(bins->GetBin(1)->cumulative, 1.0);
}

TEST_F(AlternativeGroupTest, GroupsAtTheEndsOfTheRouteAndOneAfterAnother) {
  // AG opens the route; BG follows it directly and ends the route.
  AddFlow("flow.csv", Header(kAltColumns) +
                          "\n"
                          "R1,A,G1,AG,X,0.5\n"
                          "R1,A,G1,AG,Y,0.5\n"
                          "R1,B,G1,BG,P,0.5\n"
                          "R1,B,G1,BG,Q,0.5\n");
  ASSERT_EQ(ReadAllPasses().code, -1);
  Step* ag = GroupOf(Option("AG", "X"));
  Step* bg = GroupOf(Option("BG", "P"));
  // A group that opens the route becomes its first step, in place of any step inside its options.
  EXPECT_EQ(FirstStepOfRoute(RouteNamed("R1")), ag);
  EXPECT_EQ(ag->GetPreviousStep(), nullptr);
  EXPECT_EQ(ag->GetNextStep(), bg);
  EXPECT_EQ(bg->GetPreviousStep(), ag);
  EXPECT_EQ(bg->GetNextStep(), nullptr);
  for (const char* option : {"X", "Y"}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(In(option, "A")->GetPreviousStep(), nullptr);
    // The last step of each option of the group before leads to BG.
    EXPECT_EQ(In(option, "A")->GetNextStep(), bg);
  }
  for (const char* option : {"P", "Q"}) {
    SCOPED_TRACE(option);
    // Between adjacent groups the link back goes to the group step AG, since no single step of X
    // or Y comes before P and Q.
    EXPECT_EQ(In(option, "B")->GetPreviousStep(), ag);
    EXPECT_EQ(In(option, "B")->GetNextStep(), nullptr);
  }
}

TEST_F(AlternativeGroupTest, RejectedRowsAndUnknownRoutesMakeNoGroup) {
  AddFlow("flow.csv", Header({"FAB", "ROUTE", "STEP", "EQPT_GROUP_NAME", "ALTG_GROUP",
                              "ALTG_OPTION", "ALTG_RATE", "WORK_CENTER"}) +
                          "\n"
                          ",R1,A,G1\n"
                          ",R1,B,NOGROUP,AG,X,1\n"   // rejected: resolving it would make B
                          "NOFAB,R1,C,G1,CG,X,1\n"); // rejected: no such fab
  ASSERT_EQ(ReadAllPasses().code, -1);
  // The index is asked directly because In would dereference the missing head step. Null here
  // shows that the alternative pass did not create B while looking at its rejected row.
  EXPECT_EQ(index_.FindHeadStep(RouteNamed("R1"), "B"), nullptr);
  EXPECT_EQ(Option("AG", "X"), nullptr);
  EXPECT_FALSE(Model().GetOption(OPTION_ALTERNATIVE_GROUP));
}

}  // namespace

}  // namespace alternative_group_reader_test
