// Machine: the dispatch decision. Before an equipment walks its queue it
// decides the order in which the queued lots are looked at: the external
// agent decides (dispatch modes 0 and 1), or the plug-in policy or a
// built-in rule of the factory state ranks the queue (any other mode).
//
// This runs once per idle equipment per instant, so it works on the factory
// state's queue in place: no copy of the queue, no lookup by name. Long
// queues are ranked only every few calls (DISPATCH_MAX_QLOT with
// DISPATCH_INTERVAL_COUNT), which bounds the sorting cost of a busy group.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "equipment/Machine.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/LithoCluster.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/TimeWindow.h"
#include "stats/StatManager.h"
#include "stats/StatRecord.h"
#include "services/AgentWait.h"

namespace {

// DispatchMode values; any other value means the simulation decides.
constexpr int kAgentDecides = 0;
constexpr int kAgentOnExpiry = 1;
// SimuEventKind codes of the agent waits.
constexpr int32_t kWaitDispatchDecision = 2;
constexpr int32_t kDispatchIntervalExpired = 3;
// DispatchRuleCode of a queue a plug-in policy has ordered.
constexpr int kPolicyOrder = 0;
constexpr int32_t kNoThreshold = 2147483647;

}  // namespace

int Machine::DispatchRuleCodeOf(const std::string& rule_name) {
  // As views, so that a name of another length is told apart by its length.
  const std::string_view name = rule_name;
  if (name == std::string_view("RankDueDate")) return 2;
  if (name == std::string_view("RankCR")) return 3;
  return 1;
}

int Machine::CurrentDispatchRuleCode() {
  const uint32_t version = equipment_->GetDispatchRulesVersion();
  if (!rule_code_known_ || version != rule_code_version_) {
    rule_code_ = DispatchRuleCodeOf(equipment_->GetDispatchRule());
    rule_code_version_ = version;
    rule_code_known_ = true;
  }
  return rule_code_;
}

bool Machine::IsRankingDue() {
  FactoryState& factory = *services_.factory;
  if (equipment_->IsHomogeneous()) return true;

  bool due = true;
  const int32_t max_queue = equipment_->GetDispatchMaxQueueLots();
  const int32_t interval_count = equipment_->GetDispatchIntervalCount();
  if (factory.GetLotQueueSize(equipment_) > max_queue) {
    // The skip count starts at its largest value, so the first call with a
    // long queue ranks; then interval_count + 1 calls are skipped.
    if (rank_skip_count_ > interval_count) {
      rank_skip_count_ = 0;
    } else if (interval_count > 0) {
      ++rank_skip_count_;
      due = false;
    }
  } else if (max_queue < kNoThreshold) {
    rank_skip_count_ = 0;
  }
  const bool changed = factory.IsRerankNeeded(equipment_) || GetSimTime() != last_rank_time_;
  return changed && factory.CountLotQueue(equipment_) > 0 && due;
}

void Machine::MakeDispatchDecision() {
  FactoryState& factory = *services_.factory;
  const int64_t now = factory.GetNow();
  const int mode = equipment_->GetDispatchMode();

  if (mode == kAgentDecides) {
    // Whether a queued lot holds this tool's decision; false for an empty
    // queue.
    const auto any_decided = [&](bool* queue_empty) {
      factory.SetCurrentLotQueue(equipment_);
      const FactoryState::LotList* queue = factory.GetCurrentQueuePointer(equipment_);
      *queue_empty = queue == nullptr || queue->empty();
      if (*queue_empty) return false;
      const int id = equipment_->GetId();
      for (const Lot* lot : *queue) {
        if (lot->HasDecisionFor(id)) return true;
      }
      return false;
    };
    bool queue_empty = false;
    if (now < decision_deadline_) {
      if (decision_signal_ != 0) {
        SignalSelfAt(decision_deadline_);
        return;
      }
      if (any_decided(&queue_empty) || queue_empty) return;
    }
    services_.agent->WaitIpcDecision(now < decision_deadline_ ? kWaitDispatchDecision
                                                      : kDispatchIntervalExpired,
                            equipment_->GetName());
    // A decision that leaves this tool nothing to start (an empty list, or
    // only lots it does not queue) would otherwise leave its lots waiting
    // for some unrelated event: the tool asks again at the deadline.
    if (now < decision_deadline_ &&
        (decision_signal_ != 0 || (!any_decided(&queue_empty) && !queue_empty))) {
      SignalSelfAt(decision_deadline_);
    }
    return;
  }
  if (mode == kAgentOnExpiry) {
    if (now >= decision_deadline_) {
      services_.agent->WaitIpcDecision(kDispatchIntervalExpired, equipment_->GetName());
    } else {
      // The lots waiting without a decision must not wait for some other
      // event to come after the deadline: the tool asks then.
      SignalSelfAt(decision_deadline_);
    }
    return;
  }

  if (IsRankingDue()) {
    factory.SetCurrentLotQueue(equipment_);
    // A cluster tool whose queued lots can all not start on its chambers
    // now neither ranks nor records a ranking.
    if (factory.GetLotQueueSize(equipment_) > 0 && CanQueuedLotStartOnChambers()) RankQueue();
  }
  if (equipment_->IsSchedulePolicy()) SignalBlockedWindowExpiries();
}

void Machine::RankQueue() {
  FactoryState& factory = *services_.factory;
  ModelData& model = *services_.model;
  const int64_t now = factory.GetNow();
  last_rank_time_ = GetSimTime();

  // The decision's queue length feeds the equipment statistics only: no
  // record while none of their outputs is on.
  if (StatManager::GetInstance().IsEqptOutputOn()) {
    const DispatchRecordHold::Decision decision{factory.CountLotQueue(equipment_), now};
    const auto write = DispatchDecisionWriter();
    if (!dispatch_records_.OnRanking(decision, write)) write(decision);
  }

  int code;
  if (model.HasDispatchPlugin()) {
    if (policy_ == nullptr) {
      failureStop(formatText("%lld : %s has no dispatch policy\n",
                             static_cast<long long>(GetSimTime()), equipment_->GetName().c_str()));
    }
    if (model.GetOption(OPTION_GROUP_DISPATCH_POLICY) && !equipment_->HasDispatchRules()) {
      const FactoryState::GroupSet& groups = factory.ViewEquipmentGroups(equipment_);
      if (!groups.empty() && !(*groups.begin())->GetDispatchPolicy().empty()) {
        equipment_->AddDispatchRule((*groups.begin())->GetDispatchPolicy(), 0);
        LoadDispatchPolicy();
      }
    }
    // The policy is handed the queue itself, and any other tool's it asks
    // for. Whatever order it leaves, the lots must be those it was given:
    // the factory state finds their nodes again, and refuses a queue that
    // lost, gained or doubled a lot. The own queue is noted first, so that
    // a refusal of it names this tool, and is taken back whether or not the
    // policy asked for it.
    DispatchPlugin::OpenCall(factory);
    factory.NoteHandedQueue(equipment_, factory.GetCurrentQueuePointer(equipment_));
    CallDispatchPolicy();
    DispatchPlugin::CloseCall(factory, GetSimTime());
    code = kPolicyOrder;
  } else {
    code = CurrentDispatchRuleCode();
  }
  last_rule_code_ = code;
  factory.RankLotQueue(equipment_, code);
}

void Machine::SignalBlockedWindowExpiries() {
  FactoryState& factory = *services_.factory;
  const ModelData& model = *services_.model;
  const int64_t now = factory.GetNow();
  const int64_t machine_time = GetSimTime();
  const FactoryState::LotList* queue = factory.GetCurrentQueuePointer(equipment_);
  if (queue == nullptr) return;
  // The tool looks again at the first expiry still to come. A wake in this
  // instant would find the same lots blocked and the same expiries ahead,
  // and register the tool again for ever.
  int64_t first = INT64_MAX;
  for (const Lot* lot : *queue) {
    if (!factory.IsToggleBlocked(lot, equipment_, now)) continue;
    const Lot::TimeWindowEntries* entries = lot->ViewTimeWindowEntries();
    if (entries == nullptr) continue;
    for (const auto& [window_id, entered] : *entries) {
      const TimeWindow* window = model.GetTimeWindow(window_id);
      if (window == nullptr) continue;
      const int64_t expiry = entered + window->GetTriggerTime(0);
      if (expiry > machine_time) first = std::min(first, expiry);
    }
  }
  if (first != INT64_MAX) SignalSelfAt(first);
}

void Machine::ChangeDispatchRule(SimEvent* ev) {
  const RuleChangeData& change = ev->as<RuleChangeData>();
  if (change.mode == 0) {
    equipment_->RemoveDispatchRule(change.name);
  } else if (change.mode == 1) {
    equipment_->AddDispatchRule(change.name, change.rule);
  }
}

void Machine::ScheduleDispatchRuleChanges() {
  const ModelData& model = *services_.model;
  const int64_t start = model.GetStartTime();
  const int64_t end = model.GetEndTime();
  for (const auto& [rule_start, by_rank] : equipment_->GetTimedDispatchRules()) {
    for (const auto& [rank, entry] : by_rank) {
      if (start < entry.start) {
        SimEvent* ev = createEvent(DISPATCH_RULE_CHANGE_EVENT, entry.start, this);
        ev->SetRuleChangeData(rank, 1, entry.rule.c_str(), equipment_);
        schedule(ev);
      } else {
        equipment_->AddDispatchRule(entry.rule, rank);
      }
      if (entry.end < end) {
        SimEvent* ev = createEvent(DISPATCH_RULE_CHANGE_EVENT, entry.end, this);
        ev->SetRuleChangeData(rank, 0, entry.rule.c_str(), equipment_);
        schedule(ev);
      }
    }
  }
}
