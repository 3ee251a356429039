/*
 * Checks how rows of the flow modification table open or close steps of a route for part of the
 * run, and which faults in the table end the run. The process flow is read and the run window set
 * before the modifications, because rows are matched to existing steps and empty dates take the
 * ends of the window. Tests then ask the steps themselves for their availability on chosen days
 * and compare the stored records. A missing column or an unreadable date has to give an exact
 * message and the failure code.
 */
#include "input/ProcessFlowModificationReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ProcessFlowTestSupport.h"
#include "model/FlowModification.h"
#include "model/StepFinder.h"

namespace process_flow_modification_reader_test {

namespace {

constexpr int64_t kDay = 24 * 3600;

class ProcessFlowModificationTest : public ProcessFlowTest {
 protected:
  // R1 = A, B (sub-steps S1, S2), C, D of tests/fixtures/flow_modification,
  // run over January 2024.
  void ReadFlowAndRunWindow() {
    AddFixtureTable(TABLE_PROCESS_FLOW, "flow_modification/process_flow.csv");
    ASSERT_EQ(ReadFlow().code, -1);
    window_ = SetRunWindow("01/01/2024 00:00:00", "31/01/2024 00:00:00");
  }
  RunResult ReadModifications() {
    return Run([] { ProcessFlowModificationReader::Read(Model()); });
  }
  // Without a sub-step, a step that has several gives its first one, so B means S1.
  Step* Find(const std::string& step, const std::string& sub_step = kNoSubStep) const {
    return FindStep(RouteNamed("R1"), step, sub_step);
  }
  // Midnight of that day of January 2024.
  int64_t Day(int day) const { return window_.first + (day - 1) * kDay; }

  // Start and end of the run, set by ReadFlowAndRunWindow; Day counts from the start, so it must
  // not be used earlier.
  std::pair<int64_t, int64_t> window_;
};

TEST_F(ProcessFlowModificationTest, PeriodsOpenOrCloseTheStep) {
  ReadFlowAndRunWindow();
  AddFixtureTable(TABLE_PROCESS_FLOW_MODIFICATION,
                  "flow_modification/process_flow_modification.csv");
  const RunResult result = ReadModifications();
  ASSERT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  // Availability on days 5, 10, 15, 20 and 25, asked in that order (ended
  // periods retire). Both ends of a period belong to it.
  const int days[] = {5, 10, 15, 20, 25};
  // Days 10 and 20 are the ends of the period, 15 lies inside it, 5 and 25 outside. An opening
  // period closes its step only before it begins: A is shut on day 5 but stays open on day 25. A
  // closing period shuts its step from day 10 through day 20 and no longer.
  const struct {
    const char* label;
    Step* step;
    std::vector<int> available;
  } cases[] = {
      {"FUNCTION 1 over days 10-20", Find("A"), {0, 1, 1, 1, 1}},
      {"FUNCTION 0 over days 10-20 (first sub-step)", Find("B"), {1, 0, 0, 0, 1}},
      {"not the second sub-step", Find("B", "S2"), {1, 1, 1, 1, 1}},
      {"FUNCTION 2 closes too", Find("C"), {1, 0, 0, 0, 1}},
      {"empty FUNCTION and dates: closed for the whole run", Find("D"), {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(c.step, nullptr);
    for (size_t i = 0; i < c.available.size(); ++i) {
      EXPECT_EQ(c.step->IsAvailableAt(Day(days[i]), Day(days[i])), c.available[i])
          << "day " << days[i];
    }
  }

  // Rows of an unknown step or route, or with an empty FAB (no fab
  // "DEFAULT_NO_VALUE" holds R1), add nothing: four records, owned by the
  // store.
  ASSERT_EQ(Model().ViewAllFlowModifications().size(), 4u);
  // Records keep the order of the rows, so the last of the four belongs to D. Its empty dates
  // became the run's start and end, and its empty FUNCTION became 0.
  const FlowModification* whole_run = Model().ViewAllFlowModifications()[3];
  EXPECT_EQ(whole_run->GetStep(), Find("D"));
  EXPECT_EQ(whole_run->GetStart(), window_.first);
  EXPECT_EQ(whole_run->GetEnd(), window_.second);
  EXPECT_EQ(whole_run->GetFunctionCode(), 0);
  EXPECT_EQ(Model().ViewAllFlowModifications()[0]->GetFunctionCode(), 1);
}

// Neither a flow nor a run window is loaded, so the stop has to come from the header, before any
// row is matched to a step.
TEST_F(ProcessFlowModificationTest, MissingColumnEndsTheRun) {
  const struct {
    const char* header;
    std::string output;
  } cases[] = {
      {"FAB,ROUTE,STEP,SUB_STEP,FUNCTION,START_DATE", MissingColumnStop(Folder() + "/modification.csv", "END_DATE")},
      {"FAB,ROUTE,STEP,SUB_STEP,START_DATE,END_DATE", MissingColumnStop(Folder() + "/modification.csv", "FUNCTION")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    // Each case needs a fresh model, and the folder has to be set again after the reset.
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    AddTable(TABLE_PROCESS_FLOW_MODIFICATION, "modification.csv",
             std::string(c.header) + "\nFAB,R1,A,,1,,\n");
    const RunResult result = ReadModifications();
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
  }
}

TEST_F(ProcessFlowModificationTest, DateInAnotherFormEndsTheRun) {
  ReadFlowAndRunWindow();
  AddTable(TABLE_PROCESS_FLOW_MODIFICATION, "modification.csv",
           "FAB,ROUTE,STEP,SUB_STEP,FUNCTION,START_DATE,END_DATE\nFAB,R1,A,,1,2024-01-10,\n");
  const RunResult result = ReadModifications();
  EXPECT_EQ(result.output,
            BadDateStop(Folder() + "/modification.csv", 2, "START_DATE", "2024-01-10"));
  EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
}

TEST_F(ProcessFlowModificationTest, WithoutTheTableEveryStepStaysAvailable) {
  ReadFlowAndRunWindow();
  ASSERT_EQ(ReadModifications().code, -1);
  EXPECT_TRUE(Model().ViewAllFlowModifications().empty());
  // The same step on the same day is closed in the first test, where the table is read.
  EXPECT_EQ(Find("A")->IsAvailableAt(Day(5), Day(5)), 1);
}

}  // namespace

}  // namespace process_flow_modification_reader_test
