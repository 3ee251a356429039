// LotRelease: the object, its event frame, the route walks shared by every
// kind of release and the statistics records.
#include "control/LotRelease.h"

#include <cinttypes>

#include "control/MachineSet.h"
#include "control/LotRouter.h"
#include "equipment/Machine.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/AlternativeOption.h"
#include "model/BranchOption.h"
#include "model/Distribution.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Kanban.h"
#include "model/Lot.h"
#include "model/LotAttributeTable.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/RandomVariable.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "model/WaferStart.h"
#include "model/WipLot.h"
#include "model/Workcenter.h"
#include "stats/StatRecord.h"
#include "stats/TraceManager.h"
#include "services/EventFrame.h"
#include "services/ObjectDirectory.h"
#include "services/LotEventRegistry.h"
#include "model/RecordId.h"
#include "model/RouteStretch.h"

int64_t LotRelease::Now() { return FactoryState::Get()->GetNow(); }

// The cast truncates towards zero: 2.9 gives 2 and -2.9 gives -2.
int64_t LotRelease::ToSeconds(double seconds) {
  constexpr double kLimit = 1.0e15;
  // The comparisons are negated so that NaN, which fails every comparison, is caught here and
  // becomes -1e15 instead of reaching the cast, where its result would be undefined.
  if (!(seconds > -kLimit)) return static_cast<int64_t>(-kLimit);
  if (!(seconds < kLimit)) return static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(seconds);
}

LotRelease::LotRelease(const RunServices& services) : services_(services) {
  ModelData& model = *services_.model;
  // Each purpose draws from its own engine, so an extra draw for one does not shift the sequence
  // of another.
  sampling_.Attach(model, "LotRelease", "Sampling");
  alternative_step_.Attach(model, "LotRelease", "AlternativeStep");
  release_.Attach(model, "LotRelease", "Release");
  due_date_factor_.Attach(model, "LotRelease", "DueDateFactor");
}

LotRelease::~LotRelease() = default;

int LotRelease::GetPendingReleaseCount(const Product* product) const {
  if (product == nullptr) return 0;
  // Uses find rather than operator[], so asking about an unknown product gives 0 without adding an
  // entry.
  auto it = pending_release_count_.find(product->GetId());
  return it == pending_release_count_.end() ? 0 : it->second;
}

size_t LotRelease::CountHeldWaferStarts(const Product* product) const {
  if (product == nullptr) return 0;
  auto it = held_wafer_starts_.find(product->GetId());
  return it == held_wafer_starts_.end() ? 0 : it->second.size();
}

bool LotRelease::HasReleaseEvent(int wafer_start_id) const {
  // The sign test must come first: a negative id cast to size_t would become a huge index. An id
  // inside the table still counts only while its reference is live.
  return wafer_start_id >= 0 &&
         static_cast<size_t>(wafer_start_id) < release_event_by_wafer_start_.size() &&
         release_event_by_wafer_start_[static_cast<size_t>(wafer_start_id)].isLive();
}

// Gives the slot itself, whether or not its reference is live; null means only that the id lies
// outside the table. The pointer goes stale if the vector is resized.
EventRef* LotRelease::FindReleaseEvent(int wafer_start_id) {
  if (wafer_start_id < 0 ||
      static_cast<size_t>(wafer_start_id) >= release_event_by_wafer_start_.size()) {
    return nullptr;
  }
  return &release_event_by_wafer_start_[static_cast<size_t>(wafer_start_id)];
}

// ---------------------------------------------------------------------------
// Event frame
// ---------------------------------------------------------------------------

SimEvent* LotRelease::CreateEvent(int type, int64_t time, int32_t target_id) {
  // LOT_TO_MACHSET_EVENT is created here but addressed to a MachineSet, which is why handleEvent
  // has no case for it.
  switch (type) {
    case RELEASE_LOT_EVENT:
    case LOT_TO_MACHSET_EVENT:
    case TIME_WINDOW_EXPIRE_EVENT:
    case REPORT_INTERVAL_END_EVENT:
      return createEvent("*DATA_ERROR* LotRelease", type, time, target_id);
    default:
      // A new event type has to be added to the cases above first, since SendToGroup uses the
      // result without a null check.
      consolePrintf("*DATA_ERROR* LotRelease::createEvent -> Unknown event type: %d\n", type);
      return nullptr;
  }
}

void LotRelease::print(std::ostream& os) const { os << "the lot release"; }

// The first event of any type ends the build phase before its handler runs, so a handler that
// calls ScheduleIntervalEvent already gets the run-time behaviour.
void LotRelease::handleEvent(SimEvent* ev) {
  const int type = static_cast<int>(ev->type);
  services_.frame->Accept(*ev, last_event_time_, "LotRelease", &event_counts_, [&] {
    return formatText("%" PRId64 ",%d, lot release etype: %d;event flow backward \n",
                      GetSimTime(), getId(), type);
  });
  // From the first event on, ticks follow their interval.
  building_ = false;
  switch (type) {
    case RELEASE_LOT_EVENT:
      ReleaseLot(ev);
      break;
    case TIME_WINDOW_EXPIRE_EVENT:
      ProcessTimeWindowExpiry(ev);
      break;
    case REPORT_INTERVAL_END_EVENT:
      ProcessIntervalEnd(ev);
      break;
    default:
      break;
  }
  // The handlers only borrow the event: it is freed here once, also for a type without a case, so
  // they must not free it themselves.
  free_event(ev, type);
}

// ---------------------------------------------------------------------------
// Route walks
// ---------------------------------------------------------------------------

Step* LotRelease::NextStepForRelease(Route* route, Step* step) {
  // The branch walk of a lot's onward move; a lot being released has no
  // lot attributes to look up yet.
  return LotRouter::FindNextStep(*services_.streams, route, step, nullptr);
}

// Appends to out and never clears it, because CollectStartSteps gathers the members of several
// heads in one list.
void LotRelease::PickMembers(Step* step, std::vector<Step*>& out) {
  const std::vector<Step*>& members = step->ViewSubSteps();
  if (members.empty()) {
    out.push_back(step);
    return;
  }
  // Without a rate choice every member is taken and no random number is used.
  if (services_.model->IsStepWithoutRateChoice(step)) {
    out.insert(out.end(), members.begin(), members.end());
    return;
  }
  // One member by rate; the last one when every earlier one is passed by.
  const double u = DrawUniform(alternative_step_.GetEngine());
  // The single draw u is compared with each member in turn, and exactly one member is appended.
  // With members A, B and C and a draw that picks B, A is passed over and B taken. A member
  // without a choice is taken as soon as it is reached, and the last one without a test.
  for (size_t i = 0; i < members.size(); ++i) {
    Step* member = members[i];
    const RandomVariable* choice = member->GetAlternativeChoice();
    const bool last = i + 1 == members.size();
    if (!last && choice != nullptr && RandomVariable::PickedBinId(choice, u) != member->GetId())
      continue;
    out.push_back(member);
    return;
  }
}

std::vector<Step*> LotRelease::CollectStartSteps(Route* route, Step* first) {
  std::vector<Step*> heads;
  if (first == nullptr) return heads;
  if (first->GetStepType() == Step::kAlternativeGroup) {
    // One draw serves all options, so options sharing a distribution agree on which of them is
    // picked. A draw per option could take several of them or none.
    const double u = DrawUniform(alternative_step_.GetEngine());
    for (const AlternativeOption* option : first->ViewAlternativeGroups()) {
      const RandomVariable* choice = option->GetChoice();
      // An option with no choice, or with a nominal value of 0 or less, is taken whatever the
      // draw, so several options may start side by side.
      const bool take = choice == nullptr || choice->GetNominalValue() <= 0.0 ||
                        RandomVariable::PickedBinId(choice, u) == option->GetId();
      if (!take) continue;
      Step* option_first = option->GetFirstStep();
      // An option without a first step adds nothing, so the returned list can be empty even for a
      // valid group.
      if (option_first == nullptr) continue;
      if (option_first->GetStepType() != Step::kInRoute) {
        failureStop("Alternative Group Option Feature conflict in wip " +
                    (route != nullptr ? route->GetName() : std::string()) + ":" +
                    first->GetName() + "\n");
      }
      heads.push_back(option_first);
    }
  } else {
    // The first step's namesakes in every option of its alternative group;
    // the step itself when no option has one.
    heads = CollectAlternativeSteps(first);
    if (heads.empty()) heads.push_back(first);
  }
  std::vector<Step*> starts;
  // Each head is expanded separately, and a head whose members are chosen by rate uses a further
  // draw, so the order of the heads affects which members are picked.
  for (Step* head : heads) PickMembers(head, starts);
  return starts;
}

void LotRelease::ApplySamplingSize(Lot* lot, const Step* step) const {
  if (step == nullptr) return;
  const ModelData& model = *services_.model;
  int size = step->GetSamplingSize();
  if (model.GetOption(OPTION_LOT_ATTRIBUTE)) {
    const int by_lot = model.GetLotAttributes().GetSamplingSize(lot->GetName(), step);
    // A lot attribute of 0 means no override: with a step size of 5, an attribute of 3 gives 3 and
    // an attribute of 0 leaves 5.
    if (by_lot != 0) size = by_lot;
  }
  lot->ReduceQuantity(size);
}

// ---------------------------------------------------------------------------
// Placing lots
// ---------------------------------------------------------------------------

void LotRelease::PlaceLot(Lot* lot, const Step* step, int64_t time) {
  // The route id is taken from the lot itself, so the lot must have its route before it is placed.
  // Recipe, group and stage are optional and go through IdOrNone.
  lot->SetPosition(lot->GetRouteId(), step->GetId(), IdOrNone(step->GetRecipe()),
                   IdOrNone(step->GetEquipmentGroup()));
  lot->SetStage(IdOrNone(step->GetStage()), time);
}

MachineSet* LotRelease::GroupSetOf(const Step* step) const {
  MachineSet* set = services_.directory->GetMachineSet(
      IdOrNone(step->GetEquipmentGroup()));  // prints "Invalid eqpt group id"
  // The stop text is empty because the lookup has already printed its message. Stopping here is
  // what lets SendToGroup use the set without a null check.
  if (set == nullptr) failureStop("");
  return set;
}

void LotRelease::SendToGroup(Lot* lot, const Step* step, int64_t time, int64_t hold) {
  MachineSet* set = GroupSetOf(step);
  SimEvent* ev = CreateEvent(LOT_TO_MACHSET_EVENT, time, set->getId());
  ev->SetLotToMachSetData(lot, hold);
  // Filed among the lot's pending events before it is queued, so that it can be found and
  // cancelled if the lot leaves the factory first.
  services_.lot_events->RegisterLotEvent(lot, ev, LOT_TO_MACHSET_EVENT);
  schedule(ev);
}

// ---------------------------------------------------------------------------
// Statistics records
// ---------------------------------------------------------------------------

namespace {

// For references that may be missing: -1 in the record stands for none.
template <class Record>
int32_t RecordId(const Record* record) {
  return record != nullptr ? static_cast<int32_t>(record->GetId()) : -1;
}

void FinishRecord(StatRecord* r, StatEventType type, int64_t time) {
  r->StampSystemTime();
  r->type_ = type;
  // The caller's time is used, not the clock, because a window of a start-of-run lot may have
  // begun earlier; the trace test follows that same time.
  r->time_ = time;
  r->in_trace_window_ = ModelData::GetInstance()->IsInTracePeriod(time);
  TraceManager::GetInstance().SubmitStatRecord(r);
}

void FillProduct(StatRecord& r, const Product* product) {
  // Without a product the product fields keep the values the record was created with.
  if (product == nullptr) return;
  r.product_id_ = product->GetId();
  r.product_group_id_ = RecordId(product->GetProductGroup(0));
  r.product_group_2_id_ = RecordId(product->GetProductGroup(1));
  r.total_mask_layers_ = product->GetTotalMaskLayers();
  r.return_product_ = product->IsReturnProduct();
  r.product_non_option_step_count_ = product->GetNonOptionalSteps();
  r.total_raw_process_time_ = product->GetTotalRawProcessTime();
}

void FillLot(StatRecord& r, const Lot* lot) {
  const ModelData& model = *ModelData::GetInstance();
  Machine::FillLotBlock(r, lot);
  if (const Step* step = model.GetStep(lot->GetStepId())) r.step_target_mins_ = step->GetOdd();
  // The parent id is written only for a lot that is a child and still has its parent; otherwise it
  // is -1.
  r.parent_lot_id_ = lot->IsChild() && lot->GetParent() != nullptr ? lot->GetParent()->GetId() : -1;
  // Must be set before FillStatVariables below, which is given this value.
  r.lot_type_id_ = model.GetLotNumber(*lot, LOT_TYPE_NAME);
  r.lot_weight_ = lot->GetStatisticsWeight();
  FillProduct(r, model.GetProduct(lot->GetProductId()));
  r.fab_due_date_ = lot->GetDueDate();
  const Step* step = model.GetStep(lot->GetStepId());
  // A lot whose step id is not in the model still gets its lot and product fields; only the
  // step-related ones below are left out.
  if (step == nullptr) return;
  r.mask_layer_ = step->GetMaskLayer();
  Machine::FillStatVariables(r, lot, r.lot_type_id_, *step, model);
  r.work_center_id_ = RecordId(step->GetWorkcenter());
  r.next_work_center_id_ = RecordId(step->GetNextWorkcenter());
}

}  // namespace

// For a lot of 25 wafers sampled down to 5, the start record shows 25, while records of other
// types keep the quantity that FillLot wrote.
void LotRelease::RecordLotEvent(const Lot* lot, StatEventType type, int64_t time) const {
  auto* r = new StatRecord();
  FillLot(*r, lot);
  // A lot sampled at its first step enters the fab with all its wafers: the
  // statistics count its start, its splits and its completion from this
  // figure, so the sample size here would lose the wafers held back.
  if (type == StatEventType::START_LOT_EVENT && lot->GetSavedQuantity() > 0)
    r->wafer_qty_ = lot->GetSavedQuantity();
  FinishRecord(r, type, time);
}

void LotRelease::RecordProductWorkload(const Product* product, StatEventType type,
                                       double current) const {
  auto* r = new StatRecord();
  FillProduct(*r, product);
  // FillProduct accepts a null product, but this line does not, so callers must pass a real one.
  r->workload_eqpt_group_id_ = IdOrNone(product->GetWorkloadGroup());
  r->workload_ = current;
  // The per-lot workload travels in the record's spare counter value.
  r->counter_value_ = product->GetWorkloadTotal();
  // Stamped with the factory clock, since a workload change can be reported while another object's
  // event is being handled.
  FinishRecord(r, type, Now());
}

void LotRelease::RecordTimeWindow(const Lot* lot, const TimeWindow* window, int priority,
                                  StatEventType type) const {
  // Uses the later of this object's clock and its last event time; a window that began at another
  // time needs the overload that takes one.
  RecordTimeWindow(lot, window, priority, type, GetSimTime());
}

void LotRelease::RecordTimeWindow(const Lot* lot, const TimeWindow* window, int priority,
                                  StatEventType type, int64_t time) const {
  auto* r = new StatRecord();
  FillLot(*r, lot);
  r->time_window_id_ = window->GetId();
  r->tw_constraint_ = window->GetTimeConstraint();
  r->tw_trigger_ = window->GetTriggerTime(0);
  r->tw_priority_ = priority;
  FinishRecord(r, type, time);
}

void LotRelease::RecordKanbanEntry(const Lot* lot, const Kanban* kanban, int32_t free_slots) const {
  auto* r = new StatRecord();
  FillLot(*r, lot);
  r->kanban_id_ = IdOrNone(kanban);
  // Holds the free slots exactly as the caller counted them, not the number of lots or the
  // capacity.
  r->kanban_qty_ = free_slots;
  FinishRecord(r, StatEventType::CONSUME_KANBAN_EVENT, Now());
}
