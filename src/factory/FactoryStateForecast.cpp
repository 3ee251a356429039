// The arrival forecast of schedule dispatching: when each lot scheduled on an
// equipment with load bins will reach the step that equipment runs, and which
// of the equipment's bins holds that arrival.
//
// Bins are numbered in ascending start; only bins that have not ended by the
// forecast take a number, so the numbering restarts at the current bin with
// every forecast, and the bin-start table holds exactly the numbered bins.
#include <cinttypes>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/BranchOption.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "model/ProcessTimeQuery.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Step.h"
#include "model/RecordId.h"

namespace {

// The time a step counts when no equipment can be named for it.
constexpr double kUnknownStepSeconds = 1800.0;

// t plus a step's expected time cut to whole seconds, held at the 64-bit
// bound (the model's times are finite and at least one second).
int64_t AddStepSeconds(int64_t t, double seconds) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  if (!(seconds < 9.2e18)) return kMax;
  const auto whole = static_cast<int64_t>(seconds);
  return whole > 0 && t > kMax - whole ? kMax : t + whole;
}

// A branch group is passed through its first option, whatever the rates;
// null when it lists none.
const Step* ResolveBranchGroup(const Step* step) {
  if (step == nullptr || step->GetStepType() != Step::kBranchGroup) return step;
  const std::vector<BranchOption*>& options = step->ViewBranchGroups();
  if (options.empty() || options.front() == nullptr) return nullptr;
  return options.front()->GetFirstStep();
}

}  // namespace

void FactoryState::ForecastLotArrivals(Equipment* equipment) {
  if (equipment == nullptr || model_data_ == nullptr) return;
  const ModelData& model = *model_data_;
  const ProcessTimeQuery times(model);

  // The equipment's numbered bins (start, end), built at the first arrival
  // recorded: the same for every lot of this forecast.
  std::vector<std::pair<int64_t, int64_t>> numbered;
  bool bins_numbered = false;
  auto record = [&](Lot* lot, int64_t arrival) {
    if (!bins_numbered) {
      bins_numbered = true;
      std::map<int32_t, int64_t>& starts = equipment_timewindow_bin_start_[equipment];
      starts.clear();
      for (const auto& [start, end] : equipment->GetTimeWindowLoadBins()) {
        if (end < now_) continue;
        starts[static_cast<int32_t>(numbered.size())] = start;
        numbered.emplace_back(start, end);
      }
    }
    int32_t bin = 0;
    for (size_t i = 0; i < numbered.size(); ++i) {
      if (numbered[i].first <= arrival && arrival < numbered[i].second) {
        bin = static_cast<int32_t>(i);
        break;
      }
    }
    lot_forecast_arrival_[lot][equipment] = arrival;
    lot_timewindow_bin_[lot][equipment] = bin;
  };

  std::vector<Equipment*> group_equipment;
  std::unordered_set<int> visited;
  for (auto& [lot, arrivals] : lot_forecast_arrival_) {
    if (arrivals.count(equipment) == 0) continue;
    const Step* step = model.GetStep(lot->GetStepId());
    const Route* route = model.GetRoute(lot->GetRouteId());
    int64_t t = now_;
    const std::unique_ptr<Lot> copy(lot->Clone());
    visited.clear();

    while ((step = ResolveBranchGroup(step)) != nullptr) {
      // A route whose links lead back to a step already passed ends the
      // walk instead of looping.
      if (!visited.insert(step->GetId()).second) break;
      copy->SetPosition(IdOrNone(step->GetRoute()), step->GetId(), IdOrNone(step->GetRecipe()),
                        IdOrNone(step->GetEquipmentGroup()));
      Equipment* runs = GetTimeWindowEquipment(lot, step->GetId());
      if (runs == nullptr && step->GetEquipmentGroup() != nullptr) {
        group_equipment.clear();
        AppendGroupEquipment(step->GetEquipmentGroup(), group_equipment);
        if (!group_equipment.empty()) runs = group_equipment.front();
      }
      if (runs == equipment) {
        record(lot, t);
        break;
      }
      t = AddStepSeconds(t, runs != nullptr ? times.GetProcessTime(*copy, *runs, *this, true)
                                            : kUnknownStepSeconds);
      // Without its route the lot cannot be walked past its current step.
      if (route == nullptr) break;
      if (route->ViewSteps().empty()) failureStop(route->GetName() + " has no steps \n");
      step = step->GetNextStep();
    }
  }

  UpdateTimeWindowBins(EquipmentSet{equipment});
  if (model.IsOutputOn(SWITCH_DISPATCH_TRACE)) DumpFutureLots(equipment);
}

void FactoryState::DropForecastLot(Lot* lot, Equipment* equipment) {
  auto of_lot = lot_forecast_arrival_.find(lot);
  if (of_lot == lot_forecast_arrival_.end()) return;
  of_lot->second.erase(equipment);
  if (of_lot->second.empty()) lot_forecast_arrival_.erase(of_lot);
}

int64_t FactoryState::GetLotForecastArrival(const Lot* lot, const Equipment* equipment) const {
  auto of_lot = lot_forecast_arrival_.find(Key(lot));
  if (of_lot == lot_forecast_arrival_.end()) return -1;
  auto arrival = of_lot->second.find(Key(equipment));
  return arrival != of_lot->second.end() ? arrival->second : -1;
}

int64_t FactoryState::GetTimeWindowBinStart(int bin, const Equipment* equipment) const {
  auto starts = equipment_timewindow_bin_start_.find(Key(equipment));
  if (starts == equipment_timewindow_bin_start_.end()) return -1;
  auto start = starts->second.find(bin);
  return start != starts->second.end() ? start->second : -1;
}

void FactoryState::DumpFutureLots(const Equipment* equipment) const {
  consoleWrite("===FUTURE_LOT===\n");
  consoleWrite("SETWB,NOW,LOT,EQ,FUTURE_ARRIVAL,BIN,BIN_LOAD,TOTAL_LOAD\n");
  if (equipment == nullptr) return;
  const std::string now = FormatSimTime(now_);
  const auto loads = equipment_timewindow_bin_load_.find(Key(equipment));
  const auto total = equipment_timewindow_load_.find(Key(equipment));
  const int64_t total_load = total != equipment_timewindow_load_.end() ? total->second : 0;
  for (const auto& [lot, arrivals] : lot_forecast_arrival_) {
    auto arrival = arrivals.find(Key(equipment));
    if (arrival == arrivals.end()) continue;
    int32_t bin = 0;
    auto bins = lot_timewindow_bin_.find(lot);
    if (bins != lot_timewindow_bin_.end()) {
      auto found = bins->second.find(Key(equipment));
      if (found != bins->second.end()) bin = found->second;
    }
    std::string line = "SETWB," + now + "," + lot->GetName() + "," + equipment->GetName() + ",";
    const int64_t* bin_load = nullptr;
    if (loads != equipment_timewindow_bin_load_.end()) {
      auto found = loads->second.find(bin);
      if (found != loads->second.end()) bin_load = &found->second;
    }
    if (bin_load == nullptr) {
      line += formatText("BIN_EQ_WARNING,%d\n", bin);
    } else {
      line += FormatSimTime(arrival->second) +
              formatText(",%d,%" PRId64 ",%" PRId64 "\n", bin, *bin_load, total_load);
    }
    consoleWrite(line);
  }
}
