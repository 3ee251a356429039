// Each operation is a thin layer over the model's query objects or the
// factory state. The query objects hold only a reference to the model, so
// making one per call costs nothing. The wrapped queries already answer
// null records and ids outside their tables; what is added here is the
// answer before the entry routine has filled the pointers, and for the
// queries that take a lot by reference, a null lot.
//
// Everything stays in this one file on purpose: the executable links the
// factory library as an archive, and a plug-in can only call what the
// linker pulled in, which is every operation here once GetInstance is used.
#include "SimulatorModelAPI.h"

#include "factory/FactoryState.h"
#include "model/CycleTimeQuery.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/LotStepQuery.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "model/ProcessTimeQuery.h"
#include "model/RouteNavigator.h"
#include "model/RuleAttributeStore.h"

// The object is a function-local static: it is built on the first call, which C++ makes
// thread-safe, and each later call returns the same address. Callers share its two pointers,
// model_data_ and factory_state_, and must not delete it.
SimulatorModelAPI* SimulatorModelAPI::GetInstance() {
  static SimulatorModelAPI api;
  return &api;
}

// --- route and step position -----------------------------------------------------

std::string SimulatorModelAPI::GetStepName(int step_id) {
  // The navigator is a temporary that ends with this statement. The text is returned by value, so
  // the caller's string does not depend on it.
  return model_data_ != nullptr ? RouteNavigator(*model_data_).GetStepName(step_id) : "";
}

std::string SimulatorModelAPI::GetLotStepName(Lot* lot) {
  return model_data_ != nullptr ? RouteNavigator(*model_data_).GetLotStepName(lot) : "";
}

int SimulatorModelAPI::GetStepAhead(Lot* lot, int n) {
  // n goes to the navigator unchanged. The -1 given without a model is no usable step id, so test
  // the result before using it to look up a step.
  return model_data_ != nullptr ? RouteNavigator(*model_data_).GetNextStepId(lot, n) : -1;
}

std::string SimulatorModelAPI::GetNextStepName(Lot* lot, int n) {
  return model_data_ != nullptr ? RouteNavigator(*model_data_).GetNextStepName(lot, n) : "";
}

std::string SimulatorModelAPI::GetStageAheadName(Lot* lot, int n) {
  return model_data_ != nullptr ? RouteNavigator(*model_data_).GetStageAheadName(lot, n) : "";
}

std::string SimulatorModelAPI::GetNextStepStageName(Lot* lot) {
  return model_data_ != nullptr ? RouteNavigator(*model_data_).GetNextStepStageName(lot) : "";
}

std::string SimulatorModelAPI::GetNextStepGroupName(Lot* lot) {
  return model_data_ != nullptr ? RouteNavigator(*model_data_).GetNextStepGroupName(lot) : "";
}

void SimulatorModelAPI::GetSubStepIds(int step_id, std::vector<int>& step_ids) {
  // The caller's vector is not cleared here. Without a model it comes back exactly as it was
  // passed in, with any ids from an earlier call still in it.
  if (model_data_ != nullptr) RouteNavigator(*model_data_).GetSubStepIds(step_id, step_ids);
}

void SimulatorModelAPI::GetLotStepEquipment(Lot* lot, std::vector<Equipment*>& equipment) {
  // Both pointers are needed because the navigator takes the factory state by reference, and
  // *factory_state_ on a null pointer would be undefined. On this early return the vector keeps
  // whatever the caller had in it.
  if (model_data_ == nullptr || factory_state_ == nullptr) return;
  RouteNavigator(*model_data_).GetLotStepEquipment(lot, equipment, *factory_state_);
}

int SimulatorModelAPI::GetStepAheadEquipment(Lot* lot, int n, std::vector<Equipment*>& equipment) {
  // The navigator's own constant is returned, not a literal, so a caller can compare with
  // RouteNavigator::kNoStep here as well. The vector is left untouched in this case.
  if (model_data_ == nullptr || factory_state_ == nullptr) return RouteNavigator::kNoStep;
  return RouteNavigator(*model_data_).GetStepAheadEquipment(lot, n, equipment, *factory_state_);
}

int SimulatorModelAPI::GetRouteLastMaskLayer(Lot* lot) {
  return model_data_ != nullptr ? RouteNavigator(*model_data_).GetRouteLastMaskLayer(lot) : 0;
}

int SimulatorModelAPI::GetRemainingMaskLayers(Lot* lot) {
  return model_data_ != nullptr ? RouteNavigator(*model_data_).GetRemainingMaskLayers(lot) : 0;
}

int SimulatorModelAPI::GetRemainingStepCount(Lot* lot) {
  // -1 cannot be a count of steps, so the answer without a model cannot be mistaken for a lot that
  // has no step left. The two mask-layer queries above answer 0 instead, which a caller cannot
  // tell from a real zero.
  return model_data_ != nullptr ? RouteNavigator(*model_data_).GetRemainingStepCount(lot) : -1;
}

// --- names, ids and records of a lot's step ----------------------------------------

std::string SimulatorModelAPI::GetLotProductName(Lot* lot) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetLotProductName(lot) : "";
}

std::string SimulatorModelAPI::GetLotProductGroupName(Lot* lot) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetLotProductGroupName(lot) : "";
}

std::string SimulatorModelAPI::GetLotRouteName(Lot* lot) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetLotRouteName(lot) : "";
}

std::string SimulatorModelAPI::GetLotStageName(Lot* lot) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetLotStageName(lot) : "";
}

std::string SimulatorModelAPI::GetLotGroupName(Lot* lot) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetLotGroupName(lot) : "";
}

std::string SimulatorModelAPI::GetLotRecipeName(Lot* lot) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetLotRecipeName(lot) : "";
}

std::string SimulatorModelAPI::GetLotBatchSetupName(Lot* lot) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetLotBatchSetupName(lot) : "";
}

std::string SimulatorModelAPI::GetLotSetupName(Lot* lot) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetLotSetupName(lot) : "";
}

std::string SimulatorModelAPI::GetLotOperationName(Lot* lot) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetLotOperationName(lot) : "";
}

std::string SimulatorModelAPI::GetGroupName(int group_id) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetGroupName(group_id) : "";
}

int SimulatorModelAPI::GetStepGroupId(int step_id) {
  // Without a model this gives -1, as GetStepStageId does, while GetStepMainNumber gives 0. Keep
  // these values as they are when editing, since plug-ins may compare with them.
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetStepGroupId(step_id) : -1;
}

int SimulatorModelAPI::GetStepStageId(int step_id) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetStepStageId(step_id) : -1;
}

int SimulatorModelAPI::GetStepMainNumber(int step_id) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetStepMainNumber(step_id) : 0;
}

int64_t SimulatorModelAPI::GetStepGroupTime(int step_id) {
  // Without a model the answer is the query's default constant and not 0, so a caller that works
  // with the group time gets the same default that LotStepQuery publishes.
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetStepGroupTime(step_id)
                                : LotStepQuery::kDefaultGroupTime;
}

int SimulatorModelAPI::GetLotBatchSetupId(Lot* lot) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetLotBatchSetupId(lot) : -1;
}

int SimulatorModelAPI::GetLotSetupId(Lot* lot) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetLotSetupId(lot) : -1;
}

EquipmentGroup* SimulatorModelAPI::GetLotStepGroup(Lot* lot) {
  // The model itself is asked here, with no query object in between, and its pointer is passed on
  // as it is. Null is the answer without a model, so check it before use.
  return model_data_ != nullptr ? model_data_->GetLotStepGroup(lot) : nullptr;
}

Recipe* SimulatorModelAPI::GetRecipe(int recipe_id) {
  return model_data_ != nullptr ? model_data_->GetRecipe(recipe_id) : nullptr;
}

void SimulatorModelAPI::GetLotReticleIds(Lot* lot, std::vector<int>& reticle_ids) {
  // Nothing is cleared on this side, so a caller that reuses one vector for several lots has to
  // empty it between calls to be sure of seeing one lot's ids only.
  if (model_data_ != nullptr) model_data_->AppendLotReticleIds(lot, reticle_ids);
}

Equipment* SimulatorModelAPI::GetFirstEquipmentOfGroup(EquipmentGroup* group) {
  return model_data_ != nullptr ? model_data_->GetFirstEquipmentOfGroup(group) : nullptr;
}

// --- times ---------------------------------------------------------------------------

double SimulatorModelAPI::GetProcessTime(Lot* lot, Equipment* equipment) {
  // All four pointers are dereferenced in the call below, so each is tested first. A result of 0.0
  // can therefore mean that an argument or the state was missing, and should not be taken as proof
  // that the step needs no time.
  if (model_data_ == nullptr || factory_state_ == nullptr || lot == nullptr ||
      equipment == nullptr) {
    return 0.0;
  }
  return ProcessTimeQuery(*model_data_).GetProcessTime(*lot, *equipment, *factory_state_, true);
}

double SimulatorModelAPI::GetIntervalTime(Lot* lot, Equipment* equipment) {
  // The state is not tested here, unlike in GetProcessTime, because it is passed on as a pointer
  // and not dereferenced. An interval time can thus be asked for with only the model set; the
  // query then receives a null state.
  if (model_data_ == nullptr || lot == nullptr || equipment == nullptr) return 0.0;
  return ProcessTimeQuery(*model_data_).GetIntervalTime(*lot, *equipment, factory_state_, true);
}

int64_t SimulatorModelAPI::GetAverageProcessTime(int step_id, Lot* lot) {
  // This average and the interval average below come from the factory state and not from
  // ProcessTimeQuery, so the model pointer plays no part in the test. The lot is passed on even
  // when it is null.
  return factory_state_ != nullptr ? factory_state_->GetGroupAverageProcessTime(step_id, lot) : 0;
}

int64_t SimulatorModelAPI::GetAverageIntervalTime(int step_id, Lot* lot) {
  return factory_state_ != nullptr ? factory_state_->GetGroupAverageIntervalTime(step_id, lot) : 0;
}

double SimulatorModelAPI::GetRemainingCycleTimeToStep(int step_id_a, int step_id_b) {
  // The order of the two step ids is kept as the caller gave it; this layer neither sorts them nor
  // checks that both lie on the same route.
  return model_data_ != nullptr
             ? CycleTimeQuery(*model_data_).GetRemainingCycleTimeToStep(step_id_a, step_id_b)
             : 0.0;
}

double SimulatorModelAPI::GetRemainingCycleTime(Lot* lot) {
  return model_data_ != nullptr ? CycleTimeQuery(*model_data_).GetRemainingCycleTime(lot) : 0.0;
}

double SimulatorModelAPI::GetRouteCycleTime(Lot* lot) {
  return model_data_ != nullptr ? CycleTimeQuery(*model_data_).GetRouteCycleTime(lot) : 0.0;
}

double SimulatorModelAPI::GetStepRemainingCycleTime(Lot* lot) {
  return model_data_ != nullptr ? CycleTimeQuery(*model_data_).GetStepRemainingCycleTime(lot)
                                : 0.0;
}

double SimulatorModelAPI::GetCycleTimeAhead(Lot* lot, double horizon) {
  // The horizon is passed on without any conversion, so it must already be in the unit that
  // CycleTimeQuery works with.
  return model_data_ != nullptr ? CycleTimeQuery(*model_data_).GetCycleTimeAhead(lot, horizon)
                                : 0.0;
}

std::string SimulatorModelAPI::GetLotOddText(Lot* lot) {
  return model_data_ != nullptr ? CycleTimeQuery(*model_data_).GetLotOddText(lot) : "";
}

std::string SimulatorModelAPI::GetLotStandardLeadTimeText(Lot* lot) {
  return model_data_ != nullptr ? CycleTimeQuery(*model_data_).GetLotStandardLeadTimeText(lot)
                                : "";
}

int64_t SimulatorModelAPI::GetStepLeadTimeEnd(Lot* lot) {
  return model_data_ != nullptr ? CycleTimeQuery(*model_data_).GetStepLeadTimeEnd(lot) : 0;
}

int64_t SimulatorModelAPI::GetStepLeadTimeStart(Lot* lot) {
  return model_data_ != nullptr ? CycleTimeQuery(*model_data_).GetStepLeadTimeStart(lot) : 0;
}

int64_t SimulatorModelAPI::GetRemainingLeadTime(Lot* lot) {
  return model_data_ != nullptr ? CycleTimeQuery(*model_data_).GetRemainingLeadTime(lot) : 0;
}

double SimulatorModelAPI::GetStepCycleTimeParam(int step_id, int index) {
  return model_data_ != nullptr ? CycleTimeQuery(*model_data_).GetStepCycleTimeParam(step_id, index)
                                : 0.0;
}

double SimulatorModelAPI::GetSetupTimeById(Equipment* equipment, int from_setup_id,
                                           int to_setup_id) {
  // The direction matters: the setup being left comes first and the one being entered second.
  // Swapping the two would ask for the time of the reverse change.
  return model_data_ != nullptr
             ? LotStepQuery(*model_data_).GetSetupTimeById(equipment, from_setup_id, to_setup_id)
             : 0.0;
}

int SimulatorModelAPI::GetMaxBatchSizeById(Equipment* equipment, int batch_setup_id) {
  return model_data_ != nullptr
             ? LotStepQuery(*model_data_).GetMaxBatchSizeById(equipment, batch_setup_id)
             : 0;
}

// --- dedication ------------------------------------------------------------------------

int SimulatorModelAPI::CountAllowedEquipment(Lot* lot) {
  // The count needs the state as well as the model. A 0 can mean that one of them is not set yet,
  // not only that no equipment is allowed for the lot.
  if (model_data_ == nullptr || factory_state_ == nullptr) return 0;
  return LotStepQuery(*model_data_).CountAllowedEquipment(lot, *factory_state_);
}

std::string SimulatorModelAPI::GetAvailableAllowedEquipmentText(Lot* lot) {
  // The text starts as "0" and is handed to the query to be filled in. When the model or the state
  // is missing it goes back unchanged, so this getter answers "0" where the other text getters
  // answer an empty string.
  std::string text = "0";
  if (model_data_ != nullptr && factory_state_ != nullptr) {
    LotStepQuery(*model_data_).GetAvailableAllowedEquipmentText(text, lot, *factory_state_);
  }
  return text;
}

// --- dispatch-rule attributes ------------------------------------------------------------

int SimulatorModelAPI::GetLotBatchId(Lot* lot, Equipment* equipment, int64_t time) {
  // Only the lot is dereferenced here, so only the lot is tested. The equipment stays a pointer
  // and reaches the rule attribute store even when it is null.
  if (model_data_ == nullptr || lot == nullptr) return -1;
  return model_data_->GetRuleAttributeStore().GetLotBatchId(*lot, equipment, time);
}

int SimulatorModelAPI::MatchesRuleAttribute(Lot* lot, Equipment* equipment, int64_t time) {
  // The result is a number and not a bool. The -2 given for a missing model or lot converts to
  // true, so compare the result with explicit values instead of testing it for truth.
  if (model_data_ == nullptr || lot == nullptr) return -2;
  return model_data_->GetRuleAttributeStore().MatchesRuleAttribute(*lot, equipment, time);
}

void SimulatorModelAPI::GetLinkedBatches(int batch_id, std::set<int>& batch_ids) {
  // Because the caller passes a set, ids it already holds cannot appear twice. The set is not
  // emptied here, and without a model it stays as it was.
  if (model_data_ != nullptr) model_data_->GetRuleAttributeStore().GetLinkedBatches(batch_id, batch_ids);
}

// --- time windows ----------------------------------------------------------------------

std::string SimulatorModelAPI::GetTimeWindowName(int window_id) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetTimeWindowName(window_id) : "";
}

int64_t SimulatorModelAPI::GetTimeWindowLimit(int window_id) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetTimeWindowLimit(window_id) : 0;
}

int SimulatorModelAPI::GetTimeWindowPriority(int window_id) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetTimeWindowPriority(window_id) : 0;
}

int SimulatorModelAPI::GetTimeWindowStartStepId(int window_id) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetTimeWindowStartStepId(window_id)
                                : 0;
}

int SimulatorModelAPI::GetTimeWindowEndStepId(int window_id) {
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetTimeWindowEndStepId(window_id) : 0;
}

int64_t SimulatorModelAPI::GetTimeWindowTriggerTime(int window_id, int n) {
  // n chooses the trigger and is passed on as given, with no range check on this side.
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetTimeWindowTriggerTime(window_id, n)
                                : 0;
}

int SimulatorModelAPI::GetTimeWindowTriggerPriority(int window_id, int n, int default_priority) {
  // The caller's own default comes back when there is no model, so the result can be used as a
  // priority without a separate test for that case.
  return model_data_ != nullptr ? LotStepQuery(*model_data_).GetTimeWindowTriggerPriority(
                                      window_id, n, default_priority)
                                : default_priority;
}

void SimulatorModelAPI::GetTimeWindowStepIds(int window_id, std::vector<int>& step_ids) {
  if (model_data_ != nullptr) model_data_->GetTimeWindowStepIds(window_id, step_ids);
}

void SimulatorModelAPI::GetLinkedTimeWindowIds(int window_id, std::vector<int>& window_ids) {
  if (model_data_ != nullptr) model_data_->GetLinkedTimeWindowIds(window_id, window_ids);
}

void SimulatorModelAPI::GetWindowsFromLotStep(Lot* lot, std::vector<int>& window_ids) {
  if (model_data_ != nullptr) LotStepQuery(*model_data_).GetWindowsFromLotStep(lot, window_ids);
}

void SimulatorModelAPI::GetWindowsToLotStep(Lot* lot, std::vector<int>& window_ids) {
  if (model_data_ != nullptr) LotStepQuery(*model_data_).GetWindowsToLotStep(lot, window_ids);
}

void SimulatorModelAPI::GetLotTimeWindowEntries(Lot* lot, std::map<int, int64_t>& entries) {
  // The entries are read from the lot itself, so this works even before the model or the state is
  // set. A null lot and a lot without entries both end in a null view, and the caller's map is
  // then left alone.
  const Lot::TimeWindowEntries* own = lot != nullptr ? lot->ViewTimeWindowEntries() : nullptr;
  if (own == nullptr) return;
  // This merges into the map and does not replace it. If the map holds window 3 at 100 and window
  // 5 at 200, and the lot has window 5 at 900, the result is window 3 at 100 and window 5 at 900.
  for (const auto& [window_id, time] : *own) entries[window_id] = time;
}

// --- push-pull segments --------------------------------------------------------------------

bool SimulatorModelAPI::IsPushPullStart(int step_id) {
  // The && stops before the call when the model is null. False therefore covers both a step that
  // starts no segment and a model that is not set.
  return model_data_ != nullptr && model_data_->IsPushPullStart(step_id);
}

bool SimulatorModelAPI::IsPushPullEnd(int step_id) {
  return model_data_ != nullptr && model_data_->IsPushPullEnd(step_id);
}

int SimulatorModelAPI::GetPushPullWip(int push_pull_id) {
  return model_data_ != nullptr ? model_data_->GetPullWip(push_pull_id) : 0;
}

int SimulatorModelAPI::GetPushPullNumberAtStep(int step_id) {
  // -1 marks that there is no number to give, while the WIP query above answers 0 because its
  // result is an amount.
  return model_data_ != nullptr ? model_data_->GetPullNumberAt(step_id) : -1;
}

EquipmentGroup* SimulatorModelAPI::GetPushPullEndGroup(int push_pull_id) {
  return model_data_ != nullptr ? model_data_->GetPushPullEndGroup(push_pull_id) : nullptr;
}

// --- factory state ---------------------------------------------------------------------------

FactoryState* SimulatorModelAPI::GetFactoryState() { return factory_state_; }

void SimulatorModelAPI::GetLotQueue(Equipment* equipment, LotList& lots) {
  if (factory_state_ != nullptr) {
    // The state fills the caller's own list, whereas GetEquipmentQueue hands out a pointer to the
    // state's queue. Use this one when the lots only need to be read.
    factory_state_->GetLotQueue(equipment, lots);
  } else {
    // Clearing keeps a list reused between calls from showing the lots of an earlier equipment.
    lots.clear();
  }
}

void SimulatorModelAPI::GetEquipmentQueue(Equipment* equipment, LotList*& queue) {
  if (factory_state_ == nullptr) {
    // The caller's pointer may be uninitialised, so it is set on this path too.
    queue = nullptr;
    return;
  }
  // This is the state's live queue and not a copy: whatever the caller moves in it is moved in the
  // factory.
  queue = factory_state_->GetCurrentQueuePointer(equipment);
  // The plug-in may reorder it, by any means: the list is taken back (its
  // lots' nodes found again) when the plug-in's call returns.
  factory_state_->NoteHandedQueue(equipment, queue);
  // Any order the state remembers for its queues may stop being true once the caller moves lots,
  // so it is dropped now, at the hand-out. Leaving this call out would let a stale order be used
  // after a reordering.
  factory_state_->ForgetQueueOrders();
}

void SimulatorModelAPI::GetGroupQueue(int group_id, LotList& lots) {
  // The id is turned into the model's group record, since the state asks for the record. Without a
  // model the group is null, and the call below is still made with it.
  const EquipmentGroup* group =
      model_data_ != nullptr ? model_data_->GetEquipmentGroup(group_id) : nullptr;
  if (factory_state_ != nullptr) {
    factory_state_->GetGroupLotQueue(group, lots);
  } else {
    lots.clear();
  }
}

void SimulatorModelAPI::GetPushPullWaitList(int index, LotList*& wait_list) {
  // The caller's pointer is assigned in both cases, so a null result is the sign that no state is
  // set or that the state gave no list.
  wait_list = factory_state_ != nullptr ? factory_state_->HandOutPushPullWaitList(index) : nullptr;
}

int SimulatorModelAPI::CountLotQueue(Equipment* equipment) {
  return factory_state_ != nullptr ? factory_state_->CountLotQueue(equipment) : 0;
}

bool SimulatorModelAPI::IsLotFastEquipment(Lot* lot, Equipment* equipment) {
  return factory_state_ != nullptr && factory_state_->IsLotFastEquipment(lot, equipment);
}

bool SimulatorModelAPI::IsEquipmentUp(Equipment* equipment) {
  return factory_state_ != nullptr && factory_state_->IsEquipmentUp(equipment);
}

int SimulatorModelAPI::GetEquipmentSetupId(Equipment* equipment) {
  return factory_state_ != nullptr ? factory_state_->GetEquipmentSetupId(equipment) : -1;
}

// With a state, its own record decides. Without one the answer depends on the model: a reticle id
// the model knows gives false, while an id it does not know, or no model at all, gives true. True
// is thus no proof that a reticle is on the equipment.
bool SimulatorModelAPI::IsReticleAtEquipment(Equipment* equipment, int reticle_id) {
  if (factory_state_ != nullptr) return factory_state_->EquipmentHoldsReticle(equipment, reticle_id);
  // Without a state nothing is recorded for a known reticle.
  return model_data_ == nullptr || model_data_->GetReticle(reticle_id) == nullptr;
}

// To get a waiting time, subtract the current time and treat a negative result as no wait: with a
// stored time of 380 and a current time of 500 the tool has been free for 120. Without a state the
// answer is 0.
int64_t SimulatorModelAPI::GetEquipmentNextFreeTime(Equipment* equipment) {
  // As stored: for an idle tool a time already past, which tells since when
  // it has been free.
  return factory_state_ != nullptr ? factory_state_->GetStoredEquipmentFreeTime(equipment) : 0;
}

double SimulatorModelAPI::GetLotDispatchScore(Lot* lot) {
  return factory_state_ != nullptr ? factory_state_->GetLotDispatchScore(lot) : 0.0;
}

int64_t SimulatorModelAPI::GetEquipmentTimeWindowValue(Equipment* equipment) {
  return factory_state_ != nullptr ? factory_state_->GetEquipmentTimeWindowValue(equipment) : 0;
}

int64_t SimulatorModelAPI::QueryGroupTimeWindowLots(int group_index) {
  // The value is the group's average workload as the state computes it, not a number of lots.
  return factory_state_ != nullptr ? factory_state_->GetGroupAverageWorkload(group_index) : 0;
}

int SimulatorModelAPI::QueryLotTimeWindowSteps(Lot* lot) {
  // This is a yes or no given as 1 or 0: whether a batch is waiting for the lot. It does not count
  // steps.
  return factory_state_ != nullptr && factory_state_->IsLotAwaitedByBatch(lot) ? 1 : 0;
}

int SimulatorModelAPI::QueryTimeWindowLoad(Lot* lot, int group_index, int64_t limit) {
  if (factory_state_ == nullptr) return 1;  // no load exceeds anything
  // The state's true becomes 1 and its false 0, so the early return above gives the same answer as
  // a state that says true.
  return factory_state_->QueryTimeWindowLoad(lot, group_index, limit) ? 1 : 0;
}

int64_t SimulatorModelAPI::QueryTimeWindowCount(int bin, Equipment* equipment) {
  // The result is the load of the bin for this equipment, not a count, and both arguments reach
  // the state unchecked.
  return factory_state_ != nullptr ? factory_state_->GetTimeWindowBinLoad(bin, equipment) : 0;
}

int SimulatorModelAPI::QueryLotTimeWindow(Lot* lot, int step_id) {
  // -1 is the answer without a state, and the equipment query below answers null in the same case;
  // test for these before using either result.
  return factory_state_ != nullptr ? factory_state_->QueryLotTimeWindow(lot, step_id) : -1;
}

Equipment* SimulatorModelAPI::GetTimeWindowEquipment(Lot* lot, int step_id) {
  return factory_state_ != nullptr ? factory_state_->GetTimeWindowEquipment(lot, step_id) : nullptr;
}

void SimulatorModelAPI::LogNowLine(const std::string& text) {
  // Without a state the line is dropped and the caller is not told.
  if (factory_state_ != nullptr) factory_state_->LogNowLine(text);
}

// --- model-wide ----------------------------------------------------------------------------------

std::string SimulatorModelAPI::GetModelFolder() {
  return model_data_ != nullptr ? model_data_->GetModelFolder() : "";
}

UserDefineValueStore* SimulatorModelAPI::GetUserDefineValueStore() {
  // The pointer comes straight from the model and is not a copy, so changes made through it are
  // made in the model's store.
  return model_data_ != nullptr ? model_data_->GetUserDefineValueStore() : nullptr;
}

bool SimulatorModelAPI::IsDispatchTraceOn() {
  // Without a model the switch cannot be read and the trace counts as on, the opposite of the
  // other yes-or-no queries on the model, which answer false. The || also keeps the null model
  // from being dereferenced.
  return model_data_ == nullptr || model_data_->IsOutputOn(SWITCH_DISPATCH_TRACE);
}
