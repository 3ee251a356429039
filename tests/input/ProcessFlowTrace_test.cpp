/*
 * Reads process_flow tables into a store, writes the trace file from the result and compares its
 * lines with the expected paths through route R1. The passes over the table fill the model and the
 * step index first; the trace then works on the finished routes for a list of sites, pairs of an
 * equipment group name and a number. The ids in the expected lines are looked up in the model
 * after the read, because the steps do not exist before it.
 */
#include "input/ProcessFlowTrace.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessFlowTestSupport.h"
#include "input/AlternativeGroupReader.h"
#include "input/BranchGroupReader.h"
#include "model/AlternativeOption.h"

namespace process_flow_trace_test {

namespace {

constexpr const char* kFile = "debug_all_processflow_all.csv";
constexpr const char* kHeader =
    "Route,ComboCount,StepCount,Step,SubStep,AlternativeNumber,Id,Recipe,EquipmentGroup,"
    "SeqNumber,START_END\n";

class ProcessFlowTraceTest : public ProcessFlowTest {
 protected:
  // Every pass over process_flow, then the trace with the given sites.
  RunResult ReadAndTrace(const ProcessFlowTrace::SiteList& sites) {
    // The main pass goes first because the two group passes work with the step index it fills. A
    // stop in a pass leaves the lambda by exception and the trace is not written, so callers
    // assert code -1 (no stop) before they read the file.
    return Run([&] {
      ProcessFlowReader::Read(Model(), index_);
      BranchGroupReader::Read(Model(), index_);
      AlternativeGroupReader::Read(Model(), index_);
      ProcessFlowTrace::Write(Model(), sites);
    });
  }

  // The lines after the header, each cut to its fields from ComboCount to
  // Id.
  std::vector<std::string> Paths() const {
    std::istringstream in(ReadFile(kFile));
    std::string line;
    std::getline(in, line);
    std::vector<std::string> paths;
    while (std::getline(in, line)) {
      std::vector<std::string> fields;
      std::istringstream cells(line);
      std::string cell;
      while (std::getline(cells, cell, ',')) fields.push_back(cell);
      // Pads a short line with empty cells so that the indices 1 to 6 below exist, and drops the
      // cells after Id. For example R1,1,1,A,,2,15,rA2,G2,7,1 becomes 1,1,A,,2,15.
      fields.resize(7);
      paths.push_back(fields[1] + "," + fields[2] + "," + fields[3] + "," + fields[4] + "," +
                      fields[5] + "," + fields[6]);
    }
    return paths;
  }

  // The result is null when R1 has no such step. The two helpers below dereference it, so they
  // need a step name that the table holds.
  Step* Of(const std::string& step) const { return RouteStepOf(RouteNamed("R1"), step); }
  std::string IdOf(const std::string& step) const { return std::to_string(Of(step)->GetId()); }
  // The index counts the sub-steps from 0, so alternative 2 of step A has index 1.
  std::string AlternativeIdOf(const std::string& step, size_t index = 0) const {
    return std::to_string(Of(step)->ViewSubSteps()[index]->GetId());
  }
};

TEST_F(ProcessFlowTraceTest, WrittenOnlyWhenTheTraceSwitchAllowsIt) {
  struct Case {
    const char* name;
    std::unique_ptr<OutputSwitches> switches;
    bool written;
  };
  Case cases[3] = {{"no switches at all", nullptr, true},
                   {"switch on", std::make_unique<OutputSwitches>(), true},
                   {"switch off", std::make_unique<OutputSwitches>(), false}};
  cases[1].switches->SetOn(SWITCH_TRACE_PROCESS_FLOW);
  AddFlow("flow.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME"}) + "\nR1,A,G1\n");
  ASSERT_EQ(ReadFlow().code, -1);
  // The reference is not const because the loop moves the switches into the store.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the case before; otherwise the switch-off case would find the one that
    // the switch-on case wrote.
    std::filesystem::remove(Folder() + "/" + kFile);
    Model().SetOutputSwitches(std::move(c.switches));
    // The default site list is empty: the header alone.
    const RunResult result = Run([&] { ProcessFlowTrace::Write(Model()); });
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(Exists(kFile), c.written);
    if (c.written) {
      EXPECT_EQ(ReadFile(kFile), kHeader);
    }
  }
}

TEST_F(ProcessFlowTraceTest, ThreeAlternativesGiveThreePaths) {
  AddGroup("G3");
  AddFlow("flow.csv", Header({"ROUTE", "STEP", "ALTERNATIVE_NO", "EQPT_GROUP_NAME", "RECIPE",
                              "OPERATION_SEQ_NR"}) +
                          "\n"
                          "R1,P,,G3,rP\n"  // G3 is no site group: no line, but counted
                          "R1,A,1,G1,rA1\n"
                          "R1,A,2,G2,rA2,7\n"
                          "R1,A,3,G1,rA3\n"
                          "R1,C,,G1,rC,9\n");
  // The number of a site ends its lines as START_END: 0 for G1 and 1 for G2. ComboCount rises by
  // one per alternative of A, and StepCount starts at 1 because P took 0. C is the same step in
  // the three paths, so its id repeats.
  ASSERT_EQ(ReadAndTrace({{"G1", 0}, {"G2", 1}}).code, -1);
  const std::string c = AlternativeIdOf("C");
  EXPECT_EQ(ReadFile(kFile), std::string(kHeader) +
                                 "R1,0,1,A,,1," + AlternativeIdOf("A", 0) + ",rA1,G1,0,0\n"
                                 "R1,0,2,C,,," + c + ",rC,G1,9,0\n"
                                 "R1,1,1,A,,2," + AlternativeIdOf("A", 1) + ",rA2,G2,7,1\n"
                                 "R1,1,2,C,,," + c + ",rC,G1,9,0\n"
                                 "R1,2,1,A,,3," + AlternativeIdOf("A", 2) + ",rA3,G1,0,0\n"
                                 "R1,2,2,C,,," + c + ",rC,G1,9,0\n");
}

TEST_F(ProcessFlowTraceTest, BranchOptionsGivePathsThatResumeWithTheStepsBeforeTheGroup) {
  AddFixtureTable(TABLE_PROCESS_FLOW, "branch_groups/process_flow.csv");
  // The second path writes S1 again with StepCount 0, so it can be read without the first. The
  // site number 2 is not compared, because Paths cuts off START_END.
  ASSERT_EQ(ReadAndTrace({{"G1", 2}}).code, -1);
  // A step that replaces a group step stands as the route step; a route step
  // reached along the links as its alternative step. Option A jumps to S6.
  EXPECT_EQ(Paths(), (std::vector<std::string>{
                         "0,0,S1,,," + IdOf("S1"),
                         "0,1,S2,,," + IdOf("S2"),
                         "0,2,S3,,," + AlternativeIdOf("S3"),
                         "0,3,S6,,," + IdOf("S6"),
                         "1,0,S1,,," + IdOf("S1"),
                         "1,1,S4,,," + AlternativeIdOf("S4"),
                         "1,2,S5,,," + IdOf("S5"),
                         "1,3,S6,,," + IdOf("S6"),
                     }));
}

TEST_F(ProcessFlowTraceTest, ALoopInTheRouteEndsThePath) {
  // Option B of group G (S3) leads back to the group of S1.
  AddFixtureTable(TABLE_PROCESS_FLOW, "branch_loop/process_flow.csv");
  ASSERT_EQ(ReadAndTrace({{"G1", 2}}).code, -1);
  // Path 1 stops after S3: the link from there leads back to S1, which the path already holds, and
  // following it would go round without end.
  EXPECT_EQ(Paths(), (std::vector<std::string>{
                         "0,0,S1,,," + IdOf("S1"),
                         "0,1,S2,,," + IdOf("S2"),
                         "0,2,S4,,," + IdOf("S4"),
                         "1,0,S1,,," + IdOf("S1"),
                         "1,1,S3,,," + AlternativeIdOf("S3"),
                     }));
}

TEST_F(ProcessFlowTraceTest, AlternativeGroupStepIsTakenAsItIsAndNamed) {
  AddFixtureTable(TABLE_PROCESS_FLOW, "alternative_groups/process_flow.csv");
  const RunResult result = ReadAndTrace({{"G1", 0}});
  ASSERT_EQ(result.code, -1);
  // The group step is reached through its option X, as its id is known only after the read.
  const Step* group = index_.FindAlternativeOption(RouteNamed("R1"), "AG", "X")->GetGroupStep();
  EXPECT_EQ(result.output, "Non Defined Step,AG," + std::to_string(group->GetId()) + "\n");
  // The group step counts in the path but has no group of its own.
  EXPECT_EQ(Paths(), (std::vector<std::string>{"0,0,S1,,," + AlternativeIdOf("S1"),
                                               "0,2,S3,,," + AlternativeIdOf("S3")}));
}

}  // namespace

}  // namespace process_flow_trace_test
