#pragma once
// The product collector: per fab, lot type and product, the figures of each
// report period, written to "stat_product.csv" and
// "stat_product_lottype.csv" and handed on to the fab and lot-type
// statistics.
//
// Shell: the two switches and the two header writers are real; the period
// end only counts itself. The records, their updates, the rows and the
// product KPI come with the full collector.
//
// Statistics thread during the run; simulation thread while the model is
// built and in the end report. No lock.
#include <cstdint>
#include <string>

#include "stats/StatOutputFile.h"
#include "stats/StatPeriod.h"

class LotTypeStat;
class ProductStat;

class ProductInfo {
 public:
  // Rows of "stat_product_lottype.csv" pending before an append to the file.
  static constexpr int32_t LOTTYPE_ROW_LIMIT = 5000;

  explicit ProductInfo(const std::string& outputFolder);
  ProductInfo(const ProductInfo&) = delete;
  ProductInfo& operator=(const ProductInfo&) = delete;

  // Each header (truncating its file) is written only while its switch is on.
  void SetProductOutput(bool on) { product_file_.SetOutput(on); }
  void SetLotTypeOutput(bool on) { lottype_file_.SetOutput(on); }
  bool IsProductOutputOn() const { return product_file_.IsOutputOn(); }
  bool IsLotTypeOutputOn() const { return lottype_file_.IsOutputOn(); }
  void WriteProductHeader();
  void WriteProductLotTypeHeader();

  // endReport: a report period end (product rows, lot-type and fab figures,
  // KPI); fabReport: a daily fab-report end (the inter-fab figures only).
  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber, ProductStat* interFabStat,
                        ProductStat* fabStat, LotTypeStat* lotTypeStat, bool endReport,
                        bool fabReport, bool fabPeriodSeen);

  int32_t GetPeriodEndCount() const { return period_end_count_; }
  int32_t GetEndReportCount() const { return end_report_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }

 private:
  StatOutputFile product_file_;
  StatOutputFile lottype_file_;
  int32_t period_end_count_ = 0;
  int32_t end_report_count_ = 0;
  StatPeriod last_period_;
};
