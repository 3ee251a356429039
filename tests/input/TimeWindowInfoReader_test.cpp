/*
 * Feeds small time-window tables to TimeWindowInfoReader and checks the windows that end up in the
 * global model. The fixture's flow supplies route R1, its steps are looked up with At, and each
 * test adds its tables before calling Read. Named then fetches a built window, or null when its
 * row was dropped. The tests cover unit conversion and defaults, the steps a window spans, links
 * between consecutive windows, and the option that tells whether a window was accepted.
 */
#include "input/TimeWindowInfoReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "FlowControlTestSupport.h"
#include "model/RecordIdLess.h"
#include "model/TimeWindow.h"

namespace time_window_info_reader_test {

namespace {

constexpr const char* kHeader =
    "FAB,TIME_WINDOW_NAME,ROUTE,START_STEP,START_SUB_STEP,END_STEP,END_SUB_STEP,TIME_CONSTRAINT,"
    "PRIORITY,TRIGGER_TIME,TRIGGER_PRIORITY,TRIGGER_TIME_2,TRIGGER_PRIORITY_2,EXPIRE_PRIORITY\n";

class TimeWindowInfoReaderTest : public FlowControlTest {
 protected:
  // A result code of -1 means the reader returned normally; a missing mandatory column yields
  // EXIT_CODE_FAILURE instead.
  RunResult Read() {
    return Run([] { TimeWindowInfoReader::Read(Model()); });
  }
  // Returns the first window with the name, so it cannot reveal a duplicate; the size check in the
  // first test covers that.
  static TimeWindow* Named(const std::string& name) {
    for (TimeWindow* window : Model().ViewAllTimeWindows()) {
      if (window->GetName() == name) return window;
    }
    return nullptr;
  }
};

TEST_F(TimeWindowInfoReaderTest, ConvertsHoursAndFillsDefaults) {
  // Rows may end before the last header column, and the cells left out count as empty. Times are
  // hours in the file and whole seconds in the model: 2.5 becomes 9000, while 0.0001 is 0.36 s,
  // cuts to 0 and drops the row.
  AddTable(TABLE_TIME_WINDOW_INFO, "time_window_info.csv",
           std::string(kHeader) +
               "FAB,MANDATORY_ONLY,R1,S1,,S5,,2.5,7,\n"
               "FAB,ONE_TRIGGER,R1,S1,,S5,,2.5,7,1\n"
               "FAB,NO_PRIORITY,R1,S1,,S5,,2,,\n"
               "FAB,EVERY_CELL,R1,S1,,S5,,2,5,1,6,1.5,8,9\n"
               "FAB,TRUNCATED_TO_ZERO,R1,S1,,S5,,0.0001,7,\n"
               "FAB,NO_LIMIT,R1,S1,,S5,,,7,\n"
               "FAB,NEGATIVE_LIMIT,R1,S1,,S5,,-1,7,\n"
               "FAB,NEGATIVE_TRIGGER,R1,S1,,S5,,2,7,-0.5\n"
               "FAB,NEGATIVE_SECOND_TRIGGER,R1,S1,,S5,,2,7,1,,-1\n"
               "FAB,ZERO_TRIGGER,R1,S1,,S5,,2,7,0\n"
               "FAB,TOO_MANY_HOURS,R1,S1,,S5,,1e300,7,\n"
               "FAB,SAME_STEP,R1,S5,,S5,,2,7,\n"
               "FAB,END_BEFORE_START,R1,S5,,S1,,2,7,\n"
               "FAB,UNKNOWN_STEP,R1,S1,,S9,,2,7,\n"
               "FAB,UNKNOWN_ROUTE,R9,S1,,S5,,2,7,\n"
               "OTHER_FAB,UNKNOWN_FAB,R1,S1,,S5,,2,7,\n"
               ",EMPTY_FAB,R1,S1,,S5,,2,7,\n");
  const RunResult read = Read();
  EXPECT_EQ(read.code, -1);
  EXPECT_EQ(read.output, InFolder("$FOLDER/time_window_info.csv line 12 column TIME_CONSTRAINT : "
                                  "value 1e300 cannot be represented, row skipped\n"));

  // An empty first trigger takes the limit and an empty second one takes the first trigger, so
  // ONE_TRIGGER gives 3600 twice. Empty priorities take PRIORITY, itself 0 when empty. EVERY_CELL
  // fills all of them, which shows the order of levels: 9, 6, 8.
  const struct {
    const char* name;
    int64_t limit;
    std::vector<int64_t> triggers;
    int priority;
    std::vector<int> levels;  // expiry, first trigger, second trigger
  } built[] = {
      {"MANDATORY_ONLY", 9000, {9000, 9000}, 7, {7, 7, 7}},
      {"ONE_TRIGGER", 9000, {3600, 3600}, 7, {7, 7, 7}},
      {"NO_PRIORITY", 7200, {7200, 7200}, 0, {0, 0, 0}},
      {"EVERY_CELL", 7200, {3600, 5400}, 5, {9, 6, 8}},
      {"ZERO_TRIGGER", 7200, {0, 0}, 7, {7, 7, 7}},
  };
  for (const auto& c : built) {
    SCOPED_TRACE(c.name);
    const TimeWindow* window = Named(c.name);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTimeConstraint(), c.limit);
    EXPECT_EQ(window->GetTriggerTimes(), c.triggers);
    EXPECT_EQ(window->GetPriority(), c.priority);
    EXPECT_EQ(window->GetTriggerPriorities(), c.levels);
    EXPECT_EQ(window->GetStartStep(), At("S1"));
    EXPECT_EQ(window->GetEndStep(), At("S5"));
  }
  // The end must lie after the start, so S5 to S5 is dropped. An empty fab gets no default here,
  // and a negative trigger drops the whole row, although a trigger of 0 is kept.
  for (const char* skipped :
       {"TRUNCATED_TO_ZERO", "NO_LIMIT", "NEGATIVE_LIMIT", "NEGATIVE_TRIGGER",
        "NEGATIVE_SECOND_TRIGGER", "TOO_MANY_HOURS", "SAME_STEP", "END_BEFORE_START",
        "UNKNOWN_STEP", "UNKNOWN_ROUTE", "UNKNOWN_FAB", "EMPTY_FAB"}) {
    EXPECT_EQ(Named(skipped), nullptr) << skipped;
  }
  // Together with the names checked above, the count proves that no row produced an extra window.
  EXPECT_EQ(Model().ViewAllTimeWindows().size(), std::size(built));
  EXPECT_TRUE(Model().GetOption(OPTION_TIME_WINDOW));
}

TEST_F(TimeWindowInfoReaderTest, FilesEachWindowWithTheStepsItCovers) {
  // Both ends without a sub-step: the first sub-step of S2 to its last.
  AddTable(TABLE_TIME_WINDOW_INFO, "time_window_info.csv",
           std::string(kHeader) + "FAB,SUB_STEPS,R1,S2,,S2,,1,0,\nFAB,ONWARD,R1,S2,B,S3,,1,0,\n");
  // S2 to S2 is accepted, unlike S5 to S5 in the first test, because the two ends resolve to
  // different sub-steps, A and B.
  ASSERT_EQ(Read().code, -1);
  TimeWindow* sub_steps = Named("SUB_STEPS");
  TimeWindow* onward = Named("ONWARD");
  ASSERT_TRUE(sub_steps && onward);
  EXPECT_EQ(sub_steps->GetStartStep(), At("S2", "A"));
  EXPECT_EQ(sub_steps->GetEndStep(), At("S2", "B"));
  EXPECT_EQ(sub_steps->ViewSteps(), (std::vector<Step*>{At("S2", "A"), At("S2", "B")}));
  // S3 without a sub-step ends at its last member, the one in option Y; the
  // stretch follows the group's first option up to that position.
  EXPECT_EQ(onward->GetEndStep(), At("S3", "", "Y"));
  EXPECT_EQ(onward->ViewSteps(),
            (std::vector<Step*>{At("S2", "B"), At("S3", "", "X"), At("S4", "", "X")}));

  EXPECT_EQ(Model().GetTimeWindow(sub_steps->GetId()), sub_steps);
  using Windows = std::vector<TimeWindow*>;
  // Exact lists show that a window is filed under its own end steps only: ONWARD starts at
  // sub-step B, so it is absent from the list of A.
  EXPECT_EQ(Model().ViewTimeWindowsStartingAt(At("S2", "A")), (Windows{sub_steps}));
  EXPECT_EQ(Model().ViewTimeWindowsEndingAt(At("S2", "B")), (Windows{sub_steps}));
  EXPECT_EQ(Model().ViewTimeWindowsStartingAt(At("S2", "B")), (Windows{onward}));
  EXPECT_EQ(Model().ViewAllTimeWindows(), (Windows{sub_steps, onward}));
  // Covering by route: a step between the two ends of the first window.
  EXPECT_EQ(Model().GetRouteTimeWindows(At("S2", "B")).size(), 1u);
}

// A window is linked to those starting at the step where it ends. A ends at S5, where both B and C
// start, and they come from a later file than A.
TEST_F(TimeWindowInfoReaderTest, LinksWindowsThatFollowEachOtherAcrossFiles) {
  AddTable(TABLE_TIME_WINDOW_INFO, "first.csv", std::string(kHeader) + "FAB,A,R1,S1,,S5,,1,0,\n");
  AddTable(TABLE_TIME_WINDOW_INFO, "second.csv",
           std::string(kHeader) +
               "FAB,B,R1,S5,,S6,,1,0,\n"
               "FAB,C,R1,S5,,S6,,2,0,\n"
               "FAB,D,R1,S1,,S2,A,1,0,\n");
  ASSERT_EQ(Read().code, -1);
  using Windows = std::set<TimeWindow*, RecordIdLess>;
  EXPECT_EQ(Named("A")->ViewLinkedWindows(), (Windows{Named("B"), Named("C")}));
  // B and C end at S6 and D ends at S2 sub-step A, where no window starts. D also shares its start
  // with A, which creates no link.
  for (const char* name : {"B", "C", "D"}) {
    EXPECT_TRUE(Named(name)->ViewLinkedWindows().empty()) << name;
  }
}

TEST_F(TimeWindowInfoReaderTest, OptionFollowsAcceptedRowsAndMissingColumnsStop) {
  // Set beforehand so that the false below proves the reader clears the option; a limit of 0 gets
  // the only row dropped.
  Model().SetOption(OPTION_TIME_WINDOW, true);
  AddTable(TABLE_TIME_WINDOW_INFO, "skipped.csv", std::string(kHeader) + "FAB,A,R1,S1,,S5,,0,0,\n");
  ASSERT_EQ(Read().code, -1);
  EXPECT_FALSE(Model().GetOption(OPTION_TIME_WINDOW));
  EXPECT_TRUE(Model().ViewAllTimeWindows().empty());

  // A later file: TRIGGER_TIME is mandatory, TRIGGER_TIME_2 and the other priorities are not.
  AddTable(TABLE_TIME_WINDOW_INFO, "short.csv",
           "FAB,TIME_WINDOW_NAME,ROUTE,START_STEP,END_STEP,TIME_CONSTRAINT,PRIORITY\n");
  const RunResult stop = Read();
  EXPECT_EQ(stop.code, EXIT_CODE_FAILURE);
  // The sub-step columns are absent as well, yet the output names TRIGGER_TIME alone.
  EXPECT_EQ(stop.output, MissingColumnStop(InFolder("$FOLDER/short.csv"), "TRIGGER_TIME"));
}

}  // namespace

}  // namespace time_window_info_reader_test
