#include "stats/StageStat.h"

#include <string_view>

namespace {

constexpr std::string_view kStageHeader =
    "PeriodNumber,PeriodStartTime,PeriodEndTime,StageID,ProductName,AvgStageTardiness,"
    "TotalStageTardiness,StdStageTardiness";

}  // namespace

StageStat::StageStat(StatManager* manager, const std::string& outputFolder, bool outputOn)
    : manager_(manager), stage_file_(outputFolder, "stat_stage.csv") {
  stage_file_.SetOutput(outputOn);
  if (outputOn) WriteHeader();
}

void StageStat::WriteHeader() { stage_file_.WriteHeader(kStageHeader); }

void StageStat::InsertLot(const StatRecord&) {}

void StageStat::UpdateLot(const StatRecord&) {}

void StageStat::SetCompletedLot(const StatRecord&) {}

void StageStat::ProcessPeriodEnd(int64_t, int64_t, int32_t) { ++period_end_count_; }
