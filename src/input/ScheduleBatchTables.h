#pragma once
// The external schedule that dispatch_rule_attribute_priority gives the
// schedule equipment, as its reader collects it: which lots each batch
// holds, the rows of each batch and lot, and each equipment's batch per
// priority. Once the table is read, Complete derives what the run keeps
// (batch order, batch closures, linked batches) and checks the start-of-run
// WIP against it. Load time only; records are owned by the rule-attribute
// store, this object holds plain pointers.
//
// Keys: batches by id, lot names by byte order, equipment by id.
#include <map>
#include <set>
#include <string>
#include <vector>

class Equipment;
class ModelData;
class RuleAttribute;

class ScheduleBatchTables {
 public:
  // A row of a schedule equipment that names a lot (batch and lot from the
  // record): filed in the store's schedule views and here. A later row of
  // the same equipment and priority replaces the batch of that priority; the
  // last row of a batch sets its earliest start.
  void Add(ModelData& model, RuleAttribute* record);

  // After the last file, in this order:
  // 1. with schedule dispatching on (option 9), every WIP lot on an
  //    equipment at the start must stand in a batch whose row count on that
  //    equipment equals the number of such lots; a lot in no batch prints
  //    "Schedule Mode Error, ... not found in batch ...:<lot>", a count that
  //    differs "Schedule Mode Error, ... not the same as priority input
  //    :<equipment>"; after the last message the load stops (exit 2);
  // 2. per batch its closure over shared lots (the store's linked batches),
  //    with one warning line "<batch>,<b1>|<b2>|...";
  // 3. per equipment its batches by ascending priority, each once;
  // 4. per lot the batches of co-batched lots that a time window ties to it
  //    (ModelData::AddBatchIdOfLot);
  // 5. the warning lines to dispatch_rule_attribute_priority.warning
  //    (written only when a batch exists).
  void Complete(ModelData& model);

 private:
  void CheckStartOfRunWip(const ModelData& model) const;
  std::vector<std::string> ComputeClosures(ModelData& model) const;
  void FileBatchOrder(ModelData& model) const;
  void FileLinkedBatches(ModelData& model) const;

  std::map<int, std::map<int, int>> batch_of_priority_;  // equipment id -> priority -> batch
  std::map<int, Equipment*> equipment_of_id_;
  std::map<int, std::vector<RuleAttribute*>> rows_of_batch_;
  std::map<int, std::set<std::string>> lots_of_batch_;
  std::map<std::string, std::set<int>> batches_of_lot_;
  std::map<std::string, std::map<int, RuleAttribute*>> row_of_lot_batch_;  // the last row
};
