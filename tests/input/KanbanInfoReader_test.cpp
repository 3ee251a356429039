/*
 * Reads rows of the kanban table against route R1 of the shared flow set-up and checks the kanbans
 * they produce. The tests write rows under one header, run the reader and then inspect the model,
 * where a kanban can be reached by name, id, start step, end step, equipment group or a route step
 * it covers. A run code of -1 goes with a completed read and EXIT_CODE_FAILURE with a row that
 * stops the run. Rows refused for their values are skipped without a message.
 */
#include "input/KanbanInfoReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlowControlTestSupport.h"
#include "model/Kanban.h"

namespace kanban_info_reader_test {

namespace {

// Rows may end early: one that stops after MAX_LOT fills 8 of the 12 columns, and its four
// thresholds read as 0.
constexpr const char* kHeader =
    "FAB,KANBAN_NAME,ROUTE,START_STEP,START_SUB_STEP,END_STEP,END_SUB_STEP,MAX_LOT,"
    "WIP_THRESHOLD_LOWER_LOT,WIP_THRESHOLD_LOWER_KANBAN,WIP_THRESHOLD_UPPER_LOT,"
    "WIP_THRESHOLD_UPPER_KANBAN\n";

using Kanbans = std::vector<Kanban*>;

class KanbanInfoReaderTest : public FlowControlTest {
 protected:
  RunResult Read(const std::string& rows) {
    AddTable(TABLE_KANBAN_INFO, "kanban_info.csv", kHeader + rows);
    return Run([] { KanbanInfoReader::Read(Model()); });
  }
  // Collects every kanban of that name in list order, since one row can give several and
  // FindKanban returns just one of them.
  static Kanbans Named(const std::string& name) {
    Kanbans found;
    for (Kanban* kanban : Model().ViewAllKanbans()) {
      if (kanban->GetName() == name) found.push_back(kanban);
    }
    return found;
  }
};

TEST_F(KanbanInfoReaderTest, BuildsAKanbanPerRowWithItsLimits) {
  // A limit is refused when the upper value is below the lower one. LOT_UPPER_BELOW_LOWER has
  // lower lot 5 and no upper lot, which reads as 0; KANBAN_UPPER_BELOW_LOWER has lower 2 and upper
  // 1.
  const RunResult read = Read(
      ",PLAIN,R1,S1,,S5,,5\n"
      ",LIMITS,R1,S1,,S5,,5,1,2,3,4\n"
      ",BACKWARDS,R1,S5,,S1,,1\n"
      ",ZERO,R1,S1,,S5,,0\n"
      ",NEGATIVE,R1,S1,,S5,,-3\n"
      ",EMPTY,R1,S1,,S5,,\n"
      ",LOT_UPPER_BELOW_LOWER,R1,S1,,S5,,5,5\n"
      ",KANBAN_UPPER_BELOW_LOWER,R1,S1,,S5,,5,0,2,0,1\n"
      ",UNKNOWN_STEP,R1,S1,,S9,,5\n"
      "DEFAULT_NO_VALUE,OTHER_FAB,R1,S1,,S5,,5\n");
  ASSERT_EQ(read.code, -1) << read.output;
  EXPECT_EQ(read.output, "");

  // An empty FAB names the fab "FAB", the one the flow's routes are under.
  ASSERT_EQ(Named("PLAIN").size(), 1u);
  Kanban* plain = Named("PLAIN")[0];
  EXPECT_EQ(plain->GetRoute(), route_);
  EXPECT_EQ(plain->GetStartStep(), At("S1"));
  EXPECT_EQ(plain->GetEndStep(), At("S5"));
  EXPECT_EQ(plain->GetMaxLots(), 5);
  EXPECT_EQ((std::vector<int>{plain->GetWipThresholdLowerLot(), plain->GetWipThresholdLowerKanban(),
                              plain->GetWipThresholdUpperLot(),
                              plain->GetWipThresholdUpperKanban()}),
            (std::vector<int>{0, 0, 0, 0}));
  ASSERT_EQ(Named("LIMITS").size(), 1u);
  Kanban* limits = Named("LIMITS")[0];
  EXPECT_EQ((std::vector<int>{limits->GetWipThresholdLowerLot(),
                              limits->GetWipThresholdLowerKanban(),
                              limits->GetWipThresholdUpperLot(),
                              limits->GetWipThresholdUpperKanban()}),
            (std::vector<int>{1, 2, 3, 4}));
  // The ends are not compared: an end before the start is kept as it is.
  ASSERT_EQ(Named("BACKWARDS").size(), 1u);
  EXPECT_EQ(Named("BACKWARDS")[0]->GetStartStep(), At("S5"));
  EXPECT_EQ(Named("BACKWARDS")[0]->GetEndStep(), At("S1"));
  for (const char* skipped : {"ZERO", "NEGATIVE", "EMPTY", "LOT_UPPER_BELOW_LOWER",
                              "KANBAN_UPPER_BELOW_LOWER", "UNKNOWN_STEP", "OTHER_FAB"}) {
    EXPECT_TRUE(Named(skipped).empty()) << skipped;
  }
  // Three of the ten rows survive: PLAIN, LIMITS and BACKWARDS.
  EXPECT_EQ(Model().ViewAllKanbans().size(), 3u);

  EXPECT_EQ(Model().FindKanban("PLAIN"), plain);
  EXPECT_EQ(Model().GetKanban(plain->GetId()), plain);
  EXPECT_EQ(Model().ViewKanbansAt(At("S1")), (Kanbans{plain, limits}));
  EXPECT_EQ(Model().ViewKanbansEndingAt(At("S5")), (Kanbans{plain, limits}));
  // S1 and S5 both run on G1, so the reversed kanban is listed here too, after the others in row
  // order.
  EXPECT_EQ(Model().ViewKanbansOfGroup(group1_), (Kanbans{plain, limits, Named("BACKWARDS")[0]}));
  // S2/A is at position 1, between S1 at 0 and S5 at 7. BACKWARDS runs from 7 to 0 and so covers
  // no step.
  EXPECT_EQ(Model().GetRouteKanbans(At("S2", "A")), (Kanbans{plain, limits}));
  EXPECT_TRUE(Model().GetOption(OPTION_KANBAN));
}

// S3 and S4 exist in both options of AG, so the row INSIDE gives one kanban for X (positions 3 to
// 4) and one for Y (5 to 6), each with both ends in the same option.
TEST_F(KanbanInfoReaderTest, AStretchInAnAlternativeGroupGivesOneKanbanPerOption) {
  const RunResult read = Read(
      ",INSIDE,R1,S3,,S4,,2\n"
      ",LEAVING,R1,S3,,S5,,2\n");
  ASSERT_EQ(read.code, -1) << read.output;
  const Kanbans inside = Named("INSIDE");
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[0]->GetStartStep(), At("S3", "", "X"));
  EXPECT_EQ(inside[0]->GetEndStep(), At("S4", "", "X"));
  EXPECT_EQ(inside[1]->GetStartStep(), At("S3", "", "Y"));
  EXPECT_EQ(inside[1]->GetEndStep(), At("S4", "", "Y"));
  // With two kanbans of one name, the lookup by name returns the one made last.
  EXPECT_EQ(Model().FindKanban("INSIDE"), inside[1]);
  EXPECT_EQ(Model().ViewKanbansOfGroup(group2_), (Kanbans{inside[1]}));
  // A start in the group and an end behind it lie in no common option: no
  // kanban, and the row still turns the option on.
  EXPECT_TRUE(Named("LEAVING").empty());

  // Switched off by hand so that the next read has to turn it on again.
  Model().SetOption(OPTION_KANBAN, false);
  ASSERT_EQ(Run([] { KanbanInfoReader::Read(Model()); }).code, -1);
  EXPECT_TRUE(Model().GetOption(OPTION_KANBAN));
}

TEST_F(KanbanInfoReaderTest, AStartInsideALithoClusterMovesToTheClusterStart) {
  // S1, S2/A and S2/B are the three steps of one cluster.
  At("S1")->SetLithoClusterOrder(1);
  // The start mark is where the walk back from a later cluster step ends: S2/B, S2/A, S1.
  At("S1")->SetLithoClusterStart();
  At("S2", "A")->SetLithoClusterOrder(2);
  At("S2", "B")->SetLithoClusterOrder(3);
  ASSERT_EQ(Read(",THIRD,R1,S2,B,S5,,1\n").code, -1);
  ASSERT_EQ(Named("THIRD").size(), 1u);
  Kanban* third = Named("THIRD")[0];
  EXPECT_EQ(third->GetStartStep(), At("S1"));
  EXPECT_EQ(Model().ViewKanbansAt(At("S1")), (Kanbans{third}));
  // The kanban is filed under the moved start only, not under the step its row names.
  EXPECT_TRUE(Model().ViewKanbansAt(At("S2", "B")).empty());
  EXPECT_EQ(Model().ViewKanbansOfGroup(group1_), (Kanbans{third}));
}

// The walk goes back one route step at a time while the step has a later place in a cluster. It
// may end on a step outside any cluster, but running out of route stops the run.
TEST_F(KanbanInfoReaderTest, ClusterWalkEndsOutsideTheClusterOrStopsTheRun) {
  // Only S2/B is marked: its predecessor S2/A is no cluster step and becomes
  // the start.
  At("S2", "B")->SetLithoClusterOrder(2);
  ASSERT_EQ(Read(",OUTSIDE,R1,S2,B,S5,,1\n").code, -1);
  ASSERT_EQ(Named("OUTSIDE").size(), 1u);
  EXPECT_EQ(Named("OUTSIDE")[0]->GetStartStep(), At("S2", "A"));

  // The route's first step marked as a later cluster step: no cluster start.
  At("S1")->SetLithoClusterOrder(2);
  AddTable(TABLE_KANBAN_INFO, "second.csv", std::string(kHeader) +
                                                ",FINE,R1,S5,,S6,,1\n"
                                                ",NO_START,R1,S1,,S5,,1\n");
  const RunResult stop = Run([] { KanbanInfoReader::Read(Model()); });
  EXPECT_EQ(stop.code, EXIT_CODE_FAILURE);
  // FINE is row 1 and NO_START row 2, so the number in the message counts data rows and leaves out
  // the header.
  EXPECT_EQ(stop.output,
            "kanban info error,row:2,start step is in litho cluster step but the LC start is "
            "NULL\n");
}

}  // namespace

}  // namespace kanban_info_reader_test
