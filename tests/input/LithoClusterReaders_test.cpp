/*
 * Covers the two readers behind litho clusters. The first chains equipment into named clusters
 * from the litho_cluster table, and the second makes its own pass over process_flow to mark each
 * step's place in a cluster run. The table tests need nothing but a few equipment in the model,
 * whereas the step tests must let the main pass build the route before the cluster pass can mark
 * its steps. In both parts a missing mandatory column ends the run with code 2 and a message
 * naming the file and the column.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "ProcessFlowTestSupport.h"
#include "input/LithoClusterReader.h"
#include "input/LithoClusterStepReader.h"
#include "model/Equipment.h"
#include "model/LithoCluster.h"

namespace litho_cluster_readers_test {

namespace {

// ---------------------------------------------------------------------------
// The litho_cluster table
// ---------------------------------------------------------------------------

class LithoClusterTableTest : public ReaderTest {
 protected:
  // The reader only looks equipment up, so the tools have to exist beforehand; a name outside E1
  // to E4 serves as unknown equipment.
  void SetUp() override {
    ReaderTest::SetUp();
    for (const char* name : {"E1", "E2", "E3", "E4"}) {
      auto* equipment = new Equipment(name);
      Model().AddEquipment(equipment);
      Model().AppendToList(equipment);
    }
  }

  // Each body becomes a file of its own under the same table, and the reader then runs once over
  // all of them. The split matters because chains are checked at the end of each file.
  RunResult ReadFiles(const std::vector<std::string>& bodies) {
    for (size_t i = 0; i < bodies.size(); ++i) {
      AddTable(TABLE_LITHO_CLUSTER, "litho" + std::to_string(i) + ".csv",
               "CLUSTER_NAME,EQPT_ID,SEQ\n" + bodies[i]);
    }
    return Run([] { LithoClusterReader::Read(Model()); });
  }

  // The names of the cluster's equipment, in chain order; "missing" when the
  // cluster does not exist.
  static std::vector<std::string> Chain(const std::string& cluster_name) {
    const LithoCluster* cluster = Model().FindLithoCluster(cluster_name);
    // Keeps a cluster that was never made apart from one that exists with no equipment, which
    // returns an empty list.
    if (cluster == nullptr) return {"missing"};
    std::vector<std::string> names;
    for (const Equipment* equipment : cluster->GetEquipment()) names.push_back(equipment->GetName());
    return names;
  }
  static const LithoCluster* ClusterOf(const std::string& equipment) {
    return Model().FindEquipment(equipment)->GetLithoCluster();
  }
};

// A row is refused when its SEQ is below the number of tools already in the chain; an accepted
// tool goes to the end, whatever its SEQ. With 2, 1, 1 the counts are 0, 1, 2, so the third row
// fails as 1 < 2. After each file, a chain that does not hold exactly three tools is emptied. The
// option is turned on by an accepted row and stays on even if the chain is emptied later.
TEST_F(LithoClusterTableTest, SeqOnlyRefusesRowsBelowTheCountAndIncompleteChainsAreEmptied) {
  using Names = std::vector<std::string>;
  const struct {
    const char* label;
    std::vector<std::string> files;
    Names chain;  // of cluster C
    bool option;
  } cases[] = {
      {"SEQ 1, 2, 3", {"C,E1,1\nC,E2,2\nC,E3,3\n"}, {"E1", "E2", "E3"}, true},
      {"SEQ 0, 1, 2", {"C,E1,0\nC,E2,1\nC,E3,2\n"}, {"E1", "E2", "E3"}, true},
      {"SEQ 3, 1, 2 keeps the row order", {"C,E3,3\nC,E1,1\nC,E2,2\n"}, {"E3", "E1", "E2"}, true},
      {"SEQ 2, 1, 1 drops the third row; two tools are emptied, the option stays",
       {"C,E1,2\nC,E2,1\nC,E3,1\n"}, {}, true},
      {"four accepted tools are emptied, not cut", {"C,E1,1\nC,E2,2\nC,E3,3\nC,E4,4\n"}, {},
       true},
      {"unknown equipment leaves an existing, empty cluster", {"C,X1,1\nC,X2,2\n"}, {}, false},
      {"rows split over two files are checked after each file",
       {"C,E1,1\nC,E2,2\n", "C,E3,3\n"}, {}, true},
      {"a second file builds the chain again from empty", {"C,E1,1\n", "C,E2,1\nC,E3,2\nC,E4,3\n"},
       {"E2", "E3", "E4"}, true},
      {"an empty table", {""}, {"missing"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case needs a new model and new files. Calling the pair by hand in this order fits the
    // framework's own SetUp before the test and TearDown after it.
    TearDown();
    SetUp();
    Model().SetOption(OPTION_LITHO_CLUSTER, true);  // cleared by the reader
    const RunResult result = ReadFiles(c.files);
    ASSERT_EQ(result.code, -1) << result.output;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(Chain("C"), c.chain);
    EXPECT_EQ(Model().GetOption(OPTION_LITHO_CLUSTER), c.option);
    // Exactly the tools of a complete chain point at it.
    for (const char* name : {"E1", "E2", "E3", "E4"}) {
      // The placeholder "missing" matches no tool name, so for a cluster that does not exist all
      // four tools must be without a reference.
      const bool in_chain = std::find(c.chain.begin(), c.chain.end(), name) != c.chain.end();
      EXPECT_EQ(ClusterOf(name) != nullptr, in_chain) << name;
    }
  }
}

// Cluster A accepts both of its rows (SEQ 1 at count 0, SEQ 2 at count 1) but ends with two tools,
// one short of a full chain, while B has its three.
TEST_F(LithoClusterTableTest, EmptyingEitherOfTwoClustersDropsTheSharedToolsReference) {
  // E3 is in both chains and points at B, the cluster of the later row; A
  // is emptied after the file, which clears E3's reference although B keeps
  // E3.
  ASSERT_EQ(ReadFiles({"B,E1,1\nB,E2,2\nB,E3,3\nA,E4,1\nA,E3,2\n"}).code, -1);
  EXPECT_EQ(Chain("A"), std::vector<std::string>{});
  EXPECT_EQ(Chain("B"), (std::vector<std::string>{"E1", "E2", "E3"}));
  EXPECT_EQ(ClusterOf("E1"), Model().FindLithoCluster("B"));
  EXPECT_EQ(ClusterOf("E3"), nullptr);
  EXPECT_EQ(ClusterOf("E4"), nullptr);
  // Both stay listed, in the order of creation, with ids from 0.
  ASSERT_EQ(Model().ViewAllLithoClusters().size(), 2u);
  EXPECT_EQ(Model().ViewAllLithoClusters()[0]->GetName(), "B");
  EXPECT_EQ(Model().ViewAllLithoClusters()[0]->GetId(), 0);
  EXPECT_EQ(Model().ViewAllLithoClusters()[1]->GetId(), 1);
}

TEST_F(LithoClusterTableTest, AMissingColumnEndsTheRun) {
  for (const char* column : {"CLUSTER_NAME", "EQPT_ID", "SEQ"}) {
    SCOPED_TRACE(column);
    TearDown();
    SetUp();
    std::string header = "CLUSTER_NAME,EQPT_ID,SEQ";
    // Only the name is erased and its comma stays, so the other columns keep their positions over
    // the data row.
    header.erase(header.find(column), std::string(column).size());
    AddTable(TABLE_LITHO_CLUSTER, "t.csv", header + "\nC,E1,1\n");
    const RunResult result = Run([] { LithoClusterReader::Read(Model()); });
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.output, MissingColumnStop(InFolder("$FOLDER/t.csv"), column));
  }
}

// ---------------------------------------------------------------------------
// The litho-cluster pass over process_flow
// ---------------------------------------------------------------------------

constexpr const char* kMarker = "==============LITHO_CLUSTER_STEP===========\n";

// ReadFlow has to come before ReadPass: the main pass creates the steps and fills index_, through
// which the cluster pass finds them again.
class LithoClusterStepTest : public ProcessFlowTest {
 protected:
  RunResult ReadPass() {
    return Run([this] { LithoClusterStepReader::Read(Model(), index_); });
  }
  // The alternative step, route step and head step of the route's step.
  std::vector<const Step*> Levels(const std::string& route, const std::string& step) const {
    // Starts from the route step in the middle, takes its first sub-step as the alternative step
    // and goes up to its group step for the head.
    const Step* route_step = RouteStepOf(RouteNamed(route), step);
    return {route_step->ViewSubSteps().front(), route_step, route_step->GetGroupStep()};
  }
  // "place/first/last" of each level, lowest first.
  std::vector<std::string> Marks(const std::string& route, const std::string& step) const {
    // For example, "0/F-" is place 0 and first of its run, "2/-L" is place 2 and last, and "-1/--"
    // is a step without a place.
    std::vector<std::string> marks;
    for (const Step* s : Levels(route, step)) {
      marks.push_back(std::to_string(s->GetLithoClusterOrder()) + "/" +
                      (s->IsLithoClusterStart() ? "F" : "-") +
                      (s->IsLithoClusterEnd() ? "L" : "-"));
    }
    return marks;
  }
  static std::string FlowHeader() {
    return Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "LITHO_CLUSTER_STEP", "WORK_CENTER"}) +
           "\n";
  }
  // A row of the route: "STEP,LITHO_CLUSTER_STEP".
  static std::string FlowRow(const std::string& route, const std::string& cells) {
    // Splits at the first comma, which must be there even if the place is blank: "A,1" on R1
    // becomes "R1,A,G1,1," and "P," becomes "R1,P,G1,,". The trailing comma leaves WORK_CENTER
    // blank.
    const size_t comma = cells.find(',');
    return route + "," + cells.substr(0, comma) + ",G1," + cells.substr(comma + 1) + ",\n";
  }
};

// The stored place is one less than the cell, so 1, 2, 3 give 0, 1, 2, and all three step levels
// carry the same marks. Within a run places only go up: a lower cell closes the run at the step
// before it, and an equal one leaves its own step at -1.
TEST_F(LithoClusterStepTest, PlacesAndRunMarksFollowTheRows) {
  using Marks3 = std::vector<std::string>;
  const Marks3 none = {"-1/--", "-1/--", "-1/--"};
  // One route per case, in one file; a case after the first starts with a
  // row without a place, which is the predecessor of its second row.
  const struct {
    const char* label;
    std::vector<std::string> rows;
    std::vector<std::pair<std::string, Marks3>> expected;
  } cases[] = {
      {"the first data line of a file has no predecessor: no first mark",
       {"A,1", "B,2", "C,3"},
       {{"A", {"0/--", "0/--", "0/--"}}, {"B", {"1/--", "1/--", "1/--"}}}},
      {"A, B, C with 1, 2, 3 after a row without a place, then D empty",
       {"P,", "A,1", "B,2", "C,3", "D,"},
       {{"P", none},
        {"A", {"0/F-", "0/F-", "0/F-"}},
        {"B", {"1/--", "1/--", "1/--"}},
        {"C", {"2/-L", "2/-L", "2/-L"}},
        {"D", none}}},
      {"\"0\" gives no place", {"P,", "A,0", "B,"}, {{"A", none}}},
      {"a lower place closes the run before it, and a chain does not go back",
       {"P,", "A,1", "B,2", "C,1"},
       {{"B", {"1/-L", "1/-L", "1/-L"}}, {"C", none}}},
      {"the previous route step holds the same place: -1 kept", {"P,", "A,2", "B,2"},
       {{"A", {"1/F-", "1/F-", "1/F-"}}, {"B", none}}},
  };
  std::string text = FlowHeader();
  // Case i becomes route Ri in one common file. The case about the first data line must therefore
  // stay first, as no other route starts where there is no row before it.
  for (size_t i = 0; i < std::size(cases); ++i) {
    for (const std::string& row : cases[i].rows) text += FlowRow("R" + std::to_string(i), row);
  }
  AddFlow("flow.csv", text);
  ASSERT_EQ(ReadFlow().code, -1);
  const RunResult result = ReadPass();
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].label);
    // Only the steps listed for a case are compared; a case may leave out steps of its rows.
    for (const auto& [step, marks] : cases[i].expected) {
      EXPECT_EQ(Marks("R" + std::to_string(i), step), marks) << step;
    }
  }
}

// A file without LITHO_CLUSTER_STEP is no error, but it ends the whole pass and not just its own
// part. Marks already made from earlier files stay.
TEST_F(LithoClusterStepTest, AFileWithoutTheColumnEndsThePassQuietly) {
  WarningFileOn();
  AddFlow("first.csv", FlowHeader() + FlowRow("R1", "A,1") + FlowRow("R1", "B,2"));
  AddFlow("second.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "WORK_CENTER"}) +
                            "\nR1,C,G1,\n");
  AddFlow("third.csv", FlowHeader() + FlowRow("R1", "C,1") + FlowRow("R1", "D,2"));
  ASSERT_EQ(ReadFlow().code, -1);
  // The main pass writes to the same warning file, so its text is saved here and cut off below to
  // leave what this pass added.
  const std::string main_pass = ReadFile("process_flow.warning");
  const RunResult result = ReadPass();
  ASSERT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");
  // One marker, for the first file; the third file is not read.
  EXPECT_EQ(ReadFile("process_flow.warning").substr(main_pass.size()), kMarker);
  EXPECT_EQ(Marks("R1", "B")[0], "1/--");
  // D comes from the third file: the main pass created it, but the cluster pass stopped before
  // reaching its row.
  EXPECT_EQ(Marks("R1", "D")[0], "-1/--");
}

// The two passes ask for different columns, so a flow file that the main pass reads without
// complaint can still stop the run here.
TEST_F(LithoClusterStepTest, WorkCenterIsMandatoryInThisPass) {
  AddFlow("flow.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "LITHO_CLUSTER_STEP"}) +
                          "\nR1,A,G1,1\n");
  ASSERT_EQ(ReadFlow().code, -1);  // the main pass accepts the file
  const RunResult result = ReadPass();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/flow.csv", "WORK_CENTER"));
}

}  // namespace

}  // namespace litho_cluster_readers_test
