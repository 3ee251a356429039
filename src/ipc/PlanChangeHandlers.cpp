// The agent's changes to the plan of the run: moving planned wafer starts
// (change_wafer_start) and allowing or forbidding a recipe of a product's
// route on an equipment group (change_recipe_dedication).
//
// Both report what they pass over only as lines of "ipc.log". Neither may
// lose a lot: a forbidden triple holds its waiting lots at the group (the
// factory state's held lists) until the agent allows it again.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "factory/FactoryState.h"
#include "ipc/IpcChannel.h"
#include "ipc/MachineAccess.h"
#include "ipc/RequestHandlers.h"
#include "kernel/Console.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Step.h"
#include "model/WaferStart.h"
#include "platform/TimeText.h"

namespace plan_change_handlers {

struct RowTimes {
  int64_t start = 0;
  int64_t due = 0;
};

// The time text of a row's key, or the reason it cannot be read (its line
// goes to standard output, as every unreadable time text does).
std::optional<std::string> ReadTime(const std::string& text, const std::string& key,
                                    int64_t& seconds) {
  try {
    seconds = ParseTimeUtc(text);
    return std::nullopt;
  } catch (const TimeTextError& error) {
    consoleWrite(std::string(error.what()) + "\n");
    return key + ": \"" + text + "\" is no time (" + error.what() + ")";
  }
}

// The wafer-start id of a row: its leading decimal integer; -1 (no entry)
// when it does not fit.
int WaferStartId(const std::string& text) {
  const std::optional<int64_t> id = LeadingInteger(text);
  if (!id || *id < std::numeric_limits<int>::min() || *id > std::numeric_limits<int>::max()) {
    return -1;
  }
  return static_cast<int>(*id);
}

// The group of the name in the first fab of the model's order that has one,
// the default fab passed over; null when none.
EquipmentGroup* FindGroupInFirstFab(const ModelData& model, const std::string& name, Fab*& fab) {
  for (Fab* candidate : model.GetAllFabs()) {
    if (candidate == model.GetDefaultFab()) continue;
    if (EquipmentGroup* group = model.FindEquipmentGroup(candidate->GetName(), name)) {
      fab = candidate;
      return group;
    }
  }
  return nullptr;
}

}  // namespace plan_change_handlers

CommandRefusal change_wafer_start_request(IpcChannel& channel,
                                          change_wafer_start_request_Schema request) {
  namespace plan = plan_change_handlers;
  // Every time text is read before anything changes: a request with one
  // that cannot be read is refused whole.
  std::vector<plan::RowTimes> times(request.rows_.size());
  for (size_t i = 0; i < request.rows_.size(); ++i) {
    const std::string at = "change_wafer_start[" + std::to_string(i) + "].";
    const WaferStartRow& row = request.rows_[i];
    if (auto error = plan::ReadTime(row.start_time_, at + "start_time", times[i].start)) {
      return error;
    }
    if (auto error = plan::ReadTime(row.due_date_, at + "due_date", times[i].due)) return error;
  }

  const ModelData& model = *channel.GetModelData();
  const FactoryState& factory = *channel.GetFactoryState();
  const int64_t now = factory.GetNow();
  const int64_t end = model.GetEndTime();
  for (size_t i = 0; i < request.rows_.size(); ++i) {
    const WaferStartRow& row = request.rows_[i];
    const int id = plan::WaferStartId(row.id_);
    const int64_t start = times[i].start;
    // A start may move to any time after now, up to the end of the run.
    if (start <= now || start > end) {
      channel.WriteLog("WARNING:Wrong wafer start change, time backflow:" + row.product_ + "," +
                       std::to_string(id) + ",SIM NOW:" + FormatTimeUtc(now) +
                       ",WAFER CHANGE:" + row.start_time_);
      continue;
    }
    const Product* product = model.FindProduct(row.product_);
    WaferStart* entry = product != nullptr ? product->FindWaferStart(id) : nullptr;
    if (entry == nullptr) continue;
    if (entry->GetStartTime() == start) {
      // The due date stays too.
      channel.WriteLog("WARNING:No change of wafer start time:" + row.product_ + "," +
                       std::to_string(id) + ",ORG WAFER time:" + row.start_time_);
      continue;
    }
    const plan::RowTimes before{entry->GetStartTime(), entry->GetDueDate()};
    entry->SetStartTime(start);
    entry->SetDueDate(times[i].due);
    MachineAccess* machines = channel.GetMachineAccess();
    if (machines != nullptr && !machines->ChangeWaferStart(entry->GetId())) {
      entry->SetStartTime(before.start);
      entry->SetDueDate(before.due);
    }
  }
  return std::nullopt;
}

CommandRefusal change_dedication_request(IpcChannel& channel,
                                         change_recipe_dedication_request_Schema request) {
  namespace plan = plan_change_handlers;
  ModelData& model = *channel.GetModelData();
  FactoryState& factory = *channel.GetFactoryState();
  // Only with the pipe interface does an arriving lot heed the flags; without
  // it nothing may be held, or nothing would ever bring it back.
  const bool flags_heeded = model.GetOption(OPTION_PIPE);
  for (const DedicationInfo& row : request.rows_) {
    Fab* fab = nullptr;
    EquipmentGroup* group = plan::FindGroupInFirstFab(model, row.eq_group_, fab);
    if (group == nullptr) {
      channel.WriteLog("change_dedication_request: Unknown EG:" + row.eq_group_);
      continue;
    }
    Recipe* recipe = model.FindRecipe(row.recipe_);
    if (recipe == nullptr) {
      channel.WriteLog("change_dedication_request: Unknown Recipe:" + row.recipe_);
      continue;
    }
    const Product* product = model.FindProduct(row.product_);
    if (product == nullptr) {
      channel.WriteLog("change_dedication_request: Unknown Product:" + row.product_);
      continue;
    }
    const Route* route = product->GetRoute(fab);
    if (route == nullptr) continue;
    for (const Step* step : model.GetRecipeEntries(recipe)) {
      if (step->GetRoute() != route || step->GetStepType() != Step::kSubStep ||
          step->GetEquipmentGroup() != group) {
        continue;
      }
      if (row.dedi_type_ == "W") {
        if (model.GetRouteDedicationFlag(route, recipe, group)) continue;
        model.SetRouteDedicationFlag(route, recipe, group, true);
        if (factory.ReleaseHeldLots(route, recipe, group) > 0) {
          // The lots are queued now; an idle tool of the group would
          // otherwise leave them there until the next lot arrives.
          if (MachineAccess* machines = channel.GetMachineAccess()) {
            machines->WakeGroup(group->GetId());
          }
        }
      } else if (row.dedi_type_ == "B") {
        if (!model.GetRouteDedicationFlag(route, recipe, group)) continue;
        model.SetRouteDedicationFlag(route, recipe, group, false);
        if (flags_heeded) factory.HoldForbiddenLots(route, recipe, group);
      } else {
        channel.WriteLog("change_dedication_request: Unknown dedi_type:" + row.dedi_type_);
      }
    }
  }
  return std::nullopt;
}
