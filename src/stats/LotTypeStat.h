#pragma once
// Lot-type statistics: the product figures summed per lot type into
// "stat_lottype.csv", one row per lot type and return-product flag at every
// end report.
//
// Each end report brings every product record's totals since the
// statistics (re)started, start WIP included, so the figures are rebuilt
// from those inputs alone and cleared after each row: no period is counted
// twice. The record of a lot type's return products exists from its first
// input on and is written from then on.
//
// Statistics thread during the run; simulation thread while the model is
// built and in the end report. No lock.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "stats/PeriodFigures.h"
#include "stats/StatOutputFile.h"
#include "stats/StatPeriod.h"

// The figures of one lot type under one return-product flag.
class LotTypeStatInfo {
 public:
  explicit LotTypeStatInfo(std::string name) : name_(std::move(name)) {}
  const std::string& GetName() const { return name_; }
  PeriodFigures& Figures() { return figures_; }
  const PeriodFigures& Figures() const { return figures_; }

 private:
  std::string name_;
  PeriodFigures figures_;
};

class LotTypeStat {
 public:
  // Lot type id -> return-product flag (0, then 1) -> record.
  using RecordMap = std::map<int32_t, std::map<int32_t, std::unique_ptr<LotTypeStatInfo>>>;

  explicit LotTypeStat(const std::string& outputFolder);
  LotTypeStat(const LotTypeStat&) = delete;
  LotTypeStat& operator=(const LotTypeStat&) = delete;

  // A new empty record carrying the name at (lot type, 0), in place of any
  // record there.
  void AddLotType(int32_t lotTypeId, const std::string& name);
  const RecordMap& GetRecords() const { return records_; }

  void SetOutput(bool on) { output_on_ = on; }
  bool IsOutputOn() const { return output_on_; }
  // Truncates "stat_lottype.csv" to its header.
  void WriteHeader();

  // Appends one row per record to the file; rows come whatever the switch,
  // after a header or not (without one, the run's first rows start the file
  // afresh, as StatOutputFile does).
  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber);

  void InsertProductInfo(int32_t lotTypeId, int32_t startedLots, int32_t startedWafers,
                         int32_t completedLots, int32_t completedWafers, int32_t startWipLots,
                         int32_t startWipWafers, int32_t endWipLots, int32_t endWipWafers,
                         int32_t scrappedLots, int32_t scrappedWafers, int32_t splitLots,
                         int64_t wipLotSeconds, int64_t wipWaferSeconds, int32_t startedLayers,
                         int32_t completedLayers, double flowFactor, bool returnProduct,
                         double goingRate, const SampleAggregate<int64_t>& cycleTimes,
                         int64_t holdLotSeconds, int64_t holdWaferSeconds, int32_t holdCount,
                         int32_t completedWaferLayers, int32_t completedMainProcessWafers,
                         int32_t startedChainLots, int32_t startedChainWafers,
                         int32_t completedChainLots, int32_t completedChainWafers);

  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }

 private:
  void AppendToFile();

  StatOutputFile file_;
  RecordMap records_;
  std::string buffer_;
  bool output_on_ = false;
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
};
