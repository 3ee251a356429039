// The processed-lot history that the agent reads per equipment group, and
// the dispatching scores the agent gives to lots.
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "factory/FactoryState.h"
#include "factory/QueueLot.h"
#include "kernel/Console.h"
#include "model/CycleTimeQuery.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Location.h"
#include "model/Lot.h"
#include "model/LotStepQuery.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/Recipe.h"
#include "model/RecordId.h"
#include "model/Step.h"
#include "model/Workcenter.h"
#include "platform/TimeText.h"

namespace {

// Where a row places the lot in the step hierarchy, from the chain of the
// lot's step and its group steps upwards.
struct StepNames {
  std::string step;
  std::string sub_step;
  int layer = 0;
  std::string work_center;
  std::string next_work_center;
};

StepNames NamesFromChain(const Step* current) {
  // The group links never form a cycle; a chain longer than three gives no
  // names, so the walk stops at the fourth link.
  std::array<const Step*, 4> chain{};
  size_t length = 0;
  for (const Step* at = current; at != nullptr && length < chain.size(); at = at->GetGroupStep()) {
    chain[length++] = at;
  }
  StepNames names;
  const Step* named = nullptr;  // the step whose work centres the row shows
  switch (length) {
    case 1:
      named = chain[0];
      names.step = chain[0]->GetName();
      names.layer = chain[0]->GetMaskLayer();
      break;
    case 2:
      named = chain[1];
      names.step = chain[1]->GetName();
      if (chain[0]->GetStepType() == Step::kSubStep) {
        names.layer = chain[0]->GetMaskLayer();  // an alternative of a route step
      } else {
        names.sub_step = chain[0]->GetName();
      }
      break;
    case 3:
      named = chain[2];
      names.step = chain[2]->GetName();
      names.sub_step = chain[1]->GetName();
      names.layer = chain[0]->GetMaskLayer();
      break;
    default:
      return names;
  }
  names.work_center = NameOrEmpty(named->GetWorkcenter());
  names.next_work_center = NameOrEmpty(named->GetNextWorkcenter());
  return names;
}

// One processed-lot row: the lot at `step` has just finished processing on
// the equipment at `now`. The keys of split, merge, return and stage stay
// without value.
std::shared_ptr<QueueLot> MakeProcessedLotRow(const ModelData& model, const Lot& lot,
                                              const Step& step, const Equipment& equipment,
                                              int64_t now) {
  const LotStepQuery names(model);
  const CycleTimeQuery cycle_times(model);
  const StepNames chain = NamesFromChain(&step);
  auto row = std::make_shared<QueueLot>();
  row->lot_id_.push_back(lot.GetId());
  row->lot_name_.push_back(lot.GetName());
  row->lot_type_.push_back(lot.GetLotType());
  row->wafer_qty_.push_back(lot.GetQuantity());
  row->product_.push_back(NameOrEmpty(model.GetProduct(lot.GetProductId())));
  row->step_.push_back(chain.step);
  row->sub_step_.push_back(chain.sub_step);
  row->priority_.push_back(lot.GetPriority());
  row->eq_group_.push_back(NameOrEmpty(step.GetEquipmentGroup()));
  row->arrival_time_.push_back(FormatTimeUtc(lot.GetArrivalTime()));
  row->start_process_time_.push_back(FormatTimeUtc(lot.GetProcessStartTime()));
  row->current_location_.push_back(NameOrEmpty(equipment.GetLocation()));
  row->is_hold_.push_back(lot.IsOnHold());
  row->fab_start_time_.push_back(FormatTimeUtc(lot.GetReleaseTime()));
  row->fab_due_time_.push_back(FormatTimeUtc(lot.GetDueDate()));
  // The agent reads the next work centre as the setup, and the step's own
  // work centre as the batch setup.
  row->setup_name_.push_back(NameOrEmpty(step.GetNextWorkcenter()));
  row->is_in_tw_.push_back(lot.HasTimeWindowEntries());
  row->remaining_cycle_time_mins_.push_back(cycle_times.GetRemainingCycleTime(&lot));
  row->setup_time_mins_.push_back(0.0);
  row->recipe_.push_back(NameOrEmpty(model.GetRecipe(lot.GetRecipeId())));
  row->process_time_mins_.push_back(static_cast<double>(now - lot.GetProcessStartTime()) / 60.0);
  row->interval_time_mins_.push_back(0.0);
  row->eq_name_.push_back(equipment.GetName());
  row->complete_process_time_.push_back(FormatTimeUtc(now));
  row->route_.push_back(names.GetLotRouteName(&lot));
  row->layer_.push_back(chain.layer);
  row->product_group_.push_back(names.GetLotProductGroupName(&lot));
  row->standard_lead_time_mins_.push_back(step.GetStandardLeadTime() * 60.0);
  row->route_cycle_time_mins_.push_back(cycle_times.GetRouteCycleTime(&lot));
  row->dispatching_score_.push_back(lot.GetDispatchingScore());
  row->queue_eq_count_.push_back(0);
  row->exist_faster_eq_.push_back(false);
  row->work_center_.push_back(chain.work_center);
  row->next_work_center_.push_back(chain.next_work_center);
  row->batch_setup_name_.push_back(NameOrEmpty(step.GetWorkcenter()));
  row->hold_duration_.push_back(
      lot.GetHoldEndTime() != 0 ? static_cast<double>(lot.GetHoldEndTime() - now) : 0.0);
  return row;
}

}  // namespace

// --- processed-lot history ------------------------------------------------------

void FactoryState::RecordProcessedLotHistory(const Lot* lot, const Equipment* equipment) {
  if (lot == nullptr || equipment == nullptr || model_data_ == nullptr) return;
  if (!lot->IsRecordingHistory() || !model_data_->GetOption(OPTION_PIPE)) return;
  // Without a step there is no group to file the row under.
  const Step* step = StepOf(lot);
  if (step == nullptr || step->GetEquipmentGroup() == nullptr) return;
  auto& rows = processed_lot_history_[step->GetEquipmentGroup()];
  while (rows.size() >= kProcessedLotHistoryLimit) rows.pop_front();
  rows.push_back(MakeProcessedLotRow(*model_data_, *lot, *step, *equipment, now_));
}

QueueLot FactoryState::GetProcessedLots(const EquipmentGroup* group, int32_t count) const {
  QueueLot table;
  auto history = processed_lot_history_.find(Key(group));
  if (history == processed_lot_history_.end() || count < 1) return table;
  int32_t taken = 0;
  for (auto row = history->second.rbegin(); row != history->second.rend() && taken < count;
       ++row, ++taken) {
    table.Append(**row);
  }
  return table;
}

// --- dispatching scores ----------------------------------------------------------

bool FactoryState::SetLotDispatchScore(const Lot* lot, Step* step, double score) {
  if (lot == nullptr || step == nullptr) return false;
  return lot_dispatch_score_[lot->GetId()].emplace(step, score).second;
}

void FactoryState::ClearLotDispatchScores(const Lot* lot) {
  if (lot != nullptr) lot_dispatch_score_.erase(lot->GetId());
}

double FactoryState::GetLotDispatchScore(const Lot* lot) const {
  if (lot == nullptr) return 0.0;
  auto scores = lot_dispatch_score_.find(lot->GetId());
  if (scores == lot_dispatch_score_.end()) return 0.0;
  const Step* step = StepOf(lot);
  if (step != nullptr && step->GetStepType() == Step::kSubStep && step->GetGroupStep() != nullptr) {
    step = step->GetGroupStep();
  }
  auto score = scores->second.find(Key(step));
  return score != scores->second.end() ? score->second : 0.0;
}
