#pragma once
// The dispatch-rule attribute records (dispatch_rule_attribute_priority) and
// their indexes: which record applies to a lot on an equipment, the planned
// batches of schedule equipment, and the removal of records that expired or
// whose lot left. The model store owns one; its reader files the records.
//
// Ownership: the store owns every record through the index by id; every other
// index holds plain pointers. A record leaves every index that can hold it
// (the schedule views included) before it is destroyed, so no index ever
// reaches a destroyed record.
//
// Keys: equipment by id (never by address), lot names as byte strings,
// batches by id. The lists ordered "by rule order" are sorted stably by
// priority, then batch id, then active end, all ascending.
//
// Simulation thread only; loaded once, then changed only by ApplyRuleAttributes
// (and RestoreBatch, which undoes it), ExpireRuleAttributes and
// RemoveRuleAttributes.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Equipment;
class Lot;
class ModelData;
class RuleAttribute;

class RuleAttributeStore {
 public:
  using RecordList = std::vector<RuleAttribute*>;
  // What ApplyRuleAttributes took out of an equipment's schedule views: the
  // batch and its records by id (a record may be destroyed while its batch
  // is away; an id is never reused).
  struct TakenBatch {
    int batch_id = -1;
    std::vector<int> record_ids;  // table order
  };

  explicit RuleAttributeStore(const ModelData& model);
  ~RuleAttributeStore();
  RuleAttributeStore(const RuleAttributeStore&) = delete;
  RuleAttributeStore& operator=(const RuleAttributeStore&) = delete;

  // --- filing, while the model loads -----------------------------------------
  // Takes the record over: filed by id and appended to the list of every
  // record. Null is ignored (null result); a second record of the same id
  // replaces nothing and is refused (null).
  RuleAttribute* Add(std::unique_ptr<RuleAttribute> record);
  // Records without lot name and not of a schedule equipment.
  void FileUnnamed(RuleAttribute* record);
  // Appends the record to its lot name's list; with `sort` the list is put
  // back in rule order afterwards (a list in rule order takes the record at
  // its place: the cost of a search and an insert, not of a sort).
  void FileByLot(RuleAttribute* record, bool sort);
  // Records of an equipment that does not dispatch by schedule.
  void FileByEquipment(RuleAttribute* record);
  // A record of a schedule equipment that names a lot: filed under
  // (equipment, lot name) and (equipment, batch id). Records without
  // equipment or lot name are ignored.
  void FileScheduled(RuleAttribute* record);
  // Appends the batch to the equipment's planned batches unless listed.
  void AddBatchOfEquipment(const Equipment* equipment, int batch_id);
  void SetBatchEarliestStart(int batch_id, int64_t time) { batch_earliest_start_[batch_id] = time; }
  void SetLinkedBatches(int batch_id, std::set<int> batches);
  // Sorts the list of every record and the unnamed list in rule order.
  void SortLists();

  // --- the record that applies ------------------------------------------------
  // The first record of a schedule equipment for the lot whose step names
  // equal the lot's current step's and whose active end is not before the
  // time; null when none (also for a lot without current step, and a step of
  // type 0 or 2 without the group step its key names).
  RuleAttribute* FindRuleAttribute(const Lot& lot, const Equipment* equipment, int64_t time) const;
  int GetLotRulePriority(const Lot& lot, const Equipment* equipment, int64_t time) const;
  int GetLotBatchId(const Lot& lot, const Equipment* equipment, int64_t time) const;
  // The priority of the first record that matches the lot on the equipment by
  // every filter, searched in the lot's list, else the equipment's, else the
  // unnamed list; RuleAttribute::kNoMatch (-2) when none. A time of 0 or less
  // ignores the active periods.
  int MatchesRuleAttribute(const Lot& lot, const Equipment* equipment, int64_t time) const;

  // --- planned batches of schedule equipment -----------------------------------
  // `batches` becomes a copy of the equipment's batch order (empty when none).
  void GetEquipmentRuleAttributes(std::vector<int>& batches, const Equipment* equipment) const;
  // The first batch id of the equipment's order greater than the given one;
  // -1 when none.
  int GetNextBatchAfter(const Equipment* equipment, int batch_id) const;
  int GetBatchLotCount(const Equipment* equipment, int batch_id) const;  // 0 when none
  // The must-follow flag of the batch's first record; false when none.
  bool GetRuleAttributeValue(const Equipment* equipment, int batch_id) const;
  // The model's start time for a batch without one.
  int64_t GetBatchEarliestStart(int batch_id) const;
  // `batches` becomes a copy of the batch's linked batches; it is left as it
  // was when the batch has none.
  void GetLinkedBatches(int batch_id, std::set<int>& batches) const;

  // --- consuming and removing ------------------------------------------------
  // Takes the batch of the record that applies to the lot out of the
  // equipment's schedule views and batch order. The records stay. With
  // `taken`, what was taken is appended to it; false when nothing applied.
  bool ApplyRuleAttributes(const Equipment* equipment, const Lot& lot, int64_t time,
                           std::vector<TakenBatch>* taken = nullptr);
  // Gives a batch taken by ApplyRuleAttributes back to the equipment, for a
  // batch that did not run after all: the records still held return to the
  // schedule views in table order, and the batch, when it had a place in the
  // equipment's order as loaded, returns to that place among the batches
  // still there. Records destroyed meanwhile stay gone; a batch none of
  // whose records is left does not return.
  void RestoreBatch(const Equipment* equipment, const TakenBatch& taken);
  // Destroys records from the front of the rule-ordered list of every record
  // while their active end is before the time; a live record stops the scan.
  // True when one of them was still planned on a schedule equipment (it left
  // the schedule views, which may free the batches behind it).
  bool ExpireRuleAttributes(int64_t time);
  // Destroys every record of the lot name.
  void RemoveRuleAttributes(const std::string& lot_name);
  // RemoveRuleAttributes, then the lot's user-defined values (scope LOT).
  void RemoveRuleAttributesAndUserValues(const std::string& lot_name);

  // --- views -------------------------------------------------------------------
  RecordList GetRuleAttributesOfLot(const std::string& lot_name) const;  // copy
  RuleAttribute* GetRuleAttribute(int id) const;                         // null when gone
  const RecordList& ViewAll() const { return pending_; }
  const RecordList& ViewUnnamed() const { return unnamed_; }
  size_t GetCount() const { return by_id_.size(); }

 private:
  static bool IsInRuleOrderBefore(const RuleAttribute* a, const RuleAttribute* b);
  static void SortInRuleOrder(RecordList& records);
  static void RemoveFrom(RecordList& records, const RuleAttribute* record);
  // Takes the record out of the equipment and schedule views (not out of the
  // lot, unnamed and full lists); true when a schedule view held it.
  bool DetachFromEquipment(const RuleAttribute* record);
  const RecordList* FindScheduledList(const Equipment* equipment, const std::string& lot) const;

  const ModelData& model_;

  std::map<int, std::unique_ptr<RuleAttribute>> by_id_;  // owner
  RecordList pending_;                                   // every record, rule order
  RecordList unnamed_;                                   // rule order
  std::map<std::string, RecordList> of_lot_;
  // Lot names whose list is out of rule order (unsorted filings); taking
  // records out of a list never disorders it.
  std::set<std::string> unsorted_lots_;
  std::map<int, RecordList> of_equipment_;  // by equipment id; table order
  // Schedule equipment: equipment id -> lot name -> records, and equipment
  // id -> batch id -> records; both in table order.
  std::map<int, std::map<std::string, RecordList>> scheduled_of_lot_;
  std::map<int, std::map<int, RecordList>> batch_attributes_;
  std::map<int, std::vector<int>> batches_of_equipment_;  // by equipment id
  // The batch order as loaded, where a restored batch finds its place.
  std::map<int, std::vector<int>> loaded_batches_of_equipment_;
  std::map<int, int64_t> batch_earliest_start_;
  std::map<int, std::set<int>> linked_batches_;
};
