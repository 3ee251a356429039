// The agent's queries of which recipes may run where: the route dedication
// of products and recipes, and the dedication entries and dedicated recipes
// of equipment and groups. Every answer is a DedicationInfo row, the row the
// agent sends back to change a route dedication. Rows taken from sets keyed
// by record come in record-id order.
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "factory/FactoryState.h"
#include "ipc/GroupLookup.h"
#include "ipc/IpcChannel.h"
#include "ipc/ReplyRoom.h"
#include "ipc/RequestHandlers.h"
#include "model/DedicationEntry.h"
#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/Recipe.h"
#include "model/RecordId.h"
#include "model/Route.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "platform/TimeText.h"

namespace {


// The name of an entry's key; the placeholder that stands for any value
// shows as "".
template <class Record>
std::string KeyName(const Record* record, const Record* wildcard) {
  return record == wildcard ? std::string() : RecordName(record);
}

const char* TypeOf(bool allowed) { return allowed ? "W" : "B"; }

// A route-dedication row: a recipe of a route's product allowed or kept off
// a group for the whole run.
DedicationInfo RouteRow(const ModelData& model, const EquipmentGroup* group,
                        const Product* product, const Recipe* recipe, bool allowed) {
  return DedicationInfo{"-1",
                        RecordName(group),
                        RecordName(product),
                        "",
                        RecordName(recipe),
                        "",
                        "",
                        FormatTimeUtc(model.GetStartTime()),
                        FormatTimeUtc(model.GetEndTime()),
                        TypeOf(allowed)};
}

// A whitelist or blacklist entry as it stands.
DedicationInfo EntryRow(const ModelData& model, const DedicationEntry& entry) {
  return DedicationInfo{std::to_string(entry.GetId()),
                        RecordName(entry.GetGroup()),
                        KeyName<Product>(entry.GetProduct(), model.GetDefaultProduct()),
                        RecordName(entry.GetEquipment()),
                        RecordName(entry.GetRecipe()),
                        KeyName<Stage>(entry.GetStage(), model.GetDefaultStage()),
                        KeyName<Route>(entry.GetRoute(), model.GetDefaultRoute()),
                        FormatTimeUtc(entry.GetStart()),
                        FormatTimeUtc(entry.GetEnd()),
                        TypeOf(entry.IsWhitelist())};
}

// The recipes dedicated to the equipment, each allowed for the whole run.
void AppendEquipmentRecipes(const ModelData& model, const DedicationManager& dedication,
                            const Equipment& equipment, get_eq_dedication_response_Schema& reply) {
  for (const Recipe* recipe : dedication.GetEquipmentRecipes(&equipment)) {
    reply.rows_.push_back(DedicationInfo{"-1", "", "", equipment.GetName(), RecordName(recipe), "", "",
                                         FormatTimeUtc(model.GetStartTime()),
                                         FormatTimeUtc(model.GetEndTime()), "W"});
  }
}

get_eq_dedication_response_Schema EmptyDedicationReply() {
  get_eq_dedication_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  return reply;
}

}  // namespace

get_product_recipe_list_response_Schema get_product_recipe_list_request(IpcChannel& channel,
                                                                        Params parameters) {
  const ModelData& model = *channel.GetModelData();
  get_product_recipe_list_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  for (const std::string& name : parameters) {
    CheckReplyRoom(channel, reply);
    const Product* product = model.FindProduct(name);
    // Recipes, then groups, both by id.
    for (const auto& [recipe, groups] : model.GetProductDedicationTable(product)) {
      for (const auto& [group, allowed] : groups) {
        reply.rows_.push_back(RouteRow(model, group, product, recipe, allowed));
      }
    }
  }
  return reply;
}

get_eq_dedication_response_Schema get_recipe_dedication_request(IpcChannel& channel,
                                                                Params parameters) {
  ModelData& model = *channel.GetModelData();
  get_eq_dedication_response_Schema reply = EmptyDedicationReply();
  for (const std::string& name : parameters) {
    CheckReplyRoom(channel, reply);
    Recipe* recipe = model.FindRecipe(name);
    if (recipe == nullptr) continue;
    std::vector<Step*> steps = model.GetRecipeEntries(recipe);
    std::sort(steps.begin(), steps.end(),
              [](const Step* a, const Step* b) { return a->GetId() < b->GetId(); });
    // The first step that yields a (group, product) pair decides its type.
    std::set<std::pair<int, int>> listed;
    for (const Step* step : steps) {
      if (!step->IsSubStep()) continue;
      const Route* route = step->GetRoute();
      EquipmentGroup* group = step->GetEquipmentGroup();
      const bool allowed = model.GetRouteDedicationFlag(route, recipe, group);
      for (const Product* product : model.GetRouteProducts(route)) {
        const int group_id = group != nullptr ? group->GetId() : -1;
        if (!listed.emplace(group_id, product->GetId()).second) continue;
        reply.rows_.push_back(RouteRow(model, group, product, recipe, allowed));
      }
    }
  }
  return reply;
}

get_eq_dedication_response_Schema get_eq_dedication_request(IpcChannel& channel,
                                                            Params parameters) {
  const ModelData& model = *channel.GetModelData();
  const int64_t now = channel.GetFactoryState()->GetNow();
  get_eq_dedication_response_Schema reply = EmptyDedicationReply();
  const DedicationManager* dedication = model.GetDedicationManager();
  if (dedication == nullptr) return reply;
  const std::vector<DedicationEntry*> entries = dedication->GetPendingChanges();
  for (const std::string& name : parameters) {
    CheckReplyRoom(channel, reply);
    const Equipment* equipment = model.FindEquipment(name);
    if (equipment == nullptr) continue;
    // Entries not yet started are listed; ended ones are not. Entries of a
    // group or of any equipment belong to no one equipment.
    for (const DedicationEntry* entry : entries) {
      if (entry->GetEquipment() == equipment && entry->GetEnd() > now) {
        reply.rows_.push_back(EntryRow(model, *entry));
      }
    }
    AppendEquipmentRecipes(model, *dedication, *equipment, reply);
  }
  return reply;
}

get_eq_dedication_response_Schema get_eg_dedication_request(IpcChannel& channel,
                                                            Params parameters) {
  const ModelData& model = *channel.GetModelData();
  const FactoryState& factory = *channel.GetFactoryState();
  get_eq_dedication_response_Schema reply = EmptyDedicationReply();
  const DedicationManager* dedication = model.GetDedicationManager();
  if (dedication == nullptr) return reply;
  const std::vector<DedicationEntry*> entries = dedication->GetPendingChanges();
  for (const std::string& name : parameters) {
    CheckReplyRoom(channel, reply);
    const EquipmentGroup* group = FindGroupInFabOrder(model, name);
    if (group == nullptr) continue;
    // The group's current members, in dispatch preference order.
    const std::vector<Equipment*> members = factory.GetGroupEquipment(group);
    for (const DedicationEntry* entry : entries) {
      if (entry->GetEnd() <= factory.GetNow()) continue;
      const bool of_member = std::find(members.begin(), members.end(), entry->GetEquipment()) !=
                             members.end();
      if (of_member || entry->GetGroup() == group) reply.rows_.push_back(EntryRow(model, *entry));
    }
    for (const Equipment* equipment : members) {
      AppendEquipmentRecipes(model, *dedication, *equipment, reply);
    }
  }
  return reply;
}
