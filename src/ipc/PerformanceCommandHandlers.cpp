// The agent's changes of equipment performance: the efficiency that divides
// process and interval times, and the failure and repair means of an
// equipment's own unscheduled downs. Times already drawn (a lot in process,
// a failure already planned) keep their values; every later computation or
// draw sees the change.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "factory/FactoryState.h"
#include "ipc/IpcChannel.h"
#include "ipc/RequestHandlers.h"
#include "kernel/Console.h"
#include "model/Distribution.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/RandomVariable.h"
#include "model/UnscheduledDown.h"

namespace {

// A new mean closer than this to the one in force is no change: the float
// of 0.01, as the agent's values arrive as floats.
constexpr double kMeanTolerance = static_cast<double>(0.01f);

bool DiffersEnough(double held, double value) { return std::fabs(held - value) >= kMeanTolerance; }

// Gives the down variable the mean `minutes` where its kind has one mean: a
// constant takes the value, an exponential the mean (and its rate), a
// custom distribution is replaced by an exponential of that mean. Other
// kinds keep their parameters.
void SetDownMean(RandomVariable* variable, double minutes) {
  if (variable == nullptr) return;
  Distribution* distribution = variable->GetDistribution();
  switch (distribution->GetType()) {
    case DIST_EXPONENTIAL: {
      auto* exponential = static_cast<ExponentialVariable*>(distribution);
      if (!DiffersEnough(exponential->GetMean(), minutes)) return;
      exponential->SetMean(minutes);
      return;
    }
    case DIST_CONSTANT: {
      auto* constant = static_cast<ConstantVariable*>(distribution);
      if (!DiffersEnough(constant->GetValue(), minutes)) return;
      constant->SetValue(minutes);
      return;
    }
    case DIST_CUSTOM:
      if (!DiffersEnough(variable->GetValue(), minutes)) return;
      variable->ReplaceDistribution(std::make_shared<ExponentialVariable>(minutes));
      return;
    default:
      return;
  }
}

}  // namespace

CommandRefusal change_eq_efficiency_request(IpcChannel& channel,
                                            change_eq_efficiency_request_Schema request) {
  // An efficiency of 0 or less would make every later process time endless
  // and silently stop the tool: the whole request is refused first.
  for (const EqEfficiency& row : request.rows_) {
    if (row.efficiency_ > 0) continue;
    return formatText("change_eq_efficiency: efficiency %g of \"%s\" is not above 0",
                      static_cast<double>(row.efficiency_), row.name_.c_str());
  }
  const ModelData& model = *channel.GetModelData();
  FactoryState& factory = *channel.GetFactoryState();
  for (const EqEfficiency& row : request.rows_) {
    const Equipment* equipment = model.FindEquipment(row.name_);
    if (equipment == nullptr) continue;
    factory.SetEquipmentEfficiency(equipment, static_cast<double>(row.efficiency_));
  }
  return std::nullopt;
}

CommandRefusal change_eq_uptime_ratio_request(IpcChannel& channel,
                                              change_eq_uptime_ratio_request_Schema request) {
  // Draws are whole seconds: with both means below one second a down would
  // fail and be repaired again and again at the same instant, and the clock
  // would stand still. Such a row refuses the whole request before anything
  // is applied. Means of zero or less keep their warning below.
  for (const EqUptimeRatio& row : request.rows_) {
    const double mttf = static_cast<double>(row.mttf_);
    const double mttr = static_cast<double>(row.mttr_);
    if (!(mttf > 0) || !(mttr > 0) || mttf * 60.0 >= 1.0 || mttr * 60.0 >= 1.0) continue;
    return formatText(
        "change_eq_uptime_ratio: mttf %g and mttr %g minutes of down \"%s\" of \"%s\" are both "
        "below one second",
        mttf, mttr, row.id_.c_str(), row.eq_name_.c_str());
  }
  const ModelData& model = *channel.GetModelData();
  for (const EqUptimeRatio& row : request.rows_) {
    const Equipment* equipment = model.FindEquipment(row.eq_name_);
    if (equipment == nullptr) continue;
    // Downs are keyed by int; an id beyond that range names none.
    const std::optional<int64_t> id = LeadingInteger(row.id_);
    if (!id || *id < INT32_MIN || *id > INT32_MAX) continue;
    UnscheduledDown* down = equipment->GetUnscheduledDown(static_cast<int>(*id));
    if (down == nullptr) continue;
    if (!(row.mttf_ > 0) || !(row.mttr_ > 0)) {
      channel.WriteLog(formatText("WARNING:Only accept positive NonZero MTTR and MTTF value:%f,%f",
                                  static_cast<double>(row.mttf_),
                                  static_cast<double>(row.mttr_)));
      continue;
    }
    SetDownMean(down->GetTimeToRepair(), static_cast<double>(row.mttr_));
    SetDownMean(down->GetTimeToFailure(), static_cast<double>(row.mttf_));
  }
  return std::nullopt;
}
