/*
 * Sums product figures into one record per lot type and return-product flag and turns the records
 * into CSV rows at each end report. AddLotType must register a lot type before InsertProductInfo
 * accepts figures for it; the inputs of a report then add up until ProcessPeriodEnd formats the
 * records into buffer_, clears their figures and hands the text to the file in one go. The inputs
 * therefore have to be complete before ProcessPeriodEnd runs, and whatever comes later counts
 * towards the next report.
 */
#include "stats/LotTypeStat.h"

#include "kernel/Console.h"
#include "stats/StatUtil.h"

namespace {

constexpr const char* kLotTypeFile = "stat_lottype.csv";
// Cells are matched to these 34 columns by position alone: ProcessPeriodEnd writes three from its
// prefix and 31 through AppendCell, so a column added or moved here needs the same change there.
constexpr const char* kLotTypeHeader =
    "PeriodNumber,PeriodStartTime,PeriodEndTime,LotType,StartedLots,StartedWafers,"
    "CompletedLots,CompletedWafers,ScrappedLots,ScrappedWafers,AvgWIPLots,AvgWIPWafers,"
    "TotalCycleTime,AvgCycleTime,StdDevCycleTime,StartWIPLots,StartWIPWafers,EndWIPLots,"
    "EndWIPWafers,SplitWOMergeLots,StartedLayers,CompletedLayers,DynamicFlowFactor,"
    "DynamicCycleTime,DailyGoingRate,AvgWIPWafersHold,HoldCount,CompletedWaferLayers,"
    "CompletedMainProcessWafersNonOpt,IsReturnProduct,StartedChainLots,StartedChainWafers,"
    "CompletedChainLots,CompletedChainWafers";

// The comma goes in front, so the row must already hold its prefix; the last cell then needs no
// special case.
void AppendCell(std::string& row, const std::string& cell) {
  row += ',';
  row += cell;
}

}  // namespace

LotTypeStat::LotTypeStat(const std::string& outputFolder) : file_(outputFolder, kLotTypeFile) {
  // The rows do not depend on the switch: only the header does.
  file_.SetOutput(true);
}

// Only the flag 0 record is made here; that entry is also what makes the id known to
// InsertProductInfo and where a return-product record takes its name from.
void LotTypeStat::AddLotType(int32_t lotTypeId, const std::string& name) {
  records_[lotTypeId][0] = std::make_unique<LotTypeStatInfo>(name);
}

void LotTypeStat::WriteHeader() {
  file_.WriteHeader(kLotTypeHeader);
}

void LotTypeStat::AppendToFile() {
  file_.AppendRowText(buffer_, true);
  file_.Flush();
  buffer_.clear();
}

void LotTypeStat::InsertProductInfo(
    int32_t lotTypeId, int32_t startedLots, int32_t startedWafers, int32_t completedLots,
    int32_t completedWafers, int32_t startWipLots, int32_t startWipWafers, int32_t endWipLots,
    int32_t endWipWafers, int32_t scrappedLots, int32_t scrappedWafers, int32_t splitLots,
    int64_t wipLotSeconds, int64_t wipWaferSeconds, int32_t startedLayers,
    int32_t completedLayers, double flowFactor, bool returnProduct, double goingRate,
    const SampleAggregate<int64_t>& cycleTimes, int64_t /*holdLotSeconds*/,
    int64_t holdWaferSeconds, int32_t holdCount, int32_t completedWaferLayers,
    int32_t completedMainProcessWafers, int32_t startedChainLots, int32_t startedChainWafers,
    int32_t completedChainLots, int32_t completedChainWafers) {
  // Using find rather than [] keeps an unregistered id from creating a nameless record that would
  // show up as a row; its figures are dropped after the message.
  const auto type = records_.find(lotTypeId);
  if (type == records_.end()) {
    consolePrintf("Trace Management [LotTypeStat]: InsertProductInfo: Lot Type ID not found: %d\n",
                  lotTypeId);
    return;
  }
  auto& byFlag = type->second;
  // The first input under a flag leaves a null pointer here, which the block below fills before it
  // is used.
  std::unique_ptr<LotTypeStatInfo>& record = byFlag[returnProduct ? 1 : 0];
  if (!record) {
    // A return-product record borrows the name of the flag 0 record; the empty name used otherwise
    // is written as N/A.
    const auto registered = byFlag.find(0);
    const bool named = registered != byFlag.end() && registered->second;
    record = std::make_unique<LotTypeStatInfo>(named ? registered->second->GetName() : "");
  }
  PeriodFigures& f = record->Figures();
  f.started_lots += startedLots;
  f.started_wafers += startedWafers;
  f.completed_lots += completedLots;
  f.completed_wafers += completedWafers;
  f.start_wip_lots += startWipLots;
  f.start_wip_wafers += startWipWafers;
  f.end_wip_lots += endWipLots;
  f.end_wip_wafers += endWipWafers;
  f.scrapped_lots += scrappedLots;
  f.scrapped_wafers += scrappedWafers;
  f.split_lots += splitLots;
  f.wip_lot_seconds += wipLotSeconds;
  f.wip_wafer_seconds += wipWaferSeconds;
  f.started_layers += startedLayers;
  f.completed_layers += completedLayers;
  f.hold_wafer_seconds += holdWaferSeconds;
  f.hold_count += holdCount;
  f.completed_wafer_layers += completedWaferLayers;
  f.completed_main_process_wafers += completedMainProcessWafers;
  f.started_chain_lots += startedChainLots;
  f.started_chain_wafers += startedChainWafers;
  f.completed_chain_lots += completedChainLots;
  f.completed_chain_wafers += completedChainWafers;
  // Merging the samples instead of the averages weighs each lot alike: one product with 1 lot of
  // 10 days and another with 3 lots of 2 days give a mean of 4 days, not 6.
  f.cycle_times.Merge(cycleTimes);
  f.AddGoingRate(goingRate, flowFactor);
}

void LotTypeStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                                   bool statisticsReset, int32_t periodNumber) {
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
  const std::string prefix = IntToString(periodNumber) + "," +
                             TimeToString(ShownPeriodStart(periodStart)) + "," +
                             TimeToString(ShownPeriodEnd(periodEnd));
  // Both maps are ordered, so rows come by ascending lot type id, with flag 0 before flag 1.
  for (auto& [lotTypeId, byFlag] : records_) {
    for (auto& [flag, record] : byFlag) {
      if (!record) continue;
      const PeriodFigures& f = record->Figures();
      std::string& row = buffer_;
      row += prefix;
      AppendCell(row, record->GetName().empty() ? "N/A" : record->GetName());
      AppendCell(row, IntToString(f.started_lots));
      AppendCell(row, IntToString(f.started_wafers));
      AppendCell(row, IntToString(f.completed_lots));
      AppendCell(row, IntToString(f.completed_wafers));
      AppendCell(row, IntToString(f.scrapped_lots));
      AppendCell(row, IntToString(f.scrapped_wafers));
      // Lot-seconds over the period length give the average count: 172800 lot-seconds in a period
      // of 86400 seconds are 2 lots.
      AppendCell(row, PerPeriodText(f.wip_lot_seconds, periodLength));
      AppendCell(row, PerPeriodText(f.wip_wafer_seconds, periodLength));
      AppendCell(row, SecondsAsDaysText(static_cast<double>(f.cycle_times.Total())));
      AppendCell(row, SecondsAsDaysText(f.cycle_times.Mean()));
      AppendCell(row, SecondsAsDaysText(f.cycle_times.StdDev()));
      AppendCell(row, IntToString(f.start_wip_lots));
      AppendCell(row, IntToString(f.start_wip_wafers));
      AppendCell(row, IntToString(f.end_wip_lots));
      AppendCell(row, IntToString(f.end_wip_wafers));
      AppendCell(row, IntToString(f.split_lots));
      AppendCell(row, Int64ToString(f.started_layers));
      AppendCell(row, Int64ToString(f.completed_layers));
      AppendCell(row, DoubleToString(f.DynamicFlowFactor()));
      AppendCell(row, DoubleToString(0.0));
      AppendCell(row, DoubleToString(f.going_rate_sum));
      AppendCell(row, PerPeriodText(f.hold_wafer_seconds, periodLength));
      AppendCell(row, IntToString(f.hold_count));
      AppendCell(row, IntToString(static_cast<int32_t>(f.completed_wafer_layers)));
      AppendCell(row, IntToString(f.completed_main_process_wafers));
      AppendCell(row, flag != 0 ? "1" : "0");
      AppendCell(row, IntToString(f.started_chain_lots));
      AppendCell(row, IntToString(f.started_chain_wafers));
      AppendCell(row, IntToString(f.completed_chain_lots));
      AppendCell(row, IntToString(f.completed_chain_wafers));
      row += '\n';
      // The next end report brings the totals again, start WIP included.
      record->Figures() = PeriodFigures();
    }
  }
  AppendToFile();
}
