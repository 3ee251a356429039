// The agent's queries of the model's static structure: equipment groups,
// work centres and how the process flow links them, product groups and
// products. They read the model store only. Work centres of one group or
// work centre come from sets ordered by id.
#include <string>

#include "ipc/GroupLookup.h"
#include "ipc/IpcChannel.h"
#include "ipc/ReplyRoom.h"
#include "ipc/RequestHandlers.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Location.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/RecordId.h"
#include "model/Workcenter.h"

namespace {


// The group commands' rows: each work centre of the set with the name asked
// about.
void AppendWorkcenters(const ModelData::WorkcenterSet& workcenters, const std::string& asked,
                       get_workcenter_of_eg_response_Schema& reply) {
  for (const Workcenter* workcenter : workcenters) {
    reply.rows_.push_back(WorkcenterEgEntry{workcenter->GetName(), asked});
  }
}

// get_workcenter_of_eg and get_next_workcenter_of_eg: `of_group` fills the
// set of one group (by id). Only the first fab that has the name is asked.
template <class OfGroup>
get_workcenter_of_eg_response_Schema WorkcentersOfGroups(IpcChannel& channel,
                                                         const Params& parameters,
                                                         OfGroup of_group) {
  const ModelData& model = *channel.GetModelData();
  get_workcenter_of_eg_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  for (const std::string& name : parameters) {
    CheckReplyRoom(channel, reply);
    const EquipmentGroup* group = FindGroupInFabOrder(model, name);
    if (group == nullptr) continue;
    ModelData::WorkcenterSet workcenters;
    const int id = group->GetId();
    (model.*of_group)(&id, workcenters);
    AppendWorkcenters(workcenters, name, reply);
  }
  return reply;
}

}  // namespace

get_all_eg_list_response_Schema get_all_eg_list_request(IpcChannel& channel) {
  get_all_eg_list_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  for (const EquipmentGroup* group : channel.GetModelData()->ViewAllEquipmentGroups()) {
    reply.rows_.push_back(
        EgEntry{RecordName(group->GetFab()), group->GetName(), RecordName(group->GetLocation())});
  }
  return reply;
}

get_all_workcenter_list_response_Schema get_all_workcenter_list_request(IpcChannel& channel) {
  get_all_workcenter_list_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  for (const Workcenter* workcenter : channel.GetModelData()->ViewAllWorkcenters()) {
    reply.rows_.push_back(workcenter->GetName());
  }
  return reply;
}

get_workcenter_of_eg_response_Schema get_workcenter_of_eg_request(IpcChannel& channel,
                                                                  Params parameters) {
  return WorkcentersOfGroups(channel, parameters, &ModelData::GetWorkcentersOfGroup);
}

get_workcenter_of_eg_response_Schema get_next_workcenter_of_eg_request(IpcChannel& channel,
                                                                       Params parameters) {
  return WorkcentersOfGroups(channel, parameters, &ModelData::GetNextWorkcentersOfGroup);
}

get_workcenter_of_eg_response_Schema get_next_workcenter_of_wc_request(IpcChannel& channel,
                                                                       Params parameters) {
  const ModelData& model = *channel.GetModelData();
  get_workcenter_of_eg_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  for (const std::string& name : parameters) {
    CheckReplyRoom(channel, reply);
    const Workcenter* workcenter = model.FindWorkcenter(name);
    if (workcenter == nullptr) continue;
    ModelData::WorkcenterSet next;
    model.GetNextWorkcentersOf(workcenter, next);
    AppendWorkcenters(next, workcenter->GetName(), reply);
  }
  return reply;
}

get_all_product_group_list_response_Schema get_all_product_group_list_request(
    IpcChannel& channel) {
  get_all_product_group_list_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  // Level 0 only; the placeholder group "*" is in no list.
  const auto groups = channel.GetModelData()->GetAllProductGroups();
  const auto level0 = groups.find(0);
  if (level0 == groups.end()) return reply;
  for (const ProductGroup* group : level0->second) {
    reply.rows_.push_back(ProductGroupEntry{group->GetName()});
  }
  return reply;
}

get_all_product_list_response_Schema get_all_product_list_request(IpcChannel& channel) {
  get_all_product_list_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  for (const Product* product : channel.GetModelData()->ViewAllProducts()) {
    reply.rows_.push_back(ProductEntry{product->GetName(), RecordName(product->GetProductGroup(0))});
  }
  return reply;
}
