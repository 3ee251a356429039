// The agent's queries of the running factory: queue counts per equipment
// group, work centre and (group, product group) pair, the planned releases
// of a time window, and the failure and repair means of equipment. They read
// the model and the factory state and change nothing; a name that matches
// nothing gives no row.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "factory/FactoryState.h"
#include "ipc/EgStateRow.h"
#include "ipc/GroupLookup.h"
#include "ipc/IpcChannel.h"
#include "ipc/MessageReader.h"
#include "ipc/ReplyRoom.h"
#include "ipc/RequestHandlers.h"
#include "model/Distribution.h"
#include "model/DownKind.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Lot.h"
#include "model/LotStepQuery.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/RandomVariable.h"
#include "model/UnscheduledDown.h"
#include "model/WaferStart.h"
#include "model/Workcenter.h"
#include "platform/TimeText.h"

namespace {

// The mean a down rule's variable stands for, in the minutes of the down
// tables: a constant's value, an exponential's mean, or the number kept
// beside a custom distribution. Other kinds have no single mean.
std::optional<double> DownMean(const RandomVariable* variable) {
  if (variable == nullptr) return std::nullopt;
  const Distribution* distribution = variable->GetDistribution();
  switch (distribution->GetType()) {
    case DIST_CONSTANT:
      return static_cast<const ConstantVariable*>(distribution)->GetValue();
    case DIST_EXPONENTIAL:
      return static_cast<const ExponentialVariable*>(distribution)->GetMean();
    case DIST_CUSTOM:
      return variable->GetValue();
    default:
      return std::nullopt;
  }
}

// The row holds 32-bit floats: a mean beyond their range is written as the
// largest float rather than converted out of range.
float NarrowMean(double minutes) {
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(minutes, -kMax, kMax));
}

}  // namespace

get_eg_state_response_Schema get_eg_state_request(IpcChannel& channel, Params parameters) {
  const ModelData& model = *channel.GetModelData();
  const FactoryState& factory = *channel.GetFactoryState();
  get_eg_state_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  const std::string now = FormatTimeUtc(factory.GetNow());
  for (const std::string& name : parameters) {
    CheckReplyRoom(channel, reply);
    if (const EquipmentGroup* group = FindGroupInFabOrder(model, name)) {
      reply.rows_.push_back(MakeEgState(factory, *group, now));
    }
  }
  return reply;
}

get_workcenter_state_response_Schema get_workcenter_state_request(IpcChannel& channel,
                                                                  Params parameters) {
  const ModelData& model = *channel.GetModelData();
  const FactoryState& factory = *channel.GetFactoryState();
  get_workcenter_state_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  const std::string now = FormatTimeUtc(factory.GetNow());
  for (const std::string& name : parameters) {
    CheckReplyRoom(channel, reply);
    const Workcenter* workcenter = model.FindWorkcenter(name);
    if (workcenter == nullptr) continue;
    const FactoryState::LotList& lots = factory.ViewWorkcenterQueue(workcenter);
    int64_t wafers = 0;
    for (const Lot* lot : lots) wafers += lot->GetQuantity();
    // The agent has no target level to read yet.
    reply.rows_.push_back(WorkcenterState{workcenter->GetName(), now, std::to_string(lots.size()),
                                          std::to_string(wafers), "-1"});
  }
  return reply;
}

get_eg_product_group_state_response_Schema get_eg_product_group_state_request(
    IpcChannel& channel, get_eg_product_group_state_request_Schema request) {
  const ModelData& model = *channel.GetModelData();
  const FactoryState& factory = *channel.GetFactoryState();
  const LotStepQuery names(model);
  get_eg_product_group_state_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  const std::string now = FormatTimeUtc(factory.GetNow());
  for (const EgProductGroup& entry : request.rows_) {
    const EquipmentGroup* group = FindGroupInFabOrder(model, entry.eq_group_);
    if (group == nullptr) continue;
    int64_t lots = 0;
    int64_t wafers = 0;
    // "" matches the lots whose product has no level-0 group.
    for (const Lot* lot : factory.ViewGroupQueue(group)) {
      if (names.GetLotProductGroupName(lot) != entry.product_group_) continue;
      ++lots;
      wafers += lot->GetQuantity();
    }
    reply.rows_.push_back(EgProductGroupState{group->GetName(), entry.product_group_, now,
                                              std::to_string(lots), std::to_string(wafers)});
  }
  return reply;
}

get_wafer_start_response_Schema get_wafer_start_request(IpcChannel& channel, Params parameters) {
  const ModelData& model = *channel.GetModelData();
  const int64_t now = channel.GetFactoryState()->GetNow();
  const int64_t end = model.GetEndTime();
  // The window [from, to): the one given (cut at the end of the run), else
  // from now to the end. A malformed time text refuses the request.
  int64_t from = now;
  int64_t to = end;
  if (parameters.size() == 2) {
    from = message_reader::UtcTime(parameters[0], "parameters[0]");
    to = message_reader::UtcTime(parameters[1], "parameters[1]");
    if (to > end) to = end;
  }
  get_wafer_start_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  for (const Product* product : model.ViewAllProducts()) {
    for (const WaferStart* start : product->GetWaferStarts()) {
      const int64_t time = start->GetStartTime();
      // A release due exactly now may already be under way: never offered.
      if (time < from || time >= to || time == now) continue;
      reply.rows_.push_back(WaferStartRow{
          std::to_string(start->GetId()),
          start->GetFab() != nullptr ? start->GetFab()->GetName() : std::string(),
          start->GetLotId(), start->GetLotType(), product->GetName(), FormatTimeUtc(time),
          start->GetLotSize(), FormatTimeUtc(start->GetDueDate()), start->GetPriority()});
    }
  }
  return reply;
}

get_eq_uptime_ratio_response_Schema get_eq_uptime_ratio_request(IpcChannel& channel,
                                                                Params parameters) {
  const ModelData& model = *channel.GetModelData();
  get_eq_uptime_ratio_response_Schema reply;
  reply.header_ = MakeResponseHeader("");
  for (const std::string& name : parameters) {
    CheckReplyRoom(channel, reply);
    const Equipment* equipment = model.FindEquipment(name);
    if (equipment == nullptr) continue;
    // The equipment's own rules only: a chamber keeps its rules itself.
    for (const UnscheduledDown* down : equipment->GetUnscheduledDowns()) {
      const std::optional<double> mttf = DownMean(down->GetTimeToFailure());
      const std::optional<double> mttr = DownMean(down->GetTimeToRepair());
      if (!mttf || !mttr) continue;
      reply.rows_.push_back(EqUptimeRatio{std::to_string(down->GetId()), equipment->GetName(),
                                          NarrowMean(*mttf), NarrowMean(*mttr),
                                          std::string(DownKindName(down->GetKind()))});
    }
  }
  return reply;
}
