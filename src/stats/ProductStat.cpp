#include "stats/ProductStat.h"

#include "kernel/Console.h"
#include "platform/FilePath.h"
#include "stats/StatOutputFile.h"

namespace {

// Stand-in header line; the full collector writes its columns.
constexpr const char* kProductStatHeader = "ProductStat\n";

}  // namespace

ProductStat::ProductStat(const std::string& outputFolder, const std::string& fileName)
    : output_folder_(outputFolder), file_name_(fileName) {}

void ProductStat::AddFab(int32_t fabId, const std::string& fabName) {
  fab_names_[fabId] = fabName;
}

void ProductStat::WriteHeader() {
  StatOutputFile::WriteText(platform::joinPath(output_folder_, file_name_), kProductStatHeader, false);
}

void ProductStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                                   bool statisticsReset, int32_t periodNumber) {
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
}

void ProductStat::InsertProductInfo(int32_t fabId, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    int64_t, int64_t, int32_t, int32_t, double, bool, double,
                                    const std::vector<int64_t>&, int64_t, int64_t, int32_t,
                                    int32_t, int32_t, int32_t, int32_t, int32_t,
                                    const std::vector<double>&, const std::vector<double>&,
                                    int32_t, int32_t, bool, int32_t) {
  if (fab_names_.find(fabId) == fab_names_.end()) {
    consolePrintf("Trace Management [ProductStat]: InsertProductInfo: Fab ID not found: %d\n",
                  fabId);
  }
}
