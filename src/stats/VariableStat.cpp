#include "stats/VariableStat.h"

#include <string_view>

namespace {

// Stand-in header line; the full collector writes its columns.
constexpr std::string_view kVariableHeader = "VariableStat";

std::string FirstFileName(int32_t index) {
  return "stat_variable_" + std::to_string(index + 1) + "_0.csv";
}

}  // namespace

VariableStat::VariableStat(const std::string& outputFolder, int32_t index, bool outputOn)
    : index_(index), variable_file_(outputFolder, FirstFileName(index)) {
  variable_file_.SetOutput(outputOn);
}

void VariableStat::AddVariableValue(int32_t valueId, const std::string& name,
                                    const std::string& secondName) {
  values_[valueId] = {name, secondName};
}

void VariableStat::WriteHeader() { variable_file_.WriteHeader(kVariableHeader); }

void VariableStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                                    bool statisticsReset, int32_t periodNumber) {
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
}

void VariableStat::AppendToFile() {
  ++append_count_;
  variable_file_.Flush();
}

void VariableStat::InsertLot(int32_t valueId, int32_t lotId, int32_t, int64_t, int64_t, bool) {
  lots_.insert({valueId, lotId});
}

void VariableStat::SetCompletedStep(int32_t, int32_t) {}

void VariableStat::SetCompleteProcessInfo(int32_t valueId, int32_t lotId, int64_t, int64_t, int64_t,
                                          bool) {
  lots_.erase({valueId, lotId});
}

void VariableStat::SetCompletedLot(int32_t, int32_t, int64_t) {}

void VariableStat::SetPartialLot(int32_t, int32_t, int32_t, int64_t) {}

void VariableStat::SetMergeLot(int32_t, int32_t, int32_t, int64_t) {}

void VariableStat::SetSplitLot(int32_t, int32_t, int32_t, int32_t, int64_t) {}

void VariableStat::RemoveLot(int32_t valueId, int32_t lotId, int64_t) {
  lots_.erase({valueId, lotId});
}

void VariableStat::SetScrappedLotInfo(int32_t, int32_t, int32_t, int64_t) {}

void VariableStat::AddArrival(int32_t, int32_t) {}
