// The statistics records an equipment writes (Machine's record writers).
// Every writer fills one StatRecord from the lot, its step and route, the
// equipment and its arguments, and hands it to the trace manager; a missing
// object leaves its fields at the record's defaults.
#include <array>

#include "equipment/Machine.h"
#include "factory/FactoryState.h"
#include "model/AlternativeOption.h"
#include "model/BranchOption.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/EquipmentCounter.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Kanban.h"
#include "model/LithoCluster.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Operation.h"
#include "model/OperatorGroup.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/ProductGroup.h"
#include "model/Recipe.h"
#include "model/Reticle.h"
#include "model/Route.h"
#include "model/RuleAttribute.h"
#include "model/RuleAttributeStore.h"
#include "model/Setup.h"
#include "model/Shift.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "model/Workcenter.h"
#include "stats/StatRecord.h"
#include "stats/TraceManager.h"
#include "services/OperatorPool.h"
#include "model/RecordId.h"
#include "kernel/SimEvent.h"

namespace {

// Processor types of the batch equipment models.
bool IsBatchProcessor(const Equipment* equipment) {
  return equipment->GetProcessorType() == 3 || equipment->GetProcessorType() == 5;
}

}  // namespace

// Kind 2 has no case of its own: it takes the default, as does a negative or unknown kind, and
// counts as unscheduled. Kind 4 gets the setup toggle type here, while RecordEquipmentEvent turns
// the same kind into the idle toggle types.
StatEventType Machine::DownKindStatType(int down_kind) {
  switch (down_kind) {
    case 0:
      return StatEventType::SCHEDULED_DOWN_EVENT;
    case 1:
      return StatEventType::ENGINEERING_DOWN_EVENT;
    case 3:
      return StatEventType::NST_DOWN_EVENT;
    case 4:
      return StatEventType::TOGGLE_SETUP_DOWN_EVENT;
    default:
      return StatEventType::UNSCHEDULED_DOWN_EVENT;
  }
}

// Copies what the writers would otherwise look up again for every record. It is a snapshot:
// chambers, fab, litho cluster or trace window changed later do not show in the records until this
// runs again. The method is const although it fills record_facts_, because const writers depend on
// it.
void Machine::TakeRecordFacts() const {
  RecordFacts& facts = record_facts_;
  facts.has_chambers = !equipment_->ViewChambers().empty();
  facts.fab_id = IdOrNone(equipment_->GetFab());
  facts.litho_cluster_id = IdOrNone(equipment_->GetLithoCluster());
  facts.trace_start = services_.model->GetTraceStart();
  facts.trace_end = services_.model->GetTraceEnd();
  facts.taken = true;
}

// The common end of the writers: they fill their fields first and call this last. None of them
// touches or frees the record afterwards, so a new writer must not use its pointer after this call
// either.
void Machine::FinishRecord(StatRecord* record, StatEventType type, int64_t time,
                           bool read_part_only) const {
  const RecordFacts& facts = RecordFactsOf();
  if (!read_part_only) record->StampSystemTime();
  record->type_ = type;
  record->time_ = time;
  // Judged by the time given, not by the current simulation time, so a record written for another
  // instant, such as a process start passed in by the caller, falls in or out of the trace window
  // by that instant.
  record->in_trace_window_ = StatRecord::IsInTraceWindow(time, facts.trace_start, facts.trace_end);
  TraceManager::GetInstance().SubmitStatRecord(record);
}

// The id follows the equipment passed, and a null one gives the "none" id. Fab and litho cluster
// come from the kept facts of this machine, whichever equipment is passed.
void Machine::FillEquipmentFields(StatRecord& record, const Equipment* equipment,
                                  bool read_part_only) const {
  record.eqpt_id_ = equipment == equipment_ ? equipment_id_ : IdOrNone(equipment);
  if (read_part_only) return;
  const RecordFacts& facts = RecordFactsOf();
  record.eqpt_fab_id_ = facts.fab_id;
  record.litho_cluster_id_ = facts.litho_cluster_id;
}

// Chamber positions count from 1 and the record's slots from 0, so position 1 fills slot 0. A
// position of 0 or below, or above STAT_RECORD_CHAMBER_COUNT, has no slot and leaves the record as
// it is.
void Machine::FillChamber(StatRecord& record, const Chamber* chamber) {
  if (chamber == nullptr) return;
  const int position = chamber->GetPosition();
  if (position >= 1 && position <= STAT_RECORD_CHAMBER_COUNT) {
    record.chamber_ids_.Set(static_cast<size_t>(position - 1), chamber->GetId());
  }
}

void Machine::FillMaskChambers(StatRecord& record, const Equipment* equipment,
                               const std::string& mask) const {
  // Most equipment has no chambers: nothing to read in the mask then. The
  // writers pass this machine's equipment, whose answer is kept.
  if (equipment == nullptr) return;
  const bool has_chambers = equipment == equipment_ ? RecordFactsOf().has_chambers
                                                    : !equipment->ViewChambers().empty();
  if (!has_chambers || mask == kNoChamberMask) return;
  // The slots are taken out, changed and put back as a whole. Ids already there, such as the one
  // FillChamber set just before in RecordLotEvent, stay wherever the mask adds nothing.
  StatChamberSlots::Slots slots = record.chamber_ids_.View();
  for (const Chamber* chamber : equipment->ViewChambers()) {
    if (chamber == nullptr) continue;
    const int position = chamber->GetPosition();
    // Character position - 1 of the mask stands for the chamber at that position. With the mask
    // "101" the chambers at positions 1 and 3 are entered, and one at position 4 is passed over
    // because the mask is too short. The size test must come before the indexing.
    if (position >= 1 && position <= STAT_RECORD_CHAMBER_COUNT &&
        static_cast<size_t>(position) <= mask.size() && mask[position - 1] == '1') {
      slots[static_cast<size_t>(position - 1)] = chamber->GetId();
    }
  }
  record.chamber_ids_.Assign(slots);
}

// Values that belong to the lot itself and not to its step, product or route. NewLotRecord
// therefore writes them again over a copied step part, which may have been filled from another lot
// with the same key.
void Machine::FillLotOwnFields(StatRecord& r, const Lot* lot, const ModelData& model,
                               bool read_part_only) {
  r.lot_id_ = lot->GetId();
  r.lot_name_id_ = model.GetLotNumber(*lot, LOT_NAME);
  r.wafer_qty_ = lot->GetQuantity();
  if (read_part_only) return;
  r.total_wafer_qty_ = lot->GetWaferCount();
  r.product_chain_id_ = lot->GetProductChainId();
}

// Fills the lot, product, route and step columns without the step part cache. The kanban and
// workload writers call it directly, and FillStepPart uses it as the first half of a cached part.
// An unknown route, product or step skips just its own fields.
void Machine::FillLotBlock(StatRecord& r, const Lot* lot) {
  const ModelData& model = *ModelData::GetInstance();
  FillLotOwnFields(r, lot, model);
  r.product_id_ = lot->GetProductId();
  r.route_id_ = lot->GetRouteId();
  // This is the fab of the lot's route. The fab of the equipment goes to eqpt_fab_id_ in
  // FillEquipmentFields, and the two can differ.
  if (const Route* route = model.RouteAt(lot->GetRouteId())) {
    r.fab_id_ = IdOrNone(route->GetFab());
  }
  if (const Product* product = model.GetProduct(lot->GetProductId())) {
    r.return_product_ = product->IsReturnProduct();
    r.product_non_option_step_count_ = product->GetNonOptionalSteps();
    r.total_raw_process_time_ = product->GetTotalRawProcessTime();
  }
  const Step* step = model.GetStep(lot->GetStepId());
  // Product and route fields are already in place here, so a lot without a known step still gives
  // a record with those filled.
  if (step == nullptr) return;
  r.recipe_id_ = IdOrNone(step->GetRecipe());
  r.eqpt_group_id_ = IdOrNone(step->GetEquipmentGroup());
  r.stage_id_ = IdOrNone(step->GetStage());
  r.optional_step_ = step->IsOptional();
  r.non_valid_step_ = step->IsNotValid();
  r.sps_main_flag_ = step->IsMain();
  r.is_litho_flag_ = step->IsLitho();
  r.step_seq_nr_ = step->GetOperationSeqNr();

  // The step and the group steps above it: at most three levels, lowest
  // first. The lowest is the alternative step (the table's ALTERNATIVE_NO),
  // the one above it the route step (SUB_STEP), the top the STEP itself, so
  // that the SubStep and AltStep columns show what the table named.
  const Step* middle = step->GetGroupStep();
  const Step* top = middle != nullptr ? middle->GetGroupStep() : nullptr;
  // For example, a step 30 under group step 20 under top step 10 gives alt_step_id_ 30,
  // sub_step_id_ 20 and step_id_ 10. A step 10 without a group gives step_id_ 10 and leaves the
  // other two at their defaults.
  if (middle == nullptr) {
    r.step_id_ = step->GetId();
  } else if (top == nullptr) {
    // With two levels the depth alone does not tell which column the lower step belongs to, so its
    // type decides: kSubStep goes to the alternative column, every other type to the sub-step
    // column.
    if (step->GetStepType() == Step::kSubStep) {
      r.alt_step_id_ = step->GetId();
    } else {
      r.sub_step_id_ = step->GetId();
    }
    r.step_id_ = middle->GetId();
  } else {
    r.alt_step_id_ = step->GetId();
    r.sub_step_id_ = middle->GetId();
    r.step_id_ = top->GetId();
  }
}

// Builds a lot's record from a copy of the part shared by lots with the same step, product, route
// and lot type, then lays the lot's own values over it. The caller works out lot_type because it
// is part of the key, and still has to fill the equipment and event fields.
StatRecord* Machine::NewLotRecord(const Lot* lot, int32_t lot_type, bool read_part_only) {
  // If no cache has been given to this machine, it makes one at the first lot record and owns it
  // through own_record_parts_. record_parts_ is a plain pointer used in both cases.
  if (record_parts_ == nullptr) {
    own_record_parts_ = std::make_unique<LotRecordCache>();
    record_parts_ = own_record_parts_.get();
  }
  // Whatever FillStepPart writes has to follow from these four values or be overwritten below. A
  // new field that depends on anything else, such as the lot's reticle, belongs in FillLotMoment;
  // in the shared part it would show one lot's value on another lot's records.
  const LotRecordCache::Key key{lot->GetStepId(), lot->GetProductId(), lot->GetRouteId(),
                                lot_type};
  StatRecord* r = record_parts_->NewCopy(
      key, [&](StatRecord& fresh) { FillStepPart(fresh, lot, lot_type, *services_.model); },
      read_part_only);
  // These two calls must come after the copy: the part carries the id, name and quantity of the
  // lot it was filled from.
  FillLotOwnFields(*r, lot, *services_.model, read_part_only);
  FillLotMoment(*r, lot, read_part_only);
  return r;
}

// Values that can change while the lot stays at the same step, or differ between lots sharing a
// step part. They are read afresh for each record for that reason.
void Machine::FillLotMoment(StatRecord& r, const Lot* lot, bool read_part_only) const {
  const ModelData& model = *services_.model;
  r.fab_due_date_ = lot->GetDueDate();
  r.dispatch_filter_ = lot->GetPushPullMarker() ? 1 : 0;
  r.reticle_id_ = lot->GetReticleId();
  if (read_part_only) return;
  // A negative reticle id means the lot has none, so the model is not asked. Otherwise the
  // remaining quantity is the reticle's total less its present users: 3 reticles with 2 users
  // leave 1.
  if (const Reticle* reticle = r.reticle_id_ >= 0 ? model.GetReticle(r.reticle_id_) : nullptr) {
    r.reticle_remaining_qty_ = reticle->GetQuantity() -
                               static_cast<int32_t>(services_.factory->CountReticleUsers(reticle));
  }
}

// Runs for a fresh cache part, with whichever lot asked for it. Lot-specific fields written by
// FillLotBlock are then replaced in NewLotRecord.
void Machine::FillStepPart(StatRecord& r, const Lot* lot, int32_t lot_type,
                           const ModelData& model) {
  FillLotBlock(r, lot);
  FillStepFields(r, lot, lot_type, model);
}

// The second half of a step part: the step columns that FillLotBlock does not write. Records made
// from FillLotBlock alone, as for kanban and workload, lack them unless their writer adds them.
void Machine::FillStepFields(StatRecord& r, const Lot* lot, int32_t lot_type,
                             const ModelData& model) {
  const Step* step = model.GetStep(lot->GetStepId());
  if (step == nullptr) return;
  // Kept beside the part (LotRecordCache::StepTargetMins), for the group's
  // records.
  r.step_target_mins_ = step->GetOdd();
  r.setup_id_ = IdOrNone(step->GetSetup());
  r.mask_layer_ = step->GetMaskLayer();
  r.litho_cluster_step_ = step->GetLithoClusterOrder();
  if (const BranchOption* option = step->GetBranchOption()) {
    r.branch_option_id_ = option->GetId();
    r.branch_group_id_ = IdOrNone(option->GetGroupStep());
  }
  if (const AlternativeOption* option = step->GetAlternativeOption()) {
    r.alt_option_id_ = option->GetId();
    r.alt_group_id_ = IdOrNone(option->GetGroupStep());
  }

  FillStatVariables(r, lot, lot_type, *step, model);
  r.work_center_id_ = IdOrNone(step->GetWorkcenter());
  r.next_work_center_id_ = IdOrNone(step->GetNextWorkcenter());
}

// Statistic-variable values: the step's own, else what the model keeps for
// the lot type (slot 2), the product, route and top step (slot 3) and the
// product and group (slot 4).
void Machine::FillStatVariables(StatRecord& r, const Lot* lot, int32_t lot_type, const Step& step,
                                const ModelData& model) {
  const Product* product = model.GetProduct(lot->GetProductId());
  const Route* route = model.RouteAt(lot->GetRouteId());
  // May be null, in which case the step itself serves as the key for the slot 3 lookup below.
  const Step* top = step.GetTopGroupStep();
  const std::array<Operation*, Step::kOperationSlotCount> slots = step.GetOperationSlots();
  // The slot numbers above count from 1 and this array from 0, so slot 2 is values[1]. Slot 1 has
  // no fallback: if the step has no value there, stat_var_1_id_ says none. A value of the step
  // itself is never replaced by the model's.
  const Operation* values[4] = {slots[0], slots[1], slots[2], slots[3]};
  if (values[1] == nullptr) {
    values[1] = model.FindOperationForLotType(lot_type, &step);
  }
  if (values[2] == nullptr) values[2] = model.FindStepEntry(route, product, top ? top : &step);
  if (values[3] == nullptr) values[3] = model.FindGroupEntry(product, step.GetEquipmentGroup());
  r.stat_var_1_id_ = IdOrNone(values[0]);
  r.stat_var_2_id_ = IdOrNone(values[1]);
  r.stat_var_3_id_ = IdOrNone(values[2]);
  r.stat_var_product_eg_id_ = IdOrNone(values[3]);
}

// Writes a record holding little more than ids, for events whose consumers need nothing else. It
// does not ask whether the event is wanted, so the caller has to settle that first, as
// RecordLotEvent does. The two reference arguments land in down_id_ and batch_id_, the same fields
// as in the full record.
void Machine::RecordKeys(StatEventType type, int64_t time, int32_t lot_id, int32_t setup_id,
                         int32_t reference_id, int32_t reference_int,
                         const Equipment* equipment) {
  const bool read_part_only = TraceManager::GetInstance().RecordReadPartOnly(type);
  StatRecord* key = StatRecord::New(read_part_only);
  key->lot_id_ = lot_id;
  key->setup_id_ = setup_id;
  key->down_id_ = reference_id;
  key->batch_id_ = reference_int;
  key->eqpt_id_ = IdOrNone(equipment);
  FinishRecord(key, type, time, read_part_only);
}

// False covers two cases, an event nobody needs and one that needs its whole record, so it cannot
// serve as a test for whether to write at all.
bool Machine::RecordsKeysOnly(StatEventType type) const {
  return TraceManager::GetInstance().RecordNeed(type) == StatRecordDemand::Need::kKey;
}

// The general writer for lot events. The demand for the type picks one of three ways: nothing, the
// short record of RecordKeys, or the full record. Any pointer argument may be null and then leaves
// its fields out; StartLotProcess, for instance, passes -1 for both references, no chamber, shift
// or operators, and the time window as extra.
void Machine::RecordLotEvent(int32_t reference_id, int32_t reference_int, const Lot* lot,
                             int32_t parent_lot_id, const Equipment* equipment,
                             const Chamber* chamber, const std::string& mask, const Shift* shift,
                             const OperatorGroup* operator_group, int32_t operator_count,
                             StatEventType type, int64_t time, const TimeWindow* extra) {
  const TraceManager& trace = TraceManager::GetInstance();
  const StatRecordDemand::Need need = trace.RecordNeed(type);
  // Leaves before any lookup or allocation, which keeps unwanted events cheap.
  if (need == StatRecordDemand::Need::kNone) return;
  const bool read_part_only = trace.RecordReadPartOnly(type);
  if (need == StatRecordDemand::Need::kKey) {
    // Without a lot both ids stay -1.
    int32_t lot_id = -1;
    int32_t setup_id = -1;
    if (lot != nullptr) {
      lot_id = lot->GetId();
      // As the whole record carries it: the setup of the lot's step.
      if (const Step* step = services_.model->GetStep(lot->GetStepId()))
        setup_id = IdOrNone(step->GetSetup());
    }
    RecordKeys(type, time, lot_id, setup_id, reference_id, reference_int, equipment);
    return;
  }
  StatRecord* r;
  if (lot != nullptr) {
    const int32_t lot_type = services_.model->GetLotNumber(*lot, LOT_TYPE_NAME);
    r = NewLotRecord(lot, lot_type, read_part_only);
    // Filling the step part uses the lot type as a key but does not write it to the record, so it
    // is set here along with the lot's weight.
    r->lot_type_id_ = lot_type;
    r->lot_weight_ = lot->GetStatisticsWeight();
    // A split-off lot enters the rolling statistics through this record,
    // which registers it, and so its product, under the groups it carries.
    if (type == StatEventType::PERMANENT_LOT_SPLIT_EVENT) {
      if (const Product* product = services_.model->GetProduct(lot->GetProductId())) {
        r->product_group_id_ = IdOrNone(product->GetProductGroup(0));
        r->product_group_2_id_ = IdOrNone(product->GetProductGroup(1));
      }
    }
  } else {
    r = StatRecord::New(read_part_only);
  }
  r->down_id_ = reference_id;
  r->batch_id_ = reference_int;
  r->parent_lot_id_ = parent_lot_id;
  FillEquipmentFields(*r, equipment, read_part_only);
  // A group marked as "no operator" counts as no group at all. The shift is entered only together
  // with a real group, and the remaining quantity is what the pool has at the moment of writing,
  // even if the time passed is another one.
  if (operator_group != nullptr && !operator_group->IsNoOperator()) {
    r->operator_group_id_ = operator_group->GetId();
    r->remaining_operator_qty_ = services_.operators->GetOperatorAvailable(operator_group);
    r->operator_qty_ = operator_count;
    if (shift != nullptr && !read_part_only) r->shift_id_ = shift->GetId();
  }
  if (extra != nullptr) {
    r->time_window_id_ = extra->GetId();
    if (!read_part_only) {
      r->tw_constraint_ = extra->GetTimeConstraint();
      // The first trigger time, or the constraint when there is none.
      r->tw_trigger_ = extra->GetTriggerTime(0);
      r->tw_priority_ = extra->GetPriority();
    }
  }
  // The single chamber goes in first and the mask adds to it. With a chamber at position 2 and the
  // mask "100", slots 0 and 1 are both filled.
  FillChamber(*r, chamber);
  FillMaskChambers(*r, equipment_, mask);
  // When dispatch_records_ is holding something, this machine's own operator wait record picks up
  // the queue length for that time. A negative answer means there is none and leaves
  // counter_value_ alone, while 0 is a real length and is written.
  if (type == StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT && r->eqpt_id_ == equipment_id_ &&
      dispatch_records_.IsHolding()) {
    const int32_t queue_length = dispatch_records_.TakeForQueueEnd(time);
    if (queue_length >= 0) r->counter_value_ = queue_length;
  }
  FinishRecord(r, type, time, read_part_only);
}

// Works from the ids stored in the event data and never touches a Lot, so the lot need not be at
// hand when its operators are released. The booking key travels in down_id_.
void Machine::RecordOperatorRelease(const ReleaseOperatorData& data, int64_t time) {
  constexpr StatEventType kType = StatEventType::RELEASE_OPERATOR_EVENT;
  const TraceManager& trace = TraceManager::GetInstance();
  if (trace.RecordNeed(kType) == StatRecordDemand::Need::kNone) return;
  const bool read_part_only = trace.RecordReadPartOnly(kType);
  StatRecord* r = StatRecord::New(read_part_only);
  r->lot_id_ = data.recordLotId;
  r->batch_id_ = data.recordBatchId;
  r->down_id_ = data.bookingKey;
  FillEquipmentFields(*r, equipment_, read_part_only);
  const OperatorGroup* group = data.group;
  if (group != nullptr && !group->IsNoOperator()) {
    r->operator_group_id_ = group->GetId();
    r->remaining_operator_qty_ = services_.operators->GetOperatorAvailable(group);
    r->operator_qty_ = data.operatorCount;
    // The cast below relies on shiftData pointing to a Shift; whoever fills the release data has
    // to keep to that.
    if (data.shiftData != nullptr && !read_part_only)
      r->shift_id_ = static_cast<const Shift*>(data.shiftData)->GetId();
  }
  FinishRecord(r, kType, time, read_part_only);
}

// Writer for process steps of a lot or batch: value goes to thp_ and second_value to
// resume_remaining_pct_. A time of 60 or less is replaced by the current simulation time, so 0
// becomes now while 61 is kept. A null lot gives a record with equipment and batch data only.
void Machine::RecordLotProcessEvent(const Lot* lot, int32_t reference_int, StatEventType type,
                                    const std::string& mask, double value, double second_value,
                                    int64_t time, int32_t batch_count) {
  const TraceManager& trace = TraceManager::GetInstance();
  if (!trace.WantsRecord(type)) return;
  const bool read_part_only = trace.RecordReadPartOnly(type);
  // Small times are placeholders of the callers for "now".
  if (time <= 60) time = GetSimTime();
  StatRecord* r;
  if (lot != nullptr) {
    r = NewLotRecord(lot, services_.model->GetLotNumber(*lot, LOT_TYPE_NAME), read_part_only);
  } else {
    r = StatRecord::New(read_part_only);
  }
  // The event carries no operators or shift, so these fields are set to -1 explicitly and do not
  // depend on what the new record holds.
  r->operator_group_id_ = -1;
  r->operator_qty_ = -1;
  r->remaining_operator_qty_ = -1;
  r->batch_id_ = reference_int;
  r->thp_ = value;
  if (!read_part_only) {
    r->shift_id_ = -1;
    // A batch count means something only with a batch reference. RecordLotRejoin passes -1 as the
    // reference and 0 as the count, and the record then shows -1, not an empty batch.
    r->number_of_batch_ = reference_int != -1 ? batch_count : -1;
    r->resume_remaining_pct_ = second_value;
  }
  FillEquipmentFields(*r, equipment_, read_part_only);
  if (IsBatchProcessor(equipment_)) {
    r->batch_wl_type_ = equipment_->GetBatchSizeType();
    const ModelData& model = *services_.model;
    // 0 stands for "not found yet". A positive limit from the rule attribute valid for this lot
    // now wins; a missing attribute or a limit of 0 or less falls through to the equipment's own
    // maximum for the step's batch setup. Without a lot the equipment is asked with a null setup.
    int32_t max_batch = 0;
    if (lot != nullptr) {
      const RuleAttribute* attribute =
          model.GetRuleAttributeStore().FindRuleAttribute(*lot, equipment_, GetSimTime());
      if (attribute != nullptr) max_batch = attribute->GetMaxLots();
    }
    if (max_batch <= 0) {
      const Step* step = lot != nullptr ? model.GetStep(lot->GetStepId()) : nullptr;
      max_batch = equipment_->GetMaxBatchSize(model, step ? step->GetBatchSetup() : nullptr);
    }
    r->max_lot_in_batch_ = max_batch;
  }
  FillMaskChambers(*r, equipment_, mask);
  FinishRecord(r, type, time, read_part_only);
}

// Writes down, up and similar equipment events at the current simulation time. The group id comes
// from the caller and is not derived from the equipment.
void Machine::RecordEquipmentEvent(int32_t down_id, const Equipment* equipment, int32_t group_id,
                                   const Chamber* chamber, StatEventType type, int32_t down_kind,
                                   const std::string& text, double value) {
  // The type is changed before the demand is asked, so that the question concerns the type really
  // written. Other types pass unchanged, and down_type_ still shows kind 4.
  if (down_kind == 4) {
    if (type == StatEventType::MACH_DOWN_EVENT) type = StatEventType::TOGGLE_START_IDLE_EVENT;
    if (type == StatEventType::MACH_UP_EVENT) type = StatEventType::TOGGLE_END_IDLE_EVENT;
  }
  if (!TraceManager::GetInstance().WantsRecord(type)) return;
  auto* r = new StatRecord();
  r->down_id_ = down_id;
  FillEquipmentFields(*r, equipment);
  r->eqpt_group_id_ = group_id;
  r->down_type_ = down_kind;
  r->counter_name_ = text;
  r->thp_ = value;
  FillChamber(*r, chamber);
  FinishRecord(r, type, GetSimTime());
}

// The counter is optional. If it names an equipment, the record is entered under that one,
// otherwise under this machine; value is written in either case.
void Machine::RecordSetupEvent(const Recipe* recipe, StatEventType type,
                               const EquipmentCounter* counter, double value) {
  if (!TraceManager::GetInstance().WantsRecord(type)) return;
  auto* r = new StatRecord();
  r->recipe_id_ = IdOrNone(recipe);
  const Equipment* equipment = counter != nullptr && counter->GetEquipment() != nullptr
                                   ? counter->GetEquipment()
                                   : equipment_;
  FillEquipmentFields(*r, equipment);
  if (counter != nullptr) {
    r->counter_name_.Point(counter->GetName());  // the model's counter lives through the run
    FillChamber(*r, counter->GetChamber());
  }
  r->counter_value_ = value;
  FinishRecord(r, type, GetSimTime());
}

// An event without a lot is dropped, unlike in the other lot writers, which then write a record
// without lot fields.
void Machine::RecordKanbanEvent(const Lot* lot, StatEventType type, const Kanban* kanban,
                                int32_t free_slots) {
  if (lot == nullptr || !TraceManager::GetInstance().WantsRecord(type)) return;
  auto* r = new StatRecord();
  FillLotBlock(*r, lot);
  // FillLotBlock does not write the mask layer, so it is added here.
  if (const Step* step = services_.model->GetStep(lot->GetStepId())) {
    r->mask_layer_ = step->GetMaskLayer();
  }
  FillEquipmentFields(*r, equipment_);
  r->kanban_id_ = IdOrNone(kanban);
  r->kanban_qty_ = free_slots;
  FinishRecord(r, type, GetSimTime());
}

void Machine::RecordScrap(const Lot* lot, int32_t wafers) {
  if (!TraceManager::GetInstance().WantsRecord(StatEventType::LOT_SCRAP_EVENT)) return;
  // The lot is still at the step it was unloaded from: the record carries
  // that step's part (statistic-variable values and work centre with it),
  // as the unload record just before it did, so that every collector of
  // the step sees the scrap.
  StatRecord* r = lot != nullptr
                      ? NewLotRecord(lot, services_.model->GetLotNumber(*lot, LOT_TYPE_NAME), false)
                      : new StatRecord();
  FillEquipmentFields(*r, equipment_);
  // Must follow NewLotRecord, which entered the lot's full quantity. For a lot of 25 with 2 wafers
  // scrapped the record shows 2, and -1 as the total.
  r->wafer_qty_ = wafers;
  r->total_wafer_qty_ = -1;
  FinishRecord(r, StatEventType::LOT_SCRAP_EVENT, GetSimTime());
}

// The group whose workload is taken off has its own field, because it need not be the group of the
// lot's present step that FillLotBlock puts in eqpt_group_id_.
void Machine::RecordWorkload(const Lot* lot, double workload,
                             const EquipmentGroup* workload_group) {
  if (!TraceManager::GetInstance().WantsRecord(StatEventType::REMOVE_WORKLOAD_EVENT)) return;
  auto* r = new StatRecord();
  if (lot != nullptr) FillLotBlock(*r, lot);
  FillEquipmentFields(*r, equipment_);
  r->workload_eqpt_group_id_ = IdOrNone(workload_group);
  r->workload_ = workload;
  FinishRecord(r, StatEventType::REMOVE_WORKLOAD_EVENT, GetSimTime());
}

// Does not check the demand: each call submits a record, so the caller decides whether one is
// wanted. The queue length goes to counter_value_, the same field RecordLotEvent uses for a held
// one.
void Machine::RecordDispatchCalc(int32_t queue_length, int64_t time) {
  constexpr StatEventType kType = StatEventType::START_DISPATCH_CALC_EVENT;
  const bool read_part_only = TraceManager::GetInstance().RecordReadPartOnly(kType);
  StatRecord* r = StatRecord::New(read_part_only);
  r->counter_value_ = queue_length;
  r->eqpt_id_ = equipment_id_;
  if (!read_part_only) r->litho_cluster_id_ = RecordFactsOf().litho_cluster_id;
  FinishRecord(r, kType, time, read_part_only);
}
