// The chamber bookkeeping of the cluster tools: taking and giving back
// chambers, the masks of working, usable and occupied chambers, the test
// whether a recipe can start on what a group may use now, and the downs put
// aside per chamber.
#include <algorithm>

#include "equipment/ClusterTool.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "kernel/RunStop.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Recipe.h"
#include "model/Step.h"

namespace {

bool IsWorkingState(int state) {
  return state == EQUIPMENT_IDLE || state == EQUIPMENT_BUSY || state == EQUIPMENT_PENDING_DOWN;
}

bool IsOccupiedState(int state) {
  return state == EQUIPMENT_BUSY || state == EQUIPMENT_PENDING_DOWN;
}

}  // namespace

// ---------------------------------------------------------------------------
// Per-chamber values
// ---------------------------------------------------------------------------

ClusterTool::ChamberSlot* ClusterTool::FindSlot(const Chamber* chamber) {
  for (ChamberSlot& slot : chambers_) {
    if (slot.chamber == chamber) return &slot;
  }
  return nullptr;
}

const ClusterTool::ChamberSlot* ClusterTool::FindSlot(const Chamber* chamber) const {
  return const_cast<ClusterTool*>(this)->FindSlot(chamber);
}

int ClusterTool::GetChamberState(const Chamber* chamber) const {
  const ChamberSlot* slot = FindSlot(chamber);
  return slot != nullptr ? slot->state : EQUIPMENT_IDLE;
}

void ClusterTool::SetChamberState(const Chamber* chamber, int code) {
  if (ChamberSlot* slot = FindSlot(chamber)) slot->state = code;
}

int ClusterTool::GetChamberUseCount(const Chamber* chamber) const {
  const ChamberSlot* slot = FindSlot(chamber);
  return slot != nullptr ? slot->use_count : 0;
}

bool ClusterTool::IsChamberOpen(const Chamber* chamber) const {
  const ChamberSlot* slot = FindSlot(chamber);
  return slot != nullptr && slot->open;
}

void ClusterTool::SetChamberOpen(const Chamber* chamber, bool open) {
  if (ChamberSlot* slot = FindSlot(chamber)) slot->open = open;
}

// ---------------------------------------------------------------------------
// Taking and giving back chambers
// ---------------------------------------------------------------------------

void ClusterTool::CheckPositions(bool name_the_chamber) const {
  for (const ChamberSlot& slot : chambers_) {
    if (slot.bit != 0) continue;
    failureStop(name_the_chamber ? "chamber position DATA_ERROR " + slot.chamber->GetName() +
                                       " eqt: " + equipment_->GetName() + "\n"
                                 : std::string("chamber position DATA_ERROR \n"));
  }
}

void ClusterTool::OccupyChambers(ChamberMask mask) {
  // Every position is checked before any chamber changes: the run stops on
  // a bad one whatever the mask holds, so no chamber is left half taken.
  CheckPositions(false);
  for (ChamberSlot& slot : chambers_) {
    if ((mask.Bits() & slot.bit) == 0) continue;
    ++slot.use_count;
    slot.state = EQUIPMENT_BUSY;
    services_.factory->SetChamberState(slot.chamber, true);
    slot.open = false;
  }
}

void ClusterTool::ReleaseChambers(ChamberMask mask) {
  CheckPositions(true);
  for (ChamberSlot& slot : chambers_) {
    if ((mask.Bits() & slot.bit) == 0) continue;
    slot.use_count = slot.use_count > 0 ? slot.use_count - 1 : 0;
    // PENDING_DOWN and the downs stay: their own handling moves them on.
    if (slot.use_count == 0 && slot.state == EQUIPMENT_BUSY) {
      slot.state = EQUIPMENT_IDLE;
      services_.factory->SetChamberState(slot.chamber, true);
    }
  }
}

std::set<Chamber*, RecordIdLess> ClusterTool::GetChambersInMask(ChamberMask mask) const {
  CheckPositions(true);
  std::set<Chamber*, RecordIdLess> chambers;
  for (const ChamberSlot& slot : chambers_) {
    if ((mask.Bits() & slot.bit) != 0) chambers.insert(slot.chamber);
  }
  return chambers;
}

// ---------------------------------------------------------------------------
// Masks
// ---------------------------------------------------------------------------

uint32_t ClusterTool::GroupBits(const EquipmentGroup* group, bool null_is_all) const {
  if (group == nullptr) return null_is_all ? ChamberMask::kAllBits : 0u;
  const FactoryState::ChamberSet* members = services_.factory->FindGroupChambers(group, equipment_);
  if (members == nullptr) return 0;
  uint32_t bits = 0;
  for (const Chamber* chamber : *members) {
    // A null member is the whole equipment in the group, which makes no
    // chamber a member.
    if (chamber != nullptr) bits |= ChamberMask::BitOf(chamber->GetPosition());
  }
  return bits;
}

template <class Counts>
ChamberMask ClusterTool::BuildMask(uint32_t group_bits, Counts counts) const {
  uint32_t bits = 0;
  for (const ChamberSlot& slot : chambers_) {
    if ((group_bits & slot.bit) != 0 && counts(slot)) {
      bits |= slot.bit;
    } else {
      bits &= ~slot.bit;
    }
  }
  return ChamberMask(bits);
}

ChamberMask ClusterTool::GetAvailableChamberMask(const EquipmentGroup* group) const {
  return BuildMask(GroupBits(group, true),
                   [](const ChamberSlot& slot) { return IsWorkingState(slot.state); });
}

ChamberMask ClusterTool::GetEquipmentGroupChamberMask(const EquipmentGroup* group) const {
  return BuildMask(GroupBits(group, false), [](const ChamberSlot& slot) {
    return slot.state == EQUIPMENT_IDLE || (slot.state == EQUIPMENT_BUSY && slot.open);
  });
}

ChamberMask ClusterTool::GetOccupiedChamberMask() const {
  return BuildMask(ChamberMask::kAllBits,
                   [](const ChamberSlot& slot) { return IsOccupiedState(slot.state); });
}

bool ClusterTool::HasDownChamber(const EquipmentGroup* group) const {
  const uint32_t group_bits = GroupBits(group, true);
  return std::any_of(chambers_.begin(), chambers_.end(), [&](const ChamberSlot& slot) {
    return (group == nullptr || (group_bits & slot.bit) != 0) && IsDownState(slot.state);
  });
}

// ---------------------------------------------------------------------------
// Operating modes
// ---------------------------------------------------------------------------

uint64_t ClusterTool::MemoKey(const Recipe* recipe, uint32_t bits) {
  const auto recipe_id = static_cast<uint32_t>(recipe != nullptr ? recipe->GetId() : -1);
  return (static_cast<uint64_t>(recipe_id) << 32) | bits;
}

uint8_t ClusterTool::MemoOf(const Recipe* recipe, int value) const {
  auto it = mode_memo_.find(MemoKey(recipe, static_cast<uint32_t>(value)));
  return it != mode_memo_.end() ? it->second : 0;
}

bool ClusterTool::IsUnrunnableMask(int value, const Recipe* recipe) const {
  return (MemoOf(recipe, value) & kUnrunnable) != 0;
}

bool ClusterTool::IsFullModeWaitMask(int value, const Recipe* recipe) const {
  return (MemoOf(recipe, value) & kFullModeWait) != 0;
}

double ClusterTool::GetModeFactor(const Recipe* recipe, ChamberMask mask) const {
  // The operating-mode choice rewrites the text to the mode's chambers;
  // callers that need those chambers make their own call.
  std::string text = mask.ToText();
  return equipment_->SelectOperatingMode(recipe, services_.model->GetDefaultRecipe(), text);
}

double ClusterTool::GetFullModeFactor(const Recipe* recipe) const {
  return GetModeFactor(recipe, ChamberMask(ChamberMask::kAllBits));
}

bool ClusterTool::IsBelowFullMode(const Recipe* recipe, ChamberMask mask, double f) {
  uint8_t& memo = mode_memo_[MemoKey(recipe, mask.Bits())];
  if ((memo & kFullModeWait) != 0) return true;
  if ((memo & kFullModeStart) != 0) return false;
  const bool below = GetFullModeFactor(recipe) > f;
  memo |= below ? kFullModeWait : kFullModeStart;
  return below;
}

bool ClusterTool::CanStartLotOnChambers(const Recipe* recipe, const EquipmentGroup* group) {
  const ChamberMask mask = GetEquipmentGroupChamberMask(group);
  const bool down = HasDownChamber(group);
  // A new pair enters the memo with nothing known yet; the reference stays
  // valid through the lookups below, which do not touch the memo.
  uint8_t& memo = mode_memo_[MemoKey(recipe, mask.Bits())];
  if ((memo & kUnrunnable) != 0) return false;
  if ((memo & kRunnable) == 0) {
    if (GetModeFactor(recipe, mask) > 0) {
      memo |= kRunnable;
    } else {
      memo |= kUnrunnable;
      return false;
    }
  }
  // With a chamber down the full mode may never come back: take what fits.
  if (!equipment_->IsWaitForFullOperatingMode() || down) return true;
  if ((memo & kFullModeWait) != 0) return false;
  if ((memo & kFullModeStart) != 0) return true;
  if (GetFullModeFactor(recipe) > GetModeFactor(recipe, mask)) {
    memo |= kFullModeWait;
    return false;
  }
  memo |= kFullModeStart;
  return true;
}

bool ClusterTool::CanLotUseChambers(const Lot* lot) const {
  const ModelData& model = *services_.model;
  const auto group_of = [&model](const Lot* l) -> const EquipmentGroup* {
    const Step* step = model.GetStep(l->GetStepId());
    return step != nullptr ? step->GetEquipmentGroup() : nullptr;
  };
  const Step* step = model.GetStep(lot->GetStepId());
  const Recipe* recipe = step != nullptr ? step->GetRecipe() : nullptr;
  if (GetModeFactor(recipe, GetEquipmentGroupChamberMask(group_of(lot))) <= 0) return false;

  // The chambers the groups of the lots on the equipment may use; when they
  // cover every chamber, nothing is left for this lot.
  std::vector<uint8_t> taken(chambers_.size(), 0);
  size_t count = 0;
  for (const Lot* other : services_.factory->GetEquipmentLots(equipment_)) {
    const EquipmentGroup* group = group_of(other);
    for (size_t i = 0; i < chambers_.size(); ++i) {
      if (taken[i] != 0 || group == nullptr ||
          !services_.factory->IsChamberInGroup(chambers_[i].chamber, equipment_, group)) {
        continue;
      }
      taken[i] = 1;
      ++count;
    }
    if (count >= chambers_.size()) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Chamber downs put aside
// ---------------------------------------------------------------------------

void ClusterTool::AddPendingChamberDown(const Chamber* chamber, SimEvent* ev) {
  if (chamber == nullptr) return;
  pending_chamber_downs_[chamber->GetId()].push_back(ev);
}

SimEvent* ClusterTool::TakePendingChamberDown(const Chamber* chamber) {
  if (chamber == nullptr) return nullptr;
  auto it = pending_chamber_downs_.find(chamber->GetId());
  if (it == pending_chamber_downs_.end() || it->second.empty()) return nullptr;
  SimEvent* ev = it->second.front();
  it->second.pop_front();
  return ev;
}
