// The processed-lot history that the agent reads per equipment group, and
// the dispatching scores the agent gives to lots.
#include <array>
#include <string>
#include <utility>

#include "factory/FactoryState.h"
#include "factory/QueueLot.h"
#include "kernel/Console.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Location.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/RecordId.h"
#include "model/Route.h"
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
  names.work_center = RecordName(named->GetWorkcenter());
  names.next_work_center = RecordName(named->GetNextWorkcenter());
  return names;
}

// Appends the processed-lot row of the record. The keys of split, merge,
// return and stage stay without value.
void AppendProcessedLotRow(QueueLot& table, const ModelData& model,
                           const ProcessedLotRecord& record) {
  const Step& step = *record.step;
  const Product* product = model.GetProduct(record.product_id);
  const Route* route = step.GetRoute();
  const Step* first = route != nullptr ? route->GetFirstStep() : nullptr;
  const StepNames chain = NamesFromChain(&step);
  const int64_t now = record.completed_at;
  table.lot_id_.push_back(record.lot_id);
  table.lot_name_.push_back(record.lot_name);
  table.lot_type_.push_back(record.lot_type);
  table.wafer_qty_.push_back(record.wafer_qty);
  table.product_.push_back(RecordName(product));
  table.step_.push_back(chain.step);
  table.sub_step_.push_back(chain.sub_step);
  table.priority_.push_back(record.priority);
  table.eq_group_.push_back(RecordName(step.GetEquipmentGroup()));
  table.arrival_time_.push_back(FormatTimeUtc(record.arrival_time));
  table.start_process_time_.push_back(FormatTimeUtc(record.process_start_time));
  table.current_location_.push_back(RecordName(record.equipment->GetLocation()));
  table.is_hold_.push_back(record.on_hold);
  table.fab_start_time_.push_back(FormatTimeUtc(record.release_time));
  table.fab_due_time_.push_back(FormatTimeUtc(record.due_date));
  // The agent reads the next work centre as the setup, and the step's own
  // work centre as the batch setup.
  table.setup_name_.push_back(RecordName(step.GetNextWorkcenter()));
  table.is_in_tw_.push_back(record.in_time_window);
  table.remaining_cycle_time_mins_.push_back(step.GetOdd());
  table.setup_time_mins_.push_back(0.0);
  table.recipe_.push_back(RecordName(model.GetRecipe(record.recipe_id)));
  table.process_time_mins_.push_back(static_cast<double>(now - record.process_start_time) / 60.0);
  table.interval_time_mins_.push_back(0.0);
  table.eq_name_.push_back(record.equipment->GetName());
  table.complete_process_time_.push_back(FormatTimeUtc(now));
  table.route_.push_back(RecordName(model.RouteAt(record.route_id)));
  table.layer_.push_back(chain.layer);
  table.product_group_.push_back(
      RecordName(product != nullptr ? product->GetProductGroup(0) : nullptr));
  table.standard_lead_time_mins_.push_back(step.GetStandardLeadTime() * 60.0);
  // The route's whole cycle time: the remaining time at its first step.
  table.route_cycle_time_mins_.push_back(first != nullptr ? first->GetOdd() : 0.0);
  table.dispatching_score_.push_back(record.dispatching_score);
  table.queue_eq_count_.push_back(0);
  table.exist_faster_eq_.push_back(false);
  table.work_center_.push_back(chain.work_center);
  table.next_work_center_.push_back(chain.next_work_center);
  table.batch_setup_name_.push_back(RecordName(step.GetWorkcenter()));
  table.hold_duration_.push_back(
      record.hold_end_time != 0 ? static_cast<double>(record.hold_end_time - now) : 0.0);
}

}  // namespace

// --- processed-lot history ------------------------------------------------------

void FactoryState::RecordProcessedLotHistory(const Lot* lot, const Equipment* equipment) {
  if (lot == nullptr || equipment == nullptr || model_data_ == nullptr) return;
  if (!lot->IsRecordingHistory() || !model_data_->GetOption(OPTION_PIPE)) return;
  // Without a step there is no group to file the row under.
  const Step* step = StepOf(lot);
  if (step == nullptr || step->GetEquipmentGroup() == nullptr) return;
  ProcessedLotRecord* record = processed_lot_history_.Next(step->GetEquipmentGroup()->GetId());
  if (record == nullptr) return;
  record->lot_id = lot->GetId();
  record->lot_name.assign(lot->GetName());
  record->lot_type.assign(lot->GetLotType());
  record->wafer_qty = lot->GetQuantity();
  record->product_id = lot->GetProductId();
  record->route_id = lot->GetRouteId();
  record->recipe_id = lot->GetRecipeId();
  record->priority = lot->GetPriority();
  record->step = step;
  record->equipment = equipment;
  record->arrival_time = lot->GetArrivalTime();
  record->process_start_time = lot->GetProcessStartTime();
  record->release_time = lot->GetReleaseTime();
  record->due_date = lot->GetDueDate();
  record->completed_at = now_;
  record->hold_end_time = lot->GetHoldEndTime();
  record->dispatching_score = lot->GetDispatchingScore();
  record->on_hold = lot->IsOnHold();
  record->in_time_window = lot->HasTimeWindowEntries();
}

QueueLot FactoryState::GetProcessedLots(const EquipmentGroup* group, int32_t count) const {
  QueueLot table;
  if (group == nullptr || count < 1 || model_data_ == nullptr) return table;
  processed_lot_history_.ForEachNewest(
      group->GetId(), static_cast<size_t>(count),
      [&](const ProcessedLotRecord& record) { AppendProcessedLotRow(table, *model_data_, record); });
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
