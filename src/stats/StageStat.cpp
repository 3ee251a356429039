/*
 * Projects at each period end how late the held lots will finish and writes one row per stage that
 * has late lots. Lot records keep a map current between period ends: inserts and updates fill it,
 * completions take lots out. The period end only reads that map, so a lot counts under the stage
 * its last record gave. With output off the map stays empty and no rows are written.
 */
#include "stats/StageStat.h"

#include <string_view>
#include <vector>

#include "stats/DurationSeconds.h"
#include "stats/StatManager.h"
#include "stats/StatNameKind.h"
#include "stats/StatUtil.h"

namespace {

// Every line of the file, the header included, ends with a comma.
constexpr std::string_view kStageHeader =
    "PeriodNumber,PeriodStartTime,PeriodEndTime,StageID,ProductName,AvgStageTardiness,"
    "TotalStageTardiness,StdStageTardiness,";

// Insert, update and completion must all derive the key here, or an erase would miss the entry its
// insert made.
int32_t StageLotKey(const StatRecord& r) {
  if (r.type_ == StatEventType::PERMANENT_LOT_SPLIT_EVENT) return r.lot_id_;
  return r.GetRootLotId();
}

}  // namespace

StageStat::StageStat(const StatManager* manager, const std::string& outputFolder, bool outputOn)
    : manager_(manager), stage_file_(outputFolder, "stat_stage.csv") {
  stage_file_.SetOutput(outputOn);
  if (outputOn) WriteHeader();
}

void StageStat::WriteHeader() { stage_file_.WriteHeader(kStageHeader); }

const StageStat::LotRecord* StageStat::FindLot(int32_t key) const {
  const auto found = lots_.find(key);
  return found != lots_.end() ? &found->second : nullptr;
}

void StageStat::Fill(const StatRecord& r, LotRecord& lot) const {
  lot.stage_id = r.stage_id_;
  lot.remaining_cycle_time = MinutesToSeconds(r.step_target_mins_);
}

void StageStat::InsertLot(const StatRecord& r) {
  if (!IsOutputOn()) return;
  // A second insert under a held key changes nothing: product and due date stay those of the first
  // record.
  const auto [at, added] = lots_.try_emplace(StageLotKey(r));
  if (!added) return;
  at->second.product_id = r.product_id_;
  at->second.due_date = r.fab_due_date_;
  Fill(r, at->second);
}

void StageStat::UpdateLot(const StatRecord& r) {
  if (!IsOutputOn()) return;
  const auto found = lots_.find(StageLotKey(r));
  // A lot first met through an update is inserted from that record, due date included.
  if (found == lots_.end()) {
    InsertLot(r);
    return;
  }
  Fill(r, found->second);
}

void StageStat::UpdateProcessLot(const StatRecord& r) {
  if (!IsOutputOn()) return;
  const auto found = lots_.find(StageLotKey(r));
  // Unlike UpdateLot, a lot not held is ignored here.
  if (found != lots_.end()) Fill(r, found->second);
}

void StageStat::SetCompletedLot(const StatRecord& r) {
  if (!IsOutputOn()) return;
  lots_.erase(StageLotKey(r));
}

void StageStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int32_t periodNumber) {
  // Counted before the output check, so the count advances with output off too.
  ++period_end_count_;
  if (!IsOutputOn()) return;
  struct StageTardiness {
    int32_t product_id = -1;
    std::vector<double> samples;  // seconds
  };
  // Ordered by stage id, which sets the order of the rows.
  std::map<int32_t, StageTardiness> stages;
  for (const auto& [key, lot] : lots_) {
    // With periodEnd 1000, 500 seconds remaining and due date 1200, finish is 1500: 300 seconds
    // late, 5 minutes in the row. A lot finishing exactly on its due date is left out.
    const int64_t finish = periodEnd + lot.remaining_cycle_time;
    if (!(static_cast<double>(finish) > static_cast<double>(lot.due_date))) continue;
    StageTardiness& stage = stages[lot.stage_id];
    stage.product_id = lot.product_id;
    stage.samples.push_back(static_cast<double>(TimeDiff(finish, lot.due_date)));
  }
  const std::string number = IntToString(periodNumber);
  const std::string start = TimeToString(periodStart);
  const std::string end = TimeToString(periodEnd);
  std::string row;
  for (const auto& [stageId, stage] : stages) {
    row.clear();
    // The cells must stay in the column order of kStageHeader.
    for (const std::string& cell : {number, start, end, IntToString(stageId),
                                    manager_->GetName(STAT_NAME_PRODUCT, stage.product_id),
                                    DoubleToString(CalcMeanDouble(stage.samples) / 60.0),
                                    DoubleToString(CalcSumDouble(stage.samples) / 60.0),
                                    DoubleToString(CalcStdDevDouble(stage.samples) / 60.0)}) {
      row += cell;
      row += ',';
    }
    stage_file_.AppendRow(row);
  }
  stage_file_.Flush();
}
