// LotRelease: wafer starts and the releases the equipment asks for.
#include <cinttypes>
#include <string>
#include <vector>

#include "control/LotRelease.h"
#include "control/MachineSet.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/EquipmentGroup.h"
#include "model/LotAttributeTable.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/RandomVariable.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/WaferStart.h"
#include "stats/StatManager.h"
#include "stats/StatNameKind.h"
#include "stats/TraceManager.h"
#include "services/LotEventRegistry.h"
#include "model/RecordId.h"

SimEvent* LotRelease::ScheduleRelease(WaferStart* entry, Product* product, int64_t time,
                                      int sequence) {
  SimEvent* ev = CreateEvent(RELEASE_LOT_EVENT, time, getId());
  ev->SetReleaseLotData(entry, product->GetName().c_str(), sequence);
  schedule(ev);
  ++pending_release_count_[product->GetId()];
  return ev;
}

void LotRelease::ScheduleWaferStarts() {
  ModelData& model = *services_.model;
  const int64_t run_start = model.GetStartTime();
  for (Product* product : model.ViewAllProducts()) {
    for (WaferStart* entry : product->GetWaferStarts()) {
      // The snapshot restores this lot: a release would make it twice.
      if (model.HasSnapshotLot(entry->GetLotId())) continue;
      if (entry->GetProduct() == nullptr) entry->SetProduct(product);
      // An entry that starts before the run is never released, its repeats
      // included: their lots would enter the factory before the run starts.
      if (entry->GetEndTime() < entry->GetStartTime() || entry->GetStartTime() < run_start) {
        continue;
      }
      SimEvent* ev = ScheduleRelease(entry, product, entry->GetStartTime(), 0);
      const auto slot = static_cast<size_t>(entry->GetId());
      if (slot >= release_event_by_wafer_start_.size()) {
        release_event_by_wafer_start_.resize(slot + 1);
      }
      release_event_by_wafer_start_[slot] = EventRef(ev);
      if (entry->GetStartRate() == nullptr) continue;
      for (int sequence = 1; sequence < entry->GetRepeatCount(); ++sequence) {
        ScheduleRelease(entry, product, entry->GetStartTime(), sequence);
      }
    }
  }
}

void LotRelease::RegisterLotName(const std::string& name) {
  ModelData& model = *services_.model;
  if (model.GetLotNumber(name, LOT_NAME) >= 0) return;
  model.RegisterLotName(name, LOT_NAME);
  // Only the new pair: the build registered every name known before.
  const int number = model.GetLotNumber(name, LOT_NAME);
  TraceManager::GetInstance().SetName(STAT_NAME_LOT, number, name);
  StatManager::GetInstance().SetName(STAT_NAME_LOT, number, name);
}

Step* LotRelease::FindFirstPerformedStep(Route* route, WaferStart* entry,
                                         std::vector<Step*>& skipped) {
  const ModelData& model = *services_.model;
  const bool by_lot = model.GetOption(OPTION_LOT_ATTRIBUTE);
  Step* step = entry->GetStartStep() != nullptr ? entry->GetStartStep()
                                                : NextStepForRelease(route, nullptr);
  // Links that data closed into a loop end the walk after as many steps as
  // the model has: the lot then has no step to start at.
  const int max_steps = model.GetStepSlotCount();
  for (int walked = 0; step != nullptr && walked <= max_steps; ++walked) {
    RandomVariable* sampling = step->GetSamplingRate();
    if (by_lot) {
      if (RandomVariable* attribute =
              model.GetLotAttributes().GetSamplingVariable(entry->GetLotId(), step)) {
        sampling = attribute;
      }
    }
    if (sampling == nullptr) return step;
    const double draw = sampling->Sample(sampling_.GetEngine());
    if (draw > 0.0 && draw <= sampling->GetNominalValue()) return step;
    skipped.push_back(step);
    step = NextStepForRelease(route, step);
  }
  return nullptr;
}

Lot* LotRelease::CreateReleasedLot(WaferStart* entry, Product* product, Route* route, Step* step,
                                   int64_t now, int64_t due) {
  ++lot_name_counter_;
  std::string name = entry->GetLotId();
  if (entry->GetStartRate() != nullptr) name += ";" + std::to_string(lot_name_counter_);
  RegisterLotName(name);

  Lot* lot = services_.factory->CreateLot(product->GetId(), route->GetId(), step->GetId(),
                                          IdOrNone(step->GetRecipe()), entry->GetLotSize(), now, due,
                                          name, entry->GetLotType());
  lot->SetWaferStartId(entry->GetId());
  lot->SetPriority(entry->GetPriority());
  FactoryState& factory = *services_.factory;
  factory.SetLotPosition(lot, true);
  PlaceLot(lot, step, now);
  if (entry->GetEndStep() != nullptr) lot->SetEndStepId(entry->GetEndStep()->GetId());
  for (Step* scrap_step : entry->GetTargetScrapSteps()) {
    lot->AddTargetScrap(scrap_step->GetId(), entry->GetTargetScrap(scrap_step));
  }
  lot->SetProductChainId(IdOrNone(entry->GetProductChain()));
  factory.CountLotAtStage(lot->GetStageId());
  return lot;
}

void LotRelease::ReleaseSkippedLot(WaferStart* entry, Product* product, Route* route,
                                   const std::vector<Step*>& skipped, int64_t now, int64_t due) {
  // Every step was sampled out: the lot passes its route on paper only.
  Step* first = skipped.front();
  Lot lot(product->GetId(), route->GetId(), first->GetId(), IdOrNone(first->GetRecipe()),
          entry->GetLotSize(), now, due, entry->GetLotId(), entry->GetLotType());
  lot.SetWaferStartId(entry->GetId());
  lot.SetPriority(entry->GetPriority());
  PlaceLot(&lot, first, now);
  RecordLotEvent(&lot, StatEventType::START_LOT_EVENT, now);
  for (Step* step : skipped) {
    PlaceLot(&lot, step, now);
    RecordLotEvent(&lot, StatEventType::LOT_SKIP_STEP_EVENT, now);
  }
  RecordLotEvent(&lot, StatEventType::LOT_COMPLETE_ROUTE_EVENT, now);
}

void LotRelease::ReleaseLot(SimEvent* ev) {
  const ReleaseLotData& data = ev->as<ReleaseLotData>();
  WaferStart* entry = data.waferStart;
  Product* product = entry->GetProduct();
  --pending_release_count_[product->GetId()];
  if (ev->isCancelled()) return;

  const int64_t now = GetSimTime();
  FactoryState& factory = *services_.factory;
  if (now == entry->GetStartTime()) factory.ResetProductReleaseCount(product);
  EventRef* listed = FindReleaseEvent(entry->GetId());
  if (listed != nullptr && listed->get() == ev) *listed = EventRef();
  // An extra entry lives until its lot is released.
  std::unique_ptr<WaferStart> extra;
  if (auto owned = extra_entries_.find(entry->GetId()); owned != extra_entries_.end()) {
    extra = std::move(owned->second);
    extra_entries_.erase(owned);
  }

  Route* route = product->GetRoute(entry->GetFab());
  if (route == nullptr) {
    consolePrintf("*DATA_ERROR* wafer start %s: product %s has no route in its fab, no release\n",
                  entry->GetLotId().c_str(), product->GetName().c_str());
    return;
  }
  std::vector<Step*> skipped;
  Step* first = FindFirstPerformedStep(route, entry, skipped);

  int64_t due = entry->GetDueDate();
  if (entry->GetStartRate() != nullptr) {
    if (RandomVariable* factor = entry->GetDueTimeFactor()) {
      due = now + ToSeconds(factor->Sample(due_date_factor_.GetEngine()) *
                            product->GetTotalRawProcessTime() * 86400.0);
    } else {
      due = now + product->GetTargetCycleTime();
    }
  }

  if (first == nullptr || first->GetStepType() == Step::kBranchGroup) {
    if (!skipped.empty()) ReleaseSkippedLot(entry, product, route, skipped, now, due);
    return;
  }

  Lot* head = nullptr;
  int64_t hold = 0;
  for (Step* step : CollectStartSteps(route, first)) {
    Lot* lot = head == nullptr ? CreateReleasedLot(entry, product, route, step, now, due)
                               : services_.lot_events->CreateChildLot(head, step);
    ApplySamplingSize(lot, step);
    // A released lot comes to its first step as a moved lot comes to any
    // step: the step's hold rate may hold it there, drawn once from the
    // group's stream (nothing is drawn where the step cannot hold), and the
    // lots sent to the step's other alternatives share it, as a move's do.
    if (head == nullptr) hold = GroupSetOf(step)->DrawStepDelay(lot);
    SendToGroup(lot, step, now, hold);
    if (head == nullptr) {
      head = lot;
      RecordLotEvent(lot, StatEventType::START_LOT_EVENT, now);
      RecordProductWorkload(product, StatEventType::ADD_WORKLOAD_EVENT,
                            factory.GetGroupItemValue(product));
      for (Step* skipped_step : skipped) {
        PlaceLot(lot, skipped_step, now);
        RecordLotEvent(lot, StatEventType::LOT_SKIP_STEP_EVENT, now);
      }
      if (!skipped.empty()) PlaceLot(lot, step, now);
    }
    RecordLotEvent(lot, StatEventType::START_TRAVELLING_EVENT, now);
  }

  if (entry->GetStartRate() != nullptr) ScheduleNextRelease(entry, product, data.sequence, now);
}

void LotRelease::ScheduleNextRelease(WaferStart* entry, Product* product, int sequence,
                                     int64_t now) {
  const double minutes = entry->GetStartRate()->Sample(release_.GetEngine());
  // A draw of 0 or less (possible only from a named distribution: the reader
  // refuses rows whose own numbers give no spacing) releases in the same
  // instant, as does a draw below one second. A stream that keeps doing so
  // would release forever without the clock moving, so it is stopped after
  // kMaxZeroSpacing such releases in a row.
  const int64_t interval = minutes > 0 ? ToSeconds(minutes * 60.0) : 0;
  const std::pair<int, int> stream(entry->GetId(), sequence);
  if (interval == 0) {
    constexpr int kMaxZeroSpacing = 1000;
    if (++zero_spacing_runs_[stream] >= kMaxZeroSpacing) {
      failureStop(formatText("*DATA_ERROR* %s: wafer start %s released %d times in a row without "
                             "time passing between releases\n",
                             entry->GetSourceRow().c_str(), entry->GetLotId().c_str(),
                             kMaxZeroSpacing));
    }
  } else if (!zero_spacing_runs_.empty()) {
    zero_spacing_runs_.erase(stream);
  }
  const int64_t time = now + interval;
  if (time >= entry->GetEndTime() || time >= services_.model->GetEndTime()) return;
  if (!CheckWorkload(entry, product)) {
    held_wafer_starts_[product->GetId()].push_back(entry);
    return;
  }
  const uint64_t entered = services_.factory->GetProductReleaseCount(product);
  if (entered < static_cast<uint64_t>(entry->GetWipCap() < 0 ? 0 : entry->GetWipCap())) {
    ScheduleRelease(entry, product, time, sequence);
  }
  // Otherwise the CONWIP limit holds the entry until a lot of the product
  // leaves the factory (ReleaseOnLotExit).
}

bool LotRelease::CheckWorkload(WaferStart* entry, Product* product) {
  const EquipmentGroup* group = product->GetWorkloadGroup();
  if (group == nullptr) return true;
  const auto limits = entry->GetGroupValues();
  auto limit = limits.find(const_cast<EquipmentGroup*>(group));
  if (limit == limits.end()) return true;
  const double current = services_.factory->GetGroupItemValue(product);
  const double per_lot = product->GetWorkloadTotal();
  if (current + per_lot <= limit->second) return true;
  RecordProductWorkload(product, StatEventType::CHECK_WORKLOAD_EVENT, current);
  consolePrintf("==WorkloadExceed==,%s,%s,%f,%f\n", FactoryState::FormatSimTime(Now()).c_str(),
                product->GetName().c_str(), current, per_lot);
  return false;
}

void LotRelease::ReleaseHeldLot(Product* product, double current_workload, int64_t time) {
  if (product == nullptr) return;
  auto held = held_wafer_starts_.find(product->GetId());
  if (held == held_wafer_starts_.end() || held->second.empty()) return;
  WaferStart* entry = held->second.front();
  const EquipmentGroup* group = product->GetWorkloadGroup();
  if (group == nullptr) return;
  const auto limits = entry->GetGroupValues();
  auto limit = limits.find(const_cast<EquipmentGroup*>(group));
  if (limit == limits.end() || limit->second < product->GetWorkloadTotal() + current_workload) {
    return;
  }
  held->second.pop_front();
  ScheduleRelease(entry, product, time, 0);
}

void LotRelease::ReleaseOnLotExit(Lot* lot) {
  if (lot == nullptr) return;
  const ModelData& model = *services_.model;
  Product* product = model.GetProduct(lot->GetProductId());
  WaferStart* entry =
      product != nullptr ? product->FindWaferStart(lot->GetWaferStartId()) : nullptr;
  if (entry == nullptr) return;
  const int64_t now = Now();
  if (entry->GetEndTime() <= now) return;
  FactoryState& factory = *services_.factory;
  const int64_t cap = entry->GetWipCap();
  // While fewer lots than the limit were entered, the rate drives the entry.
  // (Tested first: it is cheap and ends the call for every entry without a
  // limit.)
  if (factory.GetProductReleaseCount(product) < static_cast<uint64_t>(cap < 0 ? 0 : cap)) return;
  // The leaving lot is still counted among the product's lots.
  const int64_t in_factory = static_cast<int64_t>(factory.GetProductLots(product).size());
  if (in_factory - 1 >= cap) return;

  const RandomVariable* rate = entry->GetStartRate();
  const int64_t period = rate != nullptr ? ToSeconds(rate->GetValue() * 60.0) : 0;
  const int64_t last = factory.GetProductLastReleaseTime(product);
  int64_t time = now - last >= period ? now : last + period;
  const int pending = GetPendingReleaseCount(product);
  if (pending > 0) time += static_cast<int64_t>(pending) * (period > 0 ? period : 1);
  // The spacing may push the release past the entry's end; like the rate's
  // own next release, none is made from then on.
  if (time >= entry->GetEndTime()) return;
  ScheduleRelease(entry, product, time, 0);
}

void LotRelease::ReleaseExtraLot(Lot* lot, int64_t time, int quantity) {
  if (lot == nullptr) return;
  const ModelData& model = *services_.model;
  Product* product = model.GetProduct(lot->GetProductId());
  if (product == nullptr) return;
  const Route* route = model.RouteAt(lot->GetRouteId());
  auto entry = std::make_unique<WaferStart>(
      route != nullptr ? route->GetFab() : nullptr,
      product->GetName() + ";" + std::to_string(extra_entry_counter_++), lot->GetLotType(), time,
      time + product->GetTargetCycleTime(), quantity, lot->GetPriority());
  entry->SetProduct(product);
  ScheduleRelease(entry.get(), product, time, 0);
  extra_entries_[entry->GetId()] = std::move(entry);
}

bool LotRelease::ChangeWaferStart(int wafer_start_id) {
  EventRef* listed = FindReleaseEvent(wafer_start_id);
  if (listed == nullptr) return true;
  SimEvent* old = listed->get();
  if (old == nullptr) {
    *listed = EventRef();
    return true;
  }
  WaferStart* entry = old->as<ReleaseLotData>().waferStart;
  // Checked before the planned release is touched: a start that is not
  // later than now is refused and the release stays as it was.
  if (entry->GetStartTime() <= Now()) return false;
  old->cancel();
  *listed = EventRef(ScheduleRelease(entry, entry->GetProduct(), entry->GetStartTime(), 0));
  return true;
}
