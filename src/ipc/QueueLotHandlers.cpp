// The agent's lot lists: the lots waiting for equipment or at work centres,
// every lot in the factory, and what an equipment group processed lately.
// They only read the model and the factory state.
#include <string>
#include <string_view>
#include <unordered_set>

#include "factory/FactoryState.h"
#include "factory/QueueLot.h"
#include "ipc/IpcChannel.h"
#include "ipc/MachineAccess.h"
#include "ipc/QueueLotRows.h"
#include "ipc/ReplyRoom.h"
#include "ipc/RequestHandlers.h"
#include "model/ChamberMask.h"
#include "model/Equipment.h"
#include "model/Fab.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Step.h"

namespace {

constexpr int32_t kProcessedLotRecallLimit = 100;

// The processor types whose lots run on chambers.
bool RunsOnChambers(const Equipment& equipment) {
  return equipment.GetProcessorType() == 4 || equipment.GetProcessorType() == 5;
}

// Whether the step's recipe (else the recipe "*") has an operating mode on
// the chambers the step's group may use on the tool now.
bool HasOperatingModeNow(IpcChannel& channel, Equipment& equipment, const Step* step) {
  if (step == nullptr) return false;
  const MachineAccess* machines = channel.GetMachineAccess();
  const ChamberMask mask = machines != nullptr
                               ? machines->GetGroupChamberMask(equipment.GetId(),
                                                               step->GetEquipmentGroup())
                               : ChamberMask();
  std::string text = mask.ToText();
  return equipment.SelectOperatingMode(step->GetRecipe(),
                                       channel.GetModelData()->GetDefaultRecipe(), text) > 0;
}

// The lot a queue list shows: a child lot split off at a step stands for
// its parent.
const Lot& ParentOrSelf(const Lot& lot) {
  return lot.GetParent() != nullptr ? *lot.GetParent() : lot;
}

}  // namespace

get_eq_queue_lot_list_response_Schema get_eq_queue_lot_list_request(IpcChannel& channel,
                                                                    Params parameters) {
  get_eq_queue_lot_list_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  const ModelData& model = *channel.GetModelData();
  const FactoryState& factory = *channel.GetFactoryState();
  const QueueLotRows rows(model, factory);
  FactoryState::LotList queue;
  // A family waiting for one equipment is one row; the names live as long
  // as the lots, which this request does not change.
  std::unordered_set<std::string_view> listed;
  for (const std::string& name : parameters) {
    CheckReplyRoom(channel, reply);
    Equipment* equipment = model.FindEquipment(name);
    if (equipment == nullptr) continue;
    factory.GetLotQueue(equipment, queue);
    channel.WriteLog("=>get_eq_queue_lot_list queuelot:" + std::to_string(queue.size()));
    listed.clear();
    const bool chambers = RunsOnChambers(*equipment);
    for (const Lot* lot : queue) {
      if (lot->IsFinished()) continue;
      const Step* step = model.GetStep(lot->GetStepId());
      if (IsAgentExemptStep(step)) continue;
      if (chambers && !HasOperatingModeNow(channel, *equipment, step)) continue;
      const Lot& shown = ParentOrSelf(*lot);
      if (!listed.insert(shown.GetName()).second) continue;
      rows.AppendQueued(reply.lots_, *lot, shown, equipment);
    }
  }
  return reply;
}

get_workcenter_queue_lot_list_response_Schema get_workcenter_queue_lot_list_request(
    IpcChannel& channel, Params parameters) {
  get_workcenter_queue_lot_list_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  const ModelData& model = *channel.GetModelData();
  const FactoryState& factory = *channel.GetFactoryState();
  const QueueLotRows rows(model, factory);
  std::unordered_set<std::string_view> listed;
  for (const std::string& name : parameters) {
    CheckReplyRoom(channel, reply);
    const Workcenter* workcenter = model.FindWorkcenter(name);
    if (workcenter == nullptr) continue;
    const FactoryState::LotList& queue = factory.ViewWorkcenterQueue(workcenter);
    channel.WriteLog("=>get_workcenter_queue_lot_list queuelot:" + std::to_string(queue.size()));
    listed.clear();
    for (const Lot* lot : queue) {
      if (lot->IsFinished() || IsAgentExemptStep(model.GetStep(lot->GetStepId()))) continue;
      // The family counts once, under the first of its lots listed.
      if (!listed.insert(ParentOrSelf(*lot).GetName()).second) continue;
      rows.AppendQueued(reply.lots_, *lot, *lot, nullptr);
    }
  }
  return reply;
}

get_all_wip_response_Schema get_all_wip_request(IpcChannel& channel) {
  get_all_wip_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  const FactoryState& factory = *channel.GetFactoryState();
  const QueueLotRows rows(*channel.GetModelData(), factory);
  // In ascending lot id.
  FactoryState::LotSet lots;
  factory.GetAllLotPositions(lots);
  for (const Lot* lot : lots) {
    if (!lot->IsFinished()) rows.AppendWip(reply.lots_, *lot);
  }
  return reply;
}

get_eg_processed_lot_list_response_Schema get_eg_processed_lot_list_request(IpcChannel& channel,
                                                                            Params parameters) {
  get_eg_processed_lot_list_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  if (parameters.size() != 2) {
    channel.WriteLog("Incorrect parameter for get_eg_processed_lot_list([eg,cnt])," +
                     std::to_string(parameters.size()));
    return reply;
  }
  const ModelData& model = *channel.GetModelData();
  const std::string& group_name = parameters[0];
  const EquipmentGroup* group = nullptr;
  for (const Fab* fab : model.GetAllFabs()) {
    group = model.FindEquipmentGroup(fab->GetName(), group_name);
    if (group != nullptr) break;
  }
  if (group == nullptr) {
    channel.WriteLog("get_eg_processed_lot_list, EG Not Found," + group_name);
    return reply;
  }
  const std::string& count_text = parameters[1];
  // A number too long for 64 bits is past the limit when it is positive.
  const std::optional<int64_t> read = LeadingInteger(count_text);
  const bool negative = count_text.find('-') < count_text.find_first_of("0123456789");
  int64_t count = read ? *read : (negative ? -1 : int64_t{kProcessedLotRecallLimit} + 1);
  if (count <= 0) {
    channel.WriteLog("get_eg_processed_lot_list, not valid recall count," + count_text);
    return reply;
  }
  if (count > kProcessedLotRecallLimit) {
    channel.WriteLog("get_eg_processed_lot_list, recall exceed history taking," + count_text +
                     "," + std::to_string(kProcessedLotRecallLimit));
    count = kProcessedLotRecallLimit;
  }
  reply.lots_ = channel.GetFactoryState()->GetProcessedLots(group, static_cast<int32_t>(count));
  return reply;
}
