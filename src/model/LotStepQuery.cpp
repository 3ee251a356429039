/*
 * Answers read-only questions about lots, steps, equipment and time windows by looking records up
 * in the model and following their links. Lot questions about the current step go through
 * CurrentStep, and the helpers NameOf and IdOrNone turn a missing last link into the no-answer
 * value. Equipment counts combine the dedication manager with a state view given by the caller,
 * and sampling is passed on to the model's lot attribute table. The object holds only a reference
 * to the model, which must outlive it.
 */
#include "model/LotStepQuery.h"

#include <algorithm>
#include <set>

#include "model/BatchSetup.h"
#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/EquipmentStateView.h"
#include "model/Fab.h"
#include "model/Lot.h"
#include "model/LotAttributeTable.h"
#include "model/ModelData.h"
#include "model/Operation.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/ProductGroup.h"
#include "model/Recipe.h"
#include "model/RecipeGroup.h"
#include "model/Route.h"
#include "model/Setup.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "model/RecordId.h"

namespace {

// Takes the result of a lookup directly, null included, so the name queries need to test only the
// pointers they follow before the last one.
template <class Record>
std::string NameOf(const Record* record) {
  return record == nullptr ? std::string() : record->GetName();
}


}  // namespace

// Looked up again on each call, so the answer follows the lot's step id. Callers test the result
// for null, which covers a missing lot and an unknown step alike.
const Step* LotStepQuery::CurrentStep(const Lot* lot) const {
  return lot == nullptr ? nullptr : model_.GetStep(lot->GetStepId());
}

// --- names ----------------------------------------------------------------------

std::string LotStepQuery::GetLotProductName(const Lot* lot) const {
  return lot == nullptr ? std::string() : NameOf(model_.GetProduct(lot->GetProductId()));
}

std::string LotStepQuery::GetLotProductGroupName(const Lot* lot) const {
  const Product* product = lot == nullptr ? nullptr : model_.GetProduct(lot->GetProductId());
  // Only the product needs a test before it is followed; NameOf deals with a product that has no
  // group at level 0.
  return product == nullptr ? std::string() : NameOf(product->GetProductGroup(0));
}

std::string LotStepQuery::GetLotRouteName(const Lot* lot) const {
  return lot == nullptr ? std::string() : NameOf(model_.RouteAt(lot->GetRouteId()));
}

std::string LotStepQuery::GetLotGroupName(const Lot* lot) const {
  const Step* step = CurrentStep(lot);
  return step == nullptr ? std::string() : NameOf(step->GetEquipmentGroup());
}

std::string LotStepQuery::GetLotRecipeName(const Lot* lot) const {
  const Step* step = CurrentStep(lot);
  return step == nullptr ? std::string() : NameOf(step->GetRecipe());
}

std::string LotStepQuery::GetLotStageName(const Lot* lot) const {
  const Step* step = CurrentStep(lot);
  return step == nullptr ? std::string() : NameOf(step->GetStage());
}

std::string LotStepQuery::GetLotBatchSetupName(const Lot* lot) const {
  const Step* step = CurrentStep(lot);
  return step == nullptr ? std::string() : NameOf(step->GetBatchSetup());
}

std::string LotStepQuery::GetLotSetupName(const Lot* lot) const {
  const Step* step = CurrentStep(lot);
  return step == nullptr ? std::string() : NameOf(step->GetSetup());
}

std::string LotStepQuery::GetLotOperationName(const Lot* lot) const {
  const Step* step = CurrentStep(lot);
  return step == nullptr ? std::string() : NameOf(step->GetOperation());
}

std::string LotStepQuery::GetGroupName(int group_id) const {
  return NameOf(model_.GetEquipmentGroup(group_id));
}

// --- ids and records -----------------------------------------------------------------

int LotStepQuery::GetStepGroupId(int step_id) const {
  const Step* step = model_.GetStep(step_id);
  // IdOrNone handles a known step without a group, so that case and an unknown step both read as
  // -1.
  return step == nullptr ? -1 : IdOrNone(step->GetEquipmentGroup());
}

int LotStepQuery::GetStepStageId(int step_id) const {
  const Step* step = model_.GetStep(step_id);
  return step == nullptr ? -1 : IdOrNone(step->GetStage());
}

int LotStepQuery::GetLotBatchSetupId(const Lot* lot) const {
  const Step* step = CurrentStep(lot);
  return step == nullptr ? -1 : IdOrNone(step->GetBatchSetup());
}

int LotStepQuery::GetLotSetupId(const Lot* lot) const {
  const Step* step = CurrentStep(lot);
  return step == nullptr ? -1 : IdOrNone(step->GetSetup());
}

int LotStepQuery::GetStepMainNumber(int step_id) const {
  const Step* step = model_.GetStep(step_id);
  return step == nullptr ? 0 : step->GetPosition();
}

int64_t LotStepQuery::GetStepGroupTime(int step_id) const {
  const Step* step = model_.GetStep(step_id);
  // A group time of 0 or below counts as not set: 0 gives 1800, while 1 is returned as 1.
  return step != nullptr && step->GetGroupTime() > 0 ? step->GetGroupTime() : kDefaultGroupTime;
}

RecipeGroup* LotStepQuery::GetLotRecipeGroup(const Lot* lot) const {
  const Step* step = CurrentStep(lot);
  return step == nullptr ? nullptr : step->GetRecipeGroup();
}

Fab* LotStepQuery::GetLotRouteFab(const Lot* lot) const {
  const Route* route = lot == nullptr ? nullptr : model_.GetRoute(lot->GetRouteId());
  return route == nullptr ? nullptr : route->GetFab();
}

Setup* LotStepQuery::GetSetup(int setup_id) const { return model_.GetSetup(setup_id); }

ProductChainEntry* LotStepQuery::GetNextChainEntry(const ProductChain* chain, Product* product,
                                                   Fab* fab) const {
  // Only the chain is tested here; a null product or fab is handed to it as it is.
  return chain == nullptr ? nullptr : chain->GetNextEntry(product, fab);
}

// --- time windows ----------------------------------------------------------------------

std::string LotStepQuery::GetTimeWindowName(int window_id) const {
  return NameOf(model_.GetTimeWindow(window_id));
}

int64_t LotStepQuery::GetTimeWindowLimit(int window_id) const {
  const TimeWindow* window = model_.GetTimeWindow(window_id);
  // A result of 0 does not tell an unknown window from one whose time constraint is 0.
  return window == nullptr ? 0 : window->GetTimeConstraint();
}

int LotStepQuery::GetTimeWindowPriority(int window_id) const {
  const TimeWindow* window = model_.GetTimeWindow(window_id);
  return window == nullptr ? 0 : window->GetPriority();
}

int LotStepQuery::GetTimeWindowStartStepId(int window_id) const {
  const TimeWindow* window = model_.GetTimeWindow(window_id);
  // A missing window and a window without a start step both give 0, not the -1 of the step and
  // setup id queries above.
  return window == nullptr || window->GetStartStep() == nullptr ? 0
                                                                : window->GetStartStep()->GetId();
}

int LotStepQuery::GetTimeWindowEndStepId(int window_id) const {
  const TimeWindow* window = model_.GetTimeWindow(window_id);
  return window == nullptr || window->GetEndStep() == nullptr ? 0 : window->GetEndStep()->GetId();
}

int64_t LotStepQuery::GetTimeWindowTriggerTime(int window_id, int n) const {
  const TimeWindow* window = model_.GetTimeWindow(window_id);
  return window == nullptr ? 0 : window->GetTriggerTime(n);
}

int LotStepQuery::GetTimeWindowTriggerPriority(int window_id, int n, int default_priority) const {
  const TimeWindow* window = model_.GetTimeWindow(window_id);
  // The caller's default serves an unknown window only; for a known one the window itself decides,
  // also when n is out of range.
  return window == nullptr ? default_priority : window->GetTriggerPriority(n);
}

// Walks the window links depth first from the windows at the lot's step, with to_visit as the
// stack and seen as both the visited marks and the result.
void LotStepQuery::AppendReachableWindows(const Lot* lot, bool starting,
                                          std::vector<int>& window_ids) const {
  const Step* step = CurrentStep(lot);
  if (step == nullptr) return;
  // A sub-step is replaced by its group step before the lookup; one that has no group step is
  // looked up itself.
  if (step->GetStepType() == Step::kSubStep && step->GetGroupStep() != nullptr) {
    step = step->GetGroupStep();
  }
  const std::vector<TimeWindow*>& first =
      starting ? model_.ViewTimeWindowsStartingAt(step) : model_.ViewTimeWindowsEndingAt(step);
  // Linked windows may link back: the set of windows seen ends the walk.
  std::set<const TimeWindow*, RecordIdLess> seen;
  // A copy, because the walk pushes and pops entries while the model's own list must stay as it
  // is.
  std::vector<const TimeWindow*> to_visit(first.begin(), first.end());
  while (!to_visit.empty()) {
    const TimeWindow* window = to_visit.back();
    to_visit.pop_back();
    // A window met again is dropped before its links are pushed. If 4 links to 7 and 7 back to 4,
    // the walk takes 4, then 7, then drops the second 4 and the stack is empty.
    if (window == nullptr || !seen.insert(window).second) continue;
    // Links are followed without looking at their steps, so the result can include windows that
    // start or end at another step.
    for (const TimeWindow* linked : window->ViewLinkedWindows()) to_visit.push_back(linked);
  }
  // The set's order by record id makes the output ascending whatever path the walk took. Ids the
  // caller already had in the vector stay in front and are not checked for duplicates.
  for (const TimeWindow* window : seen) window_ids.push_back(window->GetId());
}

void LotStepQuery::GetWindowsFromLotStep(const Lot* lot, std::vector<int>& window_ids) const {
  AppendReachableWindows(lot, true, window_ids);
}

void LotStepQuery::GetWindowsToLotStep(const Lot* lot, std::vector<int>& window_ids) const {
  AppendReachableWindows(lot, false, window_ids);
}

// --- dedication and equipment ----------------------------------------------------------------

bool LotStepQuery::Allowed(const Lot* lot, const Equipment* equipment) const {
  const DedicationManager* dedication = model_.GetDedicationManager();
  // A model without a manager therefore makes both equipment counts below come out as 0.
  return dedication != nullptr && dedication->IsAllowed(lot, equipment);
}

bool LotStepQuery::IsLotAllowedOnEquipment(const Lot* lot, const Equipment* equipment) const {
  return Allowed(lot, equipment);
}

int LotStepQuery::CountAllowedEquipment(const Lot* lot, const EquipmentStateView& state) const {
  // Uses the group id held by the lot, whereas GetAvailableAllowedEquipmentText uses the group of
  // the current step, so the two can count different equipment. A null lot ends as a null group,
  // and the return below keeps the loop from reading the lot.
  const EquipmentGroup* group =
      lot == nullptr ? nullptr : model_.GetEquipmentGroup(lot->GetGroupId());
  if (group == nullptr) return 0;
  std::vector<Equipment*> equipment;
  state.AppendGroupEquipment(group, equipment);
  int count = 0;
  // The recipe lookup runs once per member: three members mean three lookups, and an empty group
  // means none.
  for (const Equipment* member : equipment) {
    model_.GetRecipe(lot->GetRecipeId());  // only for its message on an unknown recipe
    if (Allowed(lot, member)) ++count;
  }
  return count;
}

std::string& LotStepQuery::GetAvailableAllowedEquipmentText(std::string& text, const Lot* lot,
                                                            const EquipmentStateView& state) const {
  const Step* step = CurrentStep(lot);
  const EquipmentGroup* group = step == nullptr ? nullptr : step->GetEquipmentGroup();
  int count = 0;
  if (group != nullptr) {
    std::vector<Equipment*> equipment;
    state.AppendGroupEquipment(group, equipment);
    for (const Equipment* member : equipment) {
      // The state is asked only about equipment the lot is allowed on. With four members, three of
      // them allowed and two of those up, the count is 2.
      if (Allowed(lot, member) && state.IsEquipmentUp(member)) ++count;
    }
  }
  // Runs without a step or group too, so the text then becomes "0" and never keeps its former
  // content.
  text = std::to_string(count);
  return text;
}

int LotStepQuery::GetMaxBatchSize(const Equipment* equipment, const BatchSetup* batch_setup) const {
  return equipment == nullptr ? 1 : equipment->GetMaxBatchSize(model_, batch_setup);
}

int LotStepQuery::GetMaxBatchSizeById(const Equipment* equipment, int batch_setup_id) const {
  // The id is resolved first; an unknown one reaches the equipment as a null batch setup, and a
  // null equipment still gives 1.
  return GetMaxBatchSize(equipment, model_.GetBatchSetup(batch_setup_id));
}

double LotStepQuery::GetSetupTime(const Equipment* equipment, const Setup* from,
                                  const Setup* to) const {
  // The equipment gets the model's default setup along with the pair, as it is not given the model
  // itself here.
  return equipment == nullptr ? 0.0 : equipment->GetSetupTime(from, to, model_.GetDefaultSetup());
}

double LotStepQuery::GetSetupTimeById(const Equipment* equipment, int from_id, int to_id) const {
  // Each id is resolved on its own, so one unknown id leaves the other setup in place.
  return GetSetupTime(equipment, model_.GetSetup(from_id), model_.GetSetup(to_id));
}

// --- sampling
// --------------------------------------------------------------------------------------

RandomVariable* LotStepQuery::GetSamplingVariable(const std::string& lot_name,
                                                  const Step* step) const {
  // The full lot name is passed uncut because the table shortens it itself: "L7;2" and "L7" get
  // the same answer.
  return model_.GetLotAttributes().GetSamplingVariable(lot_name, step);
}

int LotStepQuery::GetSamplingSize(const std::string& lot_name, const Step* step) const {
  // Repeats the search made for the variable, so both answers come from the same record as long as
  // the table is not changed between the two calls.
  return model_.GetLotAttributes().GetSamplingSize(lot_name, step);
}
