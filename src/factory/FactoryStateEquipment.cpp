// Equipment states and downs, chamber bits, next free times, setups, the
// reticle holder tables and the due-date shift of factory-wide downs.
#include <limits>
#include <set>
#include <string>

#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "factory/ReticleError.h"
#include "kernel/Console.h"
#include "model/Chamber.h"
#include "model/DownKind.h"
#include "model/Equipment.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Reticle.h"

namespace {

// a + b, held at the int64 bounds instead of overflowing: durations come
// from data and distributions.
int64_t AddClamped(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // A sum can overflow only when both operands have the same sign, so the sign of b alone picks
  // the bound: the maximum less 5, plus 10, gives the maximum.
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// Codes outside the kinds count as NOT_DEFINED, as DownKindName names them.
size_t DownIndex(int kind) {
  // Without this mapping a stray code would index past the kinds. All such codes share the
  // DOWN_NOT_DEFINED entry, so a later down with one overwrites an earlier one.
  return static_cast<size_t>(kind >= DOWN_SD && kind <= DOWN_NOT_DEFINED ? kind
                                                                         : DOWN_NOT_DEFINED);
}

}  // namespace

// --- equipment states and downs ----------------------------------------------

void FactoryState::SetEquipmentState(Equipment* equipment, bool up, int code, int64_t duration) {
  if (equipment == nullptr) return;
  // The old bit must be read before it is overwritten; the comparison further down decides from it
  // whether the queued lots need an update.
  const bool was_up = BitOf(equipment_up_, equipment);
  SetBitOf(equipment_up_, equipment, up);

  // A down code sets the text to the name of its kind and records the down, the only use of
  // duration. Idle, busy and pending down change the text alone, and other codes leave both the
  // text and the downs as they were.
  if (IsDownState(code)) {
    const int kind = DownKindOfState(code);
    if (std::string_view* text = SlotOf(equipment_state_text_, equipment)) {
      *text = DownKindName(kind);
    }
    RecordEquipmentDown(equipment, kind, now_, duration);
  } else if (code == EQUIPMENT_IDLE || code == EQUIPMENT_BUSY ||
             code == EQUIPMENT_PENDING_DOWN) {
    if (std::string_view* text = SlotOf(equipment_state_text_, equipment)) {
      *text = EquipmentStateName(code);
    }
  }

  // The stored bit is read back, so lots are updated only on a real change: going from idle to
  // busy while up rewrites the text and stops here. The new bit, text and down are already in
  // place when the lots are updated.
  if (BitOf(equipment_up_, equipment) != was_up) {
    // UpdateLotFastEquipment changes no queue, so the queue is walked as it
    // stands.
    if (const LotList* queue = SlotOf(equipment_queuelot_, equipment)) {
      for (Lot* lot : *queue) UpdateLotFastEquipment(lot);
    }
  }
}

// The writing counterpart of FindDown: it makes the entry if needed and returns null only for a
// null equipment or a negative id. A later call may grow the table and move its entries, so use
// the pointer at once.
FactoryState::EquipmentDown* FactoryState::DownFor(const Equipment* equipment, int kind) {
  if (equipment == nullptr || equipment->GetId() < 0) return nullptr;
  // Downs are rare: the table grows here rather than in Init, so that a
  // down of any equipment is kept, as it always was.
  const auto id = static_cast<size_t>(equipment->GetId());
  if (id >= equipment_down_.size()) equipment_down_.resize(id + 1);
  return &equipment_down_[id][DownIndex(kind)];
}

// Looks up without growing the table, so an equipment without a slot gives null.
const FactoryState::EquipmentDown* FactoryState::FindDown(const Equipment* equipment,
                                                          int kind) const {
  const EquipmentDowns* downs = SlotOf(equipment_down_, equipment);
  return downs != nullptr ? &(*downs)[DownIndex(kind)] : nullptr;
}

// Keeps one down per equipment and kind, so a new one replaces the last. A start of 100 with a
// duration of 50 gives an end of 150.
void FactoryState::RecordEquipmentDown(Equipment* equipment, int kind, int64_t start,
                                       int64_t duration) {
  EquipmentDown* down = DownFor(equipment, kind);
  if (down == nullptr) return;
  down->start = start;
  down->duration = duration;
  down->end = AddClamped(start, duration);
  down->recorded = true;
  down->has_end = true;
}

// Moves the end alone; start, duration and the recorded flag stay. The end may thus differ from
// start plus duration, and may exist for a down that was never recorded.
void FactoryState::SetEquipmentDownEnd(const Equipment* equipment, int kind, int64_t end) {
  EquipmentDown* down = DownFor(equipment, kind);
  if (down == nullptr) return;
  down->end = end;
  down->has_end = true;
}

std::optional<int64_t> FactoryState::GetEquipmentDownStart(const Equipment* equipment,
                                                           int kind) const {
  const EquipmentDown* down = FindDown(equipment, kind);
  // The flag, not the value, tells whether a down exists, so a start of 0 is still a valid answer.
  if (down == nullptr || !down->recorded) return std::nullopt;
  return down->start;
}

std::optional<int64_t> FactoryState::GetEquipmentDownDuration(const Equipment* equipment,
                                                              int kind) const {
  const EquipmentDown* down = FindDown(equipment, kind);
  if (down == nullptr || !down->recorded) return std::nullopt;
  return down->duration;
}

std::optional<int64_t> FactoryState::GetEquipmentDownEnd(const Equipment* equipment,
                                                         int kind) const {
  const EquipmentDown* down = FindDown(equipment, kind);
  // Tests has_end rather than recorded, because SetEquipmentDownEnd can supply an end on its own.
  if (down == nullptr || !down->has_end) return std::nullopt;
  return down->end;
}

std::string_view FactoryState::GetEquipmentStateText(const Equipment* equipment) const {
  const std::string_view* text = SlotOf(equipment_state_text_, equipment);
  return text != nullptr ? *text : std::string_view();
}

// --- chambers ------------------------------------------------------------------

void FactoryState::SetChamberState(const Chamber* chamber, bool up) {
  if (chamber == nullptr || chamber->GetId() < 0) return;
  const auto id = static_cast<size_t>(chamber->GetId());
  // Grows by id + 1 bits, all up, as the table has always grown.
  if (id >= chamber_up_.size()) chamber_up_.resize(chamber_up_.size() + id + 1, true);
  // A chamber the table has just grown for reads as up. A first report of up therefore ends at the
  // test below, while a first report of down goes on to the queue.
  const bool was_up = chamber_up_[id];
  chamber_up_[id] = up;
  if (was_up == up) return;
  // A chamber has no queue of its own; the lots affected are those queued at its equipment.
  if (const LotList* queue = SlotOf(equipment_queuelot_, chamber->GetEquipment())) {
    for (Lot* lot : *queue) UpdateLotFastEquipment(lot);
  }
}

bool FactoryState::IsChamberUp(const Chamber* chamber) const { return BitOf(chamber_up_, chamber); }

// --- next free time ------------------------------------------------------------

int64_t FactoryState::GetEquipmentFreeTime(const Equipment* equipment) const {
  const int64_t* time = SlotOf(equipment_free_time_, equipment);
  if (time == nullptr) return 0;
  // A stored time in the past means free now: with now at 100, a stored 80 gives 100 and a stored
  // 130 gives 130. An equipment without a slot gives 0, not the current time.
  return *time > now_ ? *time : now_;
}

// Returns the stored time without raising it to now. A 0 may also mean that there is no slot.
int64_t FactoryState::GetStoredEquipmentFreeTime(const Equipment* equipment) const {
  const int64_t* time = SlotOf(equipment_free_time_, equipment);
  return time != nullptr ? *time : 0;
}

void FactoryState::SetEquipmentFreeTime(const Equipment* equipment, int64_t time, bool force) {
  int64_t* stored = SlotOf(equipment_free_time_, equipment);
  if (stored == nullptr) return;
  // Without force the time only moves later: a stored 200 survives a call with 150, and force
  // replaces it with 150.
  if (force || *stored < time) *stored = time;
}

// --- setups --------------------------------------------------------------------

void FactoryState::InitEquipmentSetup(const Equipment* equipment, int setup_id, int recipe_id) {
  if (equipment == nullptr || equipment->GetId() < 0) return;
  const auto id = static_cast<size_t>(equipment->GetId());
  // Both tables grow together here, so the size of the first stands for both. Ids skipped by the
  // growth get kNoSetupEntry, which the getters turn into -1.
  if (id >= equipment_current_setupid_.size()) {
    equipment_current_setupid_.resize(id + 1, kNoSetupEntry);
    equipment_current_recipeid_.resize(id + 1, kNoSetupEntry);
  }
  equipment_current_setupid_[id] = setup_id;
  equipment_current_recipeid_[id] = recipe_id;
}

int FactoryState::GetEquipmentSetupId(const Equipment* equipment) const {
  const int32_t* entry = SlotOf(equipment_current_setupid_, equipment);
  // A missing slot and an entry never filled both give -1, so callers cannot tell them apart.
  return entry != nullptr && *entry != kNoSetupEntry ? *entry : -1;
}

int FactoryState::GetEquipmentSetupRecipe(const Equipment* equipment) const {
  const int32_t* entry = SlotOf(equipment_current_recipeid_, equipment);
  return entry != nullptr && *entry != kNoSetupEntry ? *entry : -1;
}

// --- reticles ------------------------------------------------------------------

const FactoryState::RecordMap<Equipment, uint32_t>* FactoryState::ViewReticleHolders(
    const Reticle* reticle) const {
  // The slot leads straight to the holders without a search of the map. Its pointer can be null,
  // so callers must test the result.
  if (const ReticleHolding* holding = SlotOf(reticle_holding_, reticle)) return holding->holders;
  // Only a reticle never grabbed, or one of a negative id, has no slot.
  if (reticle == nullptr || reticle->GetId() >= 0) return nullptr;
  auto holders = equipment_current_reticle_.find(Key(reticle));
  return holders != equipment_current_reticle_.end() ? &holders->second : nullptr;
}

unsigned FactoryState::CountReticleUsers(const Reticle* reticle) const {
  // GrabReticle and ReleaseReticle keep this count current. The loop below works it out for a
  // reticle without a slot, leaving out holders whose use count is 0: they still have the reticle
  // but do not use it.
  if (const ReticleHolding* holding = SlotOf(reticle_holding_, reticle)) return holding->users;
  const RecordMap<Equipment, uint32_t>* holders = ViewReticleHolders(reticle);
  if (holders == nullptr) return 0;
  unsigned users = 0;
  for (const auto& holder : *holders) {
    if (holder.second > 0) ++users;
  }
  return users;
}

bool FactoryState::EquipmentHoldsReticle(const Equipment* equipment, int reticle_id) const {
  const Reticle* reticle = model_data_ != nullptr ? model_data_->GetReticle(reticle_id) : nullptr;
  // An id the model does not know, or a missing model, puts no restriction on the equipment, so
  // the answer is true.
  if (reticle == nullptr) return true;
  const RecordMap<Equipment, uint32_t>* holders = ViewReticleHolders(reticle);
  // Presence in the table is enough; an equipment that has released its last use still holds the
  // reticle.
  return holders != nullptr && holders->count(Key(equipment)) != 0;
}

// Takes the first usable candidate in the order of the set. A lot without a candidate set gets the
// default reticle, while null means that no candidate in the set can be used.
Reticle* FactoryState::SelectReticle(const Lot* lot, const Equipment* equipment) {
  if (model_data_ == nullptr) return nullptr;
  // Called for every candidate of a dispatch walk: the step's set is read
  // in place, never copied, and each reticle's holders and users come from
  // its slot.
  const std::set<Reticle*, RecordIdLess>* candidates = model_data_->FindLotReticles(lot);
  if (candidates == nullptr) return model_data_->GetDefaultReticle();
  for (Reticle* candidate : *candidates) {
    // A candidate the model does not list is taken at once, with no look at its holders or
    // quantity.
    if (model_data_->GetReticle(candidate->GetId()) == nullptr) return candidate;
    // A reticle of the model has an id of 0 or more: without a slot it was
    // never grabbed.
    const ReticleHolding* holding = SlotOf(reticle_holding_, candidate);
    const uint32_t users = holding != nullptr ? holding->users : 0;
    // An equipment that already holds the reticle needs no further copy, so this comes before the
    // quantity test. With quantity 2 and two users, a holder still gets the candidate and another
    // equipment moves on to the next.
    if (holding != nullptr && holding->holders != nullptr &&
        holding->holders->count(Key(equipment)) != 0) {
      return candidate;
    }
    // A negative quantity never equals a count: such a reticle is never
    // short.
    if (static_cast<int64_t>(users) != candidate->GetQuantity()) return candidate;
  }
  return nullptr;
}

// Adds one use of the reticle on the equipment. Returns the equipment that lost an idle copy to
// it, or null when no copy moved.
Equipment* FactoryState::GrabReticle(Equipment* equipment, Reticle* reticle) {
  if (reticle == nullptr || equipment == nullptr) return nullptr;
  Equipment* previous_holder = nullptr;
  auto table = equipment_current_reticle_.find(reticle);
  if (table != equipment_current_reticle_.end()) {
    RecordMap<Equipment, uint32_t>& holders = table->second;
    // All copies are placed and this equipment has none, so an idle one must move. With quantity 2
    // and holders A with 1 use and B with 0, a grab by C drops B, adds C and returns B.
    if (static_cast<int64_t>(holders.size()) == reticle->GetQuantity() &&
        holders.count(equipment) == 0) {
      auto idle = holders.begin();
      while (idle != holders.end() && idle->second != 0) ++idle;
      // The search has changed nothing so far, so the throw leaves the tables as they were.
      if (idle == holders.end()) {
        const std::string text =
            equipment->GetName() + " not able to grab reticle " + reticle->GetName();
        consoleWrite(text + "\n");
        throw ReticleError(text);
      }
      // The copy moves with no use on it: the count of users stays.
      previous_holder = idle->first;
      // Erasing ends the iterator, which is why the holder was copied out first. Erase and emplace
      // together keep the number of holders at the quantity.
      holders.erase(idle);
      holders.emplace(equipment, 0);
    }
  }
  RecordMap<Equipment, uint32_t>& holders = equipment_current_reticle_[reticle];
  // A new holder starts at 0, just like one whose copy has moved, so both go through the first-use
  // step below.
  uint32_t& uses = holders[equipment];
  // Only the step from 0 to 1 makes a new user; a second grab by the same equipment raises its
  // uses alone. ReleaseReticle undoes this on the step from 1 to 0.
  if (uses == 0 && reticle->GetId() >= 0) {
    const auto id = static_cast<size_t>(reticle->GetId());
    if (id >= reticle_holding_.size()) reticle_holding_.resize(id + 1);
    // The slot keeps the address of the map's entry, so that entry must stay in place for as long
    // as the slot is read.
    reticle_holding_[id].holders = &holders;
    ++reticle_holding_[id].users;
  }
  // Held at the maximum, since a wrap to 0 would make a reticle in use look idle.
  if (uses < std::numeric_limits<uint32_t>::max()) ++uses;
  return previous_holder;
}

void FactoryState::ReleaseReticle(const Equipment* equipment, const Reticle* reticle) {
  if (reticle == nullptr) return;
  auto table = equipment_current_reticle_.find(Key(reticle));
  if (table != equipment_current_reticle_.end()) {
    auto holder = table->second.find(Key(equipment));
    if (holder != table->second.end()) {
      // The test for more than 0 comes first so that the unsigned count cannot wrap; releasing an
      // idle holder changes nothing. The entry stays at 0, which keeps the copy with the equipment
      // until another one grabs it.
      if (holder->second > 0 && --holder->second == 0) {
        if (ReticleHolding* holding = SlotOf(reticle_holding_, reticle)) --holding->users;
      }
      return;
    }
  }
  // Reached when the reticle has no holders table or the equipment is not in it. The text goes to
  // the console before it is thrown.
  const std::string text = reticle->GetName() + " reticle not in equipment " +
                           (equipment != nullptr ? equipment->GetName() : std::string());
  consoleWrite(text + "\n");
  throw ReticleError(text);
}

// --- due-date shift ------------------------------------------------------------

void FactoryState::UpdateDueDateByDown(const std::string& down_name, int64_t duration) {
  // The marker may stand anywhere in the name, so names that differ around it each count as a down
  // of their own and each shift the dates once.
  if (down_name.find("LT_SCHEDULE_DOWN_ALL") == std::string::npos) return;
  // Only the first down of a name shifts the dates.
  if (!updateduedatebydownname_.insert(down_name).second) return;
  ForgetQueueOrders();
  for (const auto& entry : current_lot_position_) {
    Lot* lot = entry.second;
    if (lot == nullptr) continue;
    // Both dates move by the same amount: with a duration of 300, a release of 1000 and a due date
    // of 5000 become 1300 and 5300, and the gap stays 4000 unless a bound is hit. Only lots in the
    // position table at this moment are shifted.
    lot->SetReleaseTime(AddClamped(lot->GetReleaseTime(), duration));
    lot->SetDueDate(AddClamped(lot->GetDueDate(), duration));
  }
}
