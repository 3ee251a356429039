// The agent's dispatch settings: the ranked rules kept on each tool, the
// dispatch parameters kept in the user-defined value store, and the
// hand-over of tools to the agent's own dispatching.
//
// Tools are found by exact name; a name that finds nothing is passed over
// without a message. None of these handlers refuses a request: rule names
// are stored as sent, and a scope keyword outside the nine reads GLOBAL.
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "factory/FactoryState.h"
#include "ipc/IpcChannel.h"
#include "ipc/MachineAccess.h"
#include "ipc/ReplyRoom.h"
#include "ipc/RequestHandlers.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/UserDefineValueStore.h"

namespace dispatch_setting_handlers {

// change_dispatch_rule rows carry no rank. The one rule it leaves is kept at
// rank 1, the first rank a rule table row gets, so that a later
// add_eq_dispatch_rule at rank 0 overtakes it and one at rank 2 does not.
constexpr int kReplacedRuleRank = 1;

// The dispatch mode of a tool whose lots the agent chooses, asked once its
// decision interval has ended.
constexpr int kAgentDispatchMode = 1;

}  // namespace dispatch_setting_handlers

get_eq_dispatch_rule_response_Schema get_eq_dispatch_rule_request(IpcChannel& channel,
                                                                  Params parameters) {
  const ModelData& model = *channel.GetModelData();
  get_eq_dispatch_rule_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  for (const std::string& name : parameters) {
    CheckReplyRoom(channel, reply);
    const Equipment* equipment = model.FindEquipment(name);
    if (equipment == nullptr) continue;
    // The table as stored, lowest rank first; an empty table is reported
    // empty although dispatching then falls back to FIFO.
    for (const auto& [rank, rule] : equipment->GetDispatchRules()) {
      EqDispatchRule row;
      row.eq_id_ = std::to_string(equipment->GetId());
      row.eq_name_ = equipment->GetName();
      row.dispatch_rule_ = rule;
      row.rank_ = rank;
      reply.rows_.push_back(std::move(row));
    }
  }
  return reply;
}

get_eq_dispatch_param_response_Schema get_eq_dispatch_param_request(
    IpcChannel&, get_eq_dispatch_param_request_Schema request) {
  const UserDefineValueStore& store = *UserDefineValueStore::Instance();
  get_eq_dispatch_param_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  for (const DispatchParam& target : request.rows_) {
    // Every value stored for the target, whatever param_name says; sorted by
    // key so that the reply does not follow the hash table's order.
    const UserDefineValueStore::Values values =
        store.GetValues(target.target_type_, target.target_name_);
    std::vector<std::pair<std::string, std::string>> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    for (auto& [key, value] : sorted) {
      DispatchParam row;
      row.target_name_ = target.target_name_;
      row.target_type_ = target.target_type_;  // echoed as sent
      row.param_name_ = std::move(key);
      row.param_value_ = std::move(value);
      reply.rows_.push_back(std::move(row));
    }
  }
  return reply;
}

CommandRefusal change_dispatch_rule_request(IpcChannel& channel,
                                            change_dispatch_rule_request_Schema request) {
  const ModelData& model = *channel.GetModelData();
  for (const EqDispatchRule& row : request.rows_) {
    Equipment* equipment = model.FindEquipment(row.eq_name_);
    if (equipment == nullptr) continue;
    equipment->ClearDispatchRules();
    equipment->AddDispatchRule(row.dispatch_rule_, dispatch_setting_handlers::kReplacedRuleRank);
  }
  return std::nullopt;
}

CommandRefusal add_eq_dispatch_rule_request(IpcChannel& channel,
                                            add_eq_dispatch_rule_request_Schema request) {
  const ModelData& model = *channel.GetModelData();
  for (const EqDispatchRule& row : request.rows_) {
    Equipment* equipment = model.FindEquipment(row.eq_name_);
    // An occupied rank keeps its rule, silently.
    if (equipment != nullptr) equipment->AddDispatchRule(row.dispatch_rule_, row.rank_);
  }
  return std::nullopt;
}

CommandRefusal remove_eq_dispatch_rule_request(IpcChannel& channel,
                                               remove_eq_dispatch_rule_request_Schema request) {
  const ModelData& model = *channel.GetModelData();
  for (const EqDispatchRule& row : request.rows_) {
    Equipment* equipment = model.FindEquipment(row.eq_name_);
    // The lowest rank holding the name goes; the row's rank is not read.
    if (equipment != nullptr) equipment->RemoveDispatchRule(row.dispatch_rule_);
  }
  return std::nullopt;
}

CommandRefusal set_eq_dispatch_param_request(IpcChannel&,
                                             set_eq_dispatch_param_request_Schema request) {
  UserDefineValueStore& store = *UserDefineValueStore::Instance();
  // A target named in the request loses its EQUIPMENT values first, whatever
  // scope its rows name: for a tool the rows sent become its whole set.
  std::set<std::string> cleared;
  for (const DispatchParam& row : request.rows_) {
    if (cleared.insert(row.target_name_).second) store.Remove(row.target_name_, SCOPE_EQUIPMENT);
  }
  for (const DispatchParam& row : request.rows_) {
    store.Update(row.target_name_, row.target_type_, row.param_name_, row.param_value_);
  }
  return std::nullopt;
}

void HandToAgent(IpcChannel& channel, Equipment& equipment, int dispatch_mode) {
  FactoryState& factory = *channel.GetFactoryState();
  equipment.SetDispatchMode(dispatch_mode);
  equipment.SetHomogeneous(false);
  factory.RefreshEquipment(&equipment);
  factory.SetCurrentLotQueue(&equipment);
  // An id without a machine prints its line there and changes nothing.
  if (channel.GetMachineAccess() != nullptr) {
    channel.GetMachineAccess()->SetDecisionDeadline(equipment.GetId(), factory.GetNow());
  }
}

CommandRefusal register_eq_for_dispatch_request(IpcChannel& channel,
                                                register_eq_for_dispatch_request_Schema request) {
  const ModelData& model = *channel.GetModelData();
  for (const std::string& name : request.eq_list_) {
    Equipment* equipment = model.FindEquipment(name);
    if (equipment != nullptr) {
      HandToAgent(channel, *equipment, dispatch_setting_handlers::kAgentDispatchMode);
    }
  }
  return std::nullopt;
}
