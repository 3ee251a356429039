/*
 * Checks the column list of process_flow that the main pass shares with later passes, and the step
 * names taken from a row. The later passes are imitated by a small reader that changes two column
 * rules and looks up the steps of an earlier read. ReadFlow therefore has to run first: it fills
 * index_ and registers the rejected rows that the later reader skips. The header tests then show
 * how a missing column ends the whole run or just the pass, depending on its rule.
 */
#include "input/ProcessFlowTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProcessFlowTestSupport.h"
#include "input/TableReader.h"

namespace process_flow_table_test {

namespace {

using PF = ProcessFlowTable;

TEST(ProcessFlowTableTest, MainPassRulesAndChanges) {
  const std::vector<TableColumn> columns = PF::Columns();
  ASSERT_EQ(columns.size(), 57u);
  // The enumerators serve as indexes into the list, so names are compared at several places to
  // catch a list and an enum that have drifted apart.
  EXPECT_STREQ(columns[PF::FAB].name, "FAB");
  EXPECT_STREQ(columns[PF::MIN_WAIT_MINUTE].name, "MIN_WAIT_MINUTE");
  EXPECT_STREQ(columns[PF::NEXT_WORK_CENTER].name, "NEXT_WORK_CENTER");
  std::vector<int> optional;
  for (int column = 0; column < PF::COLUMN_COUNT; ++column) {
    if (columns[static_cast<size_t>(column)].rule == ColumnRule::kOptional) {
      optional.push_back(column);
    }
  }
  // These are positions: 23, 27 and the closing block 37 to 56, 22 of the 57 columns. Inserting a
  // column ahead of any of them shifts the numbers.
  std::vector<int> expected = {23, 27};
  for (int column = 37; column <= 56; ++column) expected.push_back(column);
  EXPECT_EQ(optional, expected);

  // The changes apply to the returned list for the named columns; a column not named, such as
  // ALTG_RATE, keeps the rule of the main pass.
  const std::vector<TableColumn> litho =
      PF::Columns({{PF::WORK_CENTER, ColumnRule::kMandatory},
                   {PF::LITHO_CLUSTER_STEP, ColumnRule::kEndsRead}});
  EXPECT_EQ(litho[PF::WORK_CENTER].rule, ColumnRule::kMandatory);
  EXPECT_EQ(litho[PF::LITHO_CLUSTER_STEP].rule, ColumnRule::kEndsRead);
  EXPECT_EQ(litho[PF::ALTG_RATE].rule, ColumnRule::kOptional);
}

// A later pass over process_flow as the rework, split, litho, branch and
// alternative passes are built: the shared column list with its own rule
// changes, the rows the main pass rejected skipped, one marker per file.
class LaterPassTest : public ProcessFlowTest {
 protected:
  // Appends one entry per row read to seen: the step name with + if the index knows its steps, -
  // if not. The route is looked up in fab_ because the test rows carry no FAB cell.
  RunResult ReadLaterPass(std::vector<std::string>& seen) {
    return Run([&] {
      TableReader reader(Model(), TABLE_PROCESS_FLOW,
                         PF::Columns({{PF::WORK_CENTER, ColumnRule::kMandatory},
                                      {PF::LITHO_CLUSTER_STEP, ColumnRule::kEndsRead}}));
      reader.SkipRejectedRows().MarkWarnings("==============LITHO_CLUSTER_STEP===========");
      reader.Read([&](const TableRow& row) {
        FlowSteps steps;
        Route* route = Model().FindRouteInFab(fab_, row.Text(PF::ROUTE));
        const bool found = index_.LookupFlowStep(route, PF::StepNames(row), steps);
        seen.push_back(row.Text(PF::STEP) + (found ? "+" : "-"));
      });
    });
  }
};

TEST_F(LaterPassTest, SkipsRejectedRowsAndAppendsItsMarkerPerFile) {
  WarningFileOn();
  const std::string header =
      Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "WORK_CENTER", "LITHO_CLUSTER_STEP"});
  // The main pass rejects B for its unknown group. B must then be absent from seen altogether; a
  // B- would mean that the row was read and merely not found.
  AddFlow("a.csv", header + "\nR1,A,G1\nR1,B,NOGROUP\nR1,C,G1\n");
  AddFlow("b.csv", header + "\nR1,D,G1\n");
  ReadFlow();
  std::vector<std::string> seen;
  const RunResult result = ReadLaterPass(seen);
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(seen, (std::vector<std::string>{"A+", "C+", "D+"}));
  // The list written by the main pass stays, and the markers of both files follow it.
  EXPECT_EQ(ReadFile("process_flow.warning"),
            "\n" + Folder() + "/a.csv\n" + Folder() + "/b.csv\n" +
                "==============LITHO_CLUSTER_STEP===========\n"
                "==============LITHO_CLUSTER_STEP===========\n");
}

// One case of the header check: the first file has the given columns, the
// second file all of them.
struct HeaderCase {
  std::vector<std::string> first_file_columns;
  std::vector<std::string> seen;
  int code;
  std::string output;
  const char* warning;
};

class LaterPassHeaderTest : public LaterPassTest {
 protected:
  // Runs the main pass and then the later one over two files. The main pass accepts a first file
  // without WORK_CENTER or LITHO_CLUSTER_STEP, as both are optional there, so a stop can come from
  // the later pass alone.
  void Check(const HeaderCase& c) {
    WarningFileOn();
    AddFlow("a.csv", Header(c.first_file_columns) + "\nR1,A,G1\n");
    AddFlow("b.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "WORK_CENTER",
                             "LITHO_CLUSTER_STEP"}) +
                         "\nR1,B,G1\n");
    ReadFlow();
    // Emptied so that the comparison below sees just what the later pass writes.
    WriteFile("process_flow.warning", "");
    std::vector<std::string> seen;
    const RunResult result = ReadLaterPass(seen);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(ReadFile("process_flow.warning"), c.warning);
  }
};

TEST_F(LaterPassHeaderTest, OwnColumnMissingEndsThePassQuietlyAtThatFile) {
  // Neither this file nor any later one is read, and no marker is written.
  Check({{"ROUTE", "STEP", "EQPT_GROUP_NAME", "WORK_CENTER"}, {}, -1, "", ""});
}

TEST_F(LaterPassHeaderTest, EarlierMandatoryColumnMissingStopsTheRun) {
  // WORK_CENTER comes before LITHO_CLUSTER_STEP in column order.
  Check({{"ROUTE", "STEP", "EQPT_GROUP_NAME", "LITHO_CLUSTER_STEP"},
         {},
         2,
         MissingColumnStop(Folder() + "/a.csv", "WORK_CENTER"),
         ""});
}

TEST_F(LaterPassHeaderTest, CompleteHeadersReadEveryFile) {
  Check({{"ROUTE", "STEP", "EQPT_GROUP_NAME", "WORK_CENTER", "LITHO_CLUSTER_STEP"},
         {"A+", "B+"},
         -1,
         "",
         "==============LITHO_CLUSTER_STEP===========\n"
         "==============LITHO_CLUSTER_STEP===========\n"});
}

TEST_F(ProcessFlowTest, StepNamesGiveTheDefaultsOfTheFindOnlyPasses) {
  AddFlow("flow.csv",
          "STEP,SUB_STEP,ALTERNATIVE_NO,ALTG_GROUP,ALTG_OPTION,BRANCH_GROUP,BRANCH_OPTION\n"
          "A,,,G,,,X\n");
  std::vector<TableColumn> relaxed = PF::Columns();
  // With every column optional, a header of seven names is enough and no mandatory column stops
  // the read.
  for (TableColumn& column : relaxed) column.rule = ColumnRule::kOptional;
  std::vector<FlowStepNames> names;
  TableReader(Model(), TABLE_PROCESS_FLOW, relaxed).Read([&](const TableRow& row) {
    names.push_back(PF::StepNames(row));
  });
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].step, "A");
  EXPECT_EQ(names[0].sub_step, "DEFAULT_NO_VALUE");
  EXPECT_EQ(names[0].alternative_no, "DEFAULT_NO_VALUE");
  EXPECT_EQ(names[0].altg_group, "G");
  // Only the sub-step and the alternative number have a default name. Group and option cells are
  // passed on as they stand, even when one of a pair is empty: G without an option, X without a
  // group.
  EXPECT_EQ(names[0].altg_option, "");
  EXPECT_EQ(names[0].branch_group, "");
  EXPECT_EQ(names[0].branch_option, "X");
}

}  // namespace

}  // namespace process_flow_table_test
