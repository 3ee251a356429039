// Schedule-driven time-window entries, the equipment time-window loads and
// their load bins, and the group workloads.
//
// Invariant: lot_timewindow_entry_ and equipment_timewindow_lot_state_ hold
// the same (lot, equipment, step) triples; every operation here changes both.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/LotStepQuery.h"
#include "model/ModelData.h"
#include "model/ProcessTimeQuery.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/RuleAttribute.h"
#include "model/Step.h"
#include "model/RecordId.h"

namespace {

// A time in seconds cut toward zero to whole seconds; a value that is not a
// number reads as 0 and one beyond the 64-bit range as its bound.
int64_t WholeSeconds(double seconds) {
  if (std::isnan(seconds)) return 0;
  constexpr double kLimit = 9.2e18;
  if (seconds >= kLimit) return std::numeric_limits<int64_t>::max();
  if (seconds <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(seconds);
}

// An alternative step stands for the route step it is an option of.
const Step* NormaliseStep(const Step* step) {
  if (step != nullptr && step->GetStepType() == Step::kSubStep) {
    const Step* group = step->GetGroupStep();
    if (group != nullptr && group->GetStepType() == Step::kInRoute) return group;
  }
  return step;
}


// A detached copy of the lot placed at the step, for look-ahead times.
std::unique_ptr<Lot> CopyAtStep(const Lot& lot, const Step& step) {
  std::unique_ptr<Lot> copy(lot.Clone());
  copy->SetPosition(IdOrNone(step.GetRoute()), step.GetId(), IdOrNone(step.GetRecipe()),
                    IdOrNone(step.GetEquipmentGroup()));
  return copy;
}

// Removes the lot from the batch's due set; an emptied batch goes.
void LeaveDueSet(std::map<int32_t, FactoryState::LotSet>& due, int32_t batch, Lot* lot) {
  auto it = due.find(batch);
  if (it == due.end()) return;
  it->second.erase(lot);
  if (it->second.empty()) due.erase(it);
}

// Offers the lot's entry at the step on each of its equipment, in id order,
// to mark(state, batch id), which answers whether it changed the entry.
// Returns the equipment of the changed entries, for recomputation.
template <class Entries, class States, class Mark>
FactoryState::EquipmentSet MarkEntriesAt(Entries& lot_entries, States& states, Lot* lot,
                                         Step* step, Mark mark) {
  FactoryState::EquipmentSet marked;
  auto entries = lot_entries.find(lot);
  if (entries == lot_entries.end()) return marked;
  for (auto& [equipment, rows] : entries->second) {
    auto row = rows.find(step);
    if (row == rows.end()) continue;
    int64_t& state = states[static_cast<size_t>(equipment->GetId())][lot][step];
    if (mark(state, row->second->GetBatchId())) marked.insert(equipment);
  }
  return marked;
}

}  // namespace

// --- entries ------------------------------------------------------------------

void FactoryState::RegisterLotTimeWindows(Equipment* equipment, Lot* lot, RuleAttribute* row) {
  // A schedule row that names no equipment (or no step) has no entry to
  // track: it would key the tables by a null record that no marking reaches
  // and no load can be computed for.
  if (equipment == nullptr || lot == nullptr || row == nullptr || row->GetStep() == nullptr) {
    return;
  }
  auto* states = SlotOf(equipment_timewindow_lot_state_, equipment);
  if (states == nullptr) return;
  Step* step = row->GetStep();
  (*states)[lot][step] = kEntryNotDue;
  lot_timewindow_entry_[lot][equipment][step] = row;
  timewindow_lot_by_name_[lot->GetName()] = lot;
  const int32_t batch = row->GetBatchId();
  batch_equipment_[batch] = equipment;
  batch_lot_entry_[batch][lot->GetName()] = row;
  if (equipment->HasTimeWindowLoad()) lot_forecast_arrival_[lot].emplace(equipment, 0);
}

void FactoryState::TimeWindowLotArrived(Lot* lot, const Step* step) {
  const EquipmentSet marked =
      MarkEntriesAt(lot_timewindow_entry_, equipment_timewindow_lot_state_, lot,
                    Key(NormaliseStep(step)), [&](int64_t& state, int32_t batch) {
                      state = kEntryDue;
                      batch_due_lot_[batch].insert(lot);
                      return true;
                    });
  if (!marked.empty()) UpdateTimeWindowBins(marked);
}

void FactoryState::TimeWindowLotStarted(Lot* lot, const Step* step, int64_t start_time) {
  const EquipmentSet marked =
      MarkEntriesAt(lot_timewindow_entry_, equipment_timewindow_lot_state_, lot,
                    Key(NormaliseStep(step)), [&](int64_t& state, int32_t batch) {
                      if (state != kEntryDue) return false;
                      state = start_time;
                      LeaveDueSet(batch_due_lot_, batch, lot);
                      return true;
                    });
  if (!marked.empty()) UpdateTimeWindowBins(marked);
}

void FactoryState::TimeWindowLotLeft(Lot* lot, const Step* step) {
  const EquipmentSet marked =
      MarkEntriesAt(lot_timewindow_entry_, equipment_timewindow_lot_state_, lot,
                    Key(NormaliseStep(step)), [&](int64_t& state, int32_t batch) {
                      state = kEntryNotDue;
                      LeaveDueSet(batch_due_lot_, batch, lot);
                      return true;
                    });
  if (!marked.empty()) UpdateTimeWindowBins(marked);
}

void FactoryState::RemoveLotTimeWindows(Lot* lot) {
  if (lot == nullptr) return;
  // The lot is destroyed right after: whatever the options, no table may
  // keep it. A lot that was due leaves its batches' due sets, so the other
  // lots of those batches are no longer told that the batch waits for them.
  for (auto it = batch_due_lot_.begin(); it != batch_due_lot_.end();) {
    it->second.erase(lot);
    it = it->second.empty() ? batch_due_lot_.erase(it) : std::next(it);
  }
  lot_forecast_arrival_.erase(lot);
  lot_timewindow_bin_.erase(lot);

  EquipmentSet changed;
  auto entries = lot_timewindow_entry_.find(lot);
  if (entries != lot_timewindow_entry_.end()) {
    for (auto& [equipment, rows] : entries->second) {
      equipment_timewindow_lot_state_[static_cast<size_t>(equipment->GetId())].erase(lot);
      changed.insert(equipment);
    }
    lot_timewindow_entry_.erase(entries);
  }
  if (model_data_ != nullptr && model_data_->GetOption(OPTION_SCHEDULE_DISPATCH)) {
    // Keyed by name: whatever is filed under the lot's name goes, even when
    // the lot itself has no entries.
    const std::string& name = lot->GetName();
    timewindow_lot_by_name_.erase(name);
    for (auto it = batch_lot_entry_.begin(); it != batch_lot_entry_.end();) {
      it->second.erase(name);
      it = it->second.empty() ? batch_lot_entry_.erase(it) : std::next(it);
    }
  } else {
    // Without the option only a pointer to this very lot must go.
    auto named = timewindow_lot_by_name_.find(lot->GetName());
    if (named != timewindow_lot_by_name_.end() && named->second == lot) {
      timewindow_lot_by_name_.erase(named);
    }
  }
  if (!changed.empty()) UpdateTimeWindowBins(changed);
}

// --- loads ----------------------------------------------------------------------

void FactoryState::UpdateTimeWindowBins(const EquipmentSet& equipment_set) {
  if (model_data_ == nullptr) return;
  const ProcessTimeQuery times(*model_data_);
  const LotStepQuery steps(*model_data_);
  std::set<int32_t> counted_batches;  // for the whole call

  for (Equipment* equipment : equipment_set) {
    const auto* states = SlotOf(equipment_timewindow_lot_state_, equipment);
    if (states == nullptr) continue;
    const bool has_bins = equipment->HasTimeWindowLoad();
    int64_t total = 0;
    std::map<int32_t, int64_t> bins;

    // The current setup; none when unknown.
    const Setup* current_setup = nullptr;
    const int setup_id = GetEquipmentSetupId(equipment);
    if (setup_id != -1) current_setup = model_data_->GetSetup(setup_id);

    // Adds a counted entry's load to its lot's forecast bin, or reports the
    // missing bin; the total has it either way.
    auto add_to_bin = [&](Lot* lot, int64_t load, int64_t setup) {
      const int32_t* bin = nullptr;
      auto of_lot = lot_timewindow_bin_.find(lot);
      if (of_lot != lot_timewindow_bin_.end()) {
        auto found = of_lot->second.find(equipment);
        if (found != of_lot->second.end()) bin = &found->second;
      }
      if (bin == nullptr) {
        consolePrintf("TW_BIN_WARNING,%s,%s,NOTFOUND\n", lot->GetName().c_str(),
                      equipment->GetName().c_str());
        return;
      }
      int64_t& value = bins[*bin];
      value += load;
      value += setup;
    };

    for (const auto& [lot, step_states] : *states) {
      auto lot_rows = lot_timewindow_entry_.find(lot);
      if (lot_rows == lot_timewindow_entry_.end()) continue;
      auto rows = lot_rows->second.find(equipment);
      if (rows == lot_rows->second.end()) continue;
      for (const auto& [step, state] : step_states) {
        if (state < kEntryDue) continue;
        auto row = rows->second.find(step);
        if (row == rows->second.end()) continue;
        const int32_t batch = row->second->GetBatchId();
        if (counted_batches.count(batch) != 0) continue;

        const std::unique_ptr<Lot> copy = CopyAtStep(*lot, *step);
        const int64_t interval =
            WholeSeconds(times.GetIntervalTime(*copy, *equipment, this, true));
        if (state == kEntryDue) {
          const int64_t setup =
              WholeSeconds(steps.GetSetupTime(equipment, current_setup, step->GetSetup()));
          total += interval + setup;
          if (has_bins) add_to_bin(lot, interval, setup);
        } else {
          const int64_t elapsed = state < now_ ? now_ - state : 0;
          const int64_t remaining = std::max<int64_t>(interval - elapsed, 0);
          total += remaining;
          if (has_bins) add_to_bin(lot, remaining, 0);
        }
        counted_batches.insert(batch);
      }
    }

    equipment_timewindow_load_[equipment] = total;
    if (has_bins) {
      // Only loaded bins take part: the carry passes from one loaded bin to
      // the next loaded bin, whatever lies between them.
      const int64_t width = equipment->GetTimeWindowBinLength();
      int64_t carry = 0;
      for (auto& [bin, load] : bins) {
        load += carry;
        carry = load > width ? load - width : 0;
      }
      equipment_timewindow_bin_load_[equipment] = std::move(bins);
    }
  }
}

// --- queries --------------------------------------------------------------------

Equipment* FactoryState::GetTimeWindowEquipment(const Lot* lot, int step_id) const {
  if (lot == nullptr || model_data_ == nullptr) return nullptr;
  auto entries = lot_timewindow_entry_.find(Key(lot));
  if (entries == lot_timewindow_entry_.end()) return nullptr;
  Step* key = Key(NormaliseStep(model_data_->GetStep(step_id)));
  Equipment* found = nullptr;
  for (const auto& [equipment, rows] : entries->second) {
    if (rows.count(key) != 0) found = equipment;
  }
  return found;
}

int FactoryState::QueryLotTimeWindow(const Lot* lot, int step_id) const {
  if (lot == nullptr || model_data_ == nullptr) return -1;
  auto entries = lot_timewindow_entry_.find(Key(lot));
  if (entries == lot_timewindow_entry_.end()) return -1;
  Step* key = Key(NormaliseStep(model_data_->GetStep(step_id)));
  int batch = -1;
  for (const auto& [equipment, rows] : entries->second) {
    auto row = rows.find(key);
    if (row != rows.end()) batch = row->second->GetBatchId();
  }
  return batch;
}

int64_t FactoryState::GetTimeWindowEntryState(const Equipment* equipment, const Lot* lot,
                                              const Step* step) const {
  const auto* states = SlotOf(equipment_timewindow_lot_state_, equipment);
  if (states == nullptr || lot == nullptr) return -1;
  auto of_lot = states->find(Key(lot));
  if (of_lot == states->end()) return -1;
  auto state = of_lot->second.find(Key(step));
  return state != of_lot->second.end() ? state->second : -1;
}

int64_t FactoryState::GetEquipmentTimeWindowValue(const Equipment* equipment) const {
  auto load = equipment_timewindow_load_.find(Key(equipment));
  return load != equipment_timewindow_load_.end() ? load->second : 0;
}

bool FactoryState::IsLotAwaitedByBatch(const Lot* lot) const {
  if (lot == nullptr) return false;
  auto entries = lot_timewindow_entry_.find(Key(lot));
  if (entries == lot_timewindow_entry_.end()) return false;
  for (const auto& [equipment, rows] : entries->second) {
    for (const auto& [step, row] : rows) {
      auto due = batch_due_lot_.find(row->GetBatchId());
      if (due != batch_due_lot_.end() && due->second.count(Key(lot)) == 0) return true;
    }
  }
  return false;
}

bool FactoryState::HasTimeWindowEntryInGroup(const Lot* lot, int group_index) const {
  if (lot == nullptr || group_index < 0 ||
      static_cast<size_t>(group_index) >= equipmentgroup_map_equipment_.size()) {
    return false;
  }
  auto entries = lot_timewindow_entry_.find(Key(lot));
  if (entries == lot_timewindow_entry_.end()) return false;
  const EquipmentList& members = equipmentgroup_map_equipment_[static_cast<size_t>(group_index)];
  for (const auto& [equipment, rows] : entries->second) {
    if (ListsEquipment(members, equipment)) return true;
  }
  return false;
}

bool FactoryState::HasTimeWindowEntryOnOtherEquipment(const Lot* lot, int equipment_id) const {
  if (lot == nullptr) return false;
  auto entries = lot_timewindow_entry_.find(Key(lot));
  if (entries == lot_timewindow_entry_.end()) return false;
  for (const auto& [equipment, rows] : entries->second) {
    if (equipment->GetId() != equipment_id) return true;
  }
  return false;
}

bool FactoryState::QueryTimeWindowLoad(const Lot* lot, int group_index, int64_t limit) const {
  if (lot == nullptr || model_data_ == nullptr) return true;
  const EquipmentList& members = ViewGroupEquipment(model_data_->GetEquipmentGroup(group_index));
  for (int32_t batch : model_data_->GetBatchIdsOfLot(lot->GetName())) {
    auto batch_equipment = batch_equipment_.find(batch);
    if (batch_equipment == batch_equipment_.end() ||
        !ListsEquipment(members, batch_equipment->second)) {
      continue;
    }
    auto rows = batch_lot_entry_.find(batch);
    if (rows == batch_lot_entry_.end()) continue;
    for (const auto& [name, row] : rows->second) {
      // A name whose lot has left keeps no pointer here; its rows tell
      // nothing about a lot in the factory.
      auto other = timewindow_lot_by_name_.find(name);
      if (other == timewindow_lot_by_name_.end() || other->second->GetId() == lot->GetId()) {
        continue;
      }
      const Step* at = model_data_->GetStep(other->second->GetStepId());
      const int position = at != nullptr ? at->GetPosition() : 0;
      const int row_position = row->GetStep() != nullptr ? row->GetStep()->GetPosition() : 0;
      if (position > row_position) continue;  // already past the batch's step
      if (GetEquipmentTimeWindowValue(row->GetEquipment()) > limit) return false;
    }
  }
  return true;
}

// --- group workload ---------------------------------------------------------------

int64_t FactoryState::GetGroupAverageWorkload(int group_index) const {
  if (model_data_ == nullptr) return 0;
  const EquipmentGroup* group = model_data_->GetEquipmentGroup(group_index);
  const int64_t* workload = SlotOf(equipmentgroup_workload_, group);
  const int count = CountGroupEquipment(group);
  if (workload == nullptr || *workload <= 0 || count == 0) return 0;
  return *workload / count;
}

void FactoryState::UpdateGroupWorkload(const Step* step, const Lot* lot, bool add) {
  if (step == nullptr || lot == nullptr || model_data_ == nullptr) return;
  const EquipmentGroup* group = step->GetEquipmentGroup();
  int64_t* workload = SlotOf(equipmentgroup_workload_, group);
  const EquipmentList& members = ViewGroupEquipment(group);
  if (workload == nullptr || members.empty()) return;
  const std::unique_ptr<Lot> copy = CopyAtStep(*lot, *step);
  const int64_t interval = WholeSeconds(
      ProcessTimeQuery(*model_data_).GetIntervalTime(*copy, *members.front(), this, true));
  *workload = add ? *workload + interval : std::max<int64_t>(*workload - interval, 0);
}

// --- bins -------------------------------------------------------------------------

int FactoryState::GetLotTimeWindowBin(const Lot* lot, const Equipment* equipment) const {
  auto of_lot = lot_timewindow_bin_.find(Key(lot));
  if (of_lot == lot_timewindow_bin_.end()) return -1;
  auto bin = of_lot->second.find(Key(equipment));
  return bin != of_lot->second.end() ? bin->second : -1;
}

int FactoryState::CountEquipmentTimeWindowBins(const Equipment* equipment) const {
  auto starts = equipment_timewindow_bin_start_.find(Key(equipment));
  return starts != equipment_timewindow_bin_start_.end() ? static_cast<int>(starts->second.size())
                                                         : 0;
}

int64_t FactoryState::GetTimeWindowBinLoad(int bin, const Equipment* equipment) const {
  auto loads = equipment_timewindow_bin_load_.find(Key(equipment));
  if (loads == equipment_timewindow_bin_load_.end()) return 0;
  auto load = loads->second.find(bin);
  return load != loads->second.end() ? load->second : 0;
}
