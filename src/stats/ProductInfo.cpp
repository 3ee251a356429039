#include "stats/ProductInfo.h"

#include <string_view>

namespace {

// Stand-in header lines; the full collector writes its columns.
constexpr std::string_view kProductHeader = "ProductInfo";
constexpr std::string_view kProductLotTypeHeader = "ProductLotTypeInfo";

}  // namespace

ProductInfo::ProductInfo(const std::string& outputFolder)
    : product_file_(outputFolder, "stat_product.csv"),
      lottype_file_(outputFolder, "stat_product_lottype.csv", LOTTYPE_ROW_LIMIT) {}

void ProductInfo::WriteProductHeader() { product_file_.WriteHeader(kProductHeader); }

void ProductInfo::WriteProductLotTypeHeader() { lottype_file_.WriteHeader(kProductLotTypeHeader); }

void ProductInfo::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                                   bool statisticsReset, int32_t periodNumber, ProductStat*,
                                   ProductStat*, LotTypeStat*, bool endReport, bool, bool) {
  ++period_end_count_;
  if (endReport) ++end_report_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
}
