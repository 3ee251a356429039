#pragma once
// Fab statistics: the product figures summed per fab. Two instances exist:
// "stat_fab.csv", closed at every report period end, and
// "stat_inter_fab_report.csv", closed at every daily fab-report end. Both
// files get their header whatever the switch, so they exist in every run.
//
// Stand-in: the fab registry, the switch, the header writer and the check of
// InsertProductInfo for an unknown fab are real; the sums and the period end
// (rows, console line, KPI) come with the full collector.
//
// Statistics thread during the run; simulation thread while the model is
// built and in the end report. No lock.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "stats/StatPeriod.h"

class ProductStat {
 public:
  ProductStat(const std::string& outputFolder, const std::string& fileName);
  ProductStat(const ProductStat&) = delete;
  ProductStat& operator=(const ProductStat&) = delete;

  const std::string& GetFileName() const { return file_name_; }

  // Registers the fab with an empty accumulator.
  void AddFab(int32_t fabId, const std::string& fabName);
  const std::map<int32_t, std::string>& GetFabs() const { return fab_names_; }

  void SetOutput(bool on) { output_on_ = on; }
  bool IsOutputOn() const { return output_on_; }
  // Truncates the file to its header, whatever the switch.
  void WriteHeader();

  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber);

  void InsertProductInfo(int32_t fabId, int32_t startedLots, int32_t startedWafers,
                         int32_t completedLots, int32_t completedWafers, int32_t startWipLots,
                         int32_t startWipWafers, int32_t endWipLots, int32_t endWipWafers,
                         int32_t scrappedLots, int32_t scrappedWafers, int32_t splitLots,
                         int32_t completedMainProcessWafers, int64_t wipLotSeconds,
                         int64_t wipWaferSeconds, int32_t startedLayers, int32_t completedLayers,
                         double flowFactor, bool returnProduct, double goingRateWeight,
                         const std::vector<int64_t>& cycleTimes, int64_t holdLotSeconds,
                         int64_t holdWaferSeconds, int32_t holdCount,
                         int32_t completedWaferLayers, int32_t startedChainLots,
                         int32_t startedChainWafers, int32_t completedChainLots,
                         int32_t completedChainWafers, const std::vector<double>& tardiness,
                         const std::vector<double>& waferTardiness, int32_t tardyLots,
                         int32_t tardyWafers, bool wipFlag, int32_t periodNumber);

  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }

 private:
  std::string output_folder_;
  std::string file_name_;
  std::map<int32_t, std::string> fab_names_;
  bool output_on_ = false;
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
};
