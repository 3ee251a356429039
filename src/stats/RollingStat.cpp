#include "stats/RollingStat.h"

#include "platform/FilePath.h"

namespace {

// Stand-in header lines; the full collector writes its columns.
constexpr const char* kProductHeader = "RollingProductStat\n";
constexpr const char* kRollingFabHeader = "RollingFabStat\n";

}  // namespace

RollingStat::RollingStat(const std::string& outputFolder) : output_folder_(outputFolder) {}

void RollingStat::WriteHeader() {
  StatOutputFile::WriteText(platform::joinPath(output_folder_, "stat_rolling_product.csv"),
                            kProductHeader, false);
  StatOutputFile::WriteText(platform::joinPath(output_folder_, "stat_rolling_fab.csv"), kRollingFabHeader,
                            false);
}

void RollingStat::AddProduct(int32_t productId, int32_t productGroupId, double totalRawProcessTime,
                             int32_t nonOptionalSteps, bool returnProduct) {
  products_[productId] = {productGroupId, totalRawProcessTime, nonOptionalSteps, returnProduct};
}

void RollingStat::InsertLot(const StatRecord&) {}

void RollingStat::UpdateLot(const StatRecord&) {}

void RollingStat::SetCompletedLot(const StatRecord&) {}

void RollingStat::ProcessPeriodEnd(int64_t) { ++period_end_count_; }
