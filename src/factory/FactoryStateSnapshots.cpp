// FactoryState: the snapshots of the running factory.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "factory/FactoryState.h"
#include "input/DownSnapshotWriter.h"
#include "input/WipSnapshotWriter.h"
#include "model/Equipment.h"
#include "model/Fab.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/SnapshotEvent.h"
#include "model/SnapshotLot.h"

namespace factory_state_snapshots {

// The time of the lot's latest move; nullopt for a lot that has not moved.
std::optional<int64_t> MoveTime(const Lot& lot) {
  switch (lot.GetEquipmentState()) {
    case static_cast<int>(SnapshotEvent::START_TRAVEL): return lot.GetUnloadEndTime();
    case static_cast<int>(SnapshotEvent::ARRIVAL): return lot.GetArrivalTime();
    case static_cast<int>(SnapshotEvent::START_LOAD): return lot.GetLoadStartTime();
    case static_cast<int>(SnapshotEvent::START_PROCESS): return lot.GetProcessStartTime();
    case static_cast<int>(SnapshotEvent::START_UNLOAD): return lot.GetUnloadStartTime();
    default: return std::nullopt;
  }
}

// The wafers a restart must start the lot with. At a sampled step the lot
// runs the sample and keeps its whole quantity aside until the step ends: a
// row of the sample would lose the held-back wafers for good, so the row
// carries the whole quantity, as the lot's start record does.
// Wafers scrapped while the sample runs (at an earlier place of a litho
// cluster) leave the wafer count but not the quantity kept aside, hence the
// cap. A lot running one part of a temporary split keeps aside only that
// part and writes it, as it does at a step without sampling.
int RowQuantity(const Lot& lot) {
  const int saved = lot.GetSavedQuantity();
  if (saved <= 0) return lot.GetQuantity();
  return std::min(saved, lot.GetWaferCount());
}

}  // namespace factory_state_snapshots

bool FactoryState::SnapshotWip(const std::string& folder) const {
  const ModelData& model = *model_data_;
  // In id order, so that lots sharing a name keep one order whatever the
  // hash table's.
  std::vector<const Lot*> lots;
  lots.reserve(current_lot_position_.size());
  for (const auto& entry : current_lot_position_) lots.push_back(entry.second);
  std::sort(lots.begin(), lots.end(),
            [](const Lot* a, const Lot* b) { return a->GetId() < b->GetId(); });

  SnapshotLotMap rows;
  for (const Lot* lot : lots) {
    SnapshotLot row(lot->GetName(), model.GetProduct(lot->GetProductId()),
                    model.GetRoute(lot->GetRouteId()), model.GetStep(lot->GetStepId()),
                    lot->GetReleaseTime(), lot->GetDueDate(),
                    factory_state_snapshots::RowQuantity(*lot),
                    lot->GetPriority(), lot->GetLotType());
    const std::optional<int64_t> moved = factory_state_snapshots::MoveTime(*lot);
    // A lot that has not moved yet is about to arrive at its step.
    const SnapshotEvent event =
        moved ? static_cast<SnapshotEvent>(lot->GetEquipmentState()) : SnapshotEvent::ARRIVAL;
    row.SetEvent(event, moved ? *moved : now_);
    // A lot queued at its group is at no tool: its move's equipment id is 0
    // from the arrival on, which is also the id of the model's first tool.
    if (event != SnapshotEvent::ARRIVAL)
      row.SetEquipment(model.GetEquipment(lot->GetStateEquipmentId()));
    // The travel start is the unload end at the step before.
    const int64_t travel_start = lot->GetUnloadEndTime();
    row.SetStepEntryTime(travel_start != 0 ? travel_start : lot->GetReleaseTime());
    rows[lot->GetName()].push_back(std::move(row));
  }
  return WriteWipSnapshot(folder, rows);
}

bool FactoryState::SnapshotDowns(const std::string& folder) const {
  const ModelData& model = *model_data_;
  DownRuleMap rules;
  DownTimeMap ends;
  for (const Equipment* equipment : model.ViewAllEquipment()) {
    // The first equipment of a name wins.
    rules.emplace(equipment->GetName(), equipment->GetUnscheduledDowns());
    for (int kind = DOWN_SD; kind <= DOWN_NOT_DEFINED; ++kind) {
      const EquipmentDown* down = FindDown(equipment, kind);
      if (down == nullptr || !down->has_end) continue;
      ends.emplace(equipment->GetName() + "_" + std::string(DownKindName(kind)), down->end);
    }
  }
  return WriteDownUnscheduleSnapshot(model, folder, rules, ends);
}

bool FactoryState::SnapshotScheduledDowns(const std::string& folder) const {
  DownTimeMap starts;
  DownTimeMap durations;
  for (const Equipment* equipment : model_data_->ViewAllEquipment()) {
    for (int kind = DOWN_SD; kind <= DOWN_NOT_DEFINED; ++kind) {
      const EquipmentDown* down = FindDown(equipment, kind);
      if (down == nullptr || !down->recorded) continue;
      const std::string key = equipment->GetName() + "_" + std::string(DownKindName(kind));
      starts.emplace(key, down->start);
      durations.emplace(key, down->duration);
    }
  }
  return WriteDownScheduleSnapshot(folder, now_, starts, durations);
}

bool FactoryState::SnapshotEquipment(const std::string& folder) const {
  const ModelData& model = *model_data_;
  std::vector<SnapshotEqEntry> rows;
  rows.reserve(model.ViewAllEquipment().size());
  for (const Equipment* equipment : model.ViewAllEquipment()) {
    const Fab* fab = equipment->GetFab();
    rows.push_back(SnapshotEqEntry{fab != nullptr ? fab->GetName() : std::string(), equipment,
                                   model.GetSetup(GetEquipmentSetupId(equipment)),
                                   GetEquipmentIdleStart(equipment)});
  }
  return WriteEqSnapshot(folder, rows);
}
