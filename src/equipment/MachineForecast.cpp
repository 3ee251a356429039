// Forecast arrivals of schedule dispatching on a machine: at the start of each
// of the equipment's time-window load bins the factory state forecasts when
// the lots scheduled on the equipment will arrive, and so which bin their
// load falls in.
#include <set>

#include "equipment/Machine.h"
#include "factory/FactoryState.h"
#include "model/Equipment.h"
#include "model/ModelData.h"

void Machine::ScheduleForecastLotArrivals() {
  const ModelData& model = *services_.model;
  if (!model.GetOption(OPTION_SCHEDULE_DISPATCH) || !equipment_->HasTimeWindowLoad()) return;
  const int64_t start = model.GetStartTime();
  // Bins that begin before the run are forecast once, at its start: the
  // forecast depends only on the instant, and two such events of one
  // machine at one instant could not be ordered.
  std::set<int64_t> scheduled;
  for (const auto& [bin_start, bin_end] : equipment_->GetTimeWindowLoadBins()) {
    const int64_t at = bin_start < start ? start : bin_start;
    if (!scheduled.insert(at).second) continue;
    SimEvent* ev = createEvent(FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT, at, this);
    ev->as<ForecastArrivalData>() = {equipment_, bin_start, bin_end};
    ev->setKey(equipment_->GetId());
    schedule(ev);
  }
}

void Machine::ProcessForecastLotArrival() {
  if (!services_.model->GetOption(OPTION_SCHEDULE_DISPATCH)) return;
  services_.factory->ForecastLotArrivals(equipment_);
}
