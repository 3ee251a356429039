#pragma once
// Fab statistics: the product figures summed per fab, one row per fab and
// period. Two instances exist: the fab report "stat_fab.csv", closed at
// every report period end, which also prints a console line per fab and
// sends the fab KPI message, and the inter-fab report
// "stat_inter_fab_report.csv", closed at every daily tick. Both files get
// their header whatever the switch, so they exist in every run.
//
// What each instance receives differs, and so does what it keeps between
// periods:
//  - the fab report receives each product's totals since the statistics
//    (re)started, start WIP included, at every end report: it rebuilds its
//    figures from those inputs alone, so no period is counted twice;
//  - the inter-fab report receives the figures gathered since the previous
//    period end of either kind: each day stands alone, its sums are cleared
//    after each tick and the next day starts with this day's end WIP.
//
// Statistics thread during the run; simulation thread while the model is
// built and in the end report. No lock.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ipc/FabKpi.h"
#include "stats/PeriodFigures.h"
#include "stats/StatPeriod.h"

struct FabStatInfo {
  std::string name;
  PeriodFigures figures;
};

class ProductStat {
 public:
  ProductStat(const std::string& outputFolder, const std::string& fileName);
  ProductStat(const ProductStat&) = delete;
  ProductStat& operator=(const ProductStat&) = delete;

  const std::string& GetFileName() const { return file_name_; }

  // Registers the fab with zeroed figures, in place of an earlier
  // registration of the same id.
  void AddFab(int32_t fabId, const std::string& fabName);
  const std::map<int32_t, std::string>& GetFabs() const { return fab_names_; }
  // The figures gathered so far for a fab; nullptr when it is not registered.
  const FabStatInfo* GetFab(int32_t fabId) const;

  void SetOutput(bool on) { output_on_ = on; }
  bool IsOutputOn() const { return output_on_; }
  // Truncates the file to its header, whatever the switch.
  void WriteHeader();

  // Writes one row per fab in ascending id and appends them to the file;
  // the fab report also prints a line per fab and sends the KPI message.
  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber);

  void InsertProductInfo(int32_t fabId, int32_t startedLots, int32_t startedWafers,
                         int32_t completedLots, int32_t completedWafers, int32_t startWipLots,
                         int32_t startWipWafers, int32_t endWipLots, int32_t endWipWafers,
                         int32_t scrappedLots, int32_t scrappedWafers, int32_t splitLots,
                         int32_t completedMainProcessWafers, int64_t wipLotSeconds,
                         int64_t wipWaferSeconds, int32_t startedLayers, int32_t completedLayers,
                         double flowFactor, bool returnProduct, double goingRateWeight,
                         const SampleAggregate<int64_t>& cycleTimes, int64_t holdLotSeconds,
                         int64_t holdWaferSeconds, int32_t holdCount,
                         int32_t completedWaferLayers, int32_t startedChainLots,
                         int32_t startedChainWafers, int32_t completedChainLots,
                         int32_t completedChainWafers, const SampleAggregate<int64_t>& tardiness,
                         const SampleAggregate<int64_t>& waferTardiness, int32_t tardyLots,
                         int32_t tardyWafers, bool wipFlag, int32_t periodNumber);

  // Sees every KPI record the fab report hands to the channel.
  void SetKpiObserver(std::function<void(const FabKpi&)> observer) {
    kpi_observer_ = std::move(observer);
  }

  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }

 private:
  bool IsFabReport() const { return file_name_ == "stat_fab.csv"; }
  void AppendToFile();

  std::string output_folder_;
  std::string file_name_;
  std::map<int32_t, std::string> fab_names_;
  std::map<int32_t, FabStatInfo> fabs_;
  std::string buffer_;
  bool output_on_ = false;
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
  std::function<void(const FabKpi&)> kpi_observer_;
};
