/*
 * Exercises the single process-wide trace manager: its name lookup, its in-memory trace text, the
 * hand-over of statistic records, the per-instant trace folders and the 90-column general trace.
 * Since every test works on the same instance, the base fixture resets it before and after each
 * one. The folder tests add a scratch model folder, where rows are buffered per instant and reach
 * disk when a later instant arrives or at an explicit flush. The general trace tests read the text
 * straight from memory.
 */
#include "stats/TraceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "stats/StatOutputFile.h"

namespace trace_manager_test {

class TraceManagerTest : public testing::Test {
 protected:
  // Resetting on both sides keeps a test independent of what ran earlier in the process and leaves
  // nothing behind for later ones.
  void SetUp() override { trace_.Reset(); }
  void TearDown() override { trace_.Reset(); }
  TraceManager& trace_ = TraceManager::GetInstance();
};

TEST_F(TraceManagerTest, NamesAreKeptPerKindAndId) {
  trace_.SetName(STAT_NAME_KANBAN, 3, "KB3");
  trace_.SetName(STAT_NAME_LITHO_CLUSTER, 3, "LC3");
  trace_.SetName(STAT_NAME_LOT, 0, "LOT_A");
  trace_.SetName(STAT_NAME_LOT, 0, "LOT_B");
  // Pairs outside the id-indexed range: a negative id, a very large one, an
  // unknown kind.
  trace_.SetName(STAT_NAME_LOT, -3, "NEG");
  trace_.SetName(STAT_NAME_LOT, int32_t{1} << 30, "BIG");
  trace_.SetName(99, 2, "K99");
  struct Case {
    int32_t kind, id;
    const char* name;
  };
  const Case cases[] = {
      {STAT_NAME_KANBAN, 3, "KB3"},
      {STAT_NAME_LITHO_CLUSTER, 3, "LC3"},
      {STAT_NAME_LOT, 0, "LOT_B"},      // the later name wins
      {STAT_NAME_LOT, 1, ""},           // known kind, unknown id
      {STAT_NAME_LOT_TYPE, 0, ""},      // kind never registered
      {STAT_NAME_STAGE, 3, ""},
      {-1, -1, ""},
      {STAT_NAME_LOT, -3, "NEG"},
      {STAT_NAME_LOT, -2, ""},
      {STAT_NAME_LOT, int32_t{1} << 30, "BIG"},
      {99, 2, "K99"},
      {99, 3, ""},
  };
  // A pair without a name must give an empty string, whichever way it misses; the streamed kind
  // and id tell which case failed.
  for (const Case& c : cases) EXPECT_EQ(trace_.GetName(c.kind, c.id), c.name) << c.kind << "/" << c.id;
}

TEST_F(TraceManagerTest, ClearTraceEmptiesTheTraceOnlyOnTheSimulationThread) {
  trace_.AppendTrace("row\n");
  std::thread statistics([this] {
    // The mark holds for the calling thread only: after the join, the same ClearTrace call from
    // the test's own thread does empty the text.
    TraceManager::MarkStatisticsThread();
    trace_.ClearTrace();
  });
  statistics.join();
  EXPECT_EQ(trace_.GetTrace(), "row\n");
  trace_.ClearTrace();
  EXPECT_EQ(trace_.GetTrace(), "");
}

TEST_F(TraceManagerTest, ResetClearsTheFinishFlag) {
  EXPECT_FALSE(trace_.IsFinished());
  trace_.SetFinished();
  EXPECT_TRUE(trace_.IsFinished());
  trace_.Reset();
  EXPECT_FALSE(trace_.IsFinished());
}

TEST_F(TraceManagerTest, AFailureOfTheStatisticsThreadIsRethrownAtTheNextHandOver) {
  trace_.AppendTrace("row\n");
  // Stands in for a collector that threw on the statistics thread; the stored exception waits in
  // the queue until a hand-over looks at it.
  trace_.GetQueue().SetConsumerFailure(std::make_exception_ptr(std::runtime_error("collector")));

  // Allocated with new and never deleted here, because ownership passes to the queue on
  // submission.
  auto* ordinary = new StatRecord;
  EXPECT_NO_THROW(trace_.SubmitStatRecord(ordinary));  // no hand-over, no look at the failure
  auto* tick = new StatRecord;
  tick->type_ = StatEventType::ROLLING_STAT_FREQ_EVENT;
  // The rolling event forces the hand-over. The trace is emptied and both records, the ordinary
  // one and this tick, reach the shared list although the call throws.
  EXPECT_THROW(trace_.SubmitStatRecord(tick), std::runtime_error);
  EXPECT_EQ(trace_.GetTrace(), "");
  EXPECT_EQ(trace_.GetQueue().SharedList().size(), 2u);  // the records stay owned by the queue

  auto* next = new StatRecord;
  next->type_ = StatEventType::ROLLING_STAT_FREQ_EVENT;
  EXPECT_NO_THROW(trace_.SubmitStatRecord(next));  // reported once
}

namespace {

// Every cell of a line, empty ones included, without the line end.
std::vector<std::string> CellsOf(std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  // Starting with one cell gives one more cell than commas: "G1," yields "G1" and "", and an empty
  // line yields a single empty cell.
  std::vector<std::string> cells(1);
  for (char c : line) {
    if (c == ',') cells.emplace_back();
    else cells.back() += c;
  }
  return cells;
}

class TraceFolderTest : public TraceManagerTest {
 protected:
  void SetUp() override {
    // The reset has to come before the model folder is set, so that the folder is given to an
    // already cleared manager.
    TraceManagerTest::SetUp();
    trace_.SetModelFolder(folder_.Path());
  }
  // Destroyed after TearDown has run, so the folder still exists while the manager is reset.
  ScratchFolder folder_;
};

}  // namespace

TEST_F(TraceFolderTest, EachInstantGetsAFileWrittenWhenALaterRowArrives) {
  // A row with time -1 is discarded and neither opens a buffer nor closes the current one.
  trace_.WriteTraceLotQueue({-1, "dropped", ""});  // also as the very first row
  trace_.WriteTraceLotQueue({100, "G1", "4;7;"});
  trace_.WriteTraceLotQueue({100, "G2", ""});       // an empty queue: an empty last cell
  EXPECT_FALSE(folder_.Exists("trace_lotqueue"));  // made on the first write
  // 160 is later than 100, so this call writes the two rows of 100 to 00-01-40 and starts a new
  // buffer.
  trace_.WriteTraceLotQueue({160, "G1", "7;"});
  trace_.WriteTraceLotQueue({40, "G3", "9;"});      // late: joins the buffer of 160
  trace_.WriteTraceLotQueue({-1, "dropped", ""});
  EXPECT_EQ(folder_.List("trace_lotqueue"), "1970-01-01_00-01-40;");
  EXPECT_EQ(folder_.Read("trace_lotqueue/1970-01-01_00-01-40"), "G1,4;7;\nG2,\n");

  // This time is 2024-03-01 06:00:00 UTC; its arrival writes the buffer of 160, including the late
  // row of 40.
  trace_.WriteTraceLotQueue({1709272800, "G1", ""});
  EXPECT_EQ(folder_.Read("trace_lotqueue/1970-01-01_00-02-40"), "G1,7;\nG3,9;\n");
  trace_.FlushTraceFolders();  // the rows still buffered at the end
  EXPECT_EQ(folder_.List("trace_lotqueue"),
            "1970-01-01_00-01-40;1970-01-01_00-02-40;2024-03-01_06-00-00;");
  EXPECT_EQ(folder_.Read("trace_lotqueue/2024-03-01_06-00-00"), "G1,\n");
}

TEST_F(TraceFolderTest, EachFolderWritesItsCellsInItsOrder) {
  trace_.WriteTraceCreate({100, "1", "2", "3", "name", "second", "label"});
  trace_.WriteTraceLotProcess({100, "G1", "E1", "4;"});
  // The second string, t2, reaches no cell; the file holds the third, first and fourth.
  trace_.WriteTraceLotDispatch({100, "t1", "t2", "t3", "t4"});
  trace_.WriteTraceLotAttribute({100, "E1", "LOT_A", "Priority", "5"});
  // Same instant as the row before, so it shares that file and its own attribute name appears
  // nowhere.
  trace_.WriteTraceLotAttribute({100, "E1", "LOT_B", "Ignored", "6"});
  trace_.WriteTraceLotAttribute({200, "E2", "LOT_C", "Due", "7"});
  trace_.FlushTraceFolders();
  struct Case {
    const char* file;
    const char* text;
  };
  const Case cases[] = {
      {"trace_create/1970-01-01_00-01-40", "label,1,2,3,name,second\n"},
      {"trace_lotprocess/1970-01-01_00-01-40", "G1,E1,4;\n"},
      {"trace_lotdispatch/1970-01-01_00-01-40", "t3,t1,t4\n"},
      // Every attribute file starts with a header naming the attribute of its first row.
      {"trace_lotattribute/1970-01-01_00-01-40",
       "Equipment,LotName,LotId,Priority\n5,E1,LOT_A\n6,E1,LOT_B\n"},
      {"trace_lotattribute/1970-01-01_00-03-20", "Equipment,LotName,LotId,Due\n7,E2,LOT_C\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(folder_.Read(c.file), c.text) << c.file;
}

TEST_F(TraceFolderTest, AFolderThatCannotBeMadeLosesItsRowsWithOneLine) {
  StatOutputFile::WriteText(folder_.Path() + "/model", "a file, not a folder\n", false);
  trace_.SetModelFolder(folder_.Path() + "/model");
  // Only buffered, so nothing fails yet. The row of 160 triggers the write, which is why capturing
  // starts in between and the message names the file of 100.
  trace_.WriteTraceLotProcess({100, "G1", "E1", ""});
  testing::internal::CaptureStdout();
  trace_.WriteTraceLotProcess({160, "G1", "E1", ""});
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Trace Management: Cannot write file: " + folder_.Path() +
                "/model/trace_lotprocess/1970-01-01_00-01-40\n");
}

TEST_F(TraceManagerTest, GeneralTraceHeaderHasNinetyColumns) {
  trace_.AppendTrace("old\n");
  // Writing the header replaces the text already there: "old" is gone from the start.
  trace_.WriteTraceHeader();
  const std::vector<std::string> columns = CellsOf(trace_.GetTrace());
  // Has to stop the test on a mismatch, as the fixed indexes below would otherwise run past the
  // end.
  ASSERT_EQ(columns.size(), 90u);
  EXPECT_EQ(trace_.GetTrace().substr(0, 31), "SystemTime,DateTime,Event,DownI");
  EXPECT_EQ(columns[35], "WorkCenter");
  EXPECT_EQ(columns[89], "C18");
  EXPECT_EQ(trace_.GetTrace().back(), '\n');
}

TEST_F(TraceManagerTest, GeneralTraceRowResolvesNamesByKind) {
  // The same id under several kinds shows which registry each column reads.
  for (int32_t kind = 0; kind < STAT_NAME_KIND_COUNT; ++kind)
    trace_.SetName(kind, 2, "k" + std::to_string(kind));
  StatRecord r;
  r.type_ = StatEventType::LOT_START_PROCESS_EVENT;
  // The last second of 1 January 1970, hence 23:59:59 in the DateTime cell.
  r.time_ = 86399;
  r.lot_id_ = 17;
  r.fab_id_ = r.eqpt_fab_id_ = r.step_id_ = r.eqpt_id_ = 2;
  r.work_center_id_ = r.next_work_center_id_ = r.stat_var_1_id_ = 2;
  r.branch_group_id_ = r.stage_id_ = r.workload_eqpt_group_id_ = 2;
  // Needs more than 32 bits, so a narrowing on the way to the cell would show.
  r.tw_constraint_ = int64_t{1} << 40;
  r.counter_name_ = "PM";
  r.thp_ = 0.5;
  // Slot 0 feeds column C1; the unset slots leave C2 to C18 empty.
  r.chamber_ids_.Set(0, 2);
  r.in_trace_window_ = true;
  trace_.WriteTraceHeader();
  trace_.FormatTraceRow(r);

  const std::string& text = trace_.GetTrace();
  const std::vector<std::string> header = CellsOf(text.substr(0, text.find('\n') + 1));
  const std::string row = text.substr(text.find('\n') + 1);
  ASSERT_EQ(row.back(), '\n');
  const std::vector<std::string> cells = CellsOf(row);
  ASSERT_EQ(cells.size(), 90u);
  std::map<std::string, std::string> byColumn;
  // Pairs header and row by position, so a shifted cell shows up under the wrong column name.
  for (size_t i = 0; i < cells.size(); ++i) byColumn[header[i]] = cells[i];
  const std::map<std::string, std::string> expected = {
      {"SystemTime", ""},
      {"DateTime", "01/01/1970 23:59:59"},
      {"Event", "006.LOT_START_PROCESS_EVENT"},
      {"DownId", "-1"},
      {"Lot", "17"},
      {"Fab", "k0"},
      {"EquipmentFab", "k0"},
      {"Step", "k3"},
      {"SubStep", ""},
      {"Equipment", "k6"},
      {"TWConstraint", "1099511627776"},
      {"FabDueDate", ""},  // 0: no due date
      {"WorkCenter", "k24"},
      {"NextWorkCenter", "k24"},
      {"StatVar_1", "k15"},
      {"EquipmentCounter", "PM"},
      {"CounterValue", "-1.000000"},
      {"BranchGroup", "k3"},
      {"Stage", "k21"},
      {"THP", "0.500000"},
      {"SPSMainFlag", "1"},
      {"IsLithoFlag", "0"},
      {"WorkloadEG", "k5"},
      {"Workload", "0.000000"},
      {"C1", "k14"},
      {"C2", ""},
      {"C18", ""},
  };
  for (const auto& [column, cell] : expected) EXPECT_EQ(byColumn[column], cell) << column;

  r.fab_due_date_ = 86400;
  // Without the header the row is the only line, which CellsOf needs because it does not split
  // lines.
  trace_.ClearTrace();
  trace_.FormatTraceRow(r);
  // Dates are written day first: 86400 seconds is 2 January.
  EXPECT_EQ(CellsOf(trace_.GetTrace())[33], "02/01/1970 00:00:00");
}

TEST_F(TraceManagerTest, GeneralTraceKeepsOnlyRecordsOfTheTraceWindow) {
  StatRecord outside;
  outside.time_ = 500;
  trace_.FormatTraceRow(outside);
  EXPECT_EQ(trace_.GetTrace(), "");
  EXPECT_EQ(trace_.GetTraceRowCount(), 0);
  // A record outside the window adds no row but still moves the last trace time.
  EXPECT_EQ(trace_.GetLastTraceTime(), 500);

  // Nothing writes the trace out: it keeps the rows since the last 5000th.
  StatRecord inside;
  inside.in_trace_window_ = true;
  // Lots 0 to 5001 are written. The first 5000 rows are dropped, leaving lots 5000 and 5001.
  for (int i = 0; i < TraceManager::TRACE_ROWS_KEPT + 2; ++i) {
    inside.lot_id_ = i;
    trace_.FormatTraceRow(inside);
  }
  // The row count keeps running when old rows are dropped, so it differs from the lines held.
  EXPECT_EQ(trace_.GetTraceRowCount(), TraceManager::TRACE_ROWS_KEPT + 2);
  EXPECT_EQ(std::count(trace_.GetTrace().begin(), trace_.GetTrace().end(), '\n'), 2);
  // Cell 4 is the Lot column, so the oldest row kept is that of lot 5000.
  EXPECT_EQ(CellsOf(trace_.GetTrace().substr(0, trace_.GetTrace().find('\n')))[4], "5000");
}

}  // namespace trace_manager_test
