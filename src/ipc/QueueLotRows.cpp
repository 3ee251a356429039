/*
 * Adds lots to a table stored by column: a lot's row is the set of values at one index across the
 * filled columns. The queued and the factory-wide producer both look up the lot's step, push the
 * shared columns through AppendCommon and then add their own; the latter leaves the return point
 * and the splits to two helpers. Every path has to push one value to each column it is responsible
 * for, a blank or zero included, or later lots would shift against their neighbours. For the same
 * reason one table takes rows from only one of the two producers.
 */
#include "ipc/QueueLotRows.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "factory/FactoryState.h"
#include "factory/QueueLot.h"
#include "model/BatchSetup.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Location.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/ProcessTimeQuery.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/Recipe.h"
#include "model/RecordId.h"
#include "model/Route.h"
#include "model/Setup.h"
#include "model/SplitRule.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/Workcenter.h"
#include "platform/TimeText.h"

namespace {

// The step's group step when it has one, else the step itself.
const Step* GroupStepOrSelf(const Step* step) {
  // Null passes through as null, so calls can be chained without a check between them.
  return step != nullptr && step->GetGroupStep() != nullptr ? step->GetGroupStep() : step;
}

// An equipment-bound time in minutes; 0 for a time that is not positive.
double PositiveMinutes(double seconds) { return seconds > 0 ? seconds / 60 : 0.0; }

}  // namespace

bool IsAgentExemptStep(const Step* step) {
  if (step == nullptr || step->GetRecipe() == nullptr) return false;
  return step->GetRecipe()->GetName().find(kAgentExemptRecipeMark) != std::string::npos;
}

// Only references to the model and factory are kept, so both must outlive this object. The end
// time is turned into text here, and a later change of it would not show in the rows.
QueueLotRows::QueueLotRows(const ModelData& model, const FactoryState& factory)
    : model_(model), factory_(factory), end_time_text_(FormatTimeUtc(model.GetEndTime())) {}

void QueueLotRows::AppendCommon(QueueLot& table, const Lot& lot, const Step* step) const {
  // Two links at most: an alternative's route step, and that step's group.
  const Step* sub_step = GroupStepOrSelf(step);
  // For a step A whose group step is S, itself under G, sub_step is S and top is G, so the row
  // shows G and S. For a step without a group step both are the step itself, and the sub-step cell
  // stays empty.
  const Step* top = GroupStepOrSelf(sub_step);
  const EquipmentGroup* group = step != nullptr ? step->GetEquipmentGroup() : nullptr;
  const Product* product = model_.GetProduct(lot.GetProductId());
  const Route* route = step != nullptr ? step->GetRoute() : nullptr;
  const Step* first = route != nullptr ? route->GetFirstStep() : nullptr;

  table.lot_type_.push_back(lot.GetLotType());
  table.product_.push_back(RecordName(product));
  table.step_.push_back(RecordName(top));
  table.sub_step_.push_back(sub_step != top ? RecordName(sub_step) : std::string());
  table.priority_.push_back(lot.GetPriority());
  table.eq_group_.push_back(RecordName(group));
  table.arrival_time_.push_back(FormatTimeUtc(lot.GetArrivalTime()));
  table.current_location_.push_back(RecordName(group != nullptr ? group->GetLocation() : nullptr));
  table.is_hold_.push_back(lot.IsOnHold());
  table.fab_start_time_.push_back(FormatTimeUtc(lot.GetReleaseTime()));
  table.fab_due_time_.push_back(FormatTimeUtc(lot.GetDueDate()));
  table.setup_name_.push_back(RecordName(step != nullptr ? step->GetSetup() : nullptr));
  table.batch_setup_name_.push_back(RecordName(step != nullptr ? step->GetBatchSetup() : nullptr));
  table.is_in_tw_.push_back(lot.HasTimeWindowEntries());
  table.remaining_cycle_time_mins_.push_back(step != nullptr ? step->GetOdd() : 0.0);
  table.recipe_.push_back(RecordName(step != nullptr ? step->GetRecipe() : nullptr));
  // The route name comes from the lot's own route id, not from the step, so it does not depend on
  // the step being found. The route cycle time below does: it is read from the first step of the
  // step's route.
  table.route_.push_back(RecordName(model_.RouteAt(lot.GetRouteId())));
  table.layer_.push_back(step != nullptr ? step->GetMaskLayer() : 0);
  table.product_group_.push_back(RecordName(product != nullptr ? product->GetProductGroup(0)
                                                               : nullptr));
  table.standard_lead_time_mins_.push_back(step != nullptr ? step->GetStandardLeadTime() * 60
                                                           : 0.0);
  table.route_cycle_time_mins_.push_back(first != nullptr ? first->GetOdd() : 0.0);
  table.work_center_.push_back(RecordName(step != nullptr ? step->GetWorkcenter() : nullptr));
  table.next_work_center_.push_back(
      RecordName(step != nullptr ? step->GetNextWorkcenter() : nullptr));
  // Whole minutes from the arrival to the end of the hold.
  const int64_t hold_end = lot.GetHoldEndTime();
  // The division is done on integers before the cast, so part minutes are dropped: a hold ending
  // 150 seconds after arrival gives 2.0. A hold end of 0 means none is set; without the test it
  // would yield a large negative duration.
  table.hold_duration_.push_back(
      hold_end != 0 ? static_cast<double>((hold_end - lot.GetArrivalTime()) / 60) : 0.0);
}

void QueueLotRows::AppendQueued(QueueLot& table, const Lot& lot, const Lot& listed,
                                Equipment* equipment) const {
  const Step* step = model_.GetStep(lot.GetStepId());
  AppendCommon(table, lot, step);
  table.lot_id_.push_back(listed.GetId());
  table.lot_name_.push_back(listed.GetName());
  // Only the id and name come from the listed lot. The quantity, like the shared columns, is that
  // of the waiting lot, so a child of 10 wafers shown under its parent's name still counts 10.
  table.wafer_qty_.push_back(lot.GetQuantity());
  table.start_process_time_.push_back(end_time_text_);
  // This branch and the code after it must push the same six columns. The -1.0 cannot be mistaken
  // for a real time, since PositiveMinutes never returns less than 0.
  if (equipment == nullptr) {
    table.setup_time_mins_.push_back(-1.0);
    table.process_time_mins_.push_back(-1.0);
    table.interval_time_mins_.push_back(-1.0);
    table.eq_name_.emplace_back();
    table.queue_eq_count_.push_back(factory_.GetLotRankedCount(&lot));
    table.exist_faster_eq_.push_back(false);
    return;
  }
  // The setup time is for changing from what the equipment is set to now to what the step needs,
  // so the same lot can show different values as the equipment's setup changes.
  const Setup* current_setup = model_.GetSetup(factory_.GetEquipmentSetupId(equipment));
  const Setup* step_setup = step != nullptr ? step->GetSetup() : nullptr;
  const ProcessTimeQuery times(model_);
  table.setup_time_mins_.push_back(PositiveMinutes(
      equipment->GetSetupTime(current_setup, step_setup, model_.GetDefaultSetup())));
  table.process_time_mins_.push_back(
      PositiveMinutes(times.GetProcessTime(lot, *equipment, factory_, true)));
  table.interval_time_mins_.push_back(
      PositiveMinutes(times.GetIntervalTime(lot, *equipment, &factory_, true)));
  table.eq_name_.push_back(equipment->GetName());
  table.queue_eq_count_.push_back(factory_.GetLotRankedCount(&lot));
  table.exist_faster_eq_.push_back(factory_.HasFasterEquipment(&lot, equipment));
}

void QueueLotRows::AppendWip(QueueLot& table, const Lot& lot) const {
  const Step* step = model_.GetStep(lot.GetStepId());
  AppendCommon(table, lot, step);
  table.lot_id_.push_back(lot.GetId());
  table.lot_name_.push_back(lot.GetName());
  table.start_process_time_.push_back(FormatTimeUtc(lot.GetProcessStartTime()));
  // These constants only keep the columns equally long; they are not measured times or counts.
  table.setup_time_mins_.push_back(0.0);
  table.process_time_mins_.push_back(0.0);
  table.interval_time_mins_.push_back(0.0);
  table.eq_name_.push_back(RecordName(factory_.GetLotEquipment(&lot)));
  table.queue_eq_count_.push_back(0);
  table.exist_faster_eq_.push_back(false);
  table.current_stage_.push_back(RecordName(step != nullptr ? step->GetStage() : nullptr));
  AppendReturnPoint(table, lot);
  // The wafer quantity is pushed in this call, not above, because it depends on the lot's open
  // splits.
  AppendSplits(table, lot);
}

void QueueLotRows::AppendReturnPoint(QueueLot& table, const Lot& lot) const {
  const Lot::ReturnStep back = lot.GetReturnStep();
  // A negative id means there is no return point. Route and step are tested separately, so either
  // can be blank by itself.
  const Step* step = back.step_id >= 0 ? model_.GetStep(back.step_id) : nullptr;
  table.return_route_.push_back(back.route_id >= 0 ? RecordName(model_.RouteAt(back.route_id))
                                                   : std::string());
  // Only one link is followed here, unlike in AppendCommon: a step S under G gives G with sub-step
  // S, while a step without a group step gives its own name and an empty sub-step.
  table.return_step_.push_back(RecordName(GroupStepOrSelf(step)));
  table.return_sub_step_.push_back(
      step != nullptr && step->GetGroupStep() != nullptr ? step->GetName() : std::string());
}

// Works in two passes over the open splits: the first settles which rule names the steps, the
// second adds up the wafers of the others. A lot with no open split of its own keeps its plain
// quantity, zero split quantities and empty step names.
void QueueLotRows::AppendSplits(QueueLot& table, const Lot& lot) const {
  // The last open split that the lot itself made names the steps; the
  // wafers of its other open splits count into the quantity.
  const std::set<int> applied = lot.GetSplitRuleIds();
  const std::vector<int> open = lot.GetMergeList();
  int quantity = lot.GetQuantity();
  int parent_split = 0;
  int child_split = 0;
  const SplitRule* rule = nullptr;
  const Step* split_step = nullptr;
  const Step* split_substep = nullptr;
  const Step* merge_step = nullptr;
  const Step* merge_substep = nullptr;
  for (int id : open) {
    // Each match overwrites the rule and step names of the one before, so the order of the merge
    // list decides which split is shown.
    if (applied.count(id) == 0) continue;
    rule = model_.GetSplitRule(id);
    child_split = lot.GetChildSplitQty(id);
    if (child_split == 0) parent_split = lot.GetParentSplitQty(id);
    split_substep = GroupStepOrSelf(rule != nullptr ? rule->GetSplitStep() : nullptr);
    split_step = GroupStepOrSelf(split_substep);
    merge_substep = GroupStepOrSelf(rule != nullptr ? rule->GetMergeStep() : nullptr);
    merge_step = GroupStepOrSelf(merge_substep);
  }
  if (rule != nullptr) {
    for (int id : open) {
      // Rules are compared, not ids, and splits the lot did not make itself count here as well.
      // With 10 wafers, open splits 3 and 7 and only 7 its own, split 3 having a child quantity of
      // 0 and a parent quantity of 15, the row shows 25.
      if (model_.GetSplitRule(id) == rule) continue;
      const int child = lot.GetChildSplitQty(id);
      quantity += child != 0 ? child : lot.GetParentSplitQty(id);
      // Each other open split lifts the merge step one group level further, until a step without a
      // group step is reached. The merge sub-step stays as the first pass set it.
      if (merge_step != nullptr && merge_step->GetGroupStep() != nullptr) {
        merge_step = merge_step->GetGroupStep();
      }
    }
  }
  table.wafer_qty_.push_back(quantity);
  table.parent_split_wafer_qty_.push_back(parent_split);
  table.child_split_wafer_qty_.push_back(child_split);
  table.split_step_.push_back(RecordName(split_step));
  // Unlike the sub-step in AppendCommon, this cell is not blanked when it equals the step: a split
  // step without a group step appears in both columns.
  table.split_substep_.push_back(RecordName(split_substep));
  table.merge_step_.push_back(RecordName(merge_step));
  table.merge_substep_.push_back(RecordName(merge_substep));
}
