#include "equipment/ChainProcessor.h"

#include <algorithm>
#include <cinttypes>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "equipment/Machine.h"
#include "equipment/QueueWalk.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "factory/LithoClusterRunCheck.h"
#include "kernel/Console.h"
#include "kernel/LPManager.h"
#include "kernel/RunStop.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/LithoCluster.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/ProcessTimeQuery.h"
#include "model/Recipe.h"
#include "model/RecipeGroup.h"
#include "model/RecordId.h"
#include "model/Reticle.h"
#include "model/Route.h"
#include "model/Step.h"
#include "services/EventFrame.h"
#include "services/KanbanSlots.h"
#include "services/MachineStates.h"
#include "services/ObjectDirectory.h"
#include "services/SignalGuard.h"
#include "stats/StatRecord.h"
#include "stats/TraceManager.h"

namespace {

bool IsChainMemberBlocked(int state) {
  return state >= EQUIPMENT_SD && state <= EQUIPMENT_PENDING_DOWN;
}

// The step a lot moves on to inside the cluster: the first alternative of
// the next route step, or that step itself when it has none. Null at the end
// of the route and for a group step, which a chain does not enter.
const Step* ChainSuccessor(const ModelData& model, const Lot& lot) {
  const Step* step = model.GetStep(lot.GetStepId());
  const Route* route = model.GetRoute(lot.GetRouteId());
  if (step == nullptr || route == nullptr) return nullptr;
  const Step* next = NextStepOfRoute(route, step);
  if (next == nullptr || next->GetStepType() != Step::kInRoute) return nullptr;
  const std::vector<Step*>& alternatives = next->ViewSubSteps();
  return alternatives.empty() ? next : alternatives.front();
}

// The lot stands on the step; its equipment id is cleared, as Lot::SetPosition
// does.
void PlaceChainLotOn(Lot& lot, const Step& step) {
  lot.SetPosition(lot.GetRouteId(), step.GetId(), IdOrNone(step.GetRecipe()),
                  IdOrNone(step.GetEquipmentGroup()));
}

// Whether the equipment may pass a lot over for its toggle group at all:
// without a toggle group of its own (or with the default one) it never does,
// and the lot's mark need not be read.
bool MayToggleBlock(const FactoryState& factory, const Equipment* equipment) {
  const RecipeGroup* toggle = factory.GetEquipmentToggleGroup(equipment);
  const ModelData* model = factory.GetModelData();
  return toggle != nullptr && (model == nullptr || toggle != model->GetDefaultRecipeGroup());
}

}  // namespace

ChainProcessor::ChainProcessor(LithoCluster* cluster, const RunServices& services)
    : cluster_(cluster), services_(services), last_event_time_(services.model->GetStartTime()) {
  for (const Equipment* equipment : cluster_->GetEquipment()) {
    Machine* machine = MachineOf(equipment);
    machines_.push_back(machine);
    if (machine != nullptr &&
        std::find(distinct_.begin(), distinct_.end(), machine) == distinct_.end()) {
      distinct_.push_back(machine);
    }
  }
  last_wakeups_.assign(distinct_.size(), std::numeric_limits<int64_t>::min());
  seen_.resize(distinct_.size());
  may_toggle_.resize(distinct_.size());
}

ChainProcessor::~ChainProcessor() = default;

void ChainProcessor::print(std::ostream& os) const { os << "litho cluster " << cluster_->GetName(); }

int32_t ChainProcessor::IdOf(const Equipment* equipment) { return IdOrNone(equipment); }

int ChainProcessor::PlaceOf(const Lot* lot) const {
  const Step* step = lot != nullptr ? services_.model->GetStep(lot->GetStepId()) : nullptr;
  return step != nullptr ? step->GetLithoClusterOrder() : -1;
}

Machine* ChainProcessor::MachineOf(const Equipment* equipment) const {
  return equipment != nullptr ? services_.directory->GetMachine(equipment->GetId()) : nullptr;
}

int ChainProcessor::StateOf(const Equipment* equipment) const {
  return services_.states->GetEquipmentState(equipment);
}

int64_t ChainProcessor::GetNow() const {
  return std::max({getSimTime(), last_event_time_, services_.model->GetStartTime()});
}

void ChainProcessor::SetSimTime(int64_t t) {
  last_event_time_ = t;
  services_.factory->AdvanceTime(t, cluster_->GetName());
}

SimEvent* ChainProcessor::NewEvent(int type, int64_t time, SimObj* target) {
  // The negative-time line names the equipment models, as for the machines.
  return createEvent("Machine", type, time, target->getId());
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

void ChainProcessor::handleEvent(SimEvent* ev) {
  const int type = static_cast<int>(ev->type);
  // The last handled time starts at the start of the run, so the check is
  // against the later of the two.
  services_.frame->Accept(*ev, last_event_time_, cluster_->GetName(), nullptr, [&] {
    return formatText("%" PRId64 ",%d, LC: %s, etype: %d;event flow backward \n", getSimTime(),
                      getId(), cluster_->GetName().c_str(), type);
  });
  switch (type) {
    case MACH_INTERVAL_COMPLETE_EVENT:
      free_ = 1;
      RecordInterval();
      break;
    case LOT_COMPLETE_PROCESS_EVENT:
      CompleteStepProcessing(ev);
      break;
    default:
      break;
  }
  WakeMembers();
  free_event(ev, type);
}

void ChainProcessor::WakeMembers() {
  const int64_t now = GetNow();
  for (Machine* machine : distinct_) {
    if (!services_.signals->CheckSignal(machine->getId(), now)) continue;
    SimEvent* signal = NewEvent(SIGNAL_SIMOBJ_EVENT, now, machine);
    signal->SetValueData(now);
    schedule(signal);
  }
}

void ChainProcessor::endOfStep() {
  if (getSimTime() > LPManager::getEndTime()) return;
  services_.signals->CountSignal(getId());
  setEndOfStepFlag(false);
  // Woken by a group without an event of its own: the factory clock is the
  // instant being closed.
  if (services_.factory->GetNow() > last_event_time_) SetSimTime(services_.factory->GetNow());
  DispatchCluster();
}

// ---------------------------------------------------------------------------
// The end-of-instant pass
// ---------------------------------------------------------------------------

void ChainProcessor::DispatchCluster() {
  FactoryState& factory = *services_.factory;
  const int64_t now = GetNow();
  ++pass_;
  started_ = false;

  idle_.clear();
  for (size_t i = 0; i < distinct_.size(); ++i) {
    Machine* machine = distinct_[i];
    const int state = StateOf(machine->GetEquipment());
    if ((state == EQUIPMENT_IDLE || state == EQUIPMENT_BUSY) && machine->HasFreeCapacity()) {
      idle_.push_back(i);
    }
  }

  if (free_ != 0) {
    candidates_.clear();
    walk_keys_.clear();
    key_of_.clear();
    // An agent may change any queue while a member asks it for a decision:
    // what the walk saw of the queues is then not kept for the wakes below.
    const bool own_rules = std::all_of(idle_.begin(), idle_.end(), [this](size_t i) {
      return distinct_[i]->GetDispatchMode() == 2;
    });
    for (size_t i : idle_) {
      Machine* machine = distinct_[i];
      machine->MakeDispatchDecision();
      Equipment* equipment = machine->GetEquipment();
      factory.SetCurrentLotQueue(equipment);
      const FactoryState::LotList* queue = factory.GetCurrentQueuePointer(equipment);
      if (queue == nullptr) continue;
      bool other_step = false;
      const bool may_toggle = MayToggleBlock(factory, equipment);
      // In place until a finished lot has to go.
      QueueWalk walk(*queue, walk_);
      while (Lot* lot = walk.Next()) {
        if (lot->IsFinished()) {
          walk.Detach();
          factory.DequeueLot(lot);
          continue;
        }
        const int place = PlaceOf(lot);
        if (place < 0) other_step = true;
        if (may_toggle && factory.IsToggleBlocked(lot, equipment, now)) continue;
        if (place >= 0) {
          key_of_.push_back(static_cast<uint32_t>(walk_keys_.size()));
          candidates_.push_back({lot, machine, place, static_cast<uint32_t>(i), {}});
        }
        walk_keys_.push_back({0, 0, lot->GetId(), place});
      }
      if (own_rules) seen_[i] = QueueSeen{queue, queue->size(), pass_, other_step};
    }
    // The values the order and the reticle test read, taken once every
    // member has ranked.
    for (size_t c = 0; c < candidates_.size(); ++c) {
      Candidate& candidate = candidates_[c];
      const Lot* lot = candidate.lot;
      WalkKey& key = walk_keys_[key_of_[c]];
      key.due = lot->GetDueDate();
      key.arrival = lot->GetArrivalTime();
      candidate.reticles = ReticleKey{lot->GetProductId(), lot->GetRouteId(), lot->GetStepId(),
                                      lot->GetRecipeId()};
    }
    RankCandidates();
    if (!candidates_.empty()) TryStartLot();
  }

  // Lots of other steps at members: each idle member's own dispatching is
  // woken, at most once per instant.
  for (size_t i = 0; i < distinct_.size(); ++i) {
    if (last_wakeups_[i] >= now) continue;
    Machine* machine = distinct_[i];
    Equipment* equipment = machine->GetEquipment();
    const int state = StateOf(equipment);
    if (state != EQUIPMENT_IDLE && state != EQUIPMENT_BUSY) continue;
    if (!machine->IsIdle() || !machine->HasFreeCapacity() || HasReservation(equipment)) continue;
    factory.SetCurrentLotQueue(equipment);
    const FactoryState::LotList* queue = factory.GetCurrentQueuePointer(equipment);
    if (queue == nullptr) continue;
    // Without a start the walk above left the queue as it found it.
    const QueueSeen& seen = seen_[i];
    const bool other_step =
        !started_ && seen.pass == pass_ && seen.queue == queue && seen.size == queue->size()
            ? seen.other_step
            : std::any_of(queue->begin(), queue->end(),
                          [this](const Lot* lot) { return PlaceOf(lot) < 0; });
    if (!other_step) continue;
    machine->SetSimTime(now);
    machine->SetDispatchAllowed(true);
    if (services_.signals->CheckSignal(machine->getId(), now)) {
      SimEvent* signal = machine->createEvent(SIGNAL_SIMOBJ_EVENT, now, machine);
      signal->SetValueData(now);
      schedule(signal);
    }
    last_wakeups_[i] = now;
  }
}

void ChainProcessor::RankCandidates() {
  ChainRankMemo& memo = services_.chain_ranks != nullptr ? *services_.chain_ranks : own_ranks_;
  const bool known = memo.keys == walk_keys_;
  // A lot may wait before one member of the chain only: the chain could
  // not tell which member it is queued for.
  const bool check = idle_.size() > 1 && walk_keys_.size() > 1;
  if (check && !(known && memo.unique)) {
    lot_ids_.clear();
    for (const WalkKey& key : walk_keys_) lot_ids_.push_back(key.lot_id);
    std::sort(lot_ids_.begin(), lot_ids_.end());
    if (std::adjacent_find(lot_ids_.begin(), lot_ids_.end()) != lot_ids_.end()) {
      failureStop("Lot queue in multiple equipment within a litho cluster\n");
    }
  }
  // A walk without candidates leaves the memo to the walks with some.
  if (candidates_.empty()) {
    ranked_.clear();
    return;
  }
  if (!known) {
    memo.keys.assign(walk_keys_.begin(), walk_keys_.end());
    memo.unique = false;
    memo.order.resize(candidates_.size());
    for (uint32_t i = 0; i < memo.order.size(); ++i) memo.order[i] = i;
    // Ties in walk order.
    std::sort(memo.order.begin(), memo.order.end(), [this](uint32_t a, uint32_t b) {
      const WalkKey& ka = walk_keys_[key_of_[a]];
      const WalkKey& kb = walk_keys_[key_of_[b]];
      if (CandidateBefore(ka, kb)) return true;
      if (CandidateBefore(kb, ka)) return false;
      return a < b;
    });
  }
  if (check) memo.unique = true;
  ranked_.assign(memo.order.begin(), memo.order.end());
}

bool ChainProcessor::CandidateBefore(const ChainRankMemo::Key& a, const ChainRankMemo::Key& b) {
  if (a.place != b.place) return a.place > b.place;
  if (a.due != b.due) return a.due < b.due;
  return a.arrival < b.arrival;
}

void ChainProcessor::TryStartLot() {
  FactoryState& factory = *services_.factory;
  const ModelData& model = *services_.model;
  const int64_t now = GetNow();
  // Nothing in the walk grabs or releases a reticle before the one start
  // that ends it, so a lot found short of reticles answers for every later
  // candidate with its product, route, step and recipe: a cluster short of
  // reticles costs one test per kind of lot, not one per queued lot.
  short_of_reticles_.clear();
  for (const size_t i : idle_) {
    may_toggle_[i] = MayToggleBlock(factory, distinct_[i]->GetEquipment()) ? 1 : 0;
  }
  for (const uint32_t index : ranked_) {
    const Candidate& candidate = candidates_[index];
    Lot* lot = candidate.lot;
    if (lot->IsFinished()) {
      factory.DequeueLot(lot);
      continue;
    }
    // The tests are pure, so the cheap ones go first: a kind of lot already
    // short of reticles, or a blocked chain, costs little per pass.
    const ReticleKey& key = candidate.reticles;
    if (std::find(short_of_reticles_.begin(), short_of_reticles_.end(), key) !=
        short_of_reticles_.end()) {
      continue;
    }
    if (may_toggle_[candidate.member] != 0 &&
        factory.IsToggleBlocked(lot, candidate.machine->GetEquipment(), now)) {
      continue;
    }
    if (IsChainMemberBlocked(StateOf(candidate.machine->GetEquipment()))) continue;
    if (LaterMemberBlocks(lot, candidate.place)) continue;
    if (!LotAbleToRunInAllLithoCluster(model, lot, cluster_, factory, ScratchCopyOf(*lot))) {
      continue;
    }
    int reticle_id = -1;
    Machine* holder = nullptr;
    if (!FindReticles(lot, candidate.place, reticle_id, holder)) {
      if (short_of_reticles_.size() < kMaxShortKeys) short_of_reticles_.push_back(key);
      continue;
    }
    if (!services_.kanbans->CheckKanbanAvailable(lot)) continue;
    started_ = true;
    StartLot(lot, candidate.machine, candidate.place, reticle_id, holder);
    // One lot per pass: the cluster is busy until its interval ends.
    return;
  }
}

bool ChainProcessor::LaterMemberBlocks(const Lot* lot, int place) const {
  const ModelData& model = *services_.model;
  const Step* step = model.GetStep(lot->GetStepId());
  // Bounded by the number of places: route links that data made cyclic
  // cannot hold the walk.
  for (int guard = cluster_->GetEquipmentCount(); step != nullptr && guard > 0; --guard) {
    const Step* next = step->GetNextStep();
    if (next == nullptr || next->GetLithoClusterOrder() <= place) break;
    const int state = StateOf(cluster_->GetEquipmentAt(next->GetLithoClusterOrder()));
    if (IsDownState(state)) return true;
    if (state == EQUIPMENT_PENDING_DOWN && place == 2) return true;
    step = next;
  }
  return false;
}

Lot& ChainProcessor::ScratchCopyOf(const Lot& lot) {
  if (scratch_ == nullptr) scratch_ = lot.Clone();
  scratch_->SetProductId(lot.GetProductId());
  scratch_->SetRouteId(lot.GetRouteId());
  scratch_->SetQuantity(lot.GetQuantity());
  scratch_->SetPosition(lot.GetRouteId(), lot.GetStepId(), lot.GetRecipeId(), lot.GetGroupId());
  return *scratch_;
}

bool ChainProcessor::FindReticles(const Lot* lot, int place, int& reticle_id,
                                  Machine*& holder) {
  const ModelData& model = *services_.model;
  FactoryState& factory = *services_.factory;
  Lot* copy = &ScratchCopyOf(*lot);
  for (int i = place; i < cluster_->GetEquipmentCount(); ++i) {
    const Reticle* reticle = factory.SelectReticle(copy, cluster_->GetEquipmentAt(i));
    if (reticle == nullptr) return false;
    if (reticle != model.GetDefaultReticle()) {
      reticle_id = reticle->GetId();
      holder = machines_[static_cast<size_t>(i)];
    }
    const Step* next = ChainSuccessor(model, *copy);
    if (next != nullptr && next->GetLithoClusterOrder() >= 0) PlaceChainLotOn(*copy, *next);
  }
  return true;
}

void ChainProcessor::StartLot(Lot* queued, Machine* machine, int place, int reticle_id,
                              Machine* holder) {
  Equipment* first = cluster_->GetEquipmentAt(place);
  if (first != machine->GetEquipment()) {
    failureStop(
        "litho cluster equipment is not tele with the lot queuing infront of the litho "
        "equipment!\n");
  }
  const ModelData& model = *services_.model;
  FactoryState& factory = *services_.factory;
  const int64_t now = GetNow();

  Lot* lot = machine->GetRepresentativeLot(queued);
  if (lot != queued) lot->ReduceQuantity(queued->GetQuantity());
  machine->CompleteLotSchedule(queued);
  machine->RemoveLotFromQueue(queued);
  factory.AddLotToEquipment(lot, first);
  Record(lot, StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, first);

  // The cluster interval: the longest interval time over the places the lot
  // still has to run; each of their members is reserved for it meanwhile.
  const ProcessTimeQuery times(model);
  int64_t interval = 0;
  const std::unique_ptr<Lot> copy = lot->Clone();
  for (int j = place; j < cluster_->GetEquipmentCount(); ++j) {
    Equipment* member = cluster_->GetEquipmentAt(j);
    interval = std::max(interval,
                        Machine::SecondsOf(times.GetIntervalTime(*copy, *member, &factory, false)));
    ReserveLot(member, j, lot);
    const Step* next = ChainSuccessor(model, *copy);
    if (next != nullptr && next->GetLithoClusterOrder() >= 0) PlaceChainLotOn(*copy, *next);
  }
  const int64_t process = Machine::SecondsOf(times.GetProcessTime(*lot, *first, factory, false));

  if (holder != nullptr) {
    lot->SetReticleId(reticle_id);
    holder->GrabReticle(lot);
    reticle_holders_[lot->GetId()] = holder;
  }
  Record(lot, StatEventType::CONSUME_RETICLE_EVENT, first);
  FileCompletion(lot, StartStepProcessing(lot, first, now, now + process));

  SimEvent* interval_end = NewEvent(MACH_INTERVAL_COMPLETE_EVENT, now + std::min(process, interval),
                                    this);
  interval_end->SetIntervalData(lot, nullptr, 0.0, Machine::kNoChamberMask.c_str());
  schedule(interval_end);
  free_ = 0;
}

SimEvent* ChainProcessor::StartStepProcessing(Lot* lot, Equipment* equipment, int64_t start,
                                              int64_t end) {
  for (StatEventType type :
       {StatEventType::LOT_START_LOAD_EVENT, StatEventType::CONSUME_OPERATOR_EVENT,
        StatEventType::LOT_COMPLETE_LOAD_EVENT, StatEventType::MACH_START_SETUP_EVENT,
        StatEventType::MACH_COMPLETE_SETUP_EVENT, StatEventType::LOT_START_PROCESS_EVENT,
        StatEventType::CONSUME_OPERATOR_EVENT}) {
    Record(lot, type, equipment);
  }
  Machine* machine = MachineOf(equipment);
  const int64_t now = GetNow();
  machine->ConsumeCapacity();
  machine->SetSimTime(now);
  lot->SetEquipmentState(Lot::STATE_PROCESSING);
  lot->SetStateEquipmentId(equipment->GetId());
  machine->StartLotProcess(lot, start);
  machine->StartTimeWindows(lot);
  machine->ConsumeStepKanbans(lot);
  SimEvent* ev = NewEvent(LOT_COMPLETE_PROCESS_EVENT, end, this);
  ev->SetLotProcessData(lot, nullptr, 0.0, Machine::kNoChamberMask.c_str());
  schedule(ev);
  return ev;
}

// ---------------------------------------------------------------------------
// Completion and aborts
// ---------------------------------------------------------------------------

void ChainProcessor::CompleteStepProcessing(SimEvent* ev) {
  // A cancelled completion is not filed any more, and its lot may be gone
  // since: it is not looked at.
  if (ev->isCancelled()) return;
  Lot* lot = ev->as<LotProcessData>().lot;
  DropCompletion(lot, ev);
  const ModelData& model = *services_.model;
  FactoryState& factory = *services_.factory;
  const int64_t now = GetNow();

  const int place = PlaceOf(lot);
  Equipment* equipment = cluster_->GetEquipmentAt(place);
  Machine* machine = MachineOf(equipment);
  if (machine == nullptr) {
    failureStop(formatText("%" PRId64 ", LC: %s, lot %d completes outside the cluster\n", now,
                           cluster_->GetName().c_str(), lot->GetId()));
  }
  Record(lot, StatEventType::MACH_INTERVAL_COMPLETE_EVENT, equipment);
  Record(lot, StatEventType::LOT_COMPLETE_PROCESS_EVENT, equipment);
  machine->SetSimTime(now);
  machine->EndTimeWindows(lot, false);
  machine->ReleaseLotKanbans(lot, false);
  auto holder = reticle_holders_.find(lot->GetId());
  if (holder != reticle_holders_.end() && holder->second == machine) {
    const Reticle* reticle = model.GetReticle(lot->GetReticleId());
    machine->ReturnReticle(lot);
    reticle_holders_.erase(holder);
    // Lots elsewhere may wait for this reticle, at groups nothing else wakes.
    if (reticle != nullptr) machine->SignalDispatch(nullptr, reticle, nullptr, nullptr, now);
    Record(lot, StatEventType::RELEASE_RETICLE_EVENT, equipment);
    lot->SetReticleId(-1);
  } else {
    Record(lot, StatEventType::RELEASE_RETICLE_EVENT, equipment);
  }
  Record(lot, StatEventType::LOT_START_UNLOAD_EVENT, equipment);
  Record(lot, StatEventType::CONSUME_OPERATOR_EVENT, equipment);
  Record(lot, StatEventType::LOT_COMPLETE_UNLOAD_EVENT, equipment);
  machine->ReleaseCapacity();
  lot->SetArrivalStamp(1);

  // A next route step without alternatives is itself where the lot goes;
  // at the end of the route the lot leaves through the normal onward move.
  const Step* next = ChainSuccessor(model, *lot);
  const int next_place = next != nullptr ? next->GetLithoClusterOrder() : -1;
  bool leaving = next_place <= place;

  machine->CompleteLotProcess(lot);
  // The end of a step as on any equipment: the saved quantity back (only as
  // the lot leaves: the chain runs every place with the quantity it started
  // with), scrap, planned scrap, the unload, then banking and the move.
  if (leaving) RestoreChainQuantity(lot);
  const int before_scrap = lot->GetQuantity();
  machine->DrawStepScrap(lot);
  machine->ApplyPlannedScrap(lot);
  if (!leaving) {
    NoteScrapWhileReduced(lot, before_scrap - lot->GetQuantity());
    // A lot without wafers in process runs no further place.
    if (lot->GetQuantity() <= 0) {
      leaving = true;
      RestoreChainQuantity(lot);
    }
  }
  machine->CompleteLotUnload(lot);
  ReleaseReservation(equipment, place, lot);

  if (!leaving) {
    const int reticle_id = lot->GetReticleId();
    PlaceChainLotOn(*lot, *next);
    lot->SetReticleId(reticle_id);
    Record(lot, StatEventType::START_TRAVELLING_EVENT, equipment);
    Record(lot, StatEventType::LOT_TO_MACHSET_EVENT, nullptr);
    Equipment* member = cluster_->GetEquipmentAt(next_place);
    if (member == nullptr) {
      failureStop(formatText("%" PRId64 ", LC: %s has no equipment at place %d\n", now,
                             cluster_->GetName().c_str(), next_place));
    }
    if (!IsChainMemberBlocked(StateOf(member))) {
      const ProcessTimeQuery times(model);
      const int64_t process =
          Machine::SecondsOf(times.GetProcessTime(*lot, *member, factory, false));
      Record(lot, StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, member);
      Record(lot, StatEventType::CONSUME_RETICLE_EVENT, member);
      FileCompletion(lot, StartStepProcessing(lot, member, now, now + process));
    } else {
      factory.AddProcessingLot(lot, member);
      OccupyDownMember(member, lot);
      AbortLot(member, lot);
    }
    return;
  }
  if (next_place > place) {
    // Leaving before the chain's end: the later places and the reticle are
    // not needed any more.
    ReleaseLaterReservations(place, lot);
    ReturnHeldReticle(lot);
  }
  if (machine->BankLot(lot, now)) return;
  if (machine->MoveLotToNextStep(lot, now)) machine->LeaveFactory(lot);
}

void ChainProcessor::NoteScrapWhileReduced(const Lot* lot, int wafers) {
  if (wafers <= 0 || lot->GetSavedQuantity() == 0) return;
  scrapped_while_reduced_[lot->GetId()] += wafers;
}

void ChainProcessor::RestoreChainQuantity(Lot* lot) {
  int scrapped = 0;
  auto entry = scrapped_while_reduced_.find(lot->GetId());
  if (entry != scrapped_while_reduced_.end()) {
    scrapped = entry->second;
    scrapped_while_reduced_.erase(entry);
  }
  if (lot->GetSavedQuantity() == 0) return;
  lot->RestoreQuantity();
  // The saved quantity still counts the wafers scrapped at earlier places.
  if (scrapped > 0) lot->SetQuantity(std::max(lot->GetQuantity() - scrapped, 0));
}

void ChainProcessor::OccupyDownMember(Equipment* equipment, Lot* /*lot*/) {
  Machine* machine = MachineOf(equipment);
  const int state = StateOf(equipment);
  machine->ConsumeCapacity();
  // Taking capacity marks a tool BUSY; the member keeps its down, with the
  // time it has left, so that the rejoin gives the unit back to a down tool.
  int64_t left = 0;
  if (IsDownState(state)) {
    const std::optional<int64_t> end =
        services_.factory->GetEquipmentDownEnd(equipment, DownKindOfState(state));
    if (end.has_value() && *end > GetNow()) left = *end - GetNow();
  }
  services_.states->SetEquipmentState(equipment, state, left);
}

void ChainProcessor::AbortLot(Equipment* equipment, Lot* lot) {
  const int place = PlaceOf(lot);
  if (place < 0) return;
  ReturnHeldReticle(lot);
  Machine* machine = MachineOf(equipment);
  if (machine != nullptr) {
    machine->SetSimTime(GetNow());
    machine->ScheduleLotRejoin(lot, true, Machine::kNoChamberMask);
  }
  ReleaseReservation(equipment, place, lot);
  ReleaseLaterReservations(place, lot);
  auto entry = completions_.find(lot->GetId());
  if (entry != completions_.end()) {
    for (EventRef& ref : entry->second) ref.cancel();
    completions_.erase(entry);
  }
}

void ChainProcessor::AbortLotsOnEquipment(Equipment* equipment) {
  for (Lot* lot : services_.factory->GetProcessingLots(equipment)) {
    const int place = PlaceOf(lot);
    if (place < 0) continue;
    // A lot already sent back (its rejoin still to come) holds nothing here
    // any more, and releasing it again would stop the run.
    if (!IsReserved(equipment, place, lot)) continue;
    AbortLot(equipment, lot);
  }
}

void ChainProcessor::ReturnHeldReticle(Lot* lot) {
  auto holder = reticle_holders_.find(lot->GetId());
  if (holder == reticle_holders_.end()) return;
  Machine* machine = holder->second;
  const Reticle* reticle = services_.model->GetReticle(lot->GetReticleId());
  machine->ReturnReticle(lot);
  reticle_holders_.erase(holder);
  if (reticle != nullptr) machine->SignalDispatch(nullptr, reticle, nullptr, nullptr, GetNow());
  lot->SetReticleId(-1);
}

void ChainProcessor::FileCompletion(const Lot* lot, SimEvent* ev) {
  completions_[lot->GetId()].emplace_back(ev);
}

void ChainProcessor::DropCompletion(const Lot* lot, const SimEvent* ev) {
  auto entry = completions_.find(lot->GetId());
  if (entry == completions_.end()) return;
  std::vector<EventRef>& events = entry->second;
  events.erase(std::remove_if(events.begin(), events.end(),
                              [ev](const EventRef& ref) { return ref.get() == ev || !ref.isLive(); }),
               events.end());
  if (events.empty()) completions_.erase(entry);
}

// ---------------------------------------------------------------------------
// Reservations
// ---------------------------------------------------------------------------

void ChainProcessor::ReserveLot(const Equipment* equipment, int place, const Lot* lot) {
  reservations_[IdOf(equipment)][place].insert(lot->GetId());
}

bool ChainProcessor::IsReserved(const Equipment* equipment, int place, const Lot* lot) const {
  auto by_equipment = reservations_.find(IdOf(equipment));
  if (by_equipment == reservations_.end()) return false;
  auto by_place = by_equipment->second.find(place);
  return by_place != by_equipment->second.end() && by_place->second.count(lot->GetId()) != 0;
}

void ChainProcessor::ReleaseReservation(const Equipment* equipment, int place, const Lot* lot) {
  auto by_equipment = reservations_.find(IdOf(equipment));
  bool found = false;
  if (by_equipment != reservations_.end()) {
    auto by_place = by_equipment->second.find(place);
    if (by_place != by_equipment->second.end() && by_place->second.erase(lot->GetId()) != 0) {
      found = true;
      if (by_place->second.empty()) by_equipment->second.erase(by_place);
      if (by_equipment->second.empty()) reservations_.erase(by_equipment);
    }
  }
  if (!found) {
    failureStop("remove litho cluster lot is not the same lot:" + std::to_string(lot->GetId()) +
                "," + (equipment != nullptr ? equipment->GetName() : std::string()) + "\n");
  }
}

void ChainProcessor::ReleaseLaterReservations(int place, const Lot* lot) {
  for (auto by_equipment = reservations_.begin(); by_equipment != reservations_.end();) {
    auto& places = by_equipment->second;
    for (auto by_place = places.upper_bound(place); by_place != places.end();) {
      by_place->second.erase(lot->GetId());
      by_place = by_place->second.empty() ? places.erase(by_place) : std::next(by_place);
    }
    by_equipment = places.empty() ? reservations_.erase(by_equipment) : std::next(by_equipment);
  }
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

void ChainProcessor::Record(const Lot* lot, StatEventType type, const Equipment* equipment) {
  // Written by a member's machine, so that the record carries the member's
  // fab and the cluster like every equipment record; one without equipment
  // is written by the machine of the lot's place.
  Machine* writer = MachineOf(equipment);
  if (writer == nullptr) writer = MachineOf(cluster_->GetEquipmentAt(PlaceOf(lot)));
  if (writer == nullptr) return;
  // The start and end of processing carry the throughput and the remaining
  // share, as a unit tool's do.
  if (equipment != nullptr && (type == StatEventType::LOT_START_PROCESS_EVENT ||
                               type == StatEventType::LOT_COMPLETE_PROCESS_EVENT)) {
    writer->RecordLotProcessEvent(lot, -1, type, Machine::kNoChamberMask, 1.0, 1.0, GetNow(), 0);
    return;
  }
  writer->RecordLotEvent(-1, -1, lot, -1, equipment, nullptr, Machine::kNoChamberMask, nullptr,
                         nullptr, 0, type, GetNow(), nullptr);
}

void ChainProcessor::RecordInterval() {
  auto* record = new StatRecord();
  record->StampSystemTime();
  record->type_ = StatEventType::LITHOCLUSTER_INTERVAL_COMPLETE_EVENT;
  record->time_ = GetNow();
  record->in_trace_window_ = services_.model->IsInTracePeriod(record->time_);
  record->litho_cluster_id_ = cluster_->GetId();
  TraceManager::GetInstance().SubmitStatRecord(record);
}
