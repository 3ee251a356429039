/*
 * Keeps a lot's changing state: position, wafers, splits, rework returns, time windows, kanbans
 * and agent decisions. Writers reach the optional collections through Ensure, which creates a
 * block on first use, while readers test the block for null first. Copies are built in layers:
 * CopyBase feeds Clone and CopyUnderNewId, and the latter feeds SplitCopy and CloneAsNewLot.
 * Temporary reductions and splits both act on quantity_ and saved_quantity_, so each split first
 * settles a saved quantity. A virtual split goes through RecordVirtualSplit, StartSplitPart and
 * MergeSplit, in that order.
 */
#include "model/Lot.h"

#include <algorithm>
#include <utility>

#include "model/IdCounter.h"
#include "model/Kanban.h"

namespace {
// One sequence serves new lots, copies under a new id and outside callers of NextLotId, so the ids
// of existing lots can have gaps.
IdCounter lotIds;

// Looks a key up without inserting it, which operator[] would do; a null map counts as an empty
// one.
template <class Map>
typename Map::mapped_type ValueOr(const Map* map, const typename Map::key_type& key,
                                  typename Map::mapped_type fallback) {
  if (map == nullptr) return fallback;
  auto it = map->find(key);
  return it == map->end() ? fallback : it->second;
}

// Removes repeats too. The value must not refer to an element of the list, since remove overwrites
// elements while it is still comparing.
template <class T>
void EraseAll(std::vector<T>& list, const T& value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// Binary search, valid only while the pairs are in ascending id order. With ids 2, 5 and 9, asking
// for 5 gives the entry of 5, asking for 6 gives that of 9, and 10 gives the end.
template <class Pairs>
auto LowerBoundById(Pairs& pairs, int id) {
  return std::lower_bound(pairs.begin(), pairs.end(), id,
                          [](const auto& pair, int key) { return pair.first < key; });
}

// The value of the id; null when absent.
template <class Pairs>
auto* FindById(Pairs& pairs, int id) {
  const auto at = LowerBoundById(pairs, id);
  // The lower bound may be a larger id, hence the second test. The pointer leads into the vector,
  // so a later insert or erase can invalidate it.
  return at != pairs.end() && at->first == id ? &at->second : nullptr;
}

// Overwrites the value of a known id, or inserts at the lower bound, which keeps the order the
// searches rely on and each id unique.
template <class Pairs, class Value>
void PutById(Pairs& pairs, int id, Value value) {
  const auto at = LowerBoundById(pairs, id);
  if (at != pairs.end() && at->first == id) {
    at->second = value;
  } else {
    pairs.insert(at, {id, value});
  }
}

// True when the id was there.
template <class Pairs>
bool EraseById(Pairs& pairs, int id) {
  const auto at = LowerBoundById(pairs, id);
  if (at == pairs.end() || at->first != id) return false;
  pairs.erase(at);
  return true;
}
}  // namespace

struct Lot::ReworkData {
  // Kept the same length: entry i of both is one return point.
  std::vector<int> return_routes;
  std::vector<int> return_steps;
  std::set<int> rework_ids;
};

// Everything here is keyed by split rule id. Real and virtual splits both enter applied; the other
// members are written for virtual splits only.
struct Lot::SplitData {
  std::set<int> applied;
  // MergeSplit does not erase from this set, so it still names rules whose split is over.
  std::set<int> virtual_splits;
  std::vector<int> merge_list;
  // Wafers set aside by RecordVirtualSplit, to run as the second part.
  std::map<int, int> split_off;
  // Wafers of the first part, held from StartSplitPart until MergeSplit.
  std::map<int, int> parked;
  std::map<int, uint8_t> state;
};

// Entry times and priorities are (window id, value) pairs sorted by id: a
// lot enters and leaves windows every few steps, and a vector keeps its
// memory where a map would allocate a node at each entry.
struct Lot::TimeWindowData {
  TimeWindowEntries entry;
  // A window can have kinds without an entry time, because AddTimeWindow writes here and not to
  // entry.
  std::map<int, std::set<int>> kinds;
  std::vector<std::pair<int, int>> priority;
};

// by_id and by_name describe the same slots and are written together; waited is independent of
// both. The Kanban pointers are not owned.
struct Lot::KanbanData {
  std::vector<const Kanban*> waited;
  std::map<int, int64_t> by_id;
  std::map<std::string, int64_t> by_name;
};

struct Lot::RuleValueData {
  std::map<int, double> values;
  Lot::UserValues user_values;
};

struct Lot::LocalData {
  std::map<int, int> decisions;
  // Not owned. Adding a child here sets neither its parent nor its child flag.
  std::vector<Lot*> children;
  std::vector<int> scrap_steps;
  std::map<int, int> scrap;
};

namespace {
// The block stays in place once created, even when its collections become empty, so a non-null
// block does not mean there is data.
template <class Block>
Block& Ensure(std::unique_ptr<Block>& block) {
  if (block == nullptr) block = std::make_unique<Block>();
  return *block;
}

// Copies the collections themselves, so later changes on either side stay apart; pointers held
// inside them still lead to the same objects.
template <class Block>
std::unique_ptr<Block> CopyOf(const std::unique_ptr<Block>& block) {
  return block == nullptr ? nullptr : std::make_unique<Block>(*block);
}
}  // namespace

// root_id_ can read id_ because members are initialised in the order the class declares them, and
// id_ is declared first. Keep that order, or a new lot would get an undefined root.
Lot::Lot(int product_id, int route_id, int step_id, int recipe_id, int quantity,
         int64_t release_time, int64_t due_date, std::string name, std::string lot_type)
    : id_(NextLotId()),
      due_date_(due_date),
      root_id_(id_),
      product_id_(product_id),
      route_id_(route_id),
      step_id_(step_id),
      recipe_id_(recipe_id),
      name_(std::move(name)),
      lot_type_(std::move(lot_type)),
      release_time_(release_time),
      second_due_date_(due_date),
      third_due_date_(due_date),
      quantity_(quantity),
      wafer_count_(quantity) {}

// Defined here because the block types are complete only in this file, and unique_ptr needs the
// complete type to delete a block.
Lot::~Lot() = default;

int Lot::NextLotId() { return lotIds.Next(); }

Lot::ReworkData& Lot::Rework() { return Ensure(rework_.ptr); }
Lot::SplitData& Lot::Splits() { return Ensure(split_.ptr); }
Lot::TimeWindowData& Lot::TimeWindows() { return Ensure(time_windows_.ptr); }
Lot::KanbanData& Lot::Kanbans() { return Ensure(kanbans_.ptr); }
Lot::LocalData& Lot::Local() { return Ensure(local_.ptr); }

// --- copies -----------------------------------------------------------------

std::unique_ptr<Lot> Lot::CopyBase() const {
  // The copy constructor takes every scalar and no block; what no copy
  // carries is reset to its value at construction here. (The constructor is
  // private, so make_unique cannot reach it.)
  std::unique_ptr<Lot> copy(new Lot(*this));
  // The hold flag is a scalar and is copied, so a copy of a held lot is still on hold, with end
  // time 0.
  copy->hold_end_time_ = 0;
  copy->statistics_weight_ = 1.0;
  copy->rework_.ptr = CopyOf(rework_.ptr);
  copy->rule_values_.ptr = CopyOf(rule_values_.ptr);
  return copy;
}

// The root becomes this lot's own id, not the root it has itself: copying lot 7, whose root is 3,
// as lot 12 gives lot 12 the root 7.
std::unique_ptr<Lot> Lot::CopyUnderNewId() const {
  std::unique_ptr<Lot> copy = CopyBase();
  copy->id_ = NextLotId();
  copy->root_id_ = id_;
  const TimeWindowData* windows = time_windows_.ptr.get();
  // A lot that has left all its windows still has the block; this test spares the copy an empty
  // one.
  if (windows != nullptr && !(windows->entry.empty() && windows->kinds.empty())) {
    TimeWindowData& copied = copy->TimeWindows();
    copied.entry = windows->entry;
    copied.kinds = windows->kinds;
    // The copied count starts at 0 and must be set by hand, or HasTimeWindowEntries would deny the
    // entries just copied.
    copy->time_window_entries_.n = static_cast<uint32_t>(copied.entry.size());
  }
  return copy;
}

// Draws no new id, so the copy and the original cannot be told apart by id. A saved quantity and
// the merge marker come along with the scalars.
std::unique_ptr<Lot> Lot::Clone() const {
  std::unique_ptr<Lot> copy = CopyBase();
  copy->kanban_state_ = 1;
  return copy;
}

std::unique_ptr<Lot> Lot::SplitCopy() const {
  std::unique_ptr<Lot> copy = CopyUnderNewId();
  copy->merge_marker_ = 0;
  // Otherwise RestoreQuantity on the copy would bring back the quantity saved for the source lot.
  copy->saved_quantity_ = 0;
  copy->kanban_state_ = 1;
  if (split_.ptr != nullptr && !split_.ptr->virtual_splits.empty()) {
    // Only the rule ids go over. Without applied and split_off entries, StartSplitPart does
    // nothing for these rules on the copy.
    copy->Splits().virtual_splits = split_.ptr->virtual_splits;
  }
  return copy;
}

// Split data and held and waited kanbans come along, and kanban_state_ keeps the source's value,
// unlike in the other two copies.
std::unique_ptr<Lot> Lot::CloneAsNewLot() const {
  std::unique_ptr<Lot> copy = CopyUnderNewId();
  copy->split_.ptr = CopyOf(split_.ptr);
  copy->kanbans_.ptr = CopyOf(kanbans_.ptr);
  return copy;
}

// --- position and times -------------------------------------------------------

void Lot::SetPosition(int route_id, int step_id, int recipe_id, int group_id) {
  route_id_ = route_id;
  step_id_ = step_id;
  recipe_id_ = recipe_id;
  group_id_ = group_id;
  reticle_id_ = -1;
  reserved_ = false;
  mismatch_ = false;
}

void Lot::SetStage(int stage_id, int64_t entry_time) {
  stage_id_ = stage_id;
  stage_entry_time_ = entry_time;
}

void Lot::RecordCompletion(int equipment_id, int64_t time) {
  // Reads the current position, so the completion must be recorded before SetPosition moves the
  // lot on.
  last_step_id_ = step_id_;
  last_equipment_id_ = equipment_id;
  last_completion_time_ = time;
  // Only the time is cleared; the reserved flag stays until SetPosition.
  reservation_time_ = 0;
  agent_sequence_ = kNoAgentSequence;
}

void Lot::SetRejoin(int flag, int equipment_id) {
  rejoin_ = flag;
  rejoin_equipment_id_ = equipment_id;
}

void Lot::SetHold(int64_t end_time) {
  on_hold_ = true;
  hold_end_time_ = end_time;
}

void Lot::ClearHold() {
  on_hold_ = false;
  hold_end_time_ = 0;
}

void Lot::SetReservation(int64_t time) {
  reservation_time_ = time;
  // A time of 0 or less is stored but leaves the flag as it was; it does not clear it.
  if (time > 0) reserved_ = true;
}

void Lot::SetRemainingFraction(double fraction) {
  // Written so that a NaN also ends at the floor.
  remaining_fraction_ = fraction >= 0.01 ? fraction : 0.01;
}

void Lot::ShiftTimes(int64_t delta) {
  release_time_ += delta;
  due_date_ += delta;
}

// --- quantity -------------------------------------------------------------------

void Lot::ReduceQuantity(int n) {
  if (n <= 0) return;
  // With 25 wafers, a call with 10 saves 25 and runs 10. A following call with 20 runs 20 and
  // still has 25 saved; one with 30 changes nothing. The wafer count stays at 25 throughout.
  if (saved_quantity_ == 0) {
    if (n < quantity_) {
      saved_quantity_ = quantity_;
      quantity_ = n;
    }
  } else if (n < saved_quantity_) {
    quantity_ = n;
  }
}

void Lot::RestoreQuantity() {
  // Zero stands for nothing saved, so a repeated call does not wipe the quantity.
  if (saved_quantity_ == 0) return;
  quantity_ = saved_quantity_;
  saved_quantity_ = 0;
}

int Lot::TakeWafers(int n) {
  // A negative request would add wafers to the lot.
  const int taken = std::clamp(n, 0, std::max(quantity_, 0));
  quantity_ -= taken;
  wafer_count_ -= taken;
  return taken;
}

// --- splits ---------------------------------------------------------------------

std::unique_ptr<Lot> Lot::Split(int q, int split_rule_id) {
  RestoreQuantity();
  // Out of range, the parent or the child would hold a negative number of
  // wafers.
  q = std::clamp(q, 0, std::max(quantity_, 0));
  std::unique_ptr<Lot> child = SplitCopy();
  child->ClearKanbans();
  child->quantity_ = q;
  child->wafer_count_ = q;
  quantity_ -= q;
  // Set from the quantity rather than lowered by q, so that both counts agree after the split.
  wafer_count_ = quantity_;
  Splits().applied.insert(split_rule_id);
  return child;
}

void Lot::RecordVirtualSplit(int kept_quantity, int split_rule_id) {
  SplitData& split = Splits();
  split.applied.insert(split_rule_id);
  split.virtual_splits.insert(split_rule_id);
  // Must be read before the saved quantity is cleared below. With 25 saved, 10 running and 15
  // kept, the split-off part is 25 - 15 = 10. kept_quantity is not clamped, so the caller must
  // keep it within 0 and the whole.
  const int whole = saved_quantity_ != 0 ? saved_quantity_ : quantity_;
  saved_quantity_ = 0;
  split.split_off[split_rule_id] = whole - kept_quantity;
  quantity_ = kept_quantity;
  split.merge_list.push_back(split_rule_id);
  split.state[split_rule_id] = 0;
}

void Lot::StartSplitPart(int split_rule_id) {
  // Only a virtual split has a split-off part to run; a rule applied by a
  // real split has none and would leave the lot running no wafers.
  if (split_.ptr == nullptr || split_.ptr->applied.count(split_rule_id) == 0) return;
  SplitData& split = *split_.ptr;
  auto split_off = split.split_off.find(split_rule_id);
  if (split_off == split.split_off.end()) return;
  // Continuing with 15 kept and 10 split off, this parks 15 and runs 10. Call it once per rule
  // before the merge: a second call would replace the parked 15 with the running 10.
  split.parked[split_rule_id] = quantity_;
  quantity_ = split_off->second;
  split.state[split_rule_id] = 1;
}

void Lot::MergeSplit(int split_rule_id) {
  if (split_.ptr == nullptr) return;
  SplitData& split = *split_.ptr;
  // With 10 running and 15 parked this gives 25 again. If StartSplitPart has not run, nothing is
  // parked and the quantity stays as it is, so the merge belongs after it.
  quantity_ += ValueOr(&split.parked, split_rule_id, 0);
  split.applied.erase(split_rule_id);
  EraseAll(split.merge_list, split_rule_id);
  split.split_off.erase(split_rule_id);
  split.parked.erase(split_rule_id);
  split.state.erase(split_rule_id);
}

int Lot::GetSplitState(int split_rule_id) const {
  return split_.ptr == nullptr ? 0 : ValueOr(&split_.ptr->state, split_rule_id, uint8_t{0});
}

// Returned by value, so the caller can merge rules while looping over the result.
std::set<int> Lot::GetAppliedSplitRules() const {
  return split_.ptr == nullptr ? std::set<int>() : split_.ptr->applied;
}

bool Lot::IsSplitRuleApplied(int split_rule_id) const {
  return split_.ptr != nullptr && split_.ptr->applied.count(split_rule_id) != 0;
}

std::set<int> Lot::GetVirtualSplits() const {
  return split_.ptr == nullptr ? std::set<int>() : split_.ptr->virtual_splits;
}

int Lot::GetParentSplitQty(int split_rule_id) const {
  return split_.ptr == nullptr ? 0 : ValueOr(&split_.ptr->split_off, split_rule_id, 0);
}

// An entry exists only between StartSplitPart and MergeSplit.
int Lot::GetChildSplitQty(int split_rule_id) const {
  return split_.ptr == nullptr ? 0 : ValueOr(&split_.ptr->parked, split_rule_id, 0);
}

std::vector<int> Lot::GetMergeList() const {
  return split_.ptr == nullptr ? std::vector<int>() : split_.ptr->merge_list;
}

// --- planned scrap --------------------------------------------------------------

void Lot::AddTargetScrap(int step_id, int wafers) {
  LocalData& local = Local();
  // The list keeps repeats while the map keeps the last value: adding step 40 with 2 wafers and
  // then with 3 lists 40 twice and plans 3.
  local.scrap_steps.push_back(step_id);
  local.scrap[step_id] = wafers;
}

void Lot::UpdateTargetScrap(int step_id, int wafers) {
  if (local_.ptr == nullptr) return;
  auto it = local_.ptr->scrap.find(step_id);
  // An unknown step is not inserted, as it would then be missing from scrap_steps.
  if (it != local_.ptr->scrap.end()) it->second = wafers;
}

int Lot::GetTargetScrap(int step_id) const {
  return local_.ptr == nullptr ? 0 : ValueOr(&local_.ptr->scrap, step_id, 0);
}

void Lot::RemoveTargetScrap(int step_id) {
  if (local_.ptr == nullptr) return;
  local_.ptr->scrap.erase(step_id);
  // Drops each repeat of the step, so list and map agree again.
  EraseAll(local_.ptr->scrap_steps, step_id);
}

std::vector<int> Lot::GetTargetScrapSteps() const {
  return local_.ptr == nullptr ? std::vector<int>() : local_.ptr->scrap_steps;
}

// --- rework -----------------------------------------------------------------------

void Lot::PushReturnStep(int route_id, int step_id) {
  ReworkData& rework = Rework();
  rework.return_routes.push_back(route_id);
  rework.return_steps.push_back(step_id);
}

Lot::ReturnStep Lot::GetReturnStep() const {
  const ReworkData* rework = rework_.ptr.get();
  if (rework == nullptr || rework->return_routes.empty() || rework->return_steps.empty()) {
    return {-1, -1};
  }
  return {rework->return_routes.back(), rework->return_steps.back()};
}

// The rework depth is separate from the stacks: neither pushing nor popping changes it.
Lot::ReturnStep Lot::PopReturnStep() {
  ReturnStep top{-1, -1};
  ReworkData* rework = rework_.ptr.get();
  if (rework != nullptr && !rework->return_routes.empty() && !rework->return_steps.empty()) {
    top = {rework->return_routes.back(), rework->return_steps.back()};
    rework->return_routes.pop_back();
    rework->return_steps.pop_back();
  }
  back_from_rework_ = 1;
  return top;
}

int Lot::DecrementReworkDepth() {
  if (rework_depth_ > 0) --rework_depth_;
  return rework_depth_;
}

void Lot::AddReworkId(int id) { Rework().rework_ids.insert(id); }

bool Lot::HasReworkId(int id) const {
  return rework_.ptr != nullptr && rework_.ptr->rework_ids.count(id) != 0;
}

// --- time windows -------------------------------------------------------------------

void Lot::SetTimeWindowEntry(int window_id, int64_t time, int priority) {
  TimeWindowData& windows = TimeWindows();
  PutById(windows.entry, window_id, time);
  // Replaces an earlier priority even when the new one is larger; AddTimeWindow only ever lowers
  // it.
  PutById(windows.priority, window_id, priority);
  // Refresh this count after every change to entry: HasTimeWindowEntries reads it and not the
  // block.
  time_window_entries_.n = static_cast<uint32_t>(windows.entry.size());
}

void Lot::AddTimeWindow(int window_id, int kind, int priority) {
  TimeWindowData& windows = TimeWindows();
  windows.kinds[window_id].insert(kind);
  const int* found = FindById(windows.priority, window_id);
  // Because a missing priority counts as 0, only a negative one is stored for such a window. A
  // window at 100 drops to 5 when given 5, stays at 100 when given 200, and one without a priority
  // given 5 stays without.
  const int current = found == nullptr ? 0 : *found;
  if (priority < current) PutById(windows.priority, window_id, priority);
}

bool Lot::HasTimeWindowKind(int window_id, int kind) const {
  if (time_windows_.ptr == nullptr) return false;
  auto it = time_windows_.ptr->kinds.find(window_id);
  return it != time_windows_.ptr->kinds.end() && it->second.count(kind) != 0;
}

int64_t Lot::GetTimeWindowEntryTime(int window_id) const {
  if (time_windows_.ptr == nullptr) return kNoEntryTime;
  const int64_t* entered = FindById(time_windows_.ptr->entry, window_id);
  return entered == nullptr ? kNoEntryTime : *entered;
}

int Lot::GetMinTimeWindowPriority() const {
  if (time_windows_.ptr == nullptr || time_windows_.ptr->priority.empty()) return kDefaultPriority;
  // The pairs are sorted by window id, not by priority, so all are scanned. Starting from the
  // first stored value lets a priority above kDefaultPriority come back unchanged.
  int lowest = time_windows_.ptr->priority.begin()->second;
  for (const auto& [window, priority] : time_windows_.ptr->priority) {
    lowest = std::min(lowest, priority);
  }
  return lowest;
}

void Lot::RemoveTimeWindow(int window_id) {
  if (time_windows_.ptr == nullptr) return;
  TimeWindowData& windows = *time_windows_.ptr;
  if (!EraseById(windows.entry, window_id)) return;
  time_window_entries_.n = static_cast<uint32_t>(windows.entry.size());
  windows.kinds.erase(window_id);
  EraseById(windows.priority, window_id);
}

// Null only while the block does not exist. Once the lot has left its last window the result is an
// empty list, so callers must handle both.
const Lot::TimeWindowEntries* Lot::ViewTimeWindowEntries() const {
  return time_windows_.ptr != nullptr ? &time_windows_.ptr->entry : nullptr;
}

bool Lot::HasTimeWindowKinds() const {
  return time_windows_.ptr != nullptr && !time_windows_.ptr->kinds.empty();
}

// --- kanbans ----------------------------------------------------------------------------

void Lot::AddKanban(int kanban_id, const std::string& name, int64_t time) {
  KanbanData& kanbans = Kanbans();
  // Adding a held kanban again just replaces its time. The membership tests look at by_name alone,
  // so id and name must belong to the same kanban here and in RemoveKanban.
  kanbans.by_id[kanban_id] = time;
  kanbans.by_name[name] = time;
}

bool Lot::IsInAnyKanban() const {
  return kanbans_.ptr != nullptr && !kanbans_.ptr->by_name.empty();
}

bool Lot::IsInKanban(const std::string& name) const {
  return kanbans_.ptr != nullptr && kanbans_.ptr->by_name.count(name) != 0;
}

void Lot::RemoveKanban(int kanban_id, const std::string& name) {
  if (kanbans_.ptr == nullptr) return;
  kanbans_.ptr->by_id.erase(kanban_id);
  kanbans_.ptr->by_name.erase(name);
}

void Lot::ClearKanbans() {
  if (kanbans_.ptr == nullptr) return;
  kanbans_.ptr->by_id.clear();
  kanbans_.ptr->by_name.clear();
}

void Lot::AddWaitingKanban(const Kanban* kanban) {
  if (kanban != nullptr) Kanbans().waited.push_back(kanban);
}

void Lot::RemoveWaitingKanban(const Kanban* kanban) {
  if (kanbans_.ptr == nullptr || kanban == nullptr) return;
  std::vector<const Kanban*>& waited = kanbans_.ptr->waited;
  // The same record matches without comparing its name.
  waited.erase(std::remove_if(waited.begin(), waited.end(),
                              [kanban](const Kanban* other) {
                                // Names are read through the stored pointers, so each waited
                                // record must still exist at this point.
                                return other == kanban || other->GetName() == kanban->GetName();
                              }),
               waited.end());
}

std::vector<const Kanban*> Lot::GetWaitingKanbans() const {
  return kanbans_.ptr == nullptr ? std::vector<const Kanban*>() : kanbans_.ptr->waited;
}

const std::vector<const Kanban*>& Lot::ViewWaitingKanbans() const {
  // Gives the reference something to bind to when there is no block. A reference taken then does
  // not show kanbans added later; and a loop that adds or removes waits needs the copy from
  // GetWaitingKanbans.
  static const std::vector<const Kanban*> none;
  return kanbans_.ptr == nullptr ? none : kanbans_.ptr->waited;
}

// --- rule-attribute values ----------------------------------------------------------------

std::map<int, double> Lot::GetRuleAttributeValues() const {
  return rule_values_.ptr == nullptr ? std::map<int, double>() : rule_values_.ptr->values;
}

void Lot::SetRuleAttributeValues(const std::map<int, double>& values) {
  // Skips only the case with nothing to store or clear. On a lot that has the block, an empty map
  // goes through and wipes the old values.
  if (rule_values_.ptr == nullptr && values.empty()) return;
  Ensure(rule_values_.ptr).values = values;
}

const Lot::UserValues& Lot::ViewUserDefineValues() const {
  static const UserValues none;
  return rule_values_.ptr == nullptr ? none : rule_values_.ptr->user_values;
}

void Lot::SetUserDefineValues(const UserValues* values) {
  if (values == nullptr || values->empty()) {
    // The block also holds the rule-attribute values, so only this half is emptied.
    if (rule_values_.ptr != nullptr) rule_values_.ptr->user_values.clear();
    return;
  }
  Ensure(rule_values_.ptr).user_values = *values;
}

// --- agent decisions ----------------------------------------------------------------------

bool Lot::HasDecisionFor(int equipment_id) const {
  return local_.ptr != nullptr && local_.ptr->decisions.count(equipment_id) != 0;
}

// A stored batch of -1 looks the same as no decision; HasDecisionFor tells them apart.
int Lot::GetDecisionBatch(int equipment_id) const {
  return local_.ptr == nullptr ? -1 : ValueOr(&local_.ptr->decisions, equipment_id, -1);
}

void Lot::SetDecision(int equipment_id, int batch) { Local().decisions[equipment_id] = batch; }

void Lot::RemoveDecision(int equipment_id) {
  if (local_.ptr != nullptr) local_.ptr->decisions.erase(equipment_id);
}

void Lot::ClearDecisions() {
  if (local_.ptr != nullptr) local_.ptr->decisions.clear();
}

// --- family -------------------------------------------------------------------------------

void Lot::AddChild(Lot* child) { Local().children.push_back(child); }

// The copy stays usable while children are added or cleared, whereas a loop over ViewChildren
// would be invalidated.
std::vector<Lot*> Lot::GetChildren() const {
  return local_.ptr == nullptr ? std::vector<Lot*>() : local_.ptr->children;
}

const std::vector<Lot*>& Lot::ViewChildren() const {
  static const std::vector<Lot*> none;
  return local_.ptr == nullptr ? none : local_.ptr->children;
}

// Forgets the pointers only; the children live on and keep their parent pointer.
void Lot::ClearChildren() {
  if (local_.ptr != nullptr) local_.ptr->children.clear();
}
