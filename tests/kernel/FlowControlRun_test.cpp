// A whole run of tests/fixtures/flow_control_run: six lots released at once
// on route R = 10 (G1), 20 (G2), 30 (G2), 40 (G3), 50 (G1), one hour per
// step, two tools in G1 and G2, one in G3. The flow-control tables put
//   a time window of half an hour from 10 to 20,
//   a kanban of one lot over 20 to 30 (G2 could run two lots at once),
//   a push-pull segment from 30 to 40 (traced: DISPATCH_TRACE is on),
//   a bank before 50 for lots more than a day ahead of their due date, which
//   they leave 17 days before it (due on the 20th: on the 3rd).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace flow_control_run_test {

namespace {

size_t CountLines(const std::string& text, const std::string& start) {
  size_t count = 0;
  for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
    if (at == 0 || text[at - 1] == '\n') ++count;
  }
  return count;
}

TEST(FlowControlRunTest, WindowsKanbansPushPullAndBanksTakeEffect) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel("flow_control_run", folder);
  ASSERT_EQ(run.code, 0) << run.output;

  // Per lot, from the start of processing at 20 to the unload at 30: the
  // kanban holds one lot, so no two of these spans overlap.
  std::map<std::string, std::pair<std::string, std::string>> inside;
  for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) {
    const std::string& step = row.at("Step");
    if (step == "20") inside[row.at("LotID")].first = timeKey(row.at("StartProcessTime"));
    if (step == "30") inside[row.at("LotID")].second = timeKey(row.at("CompleteUnloadTime"));
  }
  std::vector<std::pair<std::string, std::string>> spans;
  for (const auto& [lot, span] : inside) {
    if (!span.first.empty() && !span.second.empty()) spans.push_back(span);
  }
  ASSERT_GE(spans.size(), 2u);
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i) {
    EXPECT_LE(spans[i - 1].second, spans[i].first) << "two lots inside the kanban at once";
  }

  EXPECT_GT(CountLines(run.output, "===PushPullSignalSet===,"), 0u);

  // Event counts of the tools: the windows expire (the lots queue at 20
  // behind the kanban) and the banked lots leave their bank.
  std::map<std::string, long> counts;
  for (const CsvRow& row : csvRows(folder.Read("stat_simulator_event.csv"))) {
    if (row.at("ENTITY") != "EQ") continue;
    counts[row.at("EVENT_NAME")] += std::stol(row.at("SIM_NUM_EVENT"));
  }
  EXPECT_GT(counts["TIME_WINDOW_EXPIRE_EVENT"], 0);
  EXPECT_GT(counts["LOT_END_BANK_EVENT"], 0);
}

}  // namespace

}  // namespace flow_control_run_test
