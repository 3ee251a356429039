// Queue ranking by the built-in rules, toggle-mismatch marking, and each
// queued lot's fast equipment.
//
// Ranking runs at every dispatch by built-in rules, so it allocates nothing:
// list::sort is a stable merge sort on the list's own nodes. The three
// successive stable sorts (rule, litho-cluster place, rejoined first) are
// done as one stable sort by the composed key, which gives the same order,
// and a queue already in that order is only checked (one comparison per
// lot), not sorted; the lots out of place are moved into it one by one.
//
// Even that check reads every queued lot, one cache miss each, at every
// dispatch. So a ranking by priority and arrival or by due date, whose keys
// stay put while a lot waits, records on the queue that it left it in
// order; the next ranking by the same composed order checks only from the
// lots that joined at the end since. A lot joining at the front, a lot
// value changed in place (the due-date shift of a down) or a queue handed
// out for reordering makes the order unknown again. The critical ratio
// moves with the clock and is checked whole every time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include "factory/FactoryState.h"
#include "model/CycleTimeQuery.h"
#include "model/Equipment.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/ProcessTimeQuery.h"
#include "model/Step.h"

namespace {

// The orders, each a strict weak order over lots. They read steps from the
// model by id and the clock as it was when the ranking began.
class LotOrders {
 public:
  LotOrders(const ModelData* model, int64_t now) : model_(model), now_(now) {}

  static bool Fifo(const Lot* a, const Lot* b) {
    if (a->GetPriority() != b->GetPriority()) return a->GetPriority() < b->GetPriority();
    if (a->GetArrivalTime() != b->GetArrivalTime()) return a->GetArrivalTime() < b->GetArrivalTime();
    return a->GetId() < b->GetId();
  }

  static bool DueDate(const Lot* a, const Lot* b) {
    if (a->GetDueDate() != b->GetDueDate()) return a->GetDueDate() < b->GetDueDate();
    return a->GetId() < b->GetId();
  }

  bool CriticalRatio(const Lot* a, const Lot* b) const {
    const double ra = RatioOf(a);
    const double rb = RatioOf(b);
    const bool nan_a = std::isnan(ra);
    const bool nan_b = std::isnan(rb);
    // Not-a-number ratios sort after every number, so that the order stays
    // a strict weak order whatever the data.
    if (nan_a != nan_b) return nan_b;
    if (!nan_a && ra != rb) return ra < rb;
    return a->GetId() < b->GetId();
  }

  // Larger places in the litho cluster first; a lot outside any counts -1.
  bool ByStep(const Lot* a, const Lot* b) const { return LithoPlaceOf(a) > LithoPlaceOf(b); }
  int LithoPlaceOf(const Lot* lot) const {
    const Step* step = StepOf(lot);
    return step != nullptr ? step->GetLithoClusterOrder() : -1;
  }

  static bool FlaggedFirst(const Lot* a, const Lot* b) {
    return a->GetRejoin() != 0 && b->GetRejoin() == 0;
  }

 private:
  const Step* StepOf(const Lot* lot) const {
    return model_ != nullptr ? model_->GetStep(lot->GetStepId()) : nullptr;
  }

  double RatioOf(const Lot* lot) const {
    // The remaining cycle time is read at every comparison (an unknown step
    // is reported by the query and counts 0).
    const double remaining = model_ != nullptr ? CycleTimeQuery(*model_).GetRemainingCycleTime(lot)
                                               : 0.0;
    int64_t slack = 0;
    if (__builtin_sub_overflow(lot->GetDueDate(), now_, &slack)) {
      slack = lot->GetDueDate() < now_ ? std::numeric_limits<int64_t>::min()
                                       : std::numeric_limits<int64_t>::max();
    }
    const double minutes = static_cast<double>(slack / 60);
    return slack > 0 ? minutes / remaining : minutes * remaining;
  }

  const ModelData* model_;
  int64_t now_;
};

// The composed order of a ranking: rejoined first (when it applies), then
// the litho-cluster place (when it applies), then the rule (when it is one).
class RankOrder {
 public:
  RankOrder(const LotOrders& orders, int rule, bool by_step, bool flagged_first)
      : orders_(orders), rule_(rule), by_step_(by_step), flagged_first_(flagged_first) {}

  bool operator()(const Lot* a, const Lot* b) const {
    if (flagged_first_) {
      if (LotOrders::FlaggedFirst(a, b)) return true;
      if (LotOrders::FlaggedFirst(b, a)) return false;
    }
    if (by_step_) {
      const int place_a = orders_.LithoPlaceOf(a);
      const int place_b = orders_.LithoPlaceOf(b);
      if (place_a != place_b) return place_a > place_b;
    }
    switch (rule_) {
      case RULE_FIFO_DISPATCH:
        return LotOrders::Fifo(a, b);
      case RULE_RANK_DUE_DATE:
        return LotOrders::DueDate(a, b);
      case RULE_RANK_CR:
        return orders_.CriticalRatio(a, b);
      default:
        return false;  // no rule: the queue keeps its order
    }
  }

 private:
  const LotOrders& orders_;
  int rule_;
  bool by_step_;
  bool flagged_first_;
};

// Puts the list in the order a stable sort would give, when the first
// `in_order` lots are known to be in that order already. A queue that was
// ranked before is mostly in order already: only the lots that joined since
// sit out of place, near its end. Each out-of-place lot moves back past the
// lots that must follow it, never past an equal one, so the result is the
// stable sort's; the nodes move by splice, so the lots' node index stays
// valid. A queue far out of order falls back to the merge sort after a
// bounded number of steps; what the moves did keeps equal lots in their
// order, so the sort still gives the same result.
void SortNearlySorted(FactoryState::LotList& list, const RankOrder& order, size_t in_order) {
  // The search for the first lot out of place starts at the last lot known
  // in place (found from the end: the lots that joined are few), so that the
  // lots in front are not read at all.
  auto from = list.begin();
  if (in_order > 1 && in_order <= list.size()) {
    from = list.end();
    for (size_t back = list.size() - in_order + 1; back > 0; --back) --from;
  }
  auto it = std::is_sorted_until(from, list.end(), order);
  size_t budget = 4 * list.size() + 64;
  while (it != list.end()) {
    const auto next = std::next(it);
    auto at = it;
    while (at != list.begin() && order(*it, *std::prev(at))) {
      --at;
      if (--budget == 0) {
        list.sort(order);
        return;
      }
    }
    if (at != it) list.splice(at, list, it);
    it = next;
  }
}

}  // namespace

bool FactoryState::IsOutsideToggleGroup(const Lot* lot, const Equipment* equipment) const {
  RecipeGroup* const* toggle_entry = SlotOf(equipment_togglegroup_, equipment);
  const RecipeGroup* toggle = toggle_entry != nullptr ? *toggle_entry : nullptr;
  if (toggle == nullptr ||
      (model_data_ != nullptr && toggle == model_data_->GetDefaultRecipeGroup())) {
    return false;
  }
  const Step* step = StepOf(lot);
  const RecipeGroup* lot_group = step != nullptr ? step->GetRecipeGroup() : nullptr;
  return lot_group != nullptr && lot_group != toggle;
}

void FactoryState::RankLotQueue(Equipment* equipment, int rule_code) {
  if (equipment == nullptr) return;
  SetBitOf(equipment_rerank_, equipment, false);
  LotList* const* entry = SlotOf(equipment_current_queue_, equipment);
  LotList* queue = entry != nullptr ? *entry : nullptr;
  if (queue == nullptr) return;  // no queue set for the equipment yet

  const LotOrders orders(model_data_, now_);
  const bool by_step = equipment->GetLithoCluster() != nullptr;
  const bool flagged_first = equipment->IsPreemption() && !equipment->IsHomogeneous();
  const RankOrder order(orders, rule_code, by_step, flagged_first);
  // The critical ratio moves with the clock, and any other code reads no
  // lot value that the queue's record would cover: those orders are looked
  // at whole every time.
  const bool remembered = rule_code == RULE_FIFO_DISPATCH || rule_code == RULE_RANK_DUE_DATE;
  QueueOrder* record = remembered ? QueueOrderOf(queue) : nullptr;
  size_t in_order = 0;
  if (record != nullptr && record->epoch == order_epoch_ && record->rule == rule_code &&
      record->by_step == by_step && record->flagged_first == flagged_first &&
      record->appended < queue->size()) {
    in_order = queue->size() - record->appended;
  }
  SortNearlySorted(*queue, order, in_order);
  if (record != nullptr) {
    *record = QueueOrder{order_epoch_, 0, rule_code, by_step, flagged_first};
  }

  // Toggle-mismatch marking.
  RecipeGroup* const* toggle_entry = SlotOf(equipment_togglegroup_, equipment);
  RecipeGroup* toggle = toggle_entry != nullptr ? *toggle_entry : nullptr;
  if (toggle == nullptr ||
      (model_data_ != nullptr && toggle == model_data_->GetDefaultRecipeGroup())) {
    return;
  }
  for (Lot* lot : *queue) {
    const Step* step = StepOf(lot);
    RecipeGroup* lot_group = step != nullptr ? step->GetRecipeGroup() : nullptr;
    if (lot_group != nullptr && lot_group != toggle) {
      lot->SetMismatchTime(now_);
      if (now_ > 0) lot->SetMismatch(true);
    }
  }
}

FactoryState::QueueOrder* FactoryState::QueueOrderOf(const LotList* queue) {
  // The queue is an element of the group queues or of the own queues.
  const auto record_in = [queue](const std::vector<LotList>& lists,
                                 std::vector<QueueOrder>& records) -> QueueOrder* {
    if (lists.empty() || queue < lists.data() || queue >= lists.data() + lists.size()) {
      return nullptr;
    }
    const auto at = static_cast<size_t>(queue - lists.data());
    if (at >= records.size()) records.resize(lists.size());
    return &records[at];
  };
  if (QueueOrder* record = record_in(equipmentgroup_queuelot_, group_queue_order_)) return record;
  return record_in(equipment_queuelot_, equipment_queue_order_);
}

void FactoryState::NoteQueueJoin(ListKind kind, int32_t index, bool at_front) {
  std::vector<QueueOrder>* records = nullptr;
  if (kind == ListKind::kGroupQueue) records = &group_queue_order_;
  else if (kind == ListKind::kEquipmentQueue) records = &equipment_queue_order_;
  if (records == nullptr || static_cast<size_t>(index) >= records->size()) return;
  QueueOrder& record = (*records)[static_cast<size_t>(index)];
  if (at_front) record.epoch = 0;
  else ++record.appended;
}

// The lists handed in may be the queues themselves.
void FactoryState::SortLotQueueFifo(LotList& lots) const {
  ForgetQueueOrders();
  lots.sort(LotOrders::Fifo);
}

void FactoryState::SortLotQueueDueDate(LotList& lots) const {
  ForgetQueueOrders();
  lots.sort(LotOrders::DueDate);
}

void FactoryState::SortLotQueueCriticalRatio(LotList& lots) const {
  ForgetQueueOrders();
  const LotOrders orders(model_data_, now_);
  lots.sort([&orders](const Lot* a, const Lot* b) { return orders.CriticalRatio(a, b); });
}

void FactoryState::SortLotQueueByStep(LotList& lots) const {
  ForgetQueueOrders();
  const LotOrders orders(model_data_, now_);
  lots.sort([&orders](const Lot* a, const Lot* b) { return orders.ByStep(a, b); });
}

void FactoryState::SortLotQueueFlaggedFirst(LotList& lots) const {
  ForgetQueueOrders();
  lots.sort(LotOrders::FlaggedFirst);
}

bool FactoryState::CompareCriticalRatio(const Lot* a, const Lot* b) const {
  return LotOrders(model_data_, now_).CriticalRatio(a, b);
}

void FactoryState::UpdateLotFastEquipment(Lot* lot) {
  LotPlaces* places = FindPlaces(lot);
  if (places == nullptr || places->queueing.empty()) return;

  // Ascending id with "<=": among equal whole-second times the highest id
  // wins.
  Equipment* fastest = nullptr;
  int64_t fastest_time = 0;
  if (model_data_ != nullptr) {
    const ProcessTimeQuery times(*model_data_);
    for (Equipment* equipment : places->queueing) {
      if (!equipment->IsSelectFast() || !BitOf(equipment_up_, equipment)) continue;
      const double seconds = times.GetIntervalTime(*lot, *equipment, this, true);
      // Whole seconds toward zero; a time beyond the integer range (or not a
      // number) counts as the largest, never as an undefined conversion.
      const int64_t time = seconds < 9.0e18 ? static_cast<int64_t>(seconds)
                                            : std::numeric_limits<int64_t>::max();
      if (fastest == nullptr || time <= fastest_time) {
        fastest = equipment;
        fastest_time = time;
      }
    }
  }

  places->fast = fastest != nullptr && fastest_time <= 2147483647 ? fastest : nullptr;
}

bool FactoryState::HasFasterEquipment(const Lot* lot, const Equipment* equipment) const {
  const LotPlaces* places = FindPlaces(lot);
  if (places == nullptr || places->fast == nullptr) return false;
  return equipment == nullptr || places->fast->GetId() != equipment->GetId();
}

bool FactoryState::IsLotFastEquipment(const Lot* lot, const Equipment* equipment) const {
  const LotPlaces* places = FindPlaces(lot);
  return places != nullptr && places->fast != nullptr && equipment != nullptr &&
         places->fast->GetId() == equipment->GetId();
}

void FactoryState::SetEquipmentToggleGroup(const Equipment* equipment, RecipeGroup* group) {
  if (RecipeGroup** slot = SlotOf(equipment_togglegroup_, equipment)) *slot = group;
}

RecipeGroup* FactoryState::GetEquipmentToggleGroup(const Equipment* equipment) const {
  RecipeGroup* const* slot = SlotOf(equipment_togglegroup_, equipment);
  return slot != nullptr ? *slot : nullptr;
}

void FactoryState::MarkForRerank(const Equipment* equipment) {
  SetBitOf(equipment_rerank_, equipment, true);
}

bool FactoryState::IsRerankNeeded(const Equipment* equipment) const {
  return BitOf(equipment_rerank_, equipment);
}
