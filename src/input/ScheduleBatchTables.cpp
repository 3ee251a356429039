#include "input/ScheduleBatchTables.h"

#include <climits>
#include <utility>

#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/RuleAttribute.h"
#include "model/RuleAttributeStore.h"
#include "model/WipLot.h"

namespace {

// The batch a WIP lot without schedule row is counted under.
constexpr int kNoBatch = INT_MAX;

// A row is timed when a time window starts or ends at its step or covers
// the step on its route.
bool IsTimed(const ModelData& model, const RuleAttribute* record) {
  const Step* step = record != nullptr ? record->GetStep() : nullptr;
  if (step == nullptr) return false;
  return !model.ViewTimeWindowsStartingAt(step).empty() ||
         !model.ViewTimeWindowsEndingAt(step).empty() ||
         !model.GetRouteTimeWindows(step).empty();
}

}  // namespace

void ScheduleBatchTables::Add(ModelData& model, RuleAttribute* record) {
  RuleAttributeStore& store = model.GetRuleAttributeStore();
  Equipment* equipment = record->GetEquipment();
  const int batch = record->GetBatchId();
  const std::string& lot = record->GetLot();
  store.FileScheduled(record);
  equipment_of_id_[equipment->GetId()] = equipment;
  batch_of_priority_[equipment->GetId()][record->GetPriority()] = batch;
  store.FileByLot(record, false);
  rows_of_batch_[batch].push_back(record);
  lots_of_batch_[batch].insert(lot);
  store.SetBatchEarliestStart(batch, record->GetEarliestStartTime());
  batches_of_lot_[lot].insert(batch);
  row_of_lot_batch_[lot][batch] = record;
}

void ScheduleBatchTables::Complete(ModelData& model) {
  if (model.GetOption(OPTION_SCHEDULE_DISPATCH)) CheckStartOfRunWip(model);
  std::vector<std::string> warnings = ComputeClosures(model);
  FileBatchOrder(model);
  FileLinkedBatches(model);
  model.WriteWarningFile("dispatch_rule_attribute_priority", warnings, false);
}

void ScheduleBatchTables::CheckStartOfRunWip(const ModelData& model) const {
  // One row per lot name (the one the store keeps under the name), in name
  // order.
  std::map<std::string, const WipLot*> on_equipment;
  for (const WipLot* wip : model.ViewAllWipLots()) {
    if (wip == nullptr) continue;
    const WipLot* kept = model.FindWipLot(wip->GetName());
    if (kept != nullptr && kept->GetEquipment() != nullptr) on_equipment.emplace(kept->GetName(), kept);
  }
  bool failed = false;
  std::map<std::pair<int, int>, int> lots_on;  // (equipment id, batch) -> WIP lots
  std::map<int, const Equipment*> equipment_of_id;
  for (const auto& [name, wip] : on_equipment) {
    int batch = kNoBatch;
    auto batches = batches_of_lot_.find(name);
    if (batches != batches_of_lot_.end() && !batches->second.empty()) {
      batch = *batches->second.begin();
    } else {
      consoleWrite(
          "Schedule Mode Error, equipment is not schedule equipment or processing wip not found "
          "in batch dispatch_rule_attribute_priority :" +
          name + "\n");
      failed = true;
    }
    const Equipment* equipment = wip->GetEquipment();
    equipment_of_id[equipment->GetId()] = equipment;
    ++lots_on[{equipment->GetId(), batch}];
  }
  const RuleAttributeStore& store = model.GetRuleAttributeStore();
  for (const auto& [key, count] : lots_on) {
    const Equipment* equipment = equipment_of_id[key.first];
    if (store.GetBatchLotCount(equipment, key.second) == count) continue;
    consoleWrite(
        "Schedule Mode Error, equipment is not schedule equipment or processing wip count not "
        "the same as priority input :" +
        equipment->GetName() + "\n");
    failed = true;
  }
  if (failed) stopRun(EXIT_CODE_FAILURE);
}

std::vector<std::string> ScheduleBatchTables::ComputeClosures(ModelData& model) const {
  RuleAttributeStore& store = model.GetRuleAttributeStore();
  std::vector<std::string> warnings{""};
  for (const auto& [batch, lots] : lots_of_batch_) {
    std::set<std::string> to_visit = lots;
    std::set<std::string> visited;
    std::set<int> closure;
    while (!to_visit.empty()) {
      const std::string lot = *to_visit.begin();
      visited.insert(lot);
      // Lots of batches already in the closure were queued when those
      // batches joined it; only the new batches can add lots.
      for (int joined : batches_of_lot_.at(lot)) {
        if (!closure.insert(joined).second) continue;
        for (const std::string& other : lots_of_batch_.at(joined)) {
          if (visited.count(other) == 0) to_visit.insert(other);
        }
      }
      to_visit.erase(lot);
    }
    std::string line = std::to_string(batch) + ",";
    for (int member : closure) line += std::to_string(member) + "|";
    warnings.push_back(std::move(line));
    store.SetLinkedBatches(batch, std::move(closure));
  }
  return warnings;
}

void ScheduleBatchTables::FileBatchOrder(ModelData& model) const {
  RuleAttributeStore& store = model.GetRuleAttributeStore();
  for (const auto& [equipment_id, batches] : batch_of_priority_) {
    const Equipment* equipment = equipment_of_id_.at(equipment_id);
    for (const auto& [priority, batch] : batches) store.AddBatchOfEquipment(equipment, batch);
  }
}

void ScheduleBatchTables::FileLinkedBatches(ModelData& model) const {
  std::map<std::string, std::set<int>> linked;
  // Pass one: a lot whose row of a batch is timed is linked to the other
  // batches of that batch's other lots.
  for (const auto& [lot, batches] : batches_of_lot_) {
    for (int batch : batches) {
      if (!IsTimed(model, row_of_lot_batch_.at(lot).at(batch))) continue;
      for (const std::string& other : lots_of_batch_.at(batch)) {
        if (other == lot) continue;
        for (int candidate : batches_of_lot_.at(other)) {
          if (batches.count(candidate) == 0) linked[lot].insert(candidate);
        }
      }
    }
  }
  // Pass two: a linked batch whose rows are all untimed, one per lot,
  // unlinks every batch of those lots.
  for (auto& [lot, batches] : linked) {
    const std::set<int> candidates = batches;
    for (int candidate : candidates) {
      const std::vector<RuleAttribute*>& rows = rows_of_batch_.at(candidate);
      std::set<std::string> untimed;
      for (const RuleAttribute* row : rows) {
        if (!IsTimed(model, row)) untimed.insert(row->GetLot());
      }
      if (untimed.size() != rows.size()) continue;
      for (const std::string& name : untimed) {
        for (int batch : batches_of_lot_.at(name)) batches.erase(batch);
      }
    }
  }
  for (const auto& [lot, batches] : linked) {
    for (int batch : batches) model.AddBatchIdOfLot(lot, batch);
  }
}
