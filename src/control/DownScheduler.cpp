/*
 * Generates the downs of equipment and chambers as events for their machines, and starts the
 * repairs when shift and operators allow. Planned downs are drawn and sorted up front and listed
 * one at a time per equipment, DownArrived listing the next; failures are drawn from their rules
 * by NextFailure; capacity reductions renew themselves through GENERATE_BUCKET_DOWN events that
 * come back to handleEvent. AddPendingDown collects equipment waiting for repair and arranges an
 * end-of-step call, in which SchedMaintenanceMachine goes through the waiting downs. The random
 * draws share streams_, so the order and the conditions of the draws are part of the behaviour.
 */
#include "control/DownScheduler.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>

#include "equipment/Machine.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/CapacityReduction.h"
#include "model/Chamber.h"
#include "model/DownKind.h"
#include "model/Equipment.h"
#include "model/LithoCluster.h"
#include "model/Location.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/RandomVariable.h"
#include "model/RecordId.h"
#include "model/ScheduledDown.h"
#include "model/Shift.h"
#include "model/UnscheduledDown.h"
#include "platform/TimeText.h"
#include "services/EventFrame.h"
#include "services/MachineStates.h"
#include "services/ObjectDirectory.h"
#include "services/OperatorPool.h"
#include "services/SignalGuard.h"
#include "stats/StatRecord.h"
#include "stats/TraceManager.h"

namespace {
// Decides whether the failure and capacity-reduction rules of the chambers are read. ScheduleDowns
// does not ask it: planned downs of chambers are taken for any equipment.
bool IsClusterTool(const Equipment* equipment) {
  const int type = equipment->GetProcessorType();
  return type == 4 || type == 5;
}
}  // namespace

DownScheduler::DownScheduler(const RunServices& services) : services_(services) {
  streams_.Fill(*services_.model, services_.model->ViewAllEquipment());
}

// ---------------------------------------------------------------------------
// Event frame
// ---------------------------------------------------------------------------

SimEvent* DownScheduler::CreateEvent(int type, int64_t time, int32_t target_id) {
  // The callers here pass listed types and use the result unchecked. A type that a caller newly
  // passes has to be listed here as well, or it gets the message and a null event.
  switch (type) {
    case PLAN_MACH_SCHEDULE_DOWN:
    case MACH_UNSCHEDULE_DOWN:
    case GENERATE_MACH_DOWN_EVENT:
    case GENERATE_BUCKET_DOWN:
    case SIGNAL_SIMOBJ_EVENT:
      return createEvent("*DATA_ERROR* LotRelease", type, time, target_id);
    default:
      consolePrintf("*DATA_ERROR* LotRelease::createEvent -> Unknown event type: %d\n", type);
      return nullptr;
  }
}

void DownScheduler::print(std::ostream& os) const { os << "the down scheduler"; }

void DownScheduler::handleEvent(SimEvent* ev) {
  const int type = static_cast<int>(ev->type);
  services_.frame->Accept(*ev, last_event_time_, "DownScheduler", &event_counts_, [&] {
    return formatText("%" PRId64 ", down scheduler etype: %d;event flow backward \n",
                      getSimTime(), type);
  });
  const int64_t now = ev->time;
  // A SIGNAL_SIMOBJ_EVENT matches neither branch: it is a wake-up, and its effect is the
  // end-of-step request below.
  if (type == GENERATE_MACH_DOWN_EVENT) {
    const GenerateDownData& data = ev->as<GenerateDownData>();
    NextFailure(ev->GetDownId(), data.equipment, data.chamber, data.failureRule, now);
  } else if (type == GENERATE_BUCKET_DOWN) {
    const BucketDownData& data = ev->as<BucketDownData>();
    NextCapacityReduction(NextDownId(), data.equipment, data.chamber, data.capacityReduction,
                          now);
  }
  // The data references above point into the event, so it can be freed only after the generating
  // calls have returned.
  free_event(ev, type);
  if (!inEndOfStep()) requestEndOfStep();
}

// The flag is cleared and the signal counted even past the run's end; what is withheld then is the
// start of repairs. The later of the two clocks decides, as it does in SchedMaintenanceMachine and
// StartRepair.
void DownScheduler::endOfStep() {
  services_.signals->CountSignal(getId());
  setEndOfStepFlag(false);
  if (std::max(getSimTime(), last_event_time_) <= services_.model->GetEndTime()) {
    SchedMaintenanceMachine();
  }
}

// Events are addressed by the id of the simulation object, not by the equipment id. The answer is
// -1 for a null equipment or one without a Machine, and callers drop the down on a negative
// target.
int32_t DownScheduler::MachineObjectId(const Equipment* equipment) const {
  if (equipment == nullptr) return -1;
  const Machine* machine = services_.directory->GetMachine(equipment->GetId());
  return machine != nullptr ? machine->getId() : -1;
}

// Samples are in minutes and the result is in seconds: a sample of 2.5 passes 150.0 to SecondsOf.
// A null variable gives 0 and takes nothing from the stream.
int64_t DownScheduler::DrawSeconds(RandomVariable* variable, DownStreams::Purpose purpose,
                                   const Equipment* equipment, const Chamber* chamber,
                                   int kind) {
  if (variable == nullptr) return 0;
  return Machine::SecondsOf(streams_.Sample(*variable, purpose, equipment, chamber, kind) * 60.0);
}

// ---------------------------------------------------------------------------
// Planned downs
// ---------------------------------------------------------------------------

void DownScheduler::ScheduleDowns() {
  const int64_t run_start = services_.model->GetStartTime();
  planned_.clear();
  planned_ranges_.clear();
  // The count is an upper bound, since take below drops downs that start before the run or whose
  // equipment has no machine.
  size_t count = 0;
  for (const Equipment* equipment : services_.model->ViewAllEquipment()) {
    if (equipment == nullptr) continue;
    for (const Chamber* chamber : equipment->ViewChambers()) {
      if (chamber != nullptr) count += chamber->GetScheduledDowns().size();
    }
    count += equipment->ViewScheduledDowns().size();
  }
  planned_.reserve(count);
  for (Equipment* equipment : services_.model->ViewAllEquipment()) {
    if (equipment == nullptr) continue;
    const size_t first = planned_.size();
    // Ids and delays in the order of the tables, as if each were scheduled
    // now.
    auto take = [&](Chamber* chamber, const ScheduledDown* down) {
      // Both tests stand before the draw and the id, so a dropped down uses up neither. Moving
      // them below would shift the delays and ids of the downs after it.
      if (down == nullptr || down->GetStart() < run_start) return;
      if (MachineObjectId(equipment) < 0) return;
      PlannedDown planned;
      planned.down = down;
      planned.chamber = chamber;
      planned.delay = DrawSeconds(down->GetProductionStartDelay(), DownStreams::kDelay,
                                  equipment, chamber, down->GetKind());
      planned.down_id = NextDownId();
      planned_.push_back(planned);
    };
    for (Chamber* chamber : equipment->ViewChambers()) {
      if (chamber == nullptr) continue;
      for (const ScheduledDown* down : chamber->GetScheduledDowns()) take(chamber, down);
    }
    for (const ScheduledDown* down : equipment->ViewScheduledDowns()) take(nullptr, down);
    // Entries from first onwards belong to this equipment, which is why the sort starts there and
    // leaves the slices of earlier equipment alone.
    if (planned_.size() == first) continue;
    // The event order of one equipment's downs: time, type (62 before 63),
    // down id.
    std::sort(planned_.begin() + static_cast<std::ptrdiff_t>(first), planned_.end(),
              [](const PlannedDown& a, const PlannedDown& b) {
                if (a.down->GetStart() != b.down->GetStart()) {
                  return a.down->GetStart() < b.down->GetStart();
                }
                const bool a_ud = a.down->GetKind() == DOWN_UD;
                const bool b_ud = b.down->GetKind() == DOWN_UD;
                // True when b alone is DOWN_UD, so at the same second a down of another kind comes
                // before an unscheduled one.
                if (a_ud != b_ud) return b_ud;
                return a.down_id < b.down_id;
              });
    // The ranges are indexed by equipment id, with a negative id counted as 0, and the table grows
    // to fit: id 7 makes a table of 3 entries 8 long.
    const size_t id = static_cast<size_t>(std::max(equipment->GetId(), 0));
    if (planned_ranges_.size() <= id) planned_ranges_.resize(id + 1);
    PlannedRange& range = planned_ranges_[id];
    // The range is half open, from next up to but not including end, and holds positions in
    // planned_. A listed_id of -1 means that no planned down of the equipment is waiting as an
    // event.
    range.next = static_cast<uint32_t>(first);
    range.end = static_cast<uint32_t>(planned_.size());
    range.listed_id = -1;
  }
  // The first events are listed once all delays and ids are fixed, so listing the downs one by one
  // later has no influence on the draws.
  for (Equipment* equipment : services_.model->ViewAllEquipment()) {
    if (equipment == nullptr) continue;
    const size_t id = static_cast<size_t>(std::max(equipment->GetId(), 0));
    if (id < planned_ranges_.size()) ListNextPlannedDown(equipment, planned_ranges_[id]);
  }
}

// Keeps at most one planned down of an equipment in the event list while the rest wait in
// planned_. When the range is used up listed_id stays -1, which makes DownArrived ignore further
// arrivals.
void DownScheduler::ListNextPlannedDown(const Equipment* equipment, PlannedRange& range) {
  range.listed_id = -1;
  if (range.next >= range.end) return;
  const PlannedDown& next = planned_[range.next];
  // The down serves both as the definition and as the origin the event carries; ScheduleDown
  // passes a null origin instead.
  range.listed_id = next.down_id;
  SchedulePlannedDown(MachineObjectId(equipment), next.chamber, *next.down, next.down,
                      next.down->GetRemark(), next.delay, next.down_id);
}

// Moves an equipment's range on when its listed down arrives. With positions 4 and 5 in the range
// (next 4, end 6), the arrival of the first sets next to 5 and lists that down; the arrival of the
// second sets next to 6 and lists nothing.
void DownScheduler::DownArrived(Equipment* equipment, const SimEvent& down) {
  if (equipment == nullptr || down.sourceId != getId()) return;
  const size_t id = static_cast<size_t>(std::max(equipment->GetId(), 0));
  if (id >= planned_ranges_.size()) return;
  PlannedRange& range = planned_ranges_[id];
  // Other downs sent from here, such as failures, carry ids that differ from listed_id and must
  // not advance the range, or a planned down would be listed early.
  if (range.listed_id < 0 || down.GetDownId() != range.listed_id) return;
  ++range.next;
  ListNextPlannedDown(equipment, range);
}

// Schedules a single down at once, outside the planned ranges, so its arrival lists no successor.
// A given name replaces the down's remark.
void DownScheduler::ScheduleDown(Equipment* equipment, Chamber* chamber,
                                 const ScheduledDown* down, const std::string* name) {
  if (down == nullptr || down->GetStart() < services_.model->GetStartTime()) return;
  const int32_t target = MachineObjectId(equipment);
  if (target < 0) return;
  const int64_t delay = DrawSeconds(down->GetProductionStartDelay(), DownStreams::kDelay,
                                    equipment, chamber, down->GetKind());
  // The caller's down (a usage counter's) lives no longer than this call.
  SchedulePlannedDown(target, chamber, *down, nullptr, name != nullptr ? *name : down->GetRemark(),
                      delay, NextDownId());
}

void DownScheduler::SchedulePlannedDown(int32_t target, Chamber* chamber,
                                        const ScheduledDown& down,
                                        const ScheduledDown* origin, const std::string& name,
                                        int64_t delay, int32_t down_id) {
  const int kind = down.GetKind();
  const bool unscheduled = kind == DOWN_UD;
  SimEvent* ev = CreateEvent(unscheduled ? MACH_UNSCHEDULE_DOWN : PLAN_MACH_SCHEDULE_DOWN,
                             down.GetStart(), target);
  SimEvent::DownDefinition definition;
  definition.chamber = chamber;
  definition.duration = down.GetDuration();
  definition.group = down.GetOperatorGroup();
  definition.operatorFraction = down.GetOperatorFraction();
  definition.operatorQuantity = down.GetOperatorQuantity();
  definition.downKind = kind;
  // Planned downs pass a null rule and their origin; ScheduleFailure fills the same two arguments
  // the other way round, with the rule and a null origin.
  if (unscheduled) {
    ev->SetUnscheduledDownData(definition, down_id, nullptr, origin, down.GetStart(),
                               services_.model->GetStartTime(), services_.model->GetEndTime(),
                               down.GetLatestStart(), down.GetTriggerLatestWip(), delay,
                               name.c_str());
  } else {
    ev->SetScheduledDownData(definition, down_id, nullptr, origin, down.GetStart(),
                             down.GetLatestStart(), down.GetTriggerLatestWip(), delay,
                             name.c_str());
  }
  schedule(ev);
}

// ---------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------

void DownScheduler::ScheduleUnscheduledDowns() {
  // The start of 0 tells NextFailure to count from the rule's own start. The equipment's rules are
  // drawn before those of its chambers.
  for (Equipment* equipment : services_.model->ViewAllEquipment()) {
    if (equipment == nullptr) continue;
    for (const UnscheduledDown* rule : equipment->GetUnscheduledDowns()) {
      NextFailure(NextDownId(), equipment, nullptr, rule, 0);
    }
    if (!IsClusterTool(equipment)) continue;
    for (Chamber* chamber : equipment->ViewChambers()) {
      if (chamber == nullptr) continue;
      for (const UnscheduledDown* rule : chamber->GetUnscheduledDowns()) {
        NextFailure(NextDownId(), equipment, chamber, rule, 0);
      }
    }
  }
}

// Gives the first time start + k x step, with k at least 1, that lies before neither the run's
// start nor the rule's. Nothing is returned when that time falls after rule_end; a time equal to
// rule_end still counts.
std::optional<int64_t> DownScheduler::FailureTime(int64_t start, double time_to_failure,
                                                  int64_t run_start, int64_t rule_start,
                                                  int64_t rule_end) {
  const int64_t bound = std::max(run_start, rule_start);
  int64_t t = 0;
  // A step below one second (a draw of 0, a negative one, NaN) would not
  // move the time on: the failure comes at the first second the window
  // allows.
  if (!(time_to_failure >= 1.0)) {
    t = std::max(start, bound);
  } else {
    // Values from here on, infinity included, are close to or beyond the int64_t limit of about
    // 9.22e18, and converting one that does not fit is undefined.
    if (time_to_failure >= 9.2e18) return std::nullopt;
    const int64_t step = static_cast<int64_t>(std::floor(time_to_failure));
    int64_t k = 1;
    if (start < bound) {
      // The smallest k >= 1 with start + k x step >= bound.
      const uint64_t gap = static_cast<uint64_t>(bound) - static_cast<uint64_t>(start);
      // A division rounded up replaces stepping through the failures before the bound. With start
      // 0, step 400 and bound 1000, k is (1000 + 399) / 400 = 3 and the failure comes at 1200. The
      // gap is taken in unsigned arithmetic because the signed difference could overflow.
      k = static_cast<int64_t>((gap + static_cast<uint64_t>(step) - 1) / static_cast<uint64_t>(step));
      if (k < 1) k = 1;
    }
    int64_t advance = 0;
    // A time that does not fit in 64 bits lies beyond any rule_end, so it counts as no failure.
    if (__builtin_mul_overflow(k, step, &advance) || __builtin_add_overflow(start, advance, &t)) {
      return std::nullopt;
    }
  }
  if (t > rule_end) return std::nullopt;
  return t;
}

// Draws the time to failure and the repair time before looking at the rule's window, so both are
// used up even when no failure results. A rule without a time to failure keeps 0.0, which
// FailureTime turns into the first second allowed.
void DownScheduler::NextFailure(int /*down_id*/, Equipment* equipment, Chamber* chamber,
                                const UnscheduledDown* rule, int64_t start) {
  if (equipment == nullptr || rule == nullptr) return;
  const int kind = rule->GetKind();
  double time_to_failure = 0.0;
  if (RandomVariable* variable = rule->GetTimeToFailure()) {
    time_to_failure =
        streams_.Sample(*variable, DownStreams::kFailure, equipment, chamber, kind) * 60.0;
  }
  const int64_t repair =
      DrawSeconds(rule->GetTimeToRepair(), DownStreams::kRepair, equipment, chamber, kind);
  // Zero stands for no earlier event. A call from handleEvent passes the event's time, and the
  // next failure is counted from there.
  if (start == 0) start = rule->GetStart();
  if (start > rule->GetEnd()) return;
  const std::optional<int64_t> failure = FailureTime(
      start, time_to_failure, services_.model->GetStartTime(), rule->GetStart(), rule->GetEnd());
  if (failure) ScheduleFailure(equipment, chamber, rule, *failure, start, repair);
}

void DownScheduler::ScheduleFailure(Equipment* equipment, Chamber* chamber,
                                    const UnscheduledDown* rule, int64_t time,
                                    int64_t given_start, int64_t repair) {
  const int32_t target = MachineObjectId(equipment);
  // Without a machine the failure is dropped before its delay is drawn and before the factory
  // state hears of it.
  if (target < 0) return;
  const int kind = rule->GetKind();
  const int64_t delay = DrawSeconds(rule->GetProductionStartDelay(), DownStreams::kDelay,
                                    equipment, chamber, kind);
  // The factory state learns of the down when the event is made, not when it arrives at the
  // machine.
  services_.factory->RecordEquipmentDown(equipment, kind, time, repair);
  const bool unscheduled = kind == DOWN_UD;
  SimEvent* ev =
      CreateEvent(unscheduled ? MACH_UNSCHEDULE_DOWN : PLAN_MACH_SCHEDULE_DOWN, time, target);
  SimEvent::DownDefinition definition;
  definition.chamber = chamber;
  definition.duration = repair;
  definition.group = rule->GetOperatorGroup();
  definition.operatorFraction = rule->GetOperatorFraction();
  definition.operatorQuantity = rule->GetOperatorQuantity();
  definition.downKind = kind;
  const int32_t id = NextDownId();
  if (unscheduled) {
    // The failure's own time serves as its latest start as well, and the WIP trigger is 0; a
    // planned down passes the values of its table entry here. The window given is the whole run.
    ev->SetUnscheduledDownData(definition, id, rule, nullptr, time,
                               services_.model->GetStartTime(), services_.model->GetEndTime(),
                               time, 0, delay, rule->GetRemark().c_str());
  } else {
    ev->SetScheduledDownData(definition, id, rule, nullptr, time, time, 0, delay,
                             rule->GetRemark().c_str());
  }
  schedule(ev);
  // The record shares the event's id but carries the time the failure was counted from, not the
  // time at which it strikes.
  RecordGenerated(id, equipment, chamber, kind, given_start, false);
}

// The equipment must not be null, since its location and cluster are read; both callers have
// tested it by then. The chamber may be null.
void DownScheduler::RecordGenerated(int32_t down_id, const Equipment* equipment,
                                    const Chamber* chamber, int kind, int64_t time,
                                    bool bucket) const {
  auto* r = new StatRecord();
  r->down_id_ = down_id;
  r->eqpt_id_ = IdOrNone(equipment);
  r->eqpt_fab_id_ = IdOrNone(equipment->GetLocation());
  r->litho_cluster_id_ = IdOrNone(equipment->GetLithoCluster());
  r->down_type_ = kind;
  // Positions count from 1 and slots from 0, so a chamber at position 3 goes to slot 2. A position
  // outside 1 to STAT_RECORD_CHAMBER_COUNT leaves the slots untouched, which keeps the index in
  // bounds.
  if (chamber != nullptr && chamber->GetPosition() >= 1 &&
      chamber->GetPosition() <= STAT_RECORD_CHAMBER_COUNT) {
    r->chamber_ids_.Set(static_cast<size_t>(chamber->GetPosition() - 1), chamber->GetId());
  }
  r->StampSystemTime();
  r->type_ = bucket ? StatEventType::GENERATE_CAP_REDUCTION_EVENT
                    : StatEventType::GENERATE_MACH_DOWN_EVENT;
  r->time_ = time;
  r->in_trace_window_ = services_.model->IsInTracePeriod(time);
  TraceManager::GetInstance().SubmitStatRecord(r);
}

// ---------------------------------------------------------------------------
// Capacity reductions
// ---------------------------------------------------------------------------

void DownScheduler::ScheduleCapacityReductions() {
  // One call per rule is enough, because NextCapacityReduction also schedules its own renewal. The
  // base of 0 makes the first period begin at the rule's start.
  for (Equipment* equipment : services_.model->ViewAllEquipment()) {
    if (equipment == nullptr) continue;
    for (const CapacityReduction* rule : equipment->GetCapacityReductions()) {
      NextCapacityReduction(NextDownId(), equipment, nullptr, rule, 0);
    }
    if (!IsClusterTool(equipment)) continue;
    for (Chamber* chamber : equipment->ViewChambers()) {
      if (chamber == nullptr) continue;
      for (const CapacityReduction* rule : chamber->GetCapacityReductions()) {
        NextCapacityReduction(NextDownId(), equipment, chamber, rule, 0);
      }
    }
  }
}

// Handles one period of a rule: places a down at an offset within the run, writes the record, and
// schedules the next period. With base 1000 and a period of 3600 seconds the renewals come at 4600
// and 8200, whatever offsets are drawn.
void DownScheduler::NextCapacityReduction(int id, Equipment* equipment, Chamber* chamber,
                                          const CapacityReduction* rule, int64_t base) {
  if (equipment == nullptr || rule == nullptr) return;
  const int64_t drawn =
      DrawSeconds(rule->GetFrequency(), DownStreams::kFailure, equipment, chamber, DOWN_CR);
  const int64_t duration =
      DrawSeconds(rule->GetDuration(), DownStreams::kRepair, equipment, chamber, DOWN_CR);
  const int64_t period = Machine::SecondsOf(rule->GetFrequencyValue() * 60.0);
  // A period below a second would renew itself without end in one instant.
  if (period < 1) return;
  if (base == 0) base = rule->GetStart();
  const int64_t offset = BucketOffset(drawn, period);
  const int32_t target = MachineObjectId(equipment);
  // A down that would fall before the run's start is left out, but the renewal below is still
  // made, so a rule that began earlier advances period by period until it reaches the run.
  if (base + offset >= services_.model->GetStartTime() && target >= 0) {
    const int64_t delay = DrawSeconds(rule->GetProductionStartDelay(), DownStreams::kDelay,
                                      equipment, chamber, DOWN_CR);
    if (rule->GetKind() == DOWN_CR) {
      SimEvent* ev = CreateEvent(MACH_UNSCHEDULE_DOWN, base + offset, target);
      SimEvent::DownDefinition definition;
      definition.chamber = chamber;
      definition.duration = duration;
      definition.group = rule->GetOperatorGroup();
      definition.operatorFraction = rule->GetOperatorFraction();
      definition.operatorQuantity = rule->GetOperatorQuantity();
      definition.downKind = DOWN_CR;
      // The window handed over is the current period, from base to base + period, and the rule
      // stands in the origin argument. Start and latest start are both base + offset.
      ev->SetUnscheduledDownData(definition, id, nullptr, rule, base + offset, base,
                                 base + period, base + offset, 0, delay,
                                 rule->GetRemark().c_str());
      schedule(ev);
    }
  }
  // Written even when no down event was made, with the start of the period as its time.
  RecordGenerated(id, equipment, chamber, DOWN_CR, base, true);
  // This event is addressed to the scheduler itself, not to a machine. Its time becomes the base
  // of the next call, so it has to be base + period without the offset, or the periods would
  // drift.
  SimEvent* next = CreateEvent(GENERATE_BUCKET_DOWN, base + period, getId());
  next->SetBucketDownData(equipment, chamber, rule, NextDownId());
  schedule(next);
}

// ---------------------------------------------------------------------------
// Repairs
// ---------------------------------------------------------------------------

void DownScheduler::AddPendingDown(Equipment* equipment, const SimEvent* down) {
  // The flag table allows one waiting down per equipment: a second one prints the message and is
  // not stored. SchedMaintenanceMachine clears the flag when the repair starts.
  if (equipment == nullptr || down == nullptr) return;
  const size_t id = static_cast<size_t>(std::max(equipment->GetId(), 0));
  if (pending_by_equipment_.size() <= id) pending_by_equipment_.resize(id + 1, 0);
  if (pending_by_equipment_[id] != 0) {
    consoleWrite("more than one equipment is down " + equipment->GetName() + " " +
                 std::to_string(down->time) + "\n");
  } else {
    pending_downs_.push_back(PendingDown{equipment, Machine::DownRepair::Of(*down)});
    pending_by_equipment_[id] = 1;
  }
  // If the clock stands at the down's instant, the end-of-step call can be requested directly.
  // Inside endOfStep, or at another clock time, a signal event at the down's time brings the call
  // about, provided CheckSignal agrees.
  if (!inEndOfStep() && getSimTime() == down->time) {
    requestEndOfStep();
  } else if (services_.signals->CheckSignal(getId(), down->time)) {
    SimEvent* ev = CreateEvent(SIGNAL_SIMOBJ_EVENT, down->time, getId());
    ev->SetValueData(down->time);
    schedule(ev);
  }
}

// Goes through the waiting downs in the order they were added and starts those whose group is on
// shift with enough operators. The others are kept in the same order for a later call.
void DownScheduler::SchedMaintenanceMachine() {
  const int64_t now = std::max(getSimTime(), last_event_time_);
  const OperatorGroup* no_operator = services_.model->GetDefaultOperatorGroup();
  size_t kept = 0;
  for (size_t at = 0; at < pending_downs_.size(); ++at) {
    // This is a reference into pending_downs_, so nothing called in the loop may append to that
    // vector: a reallocation would leave it dangling.
    PendingDown& down = pending_downs_[at];
    const OperatorGroup* group = down.repair.group;
    bool on_shift = group == nullptr;
    if (!on_shift) {
      for (const Shift* shift : services_.operators->ViewActiveShifts()) {
        if (shift != nullptr && shift->HasOperatorGroup(group)) {
          on_shift = true;
          break;
        }
      }
    }
    // A down without a group passes both tests. The default group skips the operator count but
    // still needs an active shift that has it.
    const bool has_operators =
        group == nullptr || group == no_operator ||
        services_.operators->GetOperatorAvailable(group) >= down.repair.operator_quantity;
    const int state = services_.states->GetEquipmentState(down.equipment);
    if (!IsDownState(state)) {
      failureStop("SchedMaintenanceMachine inconsistent state, only down state\n");
    }
    // StartRepair acts on the machine, so it must come last in the condition and run only when
    // both tests hold. If it returns false, the down stays waiting and no message is printed.
    if (on_shift && has_operators && StartRepair(down, DownKindOfState(state))) {
      pending_by_equipment_[static_cast<size_t>(std::max(down.equipment->GetId(), 0))] = 0;
      continue;
    }
    if (!(on_shift && has_operators)) {
      // The last field is made of three digits: on shift, enough operators, and a fixed 1. A group
      // that is off shift but has operators free prints 011.
      consoleWrite("==Inconsistent Down==," + FormatLogTimeUtc(now) + "," +
                   down.equipment->GetName() + "," + (on_shift ? "1" : "0") +
                   (has_operators ? "1" : "0") + "1\n");
    }
    // Closes the gaps in place. If the first of three downs is repaired, the second moves to slot
    // 0 and the third to slot 1, and the resize below cuts the list to 2. The test avoids moving
    // an element onto itself.
    if (kept != at) pending_downs_[kept] = std::move(down);
    ++kept;
  }
  pending_downs_.resize(kept);
}

// Without a machine it returns false before anything is changed, so the caller can keep the down.
bool DownScheduler::StartRepair(const PendingDown& down, int kind) {
  Machine* machine = services_.directory->GetMachine(down.equipment->GetId());
  if (machine == nullptr) return false;
  const int64_t now = std::max(getSimTime(), last_event_time_);
  // The machine starts first because it works out the end of the repair, which the factory state
  // then records for the equipment.
  const int64_t end = machine->StartRepair(down.repair, kind, now);
  services_.factory->SetEquipmentDownEnd(down.equipment, kind, end);
  services_.factory->UpdateDueDateByDown(down.repair.name, down.repair.duration);
  return true;
}
