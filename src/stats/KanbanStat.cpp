/*
 * Keeps two running counts per kanban id in one map and turns that map into CSV rows at each
 * period end. Take and give-back events only raise counters in memory; ProcessPeriodEnd formats
 * the rows and flushes them before it returns. Records are never erased here, so an idle kanban
 * still gets its row.
 */
#include "stats/KanbanStat.h"

#include "kernel/Console.h"
#include "stats/StatUtil.h"

KanbanStat::KanbanStat(const std::string& outputFolder)
    : kanban_file_(outputFolder, "stat_kanban.csv") {}

void KanbanStat::WriteHeader() {
  kanban_file_.WriteHeader(
      "PeriodNumber,PeriodStartTime,PeriodEndTime,Kanban,StartedLots,CompletedLots,KANBAN_ID");
}

void KanbanStat::AddKanban(int32_t kanbanId, const std::string& name) {
  kanbans_[kanbanId] = KanbanStatInfo{name, 0, 0};
}

void KanbanStat::SetConsumeKanban(int32_t kanbanId, const std::string& name) {
  auto found = kanbans_.find(kanbanId);
  // The name matters only for a new record; a known kanban keeps the one it has.
  if (found == kanbans_.end()) found = kanbans_.emplace(kanbanId, KanbanStatInfo{name, 0, 0}).first;
  ++found->second.started_lots;
}

void KanbanStat::SetReleaseKanban(int32_t kanbanId) {
  const auto found = kanbans_.find(kanbanId);
  if (found == kanbans_.end()) {
    consolePrintf(
        "Trace Management [KanbanStat]: SetReleaseKanban: Kanban cannot be found, id: %d\n",
        kanbanId);
    return;
  }
  ++found->second.completed_lots;
}

const KanbanStatInfo* KanbanStat::GetKanbanStatInfo(int32_t kanbanId) const {
  const auto found = kanbans_.find(kanbanId);
  // Points into the map node, so it stays valid while other kanbans are added, and its counts go
  // on changing.
  return found == kanbans_.end() ? nullptr : &found->second;
}

void KanbanStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, bool statisticsReset,
                                  int32_t periodNumber, int64_t statStart, int64_t simEnd) {
  ++period_end_count_;
  const std::string number = IntToString(periodNumber);
  // With statStart 0, simEnd 7200 and periods of 3600, the rows show 0 to 3601, then 3601 to 7200.
  const std::string shownStart =
      TimeToString(periodStart == statStart ? periodStart : periodStart + 1);
  const std::string shownEnd = TimeToString(periodEnd == simEnd ? periodEnd : periodEnd + 1);
  for (auto& [id, kanban] : kanbans_) {
    row_.clear();
    row_ += number + ',' + shownStart + ',' + shownEnd + ',' + kanban.name + ',' +
            IntToString(kanban.started_lots) + ',' + IntToString(kanban.completed_lots) + ',' +
            IntToString(id);
    kanban_file_.AppendRow(row_);
    // Only after the row has been built, or it would show zeros. A kanban taken before the reset
    // and given back after it leaves completed above started in the later period.
    if (statisticsReset) kanban.started_lots = kanban.completed_lots = 0;
  }
  AppendToFile();
}
