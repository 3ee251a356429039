/*
 * Finds or makes the records of one recipe and books the time its lots spend in WIP. A lookup
 * tries the first or last-used place, then the chain, table or list of the others, and the making
 * methods look before they add. A new record goes into an owning list sorted by id and is then
 * linked into the lookup, so the two must stay in step. Records are reached through plain pointers
 * and must keep their addresses.
 */
#include "stats/RecipeStatInfo.h"

#include <algorithm>

#include "stats/StatUtil.h"

namespace {

// (id, fabId) as a key that orders as the pair does.
uint64_t RecordKey(int32_t id, int32_t fabId) {
  // Flipping the sign bit makes unsigned order match signed order: -1 becomes 0x7FFFFFFF and 0
  // becomes 0x80000000, so (-1, 5) sorts before (0, -3).
  constexpr uint32_t kSign = 0x80000000u;
  return uint64_t{static_cast<uint32_t>(id) ^ kSign} << 32 |
         (static_cast<uint32_t>(fabId) ^ kSign);
}

// Puts a record of (id, fabId) among records kept in ascending (id, fab)
// order, its key at the same place among theirs.
void InsertRecord(std::vector<std::unique_ptr<RecipeEqptStatInfo>>& records,
                  std::vector<uint64_t>& keys, int32_t id, int32_t fabId,
                  std::unique_ptr<RecipeEqptStatInfo> record) {
  const uint64_t key = RecordKey(id, fabId);
  const auto at = std::lower_bound(keys.begin(), keys.end(), key);
  records.insert(records.begin() + (at - keys.begin()), std::move(record));
  // The position is still valid here because only records has changed since the search; inserting
  // into keys first would invalidate it.
  keys.insert(at, key);
}

}  // namespace

// ---- Records

void RecipeEqptStatInfo::Reset() {
  // Every sample comes with a completion: without one there is nothing to
  // clear, and the row written last still holds.
  if (completed_lots_ == 0) return;
  static_cast<RecipeCompletionFigures&>(*this) = RecipeCompletionFigures();
  // Text written at 5 completions would otherwise pass as current again once 5 new lots had
  // completed after the reset.
  row_tail_lots_ = -1;
}

void RecipeFabStatInfo::Book(RecipeLotEntry& entry, int64_t time) {
  const int64_t d = TimeDiff(time, entry.clock_start);
  // An entry booked ahead of its arrival (a start-of-run lot arriving after
  // the run started) books nothing and keeps its arrival.
  if (d < 0) return;
  lot_seconds_ += d;
  // An hour with 25 wafers adds 3600 lot-seconds and 90000 wafer-seconds. Restarting the clock
  // below keeps the same hour from being booked twice.
  wafer_seconds_ += d * entry.wafers;
  entry.clock_start = time;
}

void RecipeFabStatInfo::BookAll(int64_t time) {
  // Integer sums: the order the tables give does not show.
  for (const auto& [lotId, entry] : lots_) Book(*entry, time);
  for (const auto& [lotId, newest] : split_parts_) {
    for (RecipeLotEntry* part = newest; part != nullptr; part = part->older_part)
      Book(*part, time);
  }
}

// ---- Fabs

RecipeFabStatInfo* RecipeStatInfo::AnyFab(int32_t fabId) {
  // The embedded fab starts with id 0, so the flag must be tested before its id can answer for a
  // real fab 0.
  if (has_first_fab_ && first_fab_.fab_id_ == fabId) return &first_fab_;
  for (RecipeFabStatInfo& fab : other_fabs_) {
    if (fab.fab_id_ == fabId) return &fab;
  }
  return nullptr;
}

// The caller must have found the fab absent with AnyFab, as a duplicate id is not caught here.
RecipeFabStatInfo& RecipeStatInfo::AddFab(int32_t fabId) {
  RecipeFabStatInfo* fab;
  if (!has_first_fab_) {
    has_first_fab_ = true;
    first_fab_.fab_id_ = fabId;
    fab = &first_fab_;
  } else {
    fab = &other_fabs_.emplace_back(fabId);
  }
  const auto at = std::find_if(fab_order_.begin(), fab_order_.end(),
                               [fabId](const RecipeFabStatInfo* f) { return f->fab_id_ > fabId; });
  fab_order_.insert(at, fab);
  return *fab;
}

RecipeFabStatInfo* RecipeStatInfo::FindFab(int32_t fabId) {
  RecipeFabStatInfo* fab = AnyFab(fabId);
  // A fab that has only been named counts as absent to callers.
  return fab != nullptr && fab->has_figures_ ? fab : nullptr;
}

const RecipeFabStatInfo* RecipeStatInfo::FindFab(int32_t fabId) const {
  return const_cast<RecipeStatInfo*>(this)->FindFab(fabId);
}

RecipeFabStatInfo& RecipeStatInfo::OtherFabFigures(int32_t fabId) {
  RecipeFabStatInfo* fab = AnyFab(fabId);
  if (fab == nullptr) fab = &AddFab(fabId);
  fab->has_figures_ = true;
  return *fab;
}

void RecipeStatInfo::NameOtherFab(int32_t fabId, const std::string& fabName) {
  // The fab is remembered even when it already has a name, so that the next NameFab call for it
  // returns inline.
  fab_named_ = true;
  named_fab_id_ = fabId;
  RecipeFabStatInfo* fab = AnyFab(fabId);
  if (fab == nullptr) fab = &AddFab(fabId);
  if (!fab->named_) {
    fab->named_ = true;
    fab->name_ = fabName;
  }
}

// ---- Equipment and group records

RecipeEqptStatInfo* RecipeStatInfo::FindEqpt(int32_t eqptId, int32_t fabId) const {
  const EqptSlot* slot = eqpt_index_.Find(eqptId);
  if (slot == nullptr) return nullptr;
  if (slot->fab_id == fabId) return slot->record;
  // The slot has already ruled out the first record, so the walk starts at the second.
  for (RecipeEqptStatInfo* record = slot->record->other_fab_; record != nullptr;
       record = record->other_fab_) {
    if (record->fab_id_ == fabId) return record;
  }
  return nullptr;
}

RecipeEqptStatInfo& RecipeStatInfo::EqptRecord(int32_t eqptId, int32_t fabId,
                                               const std::string& eqptName,
                                               const std::string& fabName) {
  const EqptSlot* slot = eqpt_index_.Find(eqptId);
  if (slot != nullptr && slot->fab_id == fabId) return *slot->record;
  RecipeEqptStatInfo* last = nullptr;
  if (slot != nullptr) {
    for (RecipeEqptStatInfo* record = slot->record; record != nullptr;
         record = record->other_fab_) {
      if (record->fab_id_ == fabId) return *record;
      last = record;
    }
  }
  auto made = std::make_unique<RecipeEqptStatInfo>(eqptName, fabName, eqptId, fabId);
  RecipeEqptStatInfo* record = made.get();
  InsertRecord(eqpt_records_, eqpt_keys_, eqptId, fabId, std::move(made));
  // A further fab joins the end of the chain and the table keeps leading to the first.
  if (last != nullptr)
    last->other_fab_ = record;
  else
    eqpt_index_.Put(eqptId, EqptSlot{record, fabId});
  return *record;
}

RecipeEqptStatInfo* RecipeStatInfo::FindGroup(int32_t groupId) const {
  if (first_group_ != nullptr && first_group_id_ == groupId) return first_group_;
  RecipeEqptStatInfo* const* found = group_index_.Find(groupId);
  return found != nullptr ? *found : nullptr;
}

RecipeEqptStatInfo& RecipeStatInfo::GroupRecord(int32_t groupId, int32_t fabId,
                                                const std::string& groupName,
                                                const std::string& fabName) {
  if (RecipeEqptStatInfo* found = FindGroup(groupId)) return *found;
  auto made = std::make_unique<RecipeEqptStatInfo>(groupName, fabName, groupId, fabId);
  RecipeEqptStatInfo* record = made.get();
  // One record per group id, whatever its fab.
  InsertRecord(group_records_, group_keys_, groupId, INT32_MIN, std::move(made));
  // The first group stays out of group_index_, which is why FindGroup has to look in both places.
  if (first_group_ == nullptr) {
    first_group_id_ = groupId;
    first_group_ = record;
  } else {
    group_index_.Put(groupId, record);
  }
  return *record;
}
