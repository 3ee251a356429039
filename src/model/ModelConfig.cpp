/*
 * Computes the first report period's end and keeps the stored seed and the random engine in step.
 */
#include "model/ModelConfig.h"

int64_t ModelConfig::GetFirstReportEnd() const {
  if (report_start_time_ == start_time_) {
    return report_start_time_ + static_cast<int64_t>(report_interval_hours_) * 3600 - 1;
  }
  return report_start_time_ - 1;
}

void ModelConfig::SetRandomSeed(int32_t seed) {
  random_seed_ = seed;
  master_engine_.seed(static_cast<uint32_t>(seed));
}
