/*
 * Reads push_pull_info tables against a prepared route and checks the segments that come out,
 * stretches of the route between a start and an end step. A bad row is skipped and the read goes
 * on, whereas a missing column stops the run. Segments with the same PULL_NAME are tied together
 * by a shared pull id, and the push-pull option of the store depends on whether a segment was
 * built.
 */
#include "input/PushPullInfoReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlowControlTestSupport.h"
#include "model/PushPull.h"

namespace push_pull_info_reader_test {

namespace {

constexpr const char* kHeader =
    "FAB,PULL_NAME,ROUTE,START_STEP,START_SUB_STEP,END_STEP,END_SUB_STEP,PULL_WIP\n";

using Segments = std::vector<PushPull*>;

class PushPullInfoReaderTest : public FlowControlTest {
 protected:
  RunResult Read() {
    return Run([] { PushPullInfoReader::Read(Model()); });
  }
  // nth counts from 0 over the segments of that name, because the name is compared first and nth--
  // runs just on a match. With two segments P, Named("P", 1) passes the first, which lowers nth to
  // 0, and returns the second. Null means that there are too few.
  static PushPull* Named(const std::string& name, size_t nth = 0) {
    for (PushPull* segment : Model().ViewAllPushPulls()) {
      if (segment->GetName() == name && nth-- == 0) return segment;
    }
    return nullptr;
  }
};

TEST_F(PushPullInfoReaderTest, BuildsSegmentsAndSkipsBadRows) {
  // FAB cells name the fab "FAB"; an empty one would name "DEFAULT_NO_VALUE".
  AddTable(TABLE_PUSH_PULL_INFO, "push_pull_info.csv",
           std::string(kHeader) +
               "FAB,PLAIN,R1,S1,,S5,,4\n"
               "FAB,SUB_STEPS,R1,S2,,S2,,0\n"
               "FAB,NOT_A_NUMBER,R1,S1,,S2,A,many\n"
               "FAB,NEGATIVE,R1,S1,,S2,A,-2\n"
               "FAB,NO_WIP,R1,S1,,S5,,\n"
               "FAB,SAME_STEP,R1,S2,A,S2,A,1\n"
               "FAB,END_BEFORE_START,R1,S5,,S1,,1\n"
               "FAB,UNKNOWN_STEP,R1,S1,,S9,,1\n"
               ",EMPTY_FAB,R1,S1,,S5,,1\n");
  const RunResult read = Read();
  ASSERT_EQ(read.code, -1) << read.output;

  // An unreadable PULL_WIP counts as 0 and a negative one is kept, while an empty one skips the
  // row, as NO_WIP shows below.
  const struct {
    const char* name;
    int pull_wip;
    Step* start;
    Step* end;
  } built[] = {
      {"PLAIN", 4, At("S1"), At("S5")},
      // Both sub-step cells empty: the first sub-step to the last.
      {"SUB_STEPS", 0, At("S2", "A"), At("S2", "B")},
      {"NOT_A_NUMBER", 0, At("S1"), At("S2", "A")},
      {"NEGATIVE", -2, At("S1"), At("S2", "A")},
  };
  for (const auto& c : built) {
    SCOPED_TRACE(c.name);
    PushPull* segment = Named(c.name);
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->GetPullWip(), c.pull_wip);
    EXPECT_EQ(segment->GetStartStep(), c.start);
    EXPECT_EQ(segment->GetEndStep(), c.end);
    EXPECT_EQ(segment->GetPullId(), segment->GetId());
    EXPECT_EQ(segment->GetRoute(), route_);
  }
  for (const char* skipped :
       {"NO_WIP", "SAME_STEP", "END_BEFORE_START", "UNKNOWN_STEP", "EMPTY_FAB"}) {
    EXPECT_EQ(Named(skipped), nullptr) << skipped;
  }
  // The total also catches a segment made from a skipped row under another name.
  EXPECT_EQ(Model().ViewAllPushPulls().size(), std::size(built));

  PushPull* sub_steps = Named("SUB_STEPS");
  EXPECT_EQ(sub_steps->ViewSteps(), (std::vector<Step*>{At("S2", "A"), At("S2", "B")}));
  EXPECT_EQ(Named("NEGATIVE")->ViewSteps(), (std::vector<Step*>{At("S1"), At("S2", "A")}));
  // NEGATIVE holds S2 A too, but as its end; the lookup gives the segment that starts there.
  EXPECT_EQ(Model().GetPushPullsAt(At("S2", "A")), (Segments{sub_steps}));
  EXPECT_EQ(Model().GetPushPullsEndingAt(At("S5")), (Segments{Named("PLAIN")}));
  EXPECT_EQ(Model().ViewRoutePushPulls(route_), Model().ViewAllPushPulls());
  EXPECT_TRUE(Model().GetOption(OPTION_PUSH_PULL));
}

TEST_F(PushPullInfoReaderTest, SegmentsOfOnePullNameShareTheFirstOnesId) {
  AddTable(TABLE_PUSH_PULL_INFO, "first.csv",
           std::string(kHeader) + "FAB,P,R1,S1,,S2,A,1\nFAB,Q,R1,S5,,S6,,1\n");
  AddTable(TABLE_PUSH_PULL_INFO, "second.csv", std::string(kHeader) + "FAB,P,R1,S2,B,S5,,2\n");
  ASSERT_EQ(Read().code, -1);
  PushPull* first = Named("P");
  PushPull* later = Named("P", 1);
  PushPull* other = Named("Q");
  ASSERT_TRUE(first && later && other);
  EXPECT_NE(later->GetId(), first->GetId());
  // The pull id is shared across the two files, while the segments keep different ids of their
  // own.
  EXPECT_EQ(later->GetPullId(), first->GetId());
  EXPECT_EQ(other->GetPullId(), other->GetId());
  EXPECT_EQ(Model().FindPullGroup("P"), first->GetId());
  EXPECT_EQ(Model().FindPullGroup("Q"), other->GetId());
  EXPECT_EQ(Model().FindPullGroup("R"), -1);
  // The factory's pull number of a step: of the first segment ending there.
  EXPECT_EQ(Model().GetPullNumberAt(At("S5")->GetId()), first->GetId());
}

TEST_F(PushPullInfoReaderTest, ATableOfSkippedRowsLeavesTheOptionOff) {
  // Switched on beforehand, so that the false below shows that the read itself turns the option
  // off.
  Model().SetOption(OPTION_PUSH_PULL, true);
  AddTable(TABLE_PUSH_PULL_INFO, "push_pull_info.csv",
           std::string(kHeader) + "FAB,P,R1,S1,,S5,,\nFAB,P,R9,S1,,S5,,1\n");
  ASSERT_EQ(Read().code, -1);
  EXPECT_FALSE(Model().GetOption(OPTION_PUSH_PULL));
  EXPECT_TRUE(Model().ViewAllPushPulls().empty());
  EXPECT_EQ(Model().FindPullGroup("P"), -1);

  // A header without rows is enough here, as the column check does not wait for a row.
  AddTable(TABLE_PUSH_PULL_INFO, "short.csv",
           "FAB,PULL_NAME,ROUTE,START_STEP,END_STEP,END_SUB_STEP,PULL_WIP\n");
  const RunResult stop = Read();
  EXPECT_EQ(stop.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(stop.output, MissingColumnStop(InFolder("$FOLDER/short.csv"), "START_SUB_STEP"));
}

}  // namespace

}  // namespace push_pull_info_reader_test
