// The down machinery every equipment model shares: pending and postponed
// downs, the next failure and the delayed production after an up, and the
// lots an interruption or a change of chambers sends back to the queue.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "equipment/ChainProcessor.h"
#include "equipment/Machine.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "kernel/SimEvent.h"
#include "model/Equipment.h"
#include "model/EquipmentCounter.h"
#include "model/EquipmentGroup.h"
#include "model/LithoCluster.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/RecordId.h"
#include "model/RandomVariable.h"
#include "model/ScheduledDown.h"
#include "model/Step.h"
#include "platform/TimeText.h"
#include "services/DownPlanner.h"
#include "services/MachineStates.h"
#include "services/ObjectDirectory.h"
#include "services/OperatorPool.h"
#include "model/ChamberMask.h"
#include "stats/StatEventType.h"

namespace {

// now + (due - now) / (rate / old_rate), cut toward zero and held inside 64
// bits. An old rate that is not a positive number cannot be scaled from:
// the time stays.
int64_t ScaledTime(int64_t now, int64_t due, double old_rate, double rate) {
  // The negated comparisons also catch a rate that is not a number, since each comparison with one
  // is false. An infinite old rate and a new rate of zero or less leave the due time as it was
  // too.
  if (!(old_rate > 0.0) || !std::isfinite(old_rate) || !(rate > 0.0)) return due;
  // The remaining work shrinks as the rate grows. With now 1000, due 1600, an old rate of 1 and a
  // new rate of 2, the 600 left become 300 and the result is 1300; with a new rate of 0.5 they
  // become 1200 and the result is 2200.
  const double scaled = static_cast<double>(due - now) / (rate / old_rate);
  const double limit = static_cast<double>(std::numeric_limits<int64_t>::max() - now);
  // Both bounds are checked on the double before the cast, because converting a double outside the
  // 64-bit range is undefined. The negated form sends a quotient that is not a number to the
  // maximum as well.
  if (!(scaled < limit)) return std::numeric_limits<int64_t>::max();
  // A due time before now gives a negative remainder, and a slower rate stretches it further back;
  // the result stops at 0 instead of falling below it.
  if (scaled <= -static_cast<double>(now)) return 0;
  return now + static_cast<int64_t>(scaled);
}

}  // namespace

// ---------------------------------------------------------------------------
// Pending and postponed downs
// ---------------------------------------------------------------------------

SimEvent* Machine::PopPendingDown() {
  // The oldest waiting down comes out first. The event has no time in the schedule while it waits
  // here, so the caller has to schedule what it gets.
  if (pending_downs_.empty()) return nullptr;
  SimEvent* down = pending_downs_.front();
  pending_downs_.erase(pending_downs_.begin());
  return down;
}

// The state turns idle before the next down is scheduled, so that MeetDown finds an idle tool when
// that down arrives. One pending down is taken per up: the others wait for the up that follows it.
// Postponed downs are looked at here when no pending one is waiting.
void Machine::BecomeIdleAfterUp() {
  services_.states->SetEquipmentState(equipment_, EQUIPMENT_IDLE);
  if (SimEvent* pending = PopPendingDown()) {
    // The waiting copy still carries the time it was queued at, which may lie in the past by now;
    // it gets the current instant before it goes back into the schedule.
    pending->time = GetSimTime();
    schedule(pending);
  } else {
    ProcessLatestDownStartEvent();
  }
}

// The list holds the down itself, which must not be scheduled by the caller; PostponeDown
// therefore hands in a copy. What goes into the schedule is a separate reminder at the latest
// start, tied to the down by its id. An event of a type other than the two kinds of down stops the
// run.
void Machine::InsertLatestDown(SimEvent* down) {
  latest_downs_.push_back(down);
  int64_t latest = 0;
  if (down->type == PLAN_MACH_SCHEDULE_DOWN) {
    latest = down->as<ScheduledDownData>().latestStart;
  } else if (down->type == MACH_UNSCHEDULE_DOWN) {
    latest = down->as<UnscheduledDownData>().latestStart;
  } else {
    failureStop("InsertLatestDown error\n");
  }
  SimEvent* postpone = createEvent(POSTPONE_TO_IMMEDIATE_DOWN, latest, this);
  postpone->SetPostponeDownData(equipment_, down->GetDownId());
  schedule(postpone);
}

// Starts each postponed down whose latest start has come or whose queue has become short enough,
// and leaves the rest in the list. Returns true if at least one was started. The starts are
// scheduled for the current instant, not carried out in this call.
bool Machine::ProcessLatestDownStartEvent() {
  const int64_t now = GetSimTime();
  bool started = false;
  // The loop walks a copy, because a started down is erased from latest_downs_ on the way, which
  // would invalidate an iterator over the list itself.
  const std::vector<SimEvent*> waiting = latest_downs_;
  for (SimEvent* down : waiting) {
    const int32_t queued = services_.factory->CountLotQueue(equipment_);
    const bool planned = down->type == PLAN_MACH_SCHEDULE_DOWN;
    if (!planned && down->type != MACH_UNSCHEDULE_DOWN) {
      failureStop("ProcessLatestDownStartEvent error\n");
    }
    const int64_t latest = planned ? down->as<ScheduledDownData>().latestStart
                                   : down->as<UnscheduledDownData>().latestStart;
    const int32_t threshold = planned ? down->as<ScheduledDownData>().triggerLatestWip
                                      : down->as<UnscheduledDownData>().triggerLatestWip;
    const char* tag = nullptr;
    if (now >= latest) {
      tag = "PROCESS_LATEST,";
    } else if (queued < threshold || queued == 0) {
      // This mirrors the test in MayPostponeDown. With a threshold of 5 and the latest start still
      // ahead, 5 queued lots keep the down waiting and 4 let it start. An empty queue lets it
      // start whatever the threshold is.
      tag = "PROCESS_LATEST_LOWWIP,";
    } else {
      continue;
    }
    consoleWrite(std::string(tag) + FormatLogTimeUtc(now) + "," + FormatLogTimeUtc(latest) + "," +
                 equipment_->GetName() + "," + std::to_string(queued) + "," +
                 std::to_string(threshold) + "\n");
    // The down starts now as an unscheduled one that no queue can hold back.
    SimEvent::DownDefinition definition;
    SimEvent* start = createEvent(MACH_UNSCHEDULE_DOWN, now, this);
    if (planned) {
      const ScheduledDownData& data = down->as<ScheduledDownData>();
      definition = {data.chamber,          data.duration,         data.group,
                    data.operatorFraction, data.operatorQuantity, data.downKind};
      // A planned down has no rule window of its own, so it gets the whole model period, which
      // lets it pass IsDownRuleActive at any time of the run. The 0 after the latest start is the
      // threshold that keeps MayPostponeDown from putting it back.
      start->SetUnscheduledDownData(definition, down->GetDownId(), data.failureRule, data.down,
                                    data.value, services_.model->GetStartTime(),
                                    services_.model->GetEndTime(), latest, 0, data.delayOffset,
                                    data.name);
    } else {
      const UnscheduledDownData& data = down->as<UnscheduledDownData>();
      definition = {data.chamber,          data.duration,         data.group,
                    data.operatorFraction, data.operatorQuantity, data.downKind};
      // Unlike the planned case, the down keeps its own rule window and definition; its threshold
      // is cleared in the same way.
      start->SetUnscheduledDownData(definition, down->GetDownId(), data.failureRule,
                                    data.definition, data.start, data.windowStart, data.windowEnd,
                                    latest, 0, data.delayOffset, data.name);
    }
    schedule(start);
    latest_downs_.erase(std::find(latest_downs_.begin(), latest_downs_.end(), down));
    // The postponed event was held by this list and not by the schedule, so it is freed here. That
    // comes last, because the new start and the log line take their values from its payload.
    free_event(down, static_cast<int>(down->type));
    started = true;
  }
  return started;
}

// Turns a usage counter that has come due into a down starting now. Nothing happens without a
// counter or a down planner. A counter without a duration variable gives a down of length 0 and
// draws nothing from the down stream, so the random numbers of later downs do not shift.
void Machine::ScheduleCounterDown(const EquipmentCounter* counter, bool unscheduled) {
  if (counter == nullptr || services_.downs == nullptr) return;
  const int64_t now = GetSimTime();
  int64_t duration = 0;
  if (RandomVariable* variable = counter->GetDuration()) {
    duration = SecondsOf(variable->Sample(GetDownStream().GetEngine()));
  }
  // The planning copies what the event needs: the down is not kept, so
  // counter downs take no memory for the rest of the run.
  const ScheduledDown down(now, now, now, duration, counter->GetOperatorGroup(),
                           counter->GetOperatorFraction(), counter->GetOperatorQuantity(),
                           unscheduled ? "UD" : "SD", counter->GetName(), 0);
  services_.downs->ScheduleDown(equipment_, nullptr, &down, &counter->GetName());
}

// ---------------------------------------------------------------------------
// After an up
// ---------------------------------------------------------------------------

void Machine::ScheduleGeneratedDown(const SimEvent* up) {
  const MachUpData& data = up->as<MachUpData>();
  // Without a failure rule there is no next failure to generate. Otherwise the down scheduler is
  // asked through an event at this same instant, with the chamber and the id of the down that has
  // just ended.
  if (data.failureRule == nullptr) return;
  SimObj* downs = services_.directory->GetDownScheduler();
  if (downs == nullptr) return;
  SimEvent* ev = createEvent(GENERATE_MACH_DOWN_EVENT, GetSimTime(), downs);
  ev->SetGenerateDownData(equipment_, data.chamber, data.failureRule, up->GetDownId());
  schedule(ev);
}

// The event is scheduled even when the offset is 0, because its handler,
// ProcessDelayProductionEnd, is what allows production again after ProcessMachDown has forbidden
// it. A negative offset counts as 0, so the event cannot lie in the past.
SimEvent* Machine::DelayProductionAfterUp(const SimEvent* up) {
  const int64_t offset = std::max<int64_t>(up->as<MachUpData>().delayOffset, 0);
  SimEvent* ev = createEvent(DELAY_PRODUCTION_EVENT, GetSimTime() + offset, this);
  ev->SetDelayProductionData(equipment_, up->GetDownId());
  schedule(ev);
  QueueDelayProductionEvent(ev);
  return ev;
}

// Marking the last event is enough, since each earlier one was marked when its successor came. For
// ups at 100 and 120, both with an offset of 50, the event at 150 is superseded and production
// resumes at 170.
void Machine::QueueDelayProductionEvent(SimEvent* ev) {
  if (!delay_events_.empty()) {
    if (SimEvent* last = delay_events_.back().get()) last->SetSuperseded();
  }
  delay_events_.emplace_back(ev);
}

// A superseded event neither allows production nor leaves a record, but it is still taken off the
// list.
void Machine::ProcessDelayProductionEnd(SimEvent* ev) {
  if (!ev->IsSuperseded()) {
    SetProductionAllowed(true);
    RecordEquipmentEvent(ev->as<DelayProductionData>().downId, equipment_, -1, nullptr,
                         StatEventType::MACH_DOWN_DELAY_COMPLETE_EVENT, -1, std::string(), 0.0);
  }
  // Besides the event being handled, references whose events are gone are swept out here, which
  // keeps the list from growing over a long run.
  delay_events_.erase(std::remove_if(delay_events_.begin(), delay_events_.end(),
                                     [ev](const EventRef& ref) {
                                       return !ref.isLive() || ref.get() == ev;
                                     }),
                      delay_events_.end());
}

// ---------------------------------------------------------------------------
// Interruptions
// ---------------------------------------------------------------------------

std::string Machine::CancelLotEvent(SimEvent* ev) {
  // Returns the chamber text the event carried, for the process, interval and load events, and an
  // empty string for the others. CancelLotEvents uses that text as the mask the lot rejoins the
  // queue with. A type outside this list, such as an unload end, stops the run.
  switch (ev->type) {
    case RELEASE_OPERATOR_EVENT: {
      ev->cancel();
      const ReleaseOperatorData& data = ev->as<ReleaseOperatorData>();
      auto* shift = static_cast<Shift*>(data.shiftData);
      // The operators go free at once: given back and booked again for now.
      services_.operators->ReleaseOperator(data.group, shift, data.operatorCount);
      const SimEvent* booked =
          ScheduleOperatorRelease(-1, data.lot, data.group, shift, equipment_, GetSimTime(),
                                  data.operatorCount, data.bookingKey);
      // With no release event booked, nothing later would write the release, so it is recorded
      // here to match the consumption recorded before.
      if (booked == nullptr) {
        RecordLotEvent(IdOrNone(data.lot), -1, data.lot, -1, equipment_, nullptr,
                       kNoChamberMask, shift, data.group, data.operatorCount,
                       StatEventType::RELEASE_OPERATOR_EVENT, GetSimTime(), nullptr);
      }
      return std::string();
    }
    case MACH_INTERVAL_COMPLETE_EVENT:
    case LOT_COMPLETE_PROCESS_EVENT:
      ev->cancel();
      return ev->GetIntervalText();
    case LOT_COMPLETE_LOAD_EVENT:
      ev->cancel();
      return ev->GetLoadText();
    case MACH_COMPLETE_SETUP_EVENT:
      ev->cancel();
      return std::string();
    default:
      failureStop("uncancellable event " + std::to_string(ev->type) + "\n");
  }
}

// Sends the lots with registered events and those waiting to process or to load back to the queue.
// The rejoins are scheduled after the registry and the lists have been emptied, and the given mask
// serves the lots whose own events carry none.
void Machine::CancelLotEvents(const std::string& mask) {
  LotMaskMap recorded;
  using Refs = std::span<const LotPendingEvents::Entry>;
  lot_pending_events_.DropDead();
  lot_pending_events_.ForEachLot([&](const Lot* lot, Refs refs) {
    std::string lot_mask;
    for (const LotPendingEvents::Entry& ref : refs) {
      SimEvent* ev = ref.ref.get();
      if (ev == nullptr) continue;
      std::string carried = CancelLotEvent(ev);
      // A lot may have several events, for example an operator release with no text and a process
      // end with one. The first text that is not empty wins.
      if (lot_mask.empty()) lot_mask = std::move(carried);
    }
    recorded.emplace(lot, lot_mask.empty() ? mask : lot_mask);
  });
  lot_pending_events_.Clear();
  // emplace keeps an entry that is already there, so a lot that also had a registered event
  // rejoins once, with the mask its event carried.
  for (const Lot* lot : pending_process_lots_) recorded.emplace(lot, mask);
  pending_process_lots_.clear();
  process_masks_.clear();
  // The lots are copied out before the list is cleared. They have not begun processing, so they
  // rejoin as not interrupted, unlike the recorded lots below.
  const std::vector<Lot*> loading(pending_load_lots_.begin(), pending_load_lots_.end());
  pending_load_lots_.clear();
  load_masks_.clear();
  for (Lot* lot : loading) ScheduleLotRejoin(lot, false, mask);
  // The registry keys lots as read-only; the lots themselves belong to the
  // factory state, which lets every machine move them.
  for (const auto& [lot, lot_mask] : recorded) {
    ScheduleLotRejoin(const_cast<Lot*>(lot), true, lot_mask);
  }
}

// Cancels the events but leaves their entries in the registry, so that the loop over those entries
// stays valid. RescheduleLotEvents drops the entries of such a lot at its end.
void Machine::CancelLotEventsOf(const Lot* lot) {
  for (const LotPendingEvents::Entry& entry : lot_pending_events_.Of(lot)) {
    if (SimEvent* ev = entry.ref.get()) CancelLotEvent(ev);
  }
}

// The lot goes back through an event at the current instant, not by a direct call, so the
// cancelling or the change of chambers finishes before the queue sees the lot again.
void Machine::ScheduleLotRejoin(Lot* lot, bool interrupted, const std::string& mask) {
  SimEvent* ev = createEvent(LOT_REJOIN_QUEUE_EVENT, GetSimTime(), this);
  ev->SetRejoinData(lot, interrupted ? 1 : 0, mask.c_str());
  schedule(ev);
}

// ---------------------------------------------------------------------------
// A change of chambers
// ---------------------------------------------------------------------------

SimEvent* Machine::RetimeProcessEvent(SimEvent* ev, double rate, const std::string& mask) {
  // Moves a process or interval end to the time the new rate gives. Returns the replacement event,
  // or null when the time stays the same: then just the mask text is rewritten in place and the
  // caller has no event to exchange.
  LotProcessData& data = ev->as<LotProcessData>();
  const int64_t now = GetSimTime();
  const int64_t due = ScaledTime(now, ev->time, data.rate, rate);
  if (due == ev->time) {
    copyEventText(data.text, kShortTextSize, mask.c_str());
    return nullptr;
  }
  // A new time means a new event of the same type, with the old one cancelled. The new event
  // carries the new rate, so that a further change of chambers scales from it and not from the
  // first rate. The registry and the process list still name the old event until the caller
  // exchanges them.
  ev->cancel();
  SimEvent* next = createEvent(static_cast<int>(ev->type), due, this);
  next->SetLotProcessData(data.lot, data.data, rate, mask.c_str());
  schedule(next);
  services_.factory->SetEquipmentFreeTime(equipment_, due, false);
  return next;
}

// Fits the work of each lot except keep to the chambers that are available now. The work is
// collected first and changed afterwards, because the changes rewrite the very registry and lists
// it is collected from. A lot whose new mode has no positive rate is sent back to the queue
// instead.
void Machine::RescheduleLotEvents(const Lot* keep) {
  // The work of each lot: its registered events, and its place in the load
  // and process lists (kind 0 and 1) with the mask kept there.
  struct Waiting {
    int kind;
    std::string mask;
  };
  struct Work {
    std::vector<SimEvent*> events;
    std::vector<Waiting> waiting;
  };
  // Events and list places of the same lot meet in one entry. The order comes from RecordIdLess
  // and not from pointer values, which could differ from run to run and with them the order of the
  // new events.
  std::map<const Lot*, Work, RecordIdLess> work;
  using Refs = std::span<const LotPendingEvents::Entry>;
  lot_pending_events_.DropDead();
  lot_pending_events_.ForEachLot([&](const Lot* lot, Refs refs) {
    Work& entry = work[lot];
    for (const LotPendingEvents::Entry& ref : refs) {
      if (SimEvent* ev = ref.ref.get()) entry.events.push_back(ev);
    }
  });
  for (const Lot* lot : pending_load_lots_) work[lot].waiting.push_back({0, GetLoadChamberMask(lot)});
  for (const Lot* lot : pending_process_lots_) {
    work[lot].waiting.push_back({1, GetProcessChamberMask(lot)});
  }

  const int64_t now = GetSimTime();
  LotMaskMap recorded;
  for (auto& [lot, entry] : work) {
    if (lot == keep) continue;
    const SimEvent* process = nullptr;
    const SimEvent* load = nullptr;
    // A place in the load or process list is enough to count as live work. An operator release or
    // a setup end alone is not: such a lot has no processing or loading to adjust and is passed
    // over.
    bool live = !entry.waiting.empty();
    for (const SimEvent* ev : entry.events) {
      if (ev->isCancelled()) continue;
      if (ev->type == LOT_COMPLETE_PROCESS_EVENT && process == nullptr) process = ev;
      if (ev->type == LOT_COMPLETE_LOAD_EVENT && load == nullptr) load = ev;
      if (ev->type == MACH_INTERVAL_COMPLETE_EVENT || ev->type == LOT_COMPLETE_PROCESS_EVENT ||
          ev->type == LOT_COMPLETE_LOAD_EVENT) {
        live = true;
      }
    }
    if (!live) continue;
    // The furthest stage tells which chambers the lot holds: the process end first, then the load
    // end, then the first list place. A lot with just an interval event counts as holding none.
    const std::string held_text = process != nullptr       ? process->GetIntervalText()
                                  : load != nullptr        ? load->GetLoadText()
                                  : !entry.waiting.empty() ? entry.waiting.front().mask
                                                           : std::string(kNoChamberMask);
    const ChamberMask held = ChamberMask::FromText(held_text);
    const Step* step = services_.model->GetStep(lot->GetStepId());
    const EquipmentGroup* group = step != nullptr ? step->GetEquipmentGroup() : nullptr;
    const ChamberMask free = GetAvailableChamberMask(group);
    // The group's chambers, and those the lot holds that still work; the
    // operating mode then narrows them to the chambers it runs on.
    std::string mask = (GetEquipmentGroupChamberMask(group) | (held & free)).ToText();
    const Recipe* recipe = services_.model->GetRecipe(lot->GetRecipeId());
    const double rate =
        equipment_->SelectOperatingMode(recipe, services_.model->GetDefaultRecipe(), mask);
    // The text is read again because SelectOperatingMode may have narrowed it.
    const ChamberMask chosen = ChamberMask::FromText(mask);
    // Say the lot holds A and B, B has failed, and the group offers A and C. The free part of what
    // it holds is A, so the mask starts as A and C. If the mode keeps both, B is lost and C is
    // gained; if the mode runs on A alone, B is lost and nothing is gained.
    const ChamberMask lost = held - (free & chosen);
    const ChamberMask gained = chosen - held;
    // No operating mode can run the lot on these chambers. It keeps the mask it held before the
    // change, and its removal from the lists waits until the walk over all lots is done.
    if (!(rate > 0.0)) {
      CancelLotEventsOf(lot);
      recorded.emplace(lot, held_text);
      continue;
    }
    std::vector<std::pair<SimEvent*, SimEvent*>> replaced;  // old, new
    for (SimEvent* ev : entry.events) {
      switch (ev->type) {
        // Operators and setups do not depend on the processing rate, so these events keep their
        // time.
        case RELEASE_OPERATOR_EVENT:
        case MACH_COMPLETE_SETUP_EVENT:
          break;
        case MACH_INTERVAL_COMPLETE_EVENT:
          if (ev->isCancelled()) break;
          if (SimEvent* next = RetimeProcessEvent(ev, rate, mask)) replaced.emplace_back(ev, next);
          break;
        case LOT_COMPLETE_PROCESS_EVENT: {
          if (ev->isCancelled()) break;
          // The chambers change hands at the process end and not at the interval ends, because a
          // lot can have several interval events and its use counts must move once. Each side is
          // recorded with its own chambers: the lost ones first, then the extra ones.
          if (!lost.IsEmpty()) {
            ReleaseChambers(lost);
            RecordLotProcessEvent(lot, -1, StatEventType::UPDATE_CHAMBER_STR_EVENT, lost.ToText(), rate,
                                  1.0, now, 0);
          }
          if (!gained.IsEmpty()) {
            OccupyChambers(gained);
            RecordLotProcessEvent(lot, -1, StatEventType::CONSUME_EXTRA_CHAMBER_EVENT, gained.ToText(),
                                  equipment_->GetChamberModeFactor(recipe, mask), 1.0, now, 0);
          }
          if (SimEvent* next = RetimeProcessEvent(ev, rate, mask)) {
            // The process list names events directly, so the cancelled one has to be exchanged
            // there as well as in the registry of pending events below.
            RemoveProcessEvent(ev);
            InsertProcessEvent(next);
            replaced.emplace_back(ev, next);
          }
          break;
        }
        case LOT_COMPLETE_LOAD_EVENT:
          // The rate does not affect the load end, so the event keeps its time and takes the new
          // mask.
          if (!ev->isCancelled()) {
            copyEventText(ev->as<LotLoadData>().text, kShortTextSize, mask.c_str());
          }
          break;
        default:
          failureStop("uncancellable event " + std::to_string(ev->type) + "\n");
      }
    }
    // A lot holds its chambers from its start on. Until its processing runs
    // (waiting to load, loading, waiting to process) its use counts follow
    // the new mode here, once for the lot, so that the process end gives
    // back exactly what the lot then holds.
    if (process == nullptr && (load != nullptr || !entry.waiting.empty())) {
      if (!lost.IsEmpty()) ReleaseChambers(lost);
      if (!gained.IsEmpty()) OccupyChambers(gained);
    }
    Lot* moved = const_cast<Lot*>(lot);  // see CancelLotEvents
    // The mask is stored along with the place in the list, so the lot is taken out and added again
    // to replace it.
    for (const Waiting& waiting : entry.waiting) {
      if (waiting.kind == 0) {
        RemovePendingLoadLot(lot);
        AddPendingLoadLot(moved, mask);
      } else {
        RemovePendingProcessLot(lot);
        AddPendingProcessLot(moved, mask);
      }
    }
    for (const auto& [old_event, new_event] : replaced) {
      RemoveLotPendingEvent(lot, old_event);
      AddLotPendingEvent(lot, new_event);
    }
  }
  // These lots have no mode to run in. Each gets one rejoin as interrupted, and then leaves the
  // registry and the three waiting lists, so that nothing of its old work is found when it is
  // queued again.
  for (const auto& [lot, lot_mask] : recorded) {
    ScheduleLotRejoin(const_cast<Lot*>(lot), true, lot_mask);
    lot_pending_events_.Drop(lot);
    RemovePendingProcessLot(lot);
    RemovePendingUnloadLot(lot);
    RemovePendingLoadLot(lot);
  }
}

// ---------------------------------------------------------------------------
// Down arrivals, downs and ups
// ---------------------------------------------------------------------------

Machine::DownArrival Machine::ReadDownArrival(const SimEvent& down) {
  // Gives the two kinds of down one common form, so that the callers need not know which payload
  // they have. An event of another type yields the default arrival.
  DownArrival arrival;
  if (down.type == PLAN_MACH_SCHEDULE_DOWN) {
    const ScheduledDownData& data = down.as<ScheduledDownData>();
    arrival = {data.latestStart, data.triggerLatestWip, data.downKind, data.name};
  } else if (down.type == MACH_UNSCHEDULE_DOWN) {
    const UnscheduledDownData& data = down.as<UnscheduledDownData>();
    arrival = {data.latestStart, data.triggerLatestWip, data.downKind, data.name};
  }
  return arrival;
}

// Reads the payload as an unscheduled down, so the caller must pass no other kind. Both ends
// belong to the window: a rule from 100 to 200 is active at 200 and not at 201.
bool Machine::IsDownRuleActive(const SimEvent& down, int64_t time) {
  const UnscheduledDownData& data = down.as<UnscheduledDownData>();
  return data.windowStart <= time && time <= data.windowEnd;
}

void Machine::RecordDownArrival(const SimEvent& down) {
  const DownArrival arrival = ReadDownArrival(down);
  RecordEquipmentEvent(down.GetDownId(), equipment_, -1, nullptr,
                       DownKindStatType(arrival.kind), arrival.kind, arrival.name, -1.0);
}

// The original event stays with its caller, and the copy can be listed or scheduled on its own.
// The down id lies outside the payload, so assigning the payload does not carry it over.
SimEvent* Machine::CopyDownEvent(const SimEvent& down, int64_t time) {
  SimEvent* copy = createEvent(static_cast<int>(down.type), time, this);
  if (down.type == PLAN_MACH_SCHEDULE_DOWN) {
    copy->as<ScheduledDownData>() = down.as<ScheduledDownData>();
  } else {
    copy->as<UnscheduledDownData>() = down.as<UnscheduledDownData>();
  }
  copy->SetDownId(down.GetDownId());
  return copy;
}

// With a threshold of 3 and a latest start of 500, a down arriving at 400 waits if 3 lots are
// queued and starts if 2 are. From 500 on it starts whatever the queue holds.
bool Machine::MayPostponeDown(const SimEvent& down) const {
  const DownArrival arrival = ReadDownArrival(down);
  // Without a threshold the down never waits for the queue: a down that
  // left the latest-down list carries threshold 0 and its old latest start,
  // and must not be put back.
  if (arrival.threshold <= 0) return false;
  const int32_t queued = services_.factory->CountLotQueue(equipment_);
  return queued >= arrival.threshold && queued > 0 && GetSimTime() < arrival.latest_start;
}

void Machine::PostponeDown(const SimEvent& down) {
  InsertLatestDown(CopyDownEvent(down, ReadDownArrival(down).latest_start));
}

void Machine::WarnLatestDownOverlap(const SimEvent& down) const {
  if (ReadDownArrival(down).threshold <= 0) return;
  consoleWrite(FormatLogTimeUtc(GetSimTime()) + "," + equipment_->GetName() +
               ",Latest Down is set but overalap machine down state, please check the down "
               "duration\n");
}

// The copy is not scheduled here. BecomeIdleAfterUp takes it out after an up and gives it the time
// of that instant.
void Machine::QueueDownWhileDown(const SimEvent& down) {
  WarnLatestDownOverlap(down);
  QueuePendingDown(CopyDownEvent(down, GetSimTime()));
}

void Machine::MeetPlannedDown(SimEvent* ev) {
  RecordDownArrival(*ev);
  MeetDown(*ev, false);
}

void Machine::MeetUnscheduledDown(SimEvent* ev) {
  // Outside its rule window the down is dropped before it is recorded, so the statistics show no
  // arrival for it.
  if (!IsDownRuleActive(*ev, GetSimTime())) return;
  RecordDownArrival(*ev);
  MeetDown(*ev, true);
}

// Decides by the state of the equipment whether a down starts, waits or interrupts. An idle tool
// postpones or starts it. A busy one postpones it, lets a planned down wait for the work in
// process, or breaks off the work for an unscheduled one. A tool that is already down queues it.
void Machine::MeetDown(const SimEvent& down, bool interrupts) {
  const int state = services_.states->GetEquipmentState(equipment_);
  if (state == EQUIPMENT_IDLE) {
    if (MayPostponeDown(down)) {
      PostponeDown(down);
    } else {
      StartDown(down);
    }
    return;
  }
  if (state == EQUIPMENT_BUSY || state == EQUIPMENT_PENDING_DOWN) {
    // An unscheduled down dated before the start of the model belongs to the initial state, which
    // cannot have the equipment busy at the same time; the run stops with a message.
    if (interrupts && down.time < services_.model->GetStartTime()) {
      failureStop("Equipment Warm Start: Currently the equipment is busy: " +
                  equipment_->GetName() + "\n");
    }
    if (MayPostponeDown(down)) {
      PostponeDown(down);
    } else if (!interrupts) {
      // A planned down lets the work in process end first.
      schedule(CopyDownEvent(down, EstimateFreeTime()));
      // The copy arrives as a planned down again at the estimated free time. If the tool is still
      // at work then, this same branch meets it, because the pending state is treated like the
      // busy one, and the down moves on to the next estimate.
      MarkPendingDown();
    } else {
      const int64_t now = GetSimTime();
      // The chain learns first, while its lots are still on this tool.
      if (const LithoCluster* cluster = equipment_->GetLithoCluster()) {
        if (ChainProcessor* chain = services_.directory->GetChainProcessor(cluster->GetId())) {
          chain->SetSimTime(now);
          chain->AbortLotsOnEquipment(equipment_);
        }
      }
      StartDown(down);
      InterruptWork();
      // The interrupted work no longer occupies the tool, so its free time falls back to now
      // instead of the end that was expected.
      services_.factory->SetEquipmentFreeTime(equipment_, now, false);
    }
    return;
  }
  if (IsDownState(state)) QueueDownWhileDown(down);
}

void Machine::MarkPendingDown() {
  services_.states->SetEquipmentState(equipment_, EQUIPMENT_PENDING_DOWN);
}

// Sends the down twice: in full to this machine, and as a bare notice to the down scheduler, if
// there is one. The notice carries the id and the time, with an empty definition and no failure
// rule.
void Machine::SendMachDown(const SimEvent& down) {
  const int64_t now = GetSimTime();
  ScheduleMachDown(down);
  if (SimObj* downs = services_.directory->GetDownScheduler()) {
    SimEvent* told = createEvent(MACH_DOWN_EVENT, now, downs);
    told->SetMachDownData(SimEvent::DownDefinition{}, down.GetDownId(), nullptr, 0, now, "");
    schedule(told);
  }
}

// Planned and unscheduled downs become the same kind of event here, so that ProcessMachDown and
// StartRepair need to know one payload. The failure rule and the delay offset travel with it,
// because the up needs them for the next failure and the delayed production.
SimEvent* Machine::ScheduleMachDown(const SimEvent& down) {
  const int64_t now = GetSimTime();
  SimEvent::DownDefinition definition;
  const UnscheduledDown* rule = nullptr;
  int64_t delay = 0;
  const char* name = "";
  if (down.type == PLAN_MACH_SCHEDULE_DOWN) {
    const ScheduledDownData& data = down.as<ScheduledDownData>();
    definition = {data.chamber,          data.duration,         data.group,
                  data.operatorFraction, data.operatorQuantity, data.downKind};
    rule = data.failureRule;
    delay = data.delayOffset;
    name = data.name;
  } else {
    const UnscheduledDownData& data = down.as<UnscheduledDownData>();
    definition = {data.chamber,          data.duration,         data.group,
                  data.operatorFraction, data.operatorQuantity, data.downKind};
    rule = data.failureRule;
    delay = data.delayOffset;
    name = data.name;
  }
  SimEvent* ev = createEvent(MACH_DOWN_EVENT, now, this);
  ev->SetMachDownData(definition, down.GetDownId(), rule, delay, now, name);
  schedule(ev);
  return ev;
}

// Copies out what the repair needs, so that StartRepair can work without the down event in hand.
Machine::DownRepair Machine::DownRepair::Of(const SimEvent& down) {
  const MachDownData& data = down.as<MachDownData>();
  DownRepair repair;
  repair.chamber = data.chamber;
  repair.group = data.group;
  repair.operator_fraction = data.operatorFraction;
  repair.duration = data.duration;
  repair.operator_quantity = data.operatorQuantity;
  repair.down_id = down.GetDownId();
  repair.failure_rule = data.failureRule;
  repair.delay_offset = data.delayOffset;
  repair.name = data.name;
  return repair;
}

// Schedules the up, books the operators' release and returns the end of the repair. The failure
// rule and the delay offset are passed on to the up event, where ScheduleGeneratedDown and
// DelayProductionAfterUp read them.
int64_t Machine::StartRepair(const DownRepair& repair, int kind, int64_t now) {
  const int64_t end = now + repair.duration;
  SimEvent* up = createEvent(MACH_UP_EVENT, end, this);
  up->SetMachUpData(repair.down_id, repair.failure_rule, repair.chamber, repair.delay_offset,
                    kind, repair.name.c_str());
  schedule(up);
  Shift* shift = services_.operators->GetOperatorShift(repair.group);
  // Operators may leave before the repair ends. With now 1000, a duration of 3600 and a fraction
  // of 0.5, the up comes at 4600 and the operators are free at 2800.
  const int64_t release =
      now + SecondsOf(static_cast<double>(repair.duration) * repair.operator_fraction);
  const SimEvent* booked =
      ScheduleOperatorRelease(repair.down_id, nullptr, repair.group, shift, equipment_, release,
                              repair.operator_quantity, repair.down_id);
  RecordLotEvent(repair.down_id, -1, nullptr, -1, equipment_, repair.chamber, kNoChamberMask,
                 shift, repair.group, repair.operator_quantity,
                 StatEventType::CONSUME_OPERATOR_EVENT, now, nullptr);
  // Without a booked release, the consumption just recorded is closed at the same instant, so the
  // records stay in pairs.
  if (booked == nullptr) {
    RecordLotEvent(repair.down_id, -1, nullptr, -1, equipment_, repair.chamber, kNoChamberMask,
                   shift, repair.group, repair.operator_quantity,
                   StatEventType::RELEASE_OPERATOR_EVENT, now, nullptr);
  }
  return end;
}

void Machine::ProcessMachDown(SimEvent* ev, bool records_idle_toggle) {
  const MachDownData& data = ev->as<MachDownData>();
  SetProductionAllowed(false);
  services_.states->SetEquipmentState(equipment_, DownStateOfKind(data.downKind), data.duration);
  // The setup does not survive a down: both the finished setup and the current one are forgotten
  // before the tool can be used again.
  ClearSetupDone();
  SetCurrentSetupOnly(nullptr);
  if (services_.downs != nullptr) services_.downs->AddPendingDown(equipment_, ev);
  // The state, the setup and the planner have been updated by now; for this kind of down it is
  // just the records that are left out, unless the caller asks for them.
  if (data.downKind == DOWN_TG && !records_idle_toggle) return;
  const FactoryState::GroupSet& groups = services_.factory->ViewEquipmentGroups(equipment_);
  if (groups.empty()) {
    RecordEquipmentEvent(ev->GetDownId(), equipment_, -1, nullptr, StatEventType::MACH_DOWN_EVENT,
                         data.downKind, data.name, -1.0);
  }
  // A tool in several groups gets one record for each, so every group's statistics see the down. A
  // tool in no group gets the single record above, with group -1.
  for (const EquipmentGroup* group : groups) {
    RecordEquipmentEvent(ev->GetDownId(), equipment_, IdOrNone(group), nullptr,
                         StatEventType::MACH_DOWN_EVENT, data.downKind, data.name, -1.0);
  }
}

void Machine::ProcessMachUp(SimEvent* ev, bool hold_production) {
  const MachUpData& data = ev->as<MachUpData>();
  // Production is held before the tool turns idle, so that nothing can start in between. The delay
  // event scheduled at the end of this method lifts the hold.
  if (hold_production) SetProductionAllowed(false);
  BecomeIdleAfterUp();
  const FactoryState::GroupSet& groups = services_.factory->ViewEquipmentGroups(equipment_);
  if (groups.empty()) {
    RecordEquipmentEvent(ev->GetDownId(), equipment_, -1, nullptr, StatEventType::MACH_UP_EVENT,
                         data.downKind, data.name, 1.0);
  }
  for (const EquipmentGroup* group : groups) {
    RecordEquipmentEvent(ev->GetDownId(), equipment_, IdOrNone(group), nullptr,
                         StatEventType::MACH_UP_EVENT, data.downKind, data.name, 1.0);
  }
  DelayProductionAfterUp(ev);
  ScheduleGeneratedDown(ev);
}

// ---------------------------------------------------------------------------
// Usage counters
// ---------------------------------------------------------------------------

std::optional<double>& Machine::CounterValueAt(size_t position) {
  // Slots are given out on first use and added when the counter list has grown. Counters with the
  // same name share one value: the names A, B, A get the slots 0, 1, 0 and two values. A null
  // counter gets slot -1, which is no valid index, so the position passed in must hold a real
  // counter.
  const std::vector<EquipmentCounter*>& counters = equipment_->ViewCounters();
  for (size_t added = counter_slot_.size(); added < counters.size(); ++added) {
    const EquipmentCounter* counter = counters[added];
    int32_t slot = -1;
    if (counter != nullptr) {
      for (size_t earlier = 0; earlier < added && slot < 0; ++earlier) {
        const EquipmentCounter* other = counters[earlier];
        if (other != nullptr && other->GetName() == counter->GetName()) {
          slot = counter_slot_[earlier];
        }
      }
      if (slot < 0) {
        slot = static_cast<int32_t>(counter_value_.size());
        counter_value_.emplace_back();
      }
    }
    counter_slot_.push_back(slot);
  }
  return counter_value_[static_cast<size_t>(counter_slot_[position])];
}

const std::vector<Machine::CounterStep>& Machine::CounterSteps() {
  const std::vector<EquipmentCounter*>& counters = equipment_->ViewCounters();
  // The steps are built again when the number of counters changes. Rates, limits and units are
  // copied at that time, so a later change to an existing counter does not show in them.
  if (counter_steps_of_ == counters.size()) return counter_steps_;
  if (!counters.empty()) CounterValueAt(0);  // resolves the slot of every position
  counter_steps_.clear();
  for (size_t position = 0; position < counters.size(); ++position) {
    const EquipmentCounter* counter = counters[position];
    if (counter == nullptr) continue;
    counter_steps_.push_back({counter, counter->GetRecipe(), counter->GetIncrementRate(),
                              counter->GetLowSpec(), counter->GetHighSpec(),
                              counter->GetIncrementUnit(), counter_slot_[position]});
  }
  counter_steps_of_ = counters.size();
  return counter_steps_;
}

// Looks the value up by name, so a counter object that is not in the equipment's list finds the
// value of its namesake. Being const, it resolves no slots: the result is empty for a counter
// whose slot is not resolved yet, and also for one whose value has not been set.
std::optional<double> Machine::GetCounterValue(const EquipmentCounter* counter) const {
  const std::vector<EquipmentCounter*>& counters = equipment_->ViewCounters();
  for (size_t position = 0; position < counter_slot_.size(); ++position) {
    if (counter_slot_[position] >= 0 && counters[position] != nullptr && counter != nullptr &&
        counters[position]->GetName() == counter->GetName()) {
      return counter_value_[static_cast<size_t>(counter_slot_[position])];
    }
  }
  return std::nullopt;
}

