// The agent's dispatch decisions: which queued lots an equipment may take,
// in which order and batches, and scores for lots anywhere in the factory.
// Problems are only logged: the agent has its acknowledgement already.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "factory/FactoryState.h"
#include "ipc/IpcChannel.h"
#include "ipc/MachineAccess.h"
#include "ipc/QueueLotRows.h"
#include "ipc/RequestHandlers.h"
#include "model/Equipment.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Step.h"
#include "platform/TimeText.h"

namespace {

// Lots that stand before every decided lot: finished family members and
// lots exempt from the agent.
constexpr int kFirstPlace = -1;
// Keeps a lot's decision out of every batch.
constexpr int kNoBatch = -1;

// The queued lots by name, each name's lots in queue order.
class QueueNameIndex {
 public:
  void Add(std::string_view name, Lot* lot) { entries_.emplace_back(name, lot); }
  void Seal() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
  }
  // The lots of the name, as a range of (name, lot) entries; empty when
  // none.
  auto Find(std::string_view name) const {
    return std::equal_range(entries_.begin(), entries_.end(), Entry(name, nullptr),
                            [](const Entry& a, const Entry& b) { return a.first < b.first; });
  }
  size_t CountNames() const {
    size_t names = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (i == 0 || entries_[i].first != entries_[i - 1].first) ++names;
    }
    return names;
  }

 private:
  using Entry = std::pair<std::string_view, Lot*>;
  std::vector<Entry> entries_;
};

// The step a score is kept for when the route walk meets `step`: an
// alternative stands for its route step; only members of a group step are
// scored. Null when the step is not scored.
Step* ScoredStepOf(Step* step) {
  if (step == nullptr) return nullptr;
  if (step->GetStepType() == Step::kSubStep) {
    step = step->GetGroupStep();
  } else if (step->GetStepType() != Step::kInRoute) {
    return nullptr;
  }
  return step != nullptr && step->GetGroupStep() != nullptr ? step : nullptr;
}

// What one request scored on a lot: the steps, and the furthest of them
// along the route with its score.
struct LotScores {
  Lot* lot = nullptr;
  std::set<int> steps;  // step ids
  const Step* furthest = nullptr;
  double furthest_score = 0;
};

}  // namespace

CommandRefusal set_eq_dispatch_decision_request(IpcChannel& channel,
                                                set_eq_dispatch_decision_request_Schema request) {
  ModelData& model = *channel.GetModelData();
  FactoryState& factory = *channel.GetFactoryState();
  Equipment* equipment = model.FindEquipment(request.eq_name_);
  if (equipment == nullptr) return std::nullopt;
  const int64_t now = factory.GetNow();
  // The reader keeps the whole seconds within 64 bits; the sum must fit too.
  int64_t deadline = 0;
  if (__builtin_add_overflow(now, static_cast<int64_t>(request.max_callback_time_), &deadline)) {
    return "set_eq_dispatch_decision: max_callback_time " +
           std::to_string(request.max_callback_time_) + " reaches past the end of time";
  }
  const int id = equipment->GetId();

  // Every queued lot loses the last decision, except those that always
  // stand first.
  factory.SetCurrentLotQueue(equipment);
  FactoryState::LotList* queue = factory.GetCurrentQueuePointer(equipment);
  QueueNameIndex index;
  if (queue != nullptr) {
    for (Lot* lot : *queue) {
      if (lot->IsFinished()) {
        lot->SetAgentSequence(kFirstPlace);
        continue;
      }
      index.Add(lot->GetName(), lot);
      if (IsAgentExemptStep(model.GetStep(lot->GetStepId()))) {
        lot->SetAgentSequence(kFirstPlace);
        lot->SetDecision(id, kNoBatch);
      } else {
        lot->SetAgentSequence(Lot::kNoAgentSequence);
        lot->RemoveDecision(id);
      }
    }
  }
  index.Seal();

  bool empty_decision = false;
  const std::string now_text = FormatTimeUtc(now);
  if (!request.decision_list_.empty()) {
    std::vector<const DispatchDecision*> rows;
    rows.reserve(request.decision_list_.size());
    for (const DispatchDecision& row : request.decision_list_) rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(), [](const DispatchDecision* a, const DispatchDecision* b) {
      if (a->sequence_ != b->sequence_) return a->sequence_ < b->sequence_;
      return a->lot_id_ < b->lot_id_;
    });
    // A batch's key is the sequence of its first row in sorted order.
    std::map<int32_t, int32_t> batch_keys;
    int place = 1;
    for (const DispatchDecision* row : rows) {
      const auto [begin, end] = index.Find(row->lot_name_);
      if (begin == end) {
        channel.WriteLog("WARNING:Dispatch decision, Lot Not Found in queue, lot:" +
                         row->lot_name_ + "," + std::to_string(row->lot_id_) +
                         ",SIM NOW:" + now_text + ",eqname:" + request.eq_name_);
        continue;
      }
      int batch = kNoBatch;
      if (row->batch_no_ != kNoBatch) {
        batch = batch_keys.emplace(row->batch_no_, row->sequence_).first->second;
      }
      for (auto at = begin; at != end; ++at) {
        at->second->SetAgentSequence(place);
        at->second->SetDecision(id, batch);
      }
      ++place;
    }
  } else {
    const size_t names = index.CountNames();
    empty_decision = names > 0;
    channel.WriteLog("WARNING:Empty dispatch decision,QueueLotCount:" + std::to_string(names) +
                     ",DecisionLotCount:0,SIM NOW:" + now_text + ",eqname:" + request.eq_name_);
  }

  if (queue != nullptr) {
    queue->sort([](const Lot* a, const Lot* b) {
      if (a->GetAgentSequence() != b->GetAgentSequence()) {
        return a->GetAgentSequence() < b->GetAgentSequence();
      }
      return a->GetId() < b->GetId();
    });
    // The ranking of a tool on a built-in rule would otherwise take the
    // agent's order for the one it left, and sort only the lots that joined
    // since.
    factory.ForgetQueueOrders();
  }
  if (MachineAccess* machines = channel.GetMachineAccess()) {
    machines->SetDecisionDeadline(id, deadline);
    machines->SetEmptyDecision(id, empty_decision);
  }
  return std::nullopt;
}

CommandRefusal set_lot_dispatching_score_request(IpcChannel& channel,
                                                 set_lot_dispatching_score_request_Schema request) {
  const ModelData& model = *channel.GetModelData();
  FactoryState& factory = *channel.GetFactoryState();
  // Walked in ascending id, so that of lots sharing a name the lowest id
  // takes the scores.
  FactoryState::LotSet lots;
  factory.GetAllLotPositions(lots);
  std::unordered_map<std::string_view, Lot*> by_name;
  by_name.reserve(lots.size());
  for (Lot* lot : lots) by_name.emplace(lot->GetName(), lot);
  const std::string now_text = FormatTimeUtc(factory.GetNow());

  // In the order the lots are first met.
  std::vector<LotScores> scored;
  std::unordered_map<int, size_t> scored_at;  // lot id -> index in `scored`
  for (const DispatchDecision& row : request.decision_list_) {
    auto found = by_name.find(row.lot_name_);
    if (found == by_name.end()) {
      channel.WriteLog("WARNING:Dispatch decision, Lot Not Found in factory, lot:" + row.lot_name_ +
                       "," + std::to_string(row.lot_id_) + ",SIM NOW:" + now_text);
      continue;
    }
    Lot* lot = found->second;
    auto [at, first] = scored_at.emplace(lot->GetId(), scored.size());
    if (first) {
      factory.ClearLotDispatchScores(lot);
      scored.push_back(LotScores{lot, {}, nullptr, 0});
    }
    LotScores& scores = scored[at->second];
    const Step* current = model.GetStep(lot->GetStepId());
    if (current == nullptr || current->GetRoute() == nullptr) continue;
    for (const auto& [number, route_step] : current->GetRoute()->GetStepMap()) {
      Step* step = ScoredStepOf(route_step);
      if (step == nullptr) continue;
      if (!row.step_.empty() &&
          (step->GetName() != row.sub_step_ || step->GetGroupStep()->GetName() != row.step_)) {
        continue;
      }
      factory.SetLotDispatchScore(lot, step, row.score_);
      scores.steps.insert(step->GetId());
      if (scores.furthest == nullptr || step->GetPosition() > scores.furthest->GetPosition()) {
        scores.furthest = step;
        scores.furthest_score = row.score_;
      }
    }
  }

  // The steps after the furthest scored one inherit its score.
  for (const LotScores& scores : scored) {
    if (scores.furthest == nullptr) continue;
    const Step* current = model.GetStep(scores.lot->GetStepId());
    for (const auto& [number, route_step] : current->GetRoute()->GetStepMap()) {
      Step* step = ScoredStepOf(route_step);
      if (step == nullptr || scores.steps.count(step->GetId()) != 0) continue;
      if (step->GetPosition() > scores.furthest->GetPosition()) {
        factory.SetLotDispatchScore(scores.lot, step, scores.furthest_score);
      }
    }
  }
  return std::nullopt;
}
