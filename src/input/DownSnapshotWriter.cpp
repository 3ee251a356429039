#include "input/DownSnapshotWriter.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "input/DownScheduleTable.h"
#include "input/DownUnscheduleTable.h"
#include "input/SnapshotFile.h"
#include "model/DownKind.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/RandomVariable.h"
#include "model/ReaderUtil.h"
#include "model/UnscheduledDown.h"

namespace {

// The seconds that the down_schedule reader makes of a DURATION_IN_MINS
// text.
int64_t ReadBackSeconds(const std::string& text) {
  double minutes = 0;
  if (!ParseRealCell(text, minutes)) return 0;
  return static_cast<int64_t>(std::trunc(minutes * 60));
}

std::string MicroMinutesText(int64_t micro_minutes) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64 ".%06" PRId64, micro_minutes / 1000000,
                micro_minutes % 1000000);
  return text;
}

// The mean of a distribution that no table cell can name; only for a
// variable that the tables cannot make, so that its row still says
// something sensible.
double MeanOf(const Distribution& distribution) {
  switch (distribution.GetType()) {
    case DIST_WEIBULL: {
      const auto& weibull = static_cast<const WeibullVariable&>(distribution);
      return weibull.GetShape() > 0 ? weibull.GetScale() * std::tgamma(1 + 1 / weibull.GetShape())
                                    : 0;
    }
    case DIST_TRIANGULAR: {
      const auto& triangle = static_cast<const TriangularVariable&>(distribution);
      return (triangle.GetMin() + triangle.GetMax() + triangle.GetMode()) / 3;
    }
    case DIST_NORMAL:
      return static_cast<const NormalVariable&>(distribution).GetMean();
    default:
      return 0;
  }
}

}  // namespace

std::string DurationMinutesText(int64_t seconds) {
  if (seconds <= 0) return MicroMinutesText(0);
  // One minute is 1e6 micro-minutes, one second 50000 / 3 of them; beyond
  // this the micro-minutes would not fit 64 bits (some 17 million years).
  constexpr int64_t kLargest = std::numeric_limits<int64_t>::max() / 50000 * 3 - 3;
  if (seconds > kLargest) return SnapshotFile::Real(static_cast<double>(seconds) / 60);
  int64_t micro = seconds / 3 * 50000 + (seconds % 3 * 50000 + 2) / 3;  // rounded up
  // The exact value can still read back a second short once it is a double
  // (2.050000 × 60 is 122.99999...): one micro-minute more settles it.
  std::string text = MicroMinutesText(micro);
  while (ReadBackSeconds(text) < seconds) text = MicroMinutesText(++micro);
  return text;
}

DownVariableCells DescribeDownVariable(const RandomVariable& variable,
                                       const NamedDistributions& named) {
  const Distribution* distribution = variable.GetDistribution();
  for (const auto& [name, shared] : named) {
    if (shared.get() == distribution) return {variable.GetValue(), name};
  }
  switch (distribution->GetType()) {
    case DIST_CONSTANT:
      return {static_cast<const ConstantVariable*>(distribution)->GetValue(), "0"};
    case DIST_UNIFORM:
      // Made from "1" with v: uniform on [0, v].
      return {static_cast<const UniformVariable*>(distribution)->GetB(), "1"};
    case DIST_EXPONENTIAL:
      return {static_cast<const ExponentialVariable*>(distribution)->GetMean(), "2"};
    case DIST_CUSTOM:
      return {variable.GetValue(), static_cast<const CustomVariable*>(distribution)->GetName()};
    default:
      return {MeanOf(*distribution), "2"};
  }
}

bool WriteDownScheduleSnapshot(const std::string& folder, int64_t now, const DownTimeMap& starts,
                               const DownTimeMap& durations) {
  SnapshotFile file(folder, SnapshotFile::kDownSchedule);
  file.WriteHeader(down_schedule_table::kColumns);
  for (const auto& [key, recorded_start] : starts) {
    const auto duration = durations.find(key);
    if (duration == durations.end()) continue;
    int64_t start = recorded_start;
    int64_t remaining = duration->second;
    if (start < now) {
      // Saturating: a down recorded as lasting for ever stays so.
      remaining = remaining == std::numeric_limits<int64_t>::max() ? remaining
                  : now - start >= remaining                        ? 0
                                                                    : remaining - (now - start);
      start = now;
    }
    if (remaining <= 0) continue;
    const size_t split = key.rfind('_');
    if (split == std::string::npos) continue;
    // Fourteen cells, each followed by a comma.
    file << key.substr(0, split) << ",,"                    // EQPT_ID, CHAMBER
         << SnapshotFile::Time(start) << ",,,"              // START_TIME, SCHEDULED/LATEST_START
         << DurationMinutesText(remaining) << ",,,,"        // DURATION_IN_MINS, operators
         << key.substr(split + 1) << ",snapshot_down,,,,";  // DOWN_TYPE, REMARK, the rest
    file.EndLine();
  }
  return file.Close();
}

bool WriteDownUnscheduleSnapshot(const ModelData& model, const std::string& folder,
                                 const DownRuleMap& rules, const DownTimeMap& ends) {
  SnapshotFile file(folder, SnapshotFile::kDownUnschedule);
  file.WriteHeader(down_unschedule_table::kColumns);
  const NamedDistributions& named = model.GetNamedDistributions();
  for (const auto& [equipment, list] : rules) {
    for (const UnscheduledDown* rule : list) {
      // A rule without variables never fails; a row could not say so.
      if (rule == nullptr || rule->GetTimeToFailure() == nullptr ||
          rule->GetTimeToRepair() == nullptr) {
        continue;
      }
      const DownVariableCells mttr = DescribeDownVariable(*rule->GetTimeToRepair(), named);
      const DownVariableCells mttf = DescribeDownVariable(*rule->GetTimeToFailure(), named);
      const std::string_view kind = DownKindName(rule->GetKind());
      const auto end = ends.find(equipment + "_" + std::string(kind));
      const int64_t start = end != ends.end() ? end->second : rule->GetStart();

      file << equipment << ",," << SnapshotFile::Time(start) << ','
           << SnapshotFile::Time(rule->GetEnd()) << ',' << SnapshotFile::Real(mttf.value) << ','
           << SnapshotFile::Real(mttr.value) << ',' << mttf.distribution << ','
           << mttr.distribution << ',';
      if (const OperatorGroup* group = rule->GetOperatorGroup()) {
        file << group->GetName() << ',' << SnapshotFile::Real(rule->GetOperatorFraction()) << ','
             << std::to_string(rule->GetOperatorQuantity()) << ',';
      } else {
        file << ",,,";
      }
      file << kind << ',' << rule->GetRemark() << ",,";
      file.EndLine();
    }
  }
  return file.Close();
}
