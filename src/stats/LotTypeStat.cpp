#include "stats/LotTypeStat.h"

#include "kernel/Console.h"
#include "platform/FilePath.h"
#include "stats/StatOutputFile.h"

namespace {

// Stand-in header line; the full collector writes its columns.
constexpr const char* kLotTypeHeader = "LotTypeStat\n";

}  // namespace

LotTypeStat::LotTypeStat(const std::string& outputFolder) : output_folder_(outputFolder) {}

void LotTypeStat::AddLotType(int32_t lotTypeId, const std::string& name) {
  records_[lotTypeId][0] = std::make_unique<LotTypeStatInfo>(name);
}

void LotTypeStat::WriteHeader() {
  StatOutputFile::WriteText(platform::joinPath(output_folder_, "stat_lottype.csv"),
                            kLotTypeHeader, false);
}

void LotTypeStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                                   bool statisticsReset, int32_t periodNumber) {
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
}

void LotTypeStat::InsertProductInfo(int32_t lotTypeId, int32_t, int32_t, int32_t, int32_t,
                                    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    int32_t, int64_t, int64_t, int32_t, int32_t, double, bool,
                                    double, const std::vector<int64_t>&, int64_t, int64_t,
                                    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    int32_t) {
  if (records_.find(lotTypeId) == records_.end()) {
    consolePrintf("Trace Management [LotTypeStat]: InsertProductInfo: Lot Type ID not found: %d\n",
                  lotTypeId);
  }
}
