/*
 * Keeps the rule attribute records and answers which one applies to a lot at an equipment and
 * which batches are planned there. by_id_ owns the records; the other containers hold plain
 * pointers or ids, so a record has to leave the pointer lists before it is destroyed. Add takes
 * ownership, and the filing methods then list the record in the views the queries read.
 * ApplyRuleAttributes takes a whole batch out of the schedule views but keeps its records alive,
 * which lets RestoreBatch put it back. ExpireRuleAttributes and RemoveRuleAttributes destroy
 * records for good.
 */
#include "model/RuleAttributeStore.h"

#include <algorithm>
#include <utility>

#include "model/Equipment.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/RuleAttribute.h"
#include "model/Step.h"
#include "model/UserDefineValueStore.h"

namespace {

const std::string kNoValue = "DEFAULT_NO_VALUE";
const std::string kEmpty;

// The two step names by which a schedule record is found for a lot: for a
// lot's step of type 0 the step and its group step, for a sub-step its group
// step and that one's group step, for any other type two empty names. Null
// names (a missing group step) leave the lot without a key.
struct StepKey {
  // Borrowed from a step's name or from kEmpty without a copy, so a key must not outlive the step
  // it was built from.
  const std::string* first = nullptr;
  const std::string* second = nullptr;
};

StepKey KeyOfLotStep(const Step* step) {
  StepKey key;
  if (step == nullptr) return key;
  const Step* first = nullptr;
  if (step->GetStepType() == Step::kInRoute) {
    first = step;
  } else if (step->GetStepType() == Step::kSubStep) {
    // A sub-step is looked up through the step it belongs to, so all sub-steps of one group step
    // share a key.
    first = step->GetGroupStep();
  } else {
    key.first = &kEmpty;
    key.second = &kEmpty;
    return key;
  }
  if (first == nullptr || first->GetGroupStep() == nullptr) return key;
  key.first = &first->GetName();
  key.second = &first->GetGroupStep()->GetName();
  return key;
}

// A record's own key names its step and that step's group step, with
// "DEFAULT_NO_VALUE" for a step that is no member of a group.
bool MatchesStepKey(const RuleAttribute& record, const StepKey& key) {
  const Step* step = record.GetStep();
  if (step == nullptr) return false;
  const Step* group = step->GetGroupStep();
  const std::string& second = group != nullptr ? group->GetName() : kNoValue;
  // Dereferences both names, so the caller has to rule out a key with null names first, as
  // FindRuleAttribute does.
  return step->GetName() == *key.first && second == *key.second;
}

// The filing methods refuse records without an equipment, so a lookup with the -1 of a null
// equipment is a plain miss and the queries need no null test of their own.
int EquipmentId(const Equipment* equipment) {
  return equipment == nullptr ? -1 : equipment->GetId();
}

}  // namespace

RuleAttributeStore::RuleAttributeStore(const ModelData& model) : model_(model) {}

// Defaulted here, where RuleAttribute is a complete type, as destroying the owned records
// requires.
RuleAttributeStore::~RuleAttributeStore() = default;

// Unlike RuleAttribute::IsOrderedBefore this has no id as the last tie-break and accepts no null.
// Records equal in all three values count as equivalent, and their order is left to the way they
// were filed.
bool RuleAttributeStore::IsInRuleOrderBefore(const RuleAttribute* a, const RuleAttribute* b) {
  if (a->GetPriority() != b->GetPriority()) return a->GetPriority() < b->GetPriority();
  if (a->GetBatchId() != b->GetBatchId()) return a->GetBatchId() < b->GetBatchId();
  return a->GetActiveEnd() < b->GetActiveEnd();
}

void RuleAttributeStore::SortInRuleOrder(RecordList& records) {
  // The sort has to be stable: equivalent records keep their filing order, which decides the one
  // that a first-match search finds.
  std::stable_sort(records.begin(), records.end(), IsInRuleOrderBefore);
}

void RuleAttributeStore::RemoveFrom(RecordList& records, const RuleAttribute* record) {
  // Takes out every occurrence of the record and keeps the order of the others, so a sorted list
  // stays sorted.
  records.erase(std::remove(records.begin(), records.end(), record), records.end());
}

// --- filing -------------------------------------------------------------------

RuleAttribute* RuleAttributeStore::Add(std::unique_ptr<RuleAttribute> record) {
  if (record == nullptr) return nullptr;
  RuleAttribute* kept = record.get();
  // A record whose id is already held is refused and destroyed, and pending_ is left as it was.
  if (!by_id_.emplace(kept->GetId(), std::move(record)).second) return nullptr;
  pending_.push_back(kept);
  return kept;
}

void RuleAttributeStore::FileUnnamed(RuleAttribute* record) {
  if (record != nullptr) unnamed_.push_back(record);
}

void RuleAttributeStore::FileByLot(RuleAttribute* record, bool sort) {
  if (record == nullptr) return;
  RecordList& list = of_lot_[record->GetLot()];
  if (!sort) {
    // A record appended out of rule order leaves the list unsorted until
    // the next sorted filing sorts it whole.
    if (!list.empty() && IsInRuleOrderBefore(record, list.back())) {
      unsorted_lots_.insert(record->GetLot());
    }
    list.push_back(record);
    return;
  }
  // A list in rule order takes the record after its equals, where a stable
  // sort would put it: one search and one insert instead of a sort per row.
  auto unsorted = unsorted_lots_.find(record->GetLot());
  if (unsorted == unsorted_lots_.end()) {
    // The binary search is valid only on an ordered list, which the missing mark in unsorted_lots_
    // guarantees. With priorities 1, 2, 2, 5 and equal batches and ends, a new 2 goes in front of
    // the 5.
    list.insert(std::upper_bound(list.begin(), list.end(), record, IsInRuleOrderBefore), record);
  } else {
    list.push_back(record);
    SortInRuleOrder(list);
    unsorted_lots_.erase(unsorted);
  }
}

void RuleAttributeStore::FileByEquipment(RuleAttribute* record) {
  if (record == nullptr || record->GetEquipment() == nullptr) return;
  // Kept in filing order, not in rule order.
  of_equipment_[record->GetEquipment()->GetId()].push_back(record);
}

void RuleAttributeStore::FileScheduled(RuleAttribute* record) {
  if (record == nullptr || record->GetEquipment() == nullptr || record->GetLot().empty()) return;
  const int equipment = record->GetEquipment()->GetId();
  // The same record goes into two views: by lot, where FindRuleAttribute searches, and by batch,
  // where ApplyRuleAttributes collects it. Whatever takes a record out of one has to take it out
  // of the other.
  scheduled_of_lot_[equipment][record->GetLot()].push_back(record);
  batch_attributes_[equipment][record->GetBatchId()].push_back(record);
}

void RuleAttributeStore::AddBatchOfEquipment(const Equipment* equipment, int batch_id) {
  if (equipment == nullptr) return;
  std::vector<int>& batches = batches_of_equipment_[equipment->GetId()];
  // Batches stand in the order of their first mention: 7, 3, 7 gives 7, 3. The second list is a
  // copy of that order which ApplyRuleAttributes does not shorten, so RestoreBatch can still find
  // a batch's old place in it.
  if (std::find(batches.begin(), batches.end(), batch_id) == batches.end()) {
    batches.push_back(batch_id);
    loaded_batches_of_equipment_[equipment->GetId()].push_back(batch_id);
  }
}

void RuleAttributeStore::SetLinkedBatches(int batch_id, std::set<int> batches) {
  linked_batches_[batch_id] = std::move(batches);
}

// Add and FileUnnamed only append, so this has to run after them for pending_ and unnamed_ to be
// in rule order. The lists by lot are ordered by FileByLot instead.
void RuleAttributeStore::SortLists() {
  SortInRuleOrder(pending_);
  SortInRuleOrder(unnamed_);
}

// --- the record that applies ----------------------------------------------------

const RuleAttributeStore::RecordList* RuleAttributeStore::FindScheduledList(
    const Equipment* equipment, const std::string& lot) const {
  auto by_equipment = scheduled_of_lot_.find(EquipmentId(equipment));
  if (by_equipment == scheduled_of_lot_.end()) return nullptr;
  auto by_lot = by_equipment->second.find(lot);
  return by_lot == by_equipment->second.end() ? nullptr : &by_lot->second;
}

RuleAttribute* RuleAttributeStore::FindRuleAttribute(const Lot& lot, const Equipment* equipment,
                                                     int64_t time) const {
  model_.GetRoute(lot.GetRouteId());  // only for its message on an unknown route
  const Step* step = model_.GetStep(lot.GetStepId());
  const RecordList* records = FindScheduledList(equipment, lot.GetName());
  if (records == nullptr || records->empty()) return nullptr;
  const StepKey key = KeyOfLotStep(step);
  if (key.first == nullptr) return nullptr;
  for (RuleAttribute* record : *records) {
    // The end itself still counts: a record with active end 100 is found at time 100 and skipped
    // at 101. The first match in the list wins, without comparing priorities.
    if (record->GetActiveEnd() < time) continue;
    if (MatchesStepKey(*record, key)) return record;
  }
  return nullptr;
}

int RuleAttributeStore::GetLotRulePriority(const Lot& lot, const Equipment* equipment,
                                           int64_t time) const {
  const RuleAttribute* record = FindRuleAttribute(lot, equipment, time);
  // No record gives -1 here, whereas MatchesRuleAttribute answers RuleAttribute::kNoMatch; callers
  // must not mix up the two.
  return record == nullptr ? -1 : record->GetPriority();
}

int RuleAttributeStore::GetLotBatchId(const Lot& lot, const Equipment* equipment,
                                      int64_t time) const {
  const RuleAttribute* record = FindRuleAttribute(lot, equipment, time);
  return record == nullptr ? -1 : record->GetBatchId();
}

int RuleAttributeStore::MatchesRuleAttribute(const Lot& lot, const Equipment* equipment,
                                             int64_t time) const {
  const Route* route = model_.GetRoute(lot.GetRouteId());
  const Step* step = model_.GetStep(lot.GetStepId());
  model_.GetRecipe(lot.GetRecipeId());  // only for its message on an unknown recipe
  const Product* product = model_.GetProduct(lot.GetProductId());
  auto first_match = [&](const RecordList& records, bool skip_expired) {
    for (const RuleAttribute* record : records) {
      if (skip_expired && record->GetActiveEnd() < time) continue;
      const int priority = record->Match(lot.GetName(), product, route, step, equipment, time);
      if (priority != RuleAttribute::kNoMatch) return priority;
    }
    return RuleAttribute::kNoMatch;
  };
  // The first list that exists decides alone: lot, then equipment, then unnamed. If a lot has its
  // own list and nothing in it matches, the equipment's list is not tried. That is why the
  // removing methods erase emptied lists, since an empty one left behind would still block the
  // next.
  auto of_lot = of_lot_.find(lot.GetName());
  if (of_lot != of_lot_.end()) return first_match(of_lot->second, true);
  auto of_equipment = of_equipment_.find(EquipmentId(equipment));
  if (of_equipment != of_equipment_.end()) return first_match(of_equipment->second, true);
  return first_match(unnamed_, false);
}

// --- planned batches --------------------------------------------------------------

void RuleAttributeStore::GetEquipmentRuleAttributes(std::vector<int>& batches,
                                                    const Equipment* equipment) const {
  auto it = batches_of_equipment_.find(EquipmentId(equipment));
  if (it == batches_of_equipment_.end()) {
    batches.clear();
  } else {
    // Replaces what the caller's vector held, and an equipment without planned batches clears it.
    batches = it->second;
  }
}

int RuleAttributeStore::GetNextBatchAfter(const Equipment* equipment, int batch_id) const {
  auto it = batches_of_equipment_.find(EquipmentId(equipment));
  if (it == batches_of_equipment_.end()) return -1;
  for (int batch : it->second) {
    // Takes the first larger id in planned order, not the smallest larger one: with the order 5,
    // 9, 7 the batch after 5 is 9.
    if (batch > batch_id) return batch;
  }
  return -1;
}

int RuleAttributeStore::GetBatchLotCount(const Equipment* equipment, int batch_id) const {
  auto by_equipment = batch_attributes_.find(EquipmentId(equipment));
  if (by_equipment == batch_attributes_.end()) return 0;
  auto by_batch = by_equipment->second.find(batch_id);
  // Counts records, so a lot listed twice in the batch counts twice.
  return by_batch == by_equipment->second.end() ? 0 : static_cast<int>(by_batch->second.size());
}

bool RuleAttributeStore::GetRuleAttributeValue(const Equipment* equipment, int batch_id) const {
  auto by_equipment = batch_attributes_.find(EquipmentId(equipment));
  if (by_equipment == batch_attributes_.end()) return false;
  auto by_batch = by_equipment->second.find(batch_id);
  if (by_batch == by_equipment->second.end() || by_batch->second.empty()) return false;
  // The first record in the list speaks for the whole batch.
  return by_batch->second.front()->IsPriorityMustFollow();
}

int64_t RuleAttributeStore::GetBatchEarliestStart(int batch_id) const {
  auto it = batch_earliest_start_.find(batch_id);
  // A batch without an entry of its own may start from the model's start time.
  return it == batch_earliest_start_.end() ? model_.GetStartTime() : it->second;
}

void RuleAttributeStore::GetLinkedBatches(int batch_id, std::set<int>& batches) const {
  auto it = linked_batches_.find(batch_id);
  // Without linked batches the caller's set keeps its old content, unlike the vector in
  // GetEquipmentRuleAttributes, so pass an empty set.
  if (it != linked_batches_.end()) batches = it->second;
}

// --- consuming and removing -------------------------------------------------------

bool RuleAttributeStore::ApplyRuleAttributes(const Equipment* equipment, const Lot& lot,
                                             int64_t time, std::vector<TakenBatch>* taken) {
  const RuleAttribute* found = FindRuleAttribute(lot, equipment, time);
  if (found == nullptr) return false;
  // The batch id is copied first because the whole batch is consumed, including the records of
  // other lots in it. The records stay alive in by_id_, and the lists by lot and by equipment
  // still hold them.
  const int batch = found->GetBatchId();
  const int equipment_id = EquipmentId(equipment);

  RecordList records;
  auto by_equipment = batch_attributes_.find(equipment_id);
  if (by_equipment != batch_attributes_.end()) {
    auto by_batch = by_equipment->second.find(batch);
    if (by_batch != by_equipment->second.end()) {
      // The list is moved out before its entry is erased, because the steps below still need the
      // records.
      records = std::move(by_batch->second);
      by_equipment->second.erase(by_batch);
      if (by_equipment->second.empty()) batch_attributes_.erase(by_equipment);
    }
  }
  if (taken != nullptr) {
    TakenBatch& kept = taken->emplace_back();
    kept.batch_id = batch;
    kept.record_ids.reserve(records.size());
    // Ids are kept instead of pointers, since a record can be destroyed before the batch is
    // restored; RestoreBatch then simply fails to find it.
    for (const RuleAttribute* record : records) kept.record_ids.push_back(record->GetId());
  }
  auto scheduled = scheduled_of_lot_.find(equipment_id);
  // Each record may belong to a different lot, so the lot's list is looked up anew every time.
  // Once the equipment's last list is gone its entry is erased, and the iterator is set to end so
  // that the next round stops.
  for (const RuleAttribute* record : records) {
    if (scheduled == scheduled_of_lot_.end()) break;
    auto by_lot = scheduled->second.find(record->GetLot());
    if (by_lot == scheduled->second.end()) continue;
    RemoveFrom(by_lot->second, record);
    if (by_lot->second.empty()) scheduled->second.erase(by_lot);
    if (scheduled->second.empty()) {
      scheduled_of_lot_.erase(scheduled);
      scheduled = scheduled_of_lot_.end();
    }
  }
  auto order = batches_of_equipment_.find(equipment_id);
  if (order != batches_of_equipment_.end()) {
    std::vector<int>& batches = order->second;
    // Only the current order loses the batch; the order as loaded stays complete for RestoreBatch.
    batches.erase(std::remove(batches.begin(), batches.end(), batch), batches.end());
    if (batches.empty()) batches_of_equipment_.erase(order);
  }
  return true;
}

void RuleAttributeStore::RestoreBatch(const Equipment* equipment, const TakenBatch& taken) {
  if (equipment == nullptr) return;
  const int equipment_id = equipment->GetId();
  // Ids follow the table, so a list in table order takes a record by id.
  auto file_by_id = [](RecordList& records, RuleAttribute* record) {
    auto at = std::lower_bound(records.begin(), records.end(), record,
                               [](const RuleAttribute* a, const RuleAttribute* b) {
                                 return a->GetId() < b->GetId();
                               });
    // A record that is already listed is not inserted again, so restoring the same batch twice
    // changes nothing.
    if (at == records.end() || *at != record) records.insert(at, record);
  };
  bool restored = false;
  for (int id : taken.record_ids) {
    RuleAttribute* record = GetRuleAttribute(id);
    if (record == nullptr) continue;
    file_by_id(scheduled_of_lot_[equipment_id][record->GetLot()], record);
    file_by_id(batch_attributes_[equipment_id][taken.batch_id], record);
    restored = true;
  }
  // When all records of the batch are gone, the batch must not return to the order, where it would
  // stand without any lots.
  if (!restored) return;
  auto loaded = loaded_batches_of_equipment_.find(equipment_id);
  if (loaded == loaded_batches_of_equipment_.end()) return;
  const std::vector<int>& as_loaded = loaded->second;
  const auto own = std::find(as_loaded.begin(), as_loaded.end(), taken.batch_id);
  if (own == as_loaded.end()) return;  // never ordered: it stays out
  std::vector<int>& order = batches_of_equipment_[equipment_id];
  if (std::find(order.begin(), order.end(), taken.batch_id) != order.end()) return;
  // Before the first batch still ordered that was loaded after it.
  const auto place = std::find_if(order.begin(), order.end(), [&](int other) {
    return std::find(own + 1, as_loaded.end(), other) != as_loaded.end();
  });
  order.insert(place, taken.batch_id);
}

// Takes the record out of the three views kept by equipment; of_lot_, unnamed_, pending_ and
// by_id_ are left to the caller. The result is true when the record was still in a planned batch,
// so it is false once ApplyRuleAttributes has taken that batch.
bool RuleAttributeStore::DetachFromEquipment(const RuleAttribute* record) {
  if (record->GetEquipment() == nullptr) return false;
  bool planned = false;
  const int equipment = record->GetEquipment()->GetId();
  auto listed = of_equipment_.find(equipment);
  if (listed != of_equipment_.end()) {
    RemoveFrom(listed->second, record);
    if (listed->second.empty()) of_equipment_.erase(listed);
  }
  // The schedule views keep a record until its batch is consumed; a record
  // destroyed before that must leave them too.
  auto scheduled = scheduled_of_lot_.find(equipment);
  if (scheduled != scheduled_of_lot_.end()) {
    auto by_lot = scheduled->second.find(record->GetLot());
    if (by_lot != scheduled->second.end()) {
      RemoveFrom(by_lot->second, record);
      if (by_lot->second.empty()) scheduled->second.erase(by_lot);
      if (scheduled->second.empty()) scheduled_of_lot_.erase(scheduled);
    }
  }
  auto batched = batch_attributes_.find(equipment);
  if (batched != batch_attributes_.end()) {
    auto by_batch = batched->second.find(record->GetBatchId());
    if (by_batch != batched->second.end()) {
      const size_t before = by_batch->second.size();
      RemoveFrom(by_batch->second, record);
      // A changed size is the sign that the record was really listed here.
      planned = by_batch->second.size() != before;
      if (by_batch->second.empty()) batched->second.erase(by_batch);
      if (batched->second.empty()) batch_attributes_.erase(batched);
    }
  }
  return planned;
}

bool RuleAttributeStore::ExpireRuleAttributes(int64_t time) {
  size_t expired = 0;
  bool planned = false;
  // Handles the leading run of pending_ and stops at the first record whose end is not before the
  // given time. A record ending exactly at that time stays.
  while (expired < pending_.size() && pending_[expired]->GetActiveEnd() < time) {
    RuleAttribute* record = pending_[expired];
    if (DetachFromEquipment(record)) planned = true;
    if (!record->GetLot().empty()) {
      auto listed = of_lot_.find(record->GetLot());
      if (listed != of_lot_.end()) {
        RemoveFrom(listed->second, record);
        if (listed->second.empty()) {
          // The mark goes first, because its key is read from the entry that the next line
          // destroys. A mark left behind would make a later list of the same lot count as
          // unsorted.
          unsorted_lots_.erase(listed->first);
          of_lot_.erase(listed);
        }
      }
    } else {
      RemoveFrom(unnamed_, record);
    }
    ++expired;
  }
  // Every view has let go of the records; only now are they destroyed.
  for (size_t i = 0; i < expired; ++i) by_id_.erase(pending_[i]->GetId());
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(expired));
  return planned;
}

void RuleAttributeStore::RemoveRuleAttributes(const std::string& lot_name) {
  auto listed = of_lot_.find(lot_name);
  if (listed == of_lot_.end()) return;
  // Moved out so that the entry can be erased while the records are still needed for the detaching
  // below.
  const RecordList records = std::move(listed->second);
  unsorted_lots_.erase(lot_name);
  of_lot_.erase(listed);
  std::vector<int> ids;
  ids.reserve(records.size());
  for (const RuleAttribute* record : records) {
    // A linear search per record, needed because ExpireRuleAttributes would otherwise read a
    // destroyed record.
    RemoveFrom(pending_, record);
    DetachFromEquipment(record);
    ids.push_back(record->GetId());
  }
  // Destroyed by id: a record listed twice is never touched after it went.
  for (int id : ids) by_id_.erase(id);
}

void RuleAttributeStore::RemoveRuleAttributesAndUserValues(const std::string& lot_name) {
  RemoveRuleAttributes(lot_name);
  UserDefineValueStore* values = model_.GetUserDefineValueStore();
  // The shared store stands in when the model has none of its own, so the values are removed from
  // one of the two, not from both.
  if (values == nullptr) values = UserDefineValueStore::Instance();
  values->Remove(lot_name, SCOPE_LOT);
}

RuleAttributeStore::RecordList RuleAttributeStore::GetRuleAttributesOfLot(
    const std::string& lot_name) const {
  auto it = of_lot_.find(lot_name);
  // The list is a copy and survives later removals, but its pointers do not: they end when the
  // records are expired or removed.
  return it == of_lot_.end() ? RecordList() : it->second;
}

RuleAttribute* RuleAttributeStore::GetRuleAttribute(int id) const {
  auto it = by_id_.find(id);
  // The store keeps ownership. An id that is unknown or already destroyed gives null, which
  // RestoreBatch relies on.
  return it == by_id_.end() ? nullptr : it->second.get();
}
