// The agent's views of single tools: get_eq_info, get_eq_list,
// get_next_ready_dispatch_time and get_eq_process_time.
//
// Every name is matched exactly; a name that finds nothing gives no row, and
// a name sent twice is answered twice. The views read the model and the
// factory state and change nothing, with one exception kept on purpose: each
// EqInfo row draws a load and an unload time with the tool's own engine, so
// a query moves the tool's later random sequence (the run stays
// reproducible for the same agent).
#include <string>
#include <vector>

#include "factory/FactoryState.h"
#include "ipc/IpcChannel.h"
#include "ipc/ReplyRoom.h"
#include "ipc/RequestHandlers.h"
#include "kernel/Console.h"
#include "kernel/TimeUnits.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/EquipmentTime.h"
#include "model/Fab.h"
#include "model/Location.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/RandomVariable.h"
#include "model/Recipe.h"
#include "model/Setup.h"
#include "model/Stage.h"
#include "platform/TimeText.h"

namespace equipment_info_handlers {

template <class Record>
std::string NameOf(const Record* record) {
  return record != nullptr ? record->GetName() : std::string();
}

std::string Minutes(double seconds) { return formatText("%f", seconds / static_cast<double>(kSecondsPerMinute)); }

// The tool's first current group by id: regrouping during the run shows.
std::string FirstGroupName(const FactoryState& factory, const Equipment* equipment) {
  const FactoryState::GroupSet& groups = factory.ViewEquipmentGroups(equipment);
  return groups.empty() ? std::string() : (*groups.begin())->GetName();
}

// The next free time, never before now; 1970-01-01T00:00:00 for a tool
// outside the factory state's tables.
std::string NextDispatchTime(const FactoryState& factory, const Equipment* equipment) {
  return FormatTimeUtc(factory.GetEquipmentFreeTime(equipment));
}

EqInfo MakeEqInfo(const ModelData& model, const FactoryState& factory, Equipment* equipment) {
  EqInfo row;
  row.name_ = equipment->GetName();
  row.current_status_ = factory.IsEquipmentUp(equipment) ? "Up" : "Down";
  row.current_status_type_ = factory.GetEquipmentStateText(equipment);
  row.location_ = NameOf(equipment->GetLocation());
  row.equipment_type_ = std::to_string(equipment->GetEquipmentType());
  row.fab_name_ = NameOf(equipment->GetFab());
  row.eq_group_ = FirstGroupName(factory, equipment);
  const int setup_id = factory.GetEquipmentSetupId(equipment);
  if (setup_id >= 0) row.current_setup_ = NameOf(model.GetSetup(setup_id));
  const int recipe_id = factory.GetEquipmentSetupRecipe(equipment);
  if (recipe_id >= 0) row.current_recipe_ = NameOf(model.GetRecipe(recipe_id));
  row.eq_id_ = std::to_string(equipment->GetId());
  row.efficiency_ = formatText("%f", factory.GetEquipmentEfficiency(equipment));
  row.load_min_ = Minutes(equipment->SampleLoadTime());
  row.unload_min_ = Minutes(equipment->SampleUnloadTime());
  const BatchSetup* star = model.GetDefaultBatchSetup();
  row.max_batch_ = std::to_string(equipment->GetMaxBatchSize(star, star));
  row.min_batch_ = std::to_string(equipment->GetMinBatchSize(star, star));
  row.expected_next_dispatch_time_ = NextDispatchTime(factory, equipment);
  return row;
}

// A stored time of an equipment_time row (seconds), as minutes; a row
// without the variable reads 0.
std::string StoredMinutes(const RandomVariable* variable) {
  return Minutes(variable != nullptr ? variable->GetNominalValue() : 0.0);
}

}  // namespace equipment_info_handlers

namespace eq_views = equipment_info_handlers;

get_eq_list_response_Schema get_eq_info_request(IpcChannel& channel, Params parameters) {
  const ModelData& model = *channel.GetModelData();
  const FactoryState& factory = *channel.GetFactoryState();
  get_eq_list_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  for (const std::string& name : parameters) {
    CheckReplyRoom(channel, reply);
    Equipment* equipment = model.FindEquipment(name);
    if (equipment != nullptr) reply.rows_.push_back(eq_views::MakeEqInfo(model, factory, equipment));
  }
  return reply;
}

get_eq_list_response_Schema get_eq_list_request(IpcChannel& channel, Params parameters) {
  const ModelData& model = *channel.GetModelData();
  const FactoryState& factory = *channel.GetFactoryState();
  get_eq_list_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  const std::vector<Fab*> fabs = model.GetAllFabs();
  for (const std::string& group_name : parameters) {
    CheckReplyRoom(channel, reply);
    // The first fab of the model's order that has a group of the name.
    EquipmentGroup* group = nullptr;
    Fab* group_fab = nullptr;
    for (Fab* fab : fabs) {
      group = model.FindEquipmentGroup(fab->GetName(), group_name);
      if (group != nullptr) {
        group_fab = fab;
        break;
      }
    }
    if (group == nullptr) continue;
    for (Equipment* equipment : factory.GetGroupEquipment(group)) {
      EqInfo row = eq_views::MakeEqInfo(model, factory, equipment);
      row.eq_group_ = group_name;
      row.fab_name_ = group_fab->GetName();
      reply.rows_.push_back(std::move(row));
    }
  }
  return reply;
}

get_next_ready_dispatch_time_response_Schema get_next_ready_dispatch_time_request(
    IpcChannel& channel, Params parameters) {
  const ModelData& model = *channel.GetModelData();
  const FactoryState& factory = *channel.GetFactoryState();
  get_next_ready_dispatch_time_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  for (const std::string& name : parameters) {
    CheckReplyRoom(channel, reply);
    const Equipment* equipment = model.FindEquipment(name);
    if (equipment == nullptr) continue;
    EqValueEntry row;
    row.eq_name_ = equipment->GetName();
    row.value_ = eq_views::NextDispatchTime(factory, equipment);
    reply.rows_.push_back(std::move(row));
  }
  return reply;
}

get_eq_process_time_response_Schema get_eq_process_time_request(IpcChannel& channel,
                                                                Params parameters) {
  const ModelData& model = *channel.GetModelData();
  const FactoryState& factory = *channel.GetFactoryState();
  get_eq_process_time_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  const Stage* any_stage = model.GetDefaultStage();
  for (const std::string& name : parameters) {
    CheckReplyRoom(channel, reply);
    const Equipment* equipment = model.FindEquipment(name);
    if (equipment == nullptr) continue;
    const std::string group_name = eq_views::FirstGroupName(factory, equipment);
    // Only the rows given for the tool itself; a group's rows are not its.
    for (const EquipmentTime* entry : model.GetEquipmentList(equipment)) {
      EqProcessTime row;
      row.eq_group_ = group_name;
      row.product_ = eq_views::NameOf(entry->GetProduct());
      row.eq_name_ = equipment->GetName();
      row.recipe_ = eq_views::NameOf(entry->GetRecipe());
      const Stage* stage = entry->GetStage();
      row.stage_ = stage != nullptr && (stage == any_stage || stage->GetName() == "DEFAULT_NO_VALUE")
                       ? "*"
                       : eq_views::NameOf(stage);
      row.process_time_mins_ = eq_views::StoredMinutes(entry->GetFullProcessTime());
      row.interval_time_mins_ = eq_views::StoredMinutes(entry->GetFullInterval());
      reply.rows_.push_back(std::move(row));
    }
  }
  return reply;
}
