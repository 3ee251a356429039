// Batch formation: which queued lots a batch tool runs together, and when a
// batch that is not full may start.
//
// A dispatch attempt looks at the whole queue of the tool (for a shared-queue
// tool, its group's), so it runs once per instant on a queue of hundreds of
// lots: the attempt keeps its scratch lists in the tool and looks records up
// by id only, so that an attempt allocates nothing once the lists have grown.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <list>
#include <utility>
#include <vector>

#include "equipment/Batch.h"
#include "equipment/BatchProcessor.h"
#include "equipment/BatchSize.h"
#include "equipment/Machine.h"
#include "factory/FactoryState.h"
#include "kernel/SimEvent.h"
#include "model/BatchSetup.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/ProcessTimeQuery.h"
#include "model/RuleAttribute.h"
#include "model/RuleAttributeStore.h"
#include "model/ScheduledDown.h"
#include "model/Step.h"
#include "services/KanbanSlots.h"
#include "services/OperatorPool.h"
#include "services/MachineStates.h"

namespace {

using LotList = std::list<Lot*>;

// Later than any arrival: a sentinel inside the range of times (such as
// 2^31 - 1) would stand in for every real arrival after it.
constexpr int64_t kNoArrival = std::numeric_limits<int64_t>::max();

const LotList& NoLots() {
  static const LotList none;
  return none;
}

// The queue the equipment dispatches from, without a copy: its own, or its
// single group's for a shared-queue equipment. A shared-queue equipment in
// several groups stops the run as the factory state's queue query does.
const LotList& DispatchQueueOf(FactoryState& factory, Equipment* equipment) {
  if (!equipment->IsHomogeneous()) return factory.ViewEquipmentQueue(equipment);
  const auto& groups = factory.ViewEquipmentGroups(equipment);
  if (groups.empty()) return NoLots();
  if (groups.size() != 1) factory.GetLotQueueSize(equipment);  // reports and stops
  return factory.ViewGroupQueue(*groups.begin());
}

const Step* StepOf(const ModelData& model, const Lot* lot) {
  return model.GetStep(lot->GetStepId());
}

BatchSetup* BatchSetupOf(const Step* step) {
  return step != nullptr ? step->GetBatchSetup() : nullptr;
}

bool IsBelowMinimumWait(const Step* step, const Lot* lot, int64_t now) {
  return step != nullptr && static_cast<double>(now - lot->GetArrivalTime()) <
                                static_cast<double>(step->GetMinimumWait());
}

// A batch never holds two lots of one family: the key is the lot when it
// has children, else the parent of a split child, else the lot. A lot with
// neither children nor parent is a family of its own that no other lot
// can share: null, nothing to check.
const Lot* SharedFamilyKeyOf(const Lot* lot) {
  if (!lot->ViewChildren().empty()) return lot;
  if (lot->IsChild() && lot->GetParent() != nullptr) return lot->GetParent();
  return nullptr;
}

// True when a member of the batch is of the lot's family: the batches the
// agent or a schedule names must keep the rule as well, or a split copy
// and its parent would run, and be sent on, twice.
bool SharesFamilyWithMember(const Batch& batch, const Lot* lot) {
  const Lot* family = SharedFamilyKeyOf(lot);
  if (family == nullptr) return false;
  for (const Lot* member : batch.ViewLots()) {
    if (SharedFamilyKeyOf(member) == family) return true;
  }
  return false;
}

// The size from which CheckBatchStart calls a batch of the setup full
// whatever the waits: at or above both the minimum and the maximum, after
// the margin. Counted in wafers or lots, as the equipment counts.
int FullSizeOf(const Equipment& equipment, const ModelData& model, const BatchSetup* setup) {
  const double keep = 1.0 - equipment.GetBatchFormMargin();
  const int min_threshold = static_cast<int>(equipment.GetMinBatchSize(model, setup) * keep);
  const int max_threshold = static_cast<int>(MaxBatchSizeOf(equipment, model, setup) * keep);
  return std::max(min_threshold, max_threshold);
}

// The pre-check's tally of one batch setup; `stamp` tells whether the entry
// belongs to the current check, so the table is never cleared.
struct SetupTally {
  uint64_t stamp = 0;
  BatchSetup* setup = nullptr;
  int lots = 0;
  int wafers = 0;
  int64_t earliest = kNoArrival;
  int full_size = 0;
};

// Scratch of the pre-check, shared by every batch tool (simulation thread
// only): tallies by batch-setup id + 1 (slot 0 for lots without batch setup)
// and the slots touched by the current check.
struct PrecheckScratch {
  std::vector<SetupTally> tallies;
  std::vector<size_t> touched;
  uint64_t stamp = 0;
};

PrecheckScratch& Scratch() {
  static PrecheckScratch scratch;
  return scratch;
}

}  // namespace

// ---------------------------------------------------------------------------
// Start rule and pre-check (every batch equipment model)
// ---------------------------------------------------------------------------

void Machine::CheckBatchStart(bool& full, bool& waited_max, bool& waited_min,
                              const BatchSetup* batch_setup, int quantity, int lot_count,
                              int64_t earliest_arrival) const {
  const ModelData& model = *services_.model;
  const int64_t now = GetSimTime();
  const double margin = equipment_->GetBatchFormMargin();
  const int min_size = equipment_->GetMinBatchSize(model, batch_setup);
  const int max_size = MaxBatchSizeOf(*equipment_, model, batch_setup);
  const int min_threshold = static_cast<int>(min_size * (1.0 - margin));
  const int max_threshold = static_cast<int>(max_size * (1.0 - margin));
  const bool by_wafers = equipment_->GetBatchSizeType() == 1;
  const int lot_limit = by_wafers ? max_size / 25 : max_size;
  int64_t reference = earliest_arrival;
  if (equipment_->GetBatchWaitByEarliestArrival() == 0) {
    reference = std::max(reference, services_.factory->GetStoredEquipmentFreeTime(equipment_));
  }
  const int q = by_wafers ? quantity : lot_count;
  const double waited = static_cast<double>(now - reference);

  if (static_cast<double>(now - earliest_arrival) >
      static_cast<double>(equipment_->GetBatchWaitTimeout())) {
    full = true;
  } else if (q < min_threshold) {
    if (waited >= static_cast<double>(equipment_->GetMaxWaitMinBatch(model, batch_setup))) {
      waited_min = true;
    }
  } else if (q >= max_threshold) {
    full = true;
  } else if (waited >= static_cast<double>(equipment_->GetMaxWaitMaxBatch(model, batch_setup))) {
    waited_max = true;
  } else if (by_wafers && lot_count >= lot_limit) {
    full = true;
  }
}

bool Machine::HasStartableBatch() {
  const ModelData& model = *services_.model;
  FactoryState& factory = *services_.factory;
  const int64_t now = GetSimTime();
  PrecheckScratch& scratch = Scratch();
  ++scratch.stamp;
  scratch.touched.clear();
  const bool by_wafers = equipment_->GetBatchSizeType() == 1;

  for (Lot* lot : DispatchQueueOf(factory, equipment_)) {
    if (lot->IsFinished() || factory.IsToggleBlocked(lot, equipment_, now)) continue;
    const Step* step = StepOf(model, lot);
    if (IsBelowMinimumWait(step, lot, now)) continue;
    BatchSetup* setup = BatchSetupOf(step);
    const size_t slot = setup != nullptr ? static_cast<size_t>(setup->GetId()) + 1 : 0;
    if (slot >= scratch.tallies.size()) scratch.tallies.resize(slot + 1);
    SetupTally& tally = scratch.tallies[slot];
    if (tally.stamp != scratch.stamp) {
      tally = SetupTally{scratch.stamp, setup, 0, 0, kNoArrival,
                         FullSizeOf(*equipment_, model, setup)};
      scratch.touched.push_back(slot);
    }
    ++tally.lots;
    tally.wafers += lot->GetQuantity();
    tally.earliest = std::min(tally.earliest, lot->GetArrivalTime());
    // More lots only keep such a batch full: no need to see the rest.
    if ((by_wafers ? tally.wafers : tally.lots) >= tally.full_size) return true;
  }

  for (size_t slot : scratch.touched) {
    const SetupTally& tally = scratch.tallies[slot];
    bool full = false, waited_max = false, waited_min = false;
    CheckBatchStart(full, waited_max, waited_min, tally.setup, tally.wafers, tally.lots,
                    tally.earliest);
    if (full || waited_max || waited_min) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The dispatch attempt of a batch tool
// ---------------------------------------------------------------------------

void BatchProcessor::DispatchBatch() {
  FactoryState& factory = *services_.factory;
  if (factory.CountLotQueue(equipment_) <= 0) return;
  if (!IsUp() || free_capacity_ <= 0 || !idle_ || !IsProductionAllowed()) return;
  // The size limits and waits of the queue as a whole do not bind a
  // schedule-driven tool: a planned batch starts once its lots are there.
  if (!equipment_->IsSchedulePolicy() && !HasStartableBatch()) return;

  MakeDispatchDecision();
  const LotList* ranked = factory.GetCurrentQueuePointer(equipment_);
  const LotList& queue = ranked != nullptr ? *ranked : DispatchQueueOf(factory, equipment_);
  candidates_.assign(queue.begin(), queue.end());
  if (candidates_.empty()) return;

  const ModelData& model = *services_.model;
  work_batch_.Reset(equipment_, model.GetEndTime());
  if (equipment_->IsSchedulePolicy()) {
    GroupBySchedule();
  } else {
    GroupByDecisionsAndSetups();
  }

  const bool started = work_batch_.IsReady() && !work_batch_.IsEmpty();
  if (started) CommitBatch(CreateBatchLot(work_batch_));
  work_batch_.Reset(equipment_, model.GetEndTime());

  if (IsHomogeneous()) {
    for (const EquipmentGroup* group : factory.ViewEquipmentGroups(equipment_)) {
      services_.states->SetGroupFlag(group->GetId(), !started);
    }
  }
}

void BatchProcessor::GroupByDecisionsAndSetups() {
  const ModelData& model = *services_.model;
  const int64_t now = GetSimTime();
  const bool by_agent = GetDispatchMode() != 2;
  const int equipment_id = equipment_->GetId();
  decision_groups_.clear();
  candidate_setups_.clear();
  ++attempt_stamp_;
  bool null_setup_seen = false;

  size_t kept = 0;
  for (Lot* lot : candidates_) {
    if (lot->IsFinished()) {
      RemoveLotFromFactory(lot);
      continue;
    }
    if (services_.factory->IsToggleBlocked(lot, equipment_, now)) continue;
    const Step* step = StepOf(model, lot);
    if (IsBelowMinimumWait(step, lot, now)) continue;
    if (by_agent) {
      if (!lot->HasDecisionFor(equipment_id)) continue;
      const int number = lot->GetDecisionBatch(equipment_id);
      if (number != Batch::kNoBatchNumber) decision_groups_[number].push_back(lot);
    }
    candidates_[kept++] = lot;
    BatchSetup* setup = BatchSetupOf(step);
    if (setup == nullptr) {
      if (!null_setup_seen) candidate_setups_.push_back(nullptr);
      null_setup_seen = true;
      continue;
    }
    const size_t slot = static_cast<size_t>(setup->GetId());
    if (slot >= setup_seen_.size()) setup_seen_.resize(slot + 1, 0);
    if (setup_seen_[slot] != attempt_stamp_) {
      setup_seen_[slot] = attempt_stamp_;
      candidate_setups_.push_back(setup);
    }
  }
  candidates_.resize(kept);

  if (!decision_groups_.empty()) {
    // The agent's batch of smallest number runs as decided, whatever its
    // size.
    const auto& [number, lots] = *decision_groups_.begin();
    work_batch_.SetBatchSetup(BatchSetupOf(StepOf(model, lots.front())));
    work_batch_.SetBatchNumber(number);
    for (Lot* lot : lots) {
      if (SharesFamilyWithMember(work_batch_, lot)) continue;
      work_batch_.AddLot(lot);
      work_batch_.LowerEarliestArrival(lot->GetArrivalTime());
    }
    work_batch_.SetReady(true);
    return;
  }

  operator_factor_ = services_.operators->GetOperatorFactor(equipment_);
  operator_factor_known_ = true;
  for (BatchSetup* setup : candidate_setups_) {
    work_batch_.Reset(equipment_, model.GetEndTime());
    work_batch_.SetBatchSetup(setup);
    BuildBatchBySetup(work_batch_, candidates_);
    if (work_batch_.IsReady()) break;
  }
  operator_factor_known_ = false;
}

void BatchProcessor::BuildBatchBySetup(Batch& batch, const std::vector<Lot*>& candidates) {
  const ModelData& model = *services_.model;
  const double factor = operator_factor_known_ ? operator_factor_
                                               : services_.operators->GetOperatorFactor(equipment_);
  const int size_type = equipment_->GetBatchSizeType();
  const double margin = equipment_->GetBatchFormMargin();
  const BatchSetup* batch_setup = batch.GetBatchSetup();
  const double step_down = candidates.empty() ? 0.0 : 1.0 / static_cast<double>(candidates.size());
  const bool kanbans = model.GetOption(OPTION_KANBAN);
  double x = 1.0;
  int sum = 0;
  bool full = false, waited_max = false, waited_min = false;
  families_.clear();
  const BatchSetup* max_setup = nullptr;  // the setup `max` was read for
  int max = MaxBatchSizeOf(*equipment_, model, max_setup);

  for (size_t at = 0; at < candidates.size(); ++at) {
    Lot* lot = candidates[at];
    // An operator factor below 1 leaves out the first candidates, but never
    // the last one: a lone lot would else never form a batch.
    if (x > factor && at + 1 < candidates.size()) {
      x -= step_down;
      continue;
    }
    const Step* step = StepOf(model, lot);
    const BatchSetup* setup = BatchSetupOf(step);
    if (setup != max_setup) {
      max_setup = setup;
      max = MaxBatchSizeOf(*equipment_, model, setup);
    }
    if (size_type == 1 && sum > 0 && sum + lot->GetQuantity() > max) continue;
    if (kanbans) {
      if (!services_.kanbans->CheckKanbanAvailable(lot)) continue;
      // Held on trial so that later candidates see the slots taken.
      TakeStepKanbans(lot);
    } else {
      lot->SetKanbanState(1);  // the kanban check's answer without kanbans
    }
    const Lot* family = SharedFamilyKeyOf(lot);
    if (setup != batch_setup ||
        (family != nullptr &&
         std::find(families_.begin(), families_.end(), family) != families_.end())) {
      if (kanbans) ReturnStepKanbans(lot);
      continue;
    }
    batch.AddLot(lot);
    if (family != nullptr) families_.push_back(family);
    batch.LowerEarliestArrival(lot->GetArrivalTime());
    int threshold = max;
    if (size_type == 0) {
      sum += 1;
    } else if (size_type == 1) {
      sum += lot->GetQuantity();
      threshold = static_cast<int>(max * (1.0 - margin));
    }
    if (sum >= threshold) {
      full = true;
      break;
    }
  }

  // The slots are taken for good only when the batch is committed.
  if (kanbans) {
    for (Lot* member : batch.ViewLots()) ReturnStepKanbans(member);
  }
  if (sum > 0) {
    CheckBatchStart(full, waited_max, waited_min, batch_setup, sum, batch.CountLots(),
                    batch.GetEarliestArrival());
  }
  batch.SetReady(full || waited_max || waited_min);
  if (batch.IsReady()) batch.SortLotsById();
}

void BatchProcessor::GroupBySchedule() {
  const ModelData& model = *services_.model;
  const RuleAttributeStore& rules = model.GetRuleAttributeStore();
  const int64_t now = GetSimTime();

  // Groups by BATCH_ID in order of first appearance, lots in ranked order.
  std::vector<std::pair<int, std::vector<Lot*>>> groups;
  for (Lot* lot : candidates_) {
    const RuleAttribute* attribute = rules.FindRuleAttribute(*lot, equipment_, now);
    if (attribute == nullptr) continue;
    const int id = attribute->GetBatchId();
    auto it = std::find_if(groups.begin(), groups.end(),
                           [id](const auto& group) { return group.first == id; });
    if (it == groups.end()) {
      groups.emplace_back(id, std::vector<Lot*>());
      it = groups.end() - 1;
    }
    it->second.push_back(lot);
  }
  if (groups.empty()) return;

  std::vector<int> order;
  rules.GetEquipmentRuleAttributes(order, equipment_);
  bool preload_wait = false;
  for (const auto& [batch_id, lots] : groups) {
    // A batch waits for the batches scheduled before it; one missing from
    // the order has none.
    auto position = std::find(order.begin(), order.end(), batch_id);
    if (position == order.end()) position = order.begin();
    bool earlier_open = false;
    for (auto it = order.begin(); it != position; ++it) {
      if (rules.GetRuleAttributeValue(equipment_, *it)) {
        earlier_open = true;
        break;
      }
    }
    if (earlier_open) continue;
    const int lot_count = rules.GetBatchLotCount(equipment_, batch_id);
    if (const int64_t earliest = rules.GetBatchEarliestStart(batch_id); now < earliest) {
      // Nothing else need happen on the tool by then: it looks again itself.
      SignalSelfAt(earliest);
      continue;
    }
    if (preload_wait) return;
    work_batch_.Reset(equipment_, model.GetEndTime());
    if (lot_count <= 0 || static_cast<int>(lots.size()) < lot_count) continue;

    for (Lot* lot : lots) {
      if (lot->IsFinished()) {
        RemoveLotFromFactory(lot);
        continue;
      }
      if (services_.factory->IsToggleBlocked(lot, equipment_, now)) continue;
      const RuleAttribute* attribute = rules.FindRuleAttribute(*lot, equipment_, now);
      if (attribute == nullptr || attribute->GetBatchId() != batch_id) continue;
      if (SharesFamilyWithMember(work_batch_, lot)) continue;
      if (work_batch_.IsEmpty()) work_batch_.SetBatchSetup(BatchSetupOf(StepOf(model, lot)));
      work_batch_.AddLot(lot);
      work_batch_.LowerEarliestArrival(lot->GetArrivalTime());
      if (work_batch_.CountLots() == lot_count) break;
    }
    if (work_batch_.CountLots() != lot_count) continue;
    if (IsScheduledBatchReady(work_batch_, lot_count, preload_wait)) {
      work_batch_.SetReady(true);
      return;
    }
  }
}

bool BatchProcessor::IsScheduledBatchReady(Batch& batch, int lot_count, bool& preload_wait) {
  const ModelData& model = *services_.model;
  const int64_t now = GetSimTime();
  const int preload_type = equipment_->GetPreloadType();
  if (preload_type == 1 || preload_type == 2) {
    const int64_t preload = equipment_->GetPreloadTime(lot_count);
    for (const Lot* member : batch.ViewLots()) {
      const int64_t ready =
          preload <= 0 ? now
                       : std::max(model.GetStartTime(), member->GetLastCompletionTime()) + preload;
      if (ready > now) {
        SignalSelfAt(ready);
        preload_wait = true;
        return false;
      }
    }
  }
  // A planned down that begins before the first member would be done keeps
  // the batch back, unless it already waits for its latest start because of
  // the queue: held back, the batch would keep that queue long and both
  // would wait for the latest start on an idle tool.
  const ProcessTimeQuery times(model);
  const int64_t first_end =
      now + static_cast<int64_t>(
                times.GetProcessTime(*batch.GetFirstLot(), *equipment_, *services_.factory, true));
  for (const ScheduledDown* down : equipment_->ViewScheduledDowns()) {
    if (down == nullptr) continue;
    const int64_t start = down->GetStart();
    if (start >= now && start < first_end && !IsPostponedDown(down)) return false;
  }
  return true;
}

bool BatchProcessor::IsPostponedDown(const ScheduledDown* down) const {
  for (const SimEvent* kept : latest_downs_) {
    if (kept->type == PLAN_MACH_SCHEDULE_DOWN && kept->as<ScheduledDownData>().down == down) {
      return true;
    }
  }
  return false;
}

Lot* BatchProcessor::CreateBatchLot(const Batch& batch) {
  std::unique_ptr<Lot> batch_lot = batch.MakeBatchLot(GetSimTime());
  if (batch_lot == nullptr) return nullptr;
  Lot* lot = batch_lot.get();
  BatchEntry& entry = batches_[lot->GetId()];
  entry.batch_lot = std::move(batch_lot);
  entry.batch = std::make_unique<Batch>(batch);
  return lot;
}
