/*
 * Orders events that agree in time, type, source and target, and fills the payloads of the down
 * events. The inline comparator in the header ends in isLaterByPayload, which compares the header
 * key and, for some types, further payload fields. A tie that a type does not accept goes to
 * tieError, which prints a line and stops the run by an exception. The down setters write into a
 * pooled record, so they clear the old payload first and set the order key last. The checks at the
 * end make the build fail when a payload outgrows its record.
 */
#include "kernel/SimEvent.h"

#include <cinttypes>
#include <cstring>
#include <initializer_list>

#include "kernel/Console.h"
#include "kernel/RunStop.h"

namespace {

// Each function pointer is tested before use, so a partly filled describer works too.
EventDescriber g_describer;

// Gives 1, 0 or -1 without subtracting, which could overflow: 2147483647 against -1, the key of a
// null record, gives 1.
template <class T>
inline int cmpKey(T a, T b) {
  return (a > b) - (a < b);
}

// Writes the whole line itself, so failureStop gets an empty text and serves only to run the stop
// hook and throw. The exception leaves through the comparator, whose caller therefore gets no
// answer.
[[noreturn]] void tieError(const SimEvent* a, const SimEvent* b, const std::string& prefix) {
  consoleWrite(prefix + formatText("%" PRId64 " Unable to break tie while sorting simulator event : %u\n",
                                   b->time, b->type));
  failureStop(std::string());
}

std::string lotName(const Lot* lot) {
  return (g_describer.lotName && lot) ? g_describer.lotName(lot) : std::string();
}

// Without a describer, or for a null entry, the result is ",0".
std::string waferStartText(const WaferStart* ws) {
  std::string name = (g_describer.waferStartName && ws) ? g_describer.waferStartName(ws) : std::string();
  int64_t start = (g_describer.waferStartTime && ws) ? g_describer.waferStartTime(ws) : 0;
  return name + "," + std::to_string(start);
}

// Keys after the header for the types whose cancelled events are ordered by
// the first key alone (equal ids: not later).
bool lotKeyWithCancel(const SimEvent* a, const SimEvent* b, int* cmp) {
  // One cancelled event of the two is enough. Equal keys then give -1 whichever event comes first,
  // so neither is later than the other.
  if (a->isCancelled() || b->isCancelled()) {
    *cmp = a->key > b->key ? 1 : -1;
    // True means that cmp is final and not 0: the caller returns at once and a cancelled event
    // cannot reach tieError.
    return true;
  }
  *cmp = cmpKey(a->key, b->key);
  // Here cmp may be 0, and the caller decides what a tie means.
  return false;
}

// The fields a down's definition gives each of the three down payloads.
template <class P>
void copyDownDefinition(P& p, const SimEvent::DownDefinition& d) {
  p.chamber = d.chamber;
  p.duration = d.duration;
  p.group = d.group;
  p.operatorFraction = d.operatorFraction;
  p.operatorQuantity = d.operatorQuantity;
  p.downKind = d.downKind;
}

}  // namespace

// Keeps a copy, so the caller's object need not outlive the call.
void setEventDescriber(const EventDescriber& describer) { g_describer = describer; }

// Called for every scheduled load, process and interval: a plain bounded copy,
// since a formatted print of "%s" costs more than the event around it.
void copyEventText(char* dst, int size, const char* text) {
  // Also protects the next line, where a size of 0 would wrap round to the largest size_t.
  if (size <= 0) return;
  const size_t limit = static_cast<size_t>(size) - 1;
  // Reads no further than the limit: with size 19, a text of 30 characters gives length 18 and the
  // terminator goes to dst[18]. A null text counts as empty.
  const size_t length = text != nullptr ? strnlen(text, limit) : 0;
  // Skipped for length 0 because text may be null then, and memcpy must not be given a null
  // pointer even for no bytes.
  if (length > 0) std::memcpy(dst, text, length);
  dst[length] = '\0';
}

// Both events must be of one type, since b's payload is read by the layout that a's type selects.
// A case either returns its own answer or leaves the sign of the comparison in c, where 0 leads to
// tieError at the end.
bool SimEvent::isLaterByPayload(const SimEvent* a, const SimEvent* b) {
  int c = 0;
  switch (a->type) {
    case BATCH_SIZE_EXPIRE_EVENT:
    case PRELOAD_COMPLETE_EVENT:
    case SIGNAL_SIMOBJ_EVENT:
    case MACHSET_CHECK_TOGGLE:
      // Later both ways: their order among equals is what the heap moves give.
      return true;
    // Neither event is later, so two of these count as equal. The down id in the payload plays no
    // part, and the key is 0 for this type.
    case POSTPONE_TO_IMMEDIATE_DOWN:
      return false;

    case SHIFT_BREAK_END_EVENT:
      c = cmpKey(a->key, b->key);
      // For one group, break 11 against break 12 gives -1, so break 11 is handled first.
      if (c == 0) c = cmpKey(a->as<ShiftBreakEndData>().breakId, b->as<ShiftBreakEndData>().breakId);
      break;
    case SHIFT_BREAK_START_EVENT:
      c = cmpKey(a->key, b->key);
      if (c == 0) {
        c = cmpKey(a->as<ShiftBreakStartData>().breakId, b->as<ShiftBreakStartData>().breakId);
      }
      break;

    case SHIFT_END_EVENT:
    case SHIFT_START_EVENT:
    case EG_SHIFT_START_EVENT:
    case EG_SHIFT_END_EVENT:
    case DEDICATION_START_EVENT:
    case DEDICATION_END_EVENT:
    case EQ_EFFICIENCY_END_EVENT:
    case EQ_EFFICIENCY_START_EVENT:
    case LOT_TO_MACHSET_EVENT:
    case LOT_REJOIN_QUEUE_EVENT:
    case LOT_END_BANK_EVENT:
    case LOT_COMPLETE_UNLOAD_EVENT:
    case MACH_UP_EVENT:
    case MACH_DOWN_EVENT:
    case PLAN_MACH_SCHEDULE_DOWN:
    case MACH_UNSCHEDULE_DOWN:
    case GENERATE_MACH_DOWN_EVENT:
    case GENERATE_BUCKET_DOWN:
      // The key alone decides for these types and the cancel flag is not looked at, so two events
      // with the same key stop the run.
      c = cmpKey(a->key, b->key);
      break;

    case RELEASE_LOT_EVENT: {
      // Comes before the keys are read: with a cancelled event on either side neither is later,
      // whatever their ids.
      if (a->isCancelled() || b->isCancelled()) return false;
      c = cmpKey(a->key, b->key);
      // Lots released with one wafer-start entry share its key, so the sequence puts lot 0 before
      // lot 1.
      if (c == 0) c = cmpKey(a->as<ReleaseLotData>().sequence, b->as<ReleaseLotData>().sequence);
      // Adds a line naming both entries. The case then leaves with c still 0, so the general tie
      // line follows and the run stops.
      if (c == 0) {
        consoleWrite(formatText("EVENT LIST ERROR:%" PRId64 ",RELEASE_LOT_EVENT,LEFT-", a->time) +
                     waferStartText(a->as<ReleaseLotData>().waferStart) + ",RIGHT-" +
                     waferStartText(b->as<ReleaseLotData>().waferStart) + "\n");
      }
      break;
    }

    case RELEASE_OPERATOR_EVENT: {
      const ReleaseOperatorData& pa = a->as<ReleaseOperatorData>();
      const ReleaseOperatorData& pb = b->as<ReleaseOperatorData>();
      // Bookings for a lot go before those without one. This must be settled first, because the
      // two kinds are ordered by different ids.
      if (!pa.lot && pb.lot) return true;
      if (pa.lot && !pb.lot) return false;
      // Both events are of the same kind here. The setter stores a booking key of -1 when there is
      // a lot, so that field can only order bookings without one.
      c = pa.lot ? cmpKey(a->key, b->key) : cmpKey(pa.bookingKey, pb.bookingKey);
      break;
    }

    case MACH_INTERVAL_COMPLETE_EVENT:
    case LOT_COMPLETE_LOAD_EVENT:
    case MACH_COMPLETE_SETUP_EVENT:
    case LOT_END_HOLD_EVENT:
      if (lotKeyWithCancel(a, b, &c)) return c > 0;
      break;

    case LOT_COMPLETE_PROCESS_EVENT:
      if (lotKeyWithCancel(a, b, &c)) return c > 0;
      // Reached only when neither event is cancelled. The tie is reported here, not at the end, so
      // that the lot's name can lead the line.
      if (c == 0) tieError(a, b, lotName(a->as<LotProcessData>().lot) + ",");
      break;

    case TIME_WINDOW_EXPIRE_EVENT: {
      const TimeWindowExpireData& pa = a->as<TimeWindowExpireData>();
      const TimeWindowExpireData& pb = b->as<TimeWindowExpireData>();
      c = cmpKey(a->key, b->key);
      // One lot may have several windows, and one window several levels: for the same lot and
      // window, level 1 is handled before level 2.
      if (c == 0) c = cmpKey(pa.windowId, pb.windowId);
      if (c == 0) c = cmpKey(pa.level, pb.level);
      // Repeats at level 3 are accepted as equal, while repeats at a lower level go on to
      // tieError.
      if (c == 0 && pa.level == 3) return false;
      break;
    }

    case DELAY_PRODUCTION_EVENT:
      c = cmpKey(a->key, b->key);
      if (c == 0) c = cmpKey(a->as<DelayProductionData>().downId, b->as<DelayProductionData>().downId);
      // The same equipment and the same down id count as equal and do not stop the run.
      if (c == 0) return false;
      break;

    case DISPATCH_RULE_CHANGE_EVENT: {
      const RuleChangeData& pa = a->as<RuleChangeData>();
      const RuleChangeData& pb = b->as<RuleChangeData>();
      c = cmpKey(a->key, b->key);
      // The rule outranks the mode: on one equipment, rule 3 with mode 1 goes before rule 4 with
      // mode 0. Within one rule, mode 0 goes first.
      if (c == 0) c = cmpKey(pa.rule, pb.rule);
      if (c == 0) c = cmpKey(pa.mode, pb.mode);
      // Two periods of one rank can end together; removals by name commute,
      // so either order gives the same rules.
      if (c == 0 && pa.mode == 0) return false;
      break;
    }

    case REPORT_INTERVAL_END_EVENT:
      c = cmpKey(a->key, b->key);
      // The key is the interval kind, so two ends of one kind at the same instant are accepted.
      if (c == 0) return false;
      break;

    // Types without a case have no payload order, so two that agree in the whole header comparison
    // stop the run. A new event type needs a case above if such ties can occur.
    default:
      c = 0;
      break;
  }
  if (c == 0) tieError(a, b, std::string());
  return c > 0;
}

// Returns string literals, which stay valid for the whole program. A type without a case prints as
// "DEFAULT".
const char* SimEvent::GetTypeName(uint32_t type) {
  switch (type) {
    case SHIFT_BREAK_END_EVENT: return "SHIFT_BREAK_END_EVENT";
    case SHIFT_BREAK_START_EVENT: return "SHIFT_BREAK_START_EVENT";
    case SHIFT_END_EVENT: return "SHIFT_END_EVENT";
    case SHIFT_START_EVENT: return "SHIFT_START_EVENT";
    case EG_SHIFT_START_EVENT: return "EG_SHIFT_START_EVENT";
    case EG_SHIFT_END_EVENT: return "EG_SHIFT_END_EVENT";
    case DEDICATION_START_EVENT: return "DEDICATION_START_EVENT";
    case DEDICATION_END_EVENT: return "DEDICATION_END_EVENT";
    case EQ_EFFICIENCY_END_EVENT: return "EQ_EFFICIENCY_END_EVENT";
    case EQ_EFFICIENCY_START_EVENT: return "EQ_EFFICIENCY_START_EVENT";
    case RELEASE_LOT_EVENT: return "RELEASE_LOT_EVENT";
    case RELEASE_OPERATOR_EVENT: return "RELEASE_OPERATOR_EVENT";
    case LOT_TO_MACHSET_EVENT: return "LOT_TO_MACHSET_EVENT";
    case MACH_INTERVAL_COMPLETE_EVENT: return "MACH_INTERVAL_COMPLETE_EVENT";
    case LOT_COMPLETE_PROCESS_EVENT: return "LOT_COMPLETE_PROCESS_EVENT";
    case LOT_REJOIN_QUEUE_EVENT: return "LOT_REJOIN_QUEUE_EVENT";
    case LOT_CONSUME_EXTRA_CHAMBER_EVENT: return "LOT_CONSUME_EXTRA_CHAMBER_EVENT";
    case LOT_COMPLETE_LOAD_EVENT: return "LOT_COMPLETE_LOAD_EVENT";
    case LOT_COMPLETE_UNLOAD_EVENT: return "LOT_COMPLETE_UNLOAD_EVENT";
    case BATCH_SIZE_EXPIRE_EVENT: return "BATCH_SIZE_EXPIRE_EVENT";
    case TIME_WINDOW_EXPIRE_EVENT: return "TIME_WINDOW_EXPIRE_EVENT";
    case PRELOAD_COMPLETE_EVENT: return "PRELOAD_COMPLETE_EVENT";
    case LOT_PENDING_LOAD_PROCESS_EVENT: return "LOT_PENDING_LOAD_PROCESS_EVENT";
    case MACH_COMPLETE_SETUP_EVENT: return "MACH_COMPLETE_SETUP_EVENT";
    case MACH_UP_EVENT: return "MACH_UP_EVENT";
    case MACH_DOWN_EVENT: return "MACH_DOWN_EVENT";
    case PLAN_MACH_SCHEDULE_DOWN: return "PLAN_MACH_SCHEDULE_DOWN";
    case MACH_UNSCHEDULE_DOWN: return "MACH_UNSCHEDULE_DOWN";
    case GENERATE_MACH_DOWN_EVENT: return "GENERATE_MACH_DOWN_EVENT";
    case POSTPONE_TO_IMMEDIATE_DOWN: return "POSTPONE_TO_IMMEDIATE_DOWN";
    case GENERATE_BUCKET_DOWN: return "GENERATE_BUCKET_DOWN";
    case DELAY_PRODUCTION_EVENT: return "DELAY_PRODUCTION_EVENT";
    case LOT_END_HOLD_EVENT: return "LOT_END_HOLD_EVENT";
    case LOT_END_BANK_EVENT: return "LOT_END_BANK_EVENT";
    case SIGNAL_SIMOBJ_EVENT: return "SIGNAL_SIMOBJ_EVENT";
    case MACHSET_CHECK_TOGGLE: return "MACHSET_CHECK_TOGGLE";
    case KANBAN_CHECK_VALUE_EVENT: return "KANBAN_CHECK_VALUE_EVENT";
    case REPORT_INTERVAL_END_EVENT: return "REPORT_INTERVAL_END_EVENT";
    case FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT: return "FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT";
    default: return "DEFAULT";
  }
}

// These getters do not check the record's type, so the caller must pick the one that matches it.
// They return copies, which stay good after the record goes back to its pool. Interval events use
// the process layout because SetIntervalData stores through SetLotProcessData.
std::string SimEvent::GetIntervalText() const { return as<LotProcessData>().text; }
std::string SimEvent::GetLoadText() const { return as<LotLoadData>().text; }
std::string SimEvent::GetPendingLoadText() const { return as<PendingLoadData>().text; }
std::string SimEvent::GetRejoinText() const { return as<LotRejoinData>().text; }
std::string SimEvent::GetScheduledDownName() const { return as<ScheduledDownData>().name; }
std::string SimEvent::GetUnscheduledDownName() const { return as<UnscheduledDownData>().name; }
std::string SimEvent::GetMachDownName() const { return as<MachDownData>().name; }
std::string SimEvent::GetMachUpName() const { return as<MachUpData>().name; }
std::string SimEvent::GetRuleName() const { return as<RuleChangeData>().name; }

// Fills the payload, key and cancel flag only. The header's type, time and ids are left as they
// are, and the record must already be large enough for this payload.
void SimEvent::SetScheduledDownData(const DownDefinition& d, int downId,
                                    const UnscheduledDown* failureRule, const ScheduledDown* down,
                                    int64_t start, int64_t latestStart, int triggerLatestWip,
                                    int64_t delayOffset, const char* name) {
  ScheduledDownData& p = as<ScheduledDownData>();
  // Clears what the record's previous use left behind, so a field added to the payload later
  // starts at zero or null even if this setter misses it.
  p = ScheduledDownData{};
  copyDownDefinition(p, d);
  p.failureRule = failureRule;
  p.down = down;
  p.latestStart = latestStart;
  p.value = start;
  p.delayOffset = delayOffset;
  p.triggerLatestWip = triggerLatestWip;
  copyEventText(p.name, kLongTextSize, name);
  // Also clears the cancel flag, without which a reused record could start out cancelled.
  setKey(downId);
}

// The start, the window and the latest start are stored as given, with no check that they agree
// with one another.
void SimEvent::SetUnscheduledDownData(const DownDefinition& d, int downId,
                                      const UnscheduledDown* failureRule, const void* definition,
                                      int64_t start, int64_t windowStart, int64_t windowEnd,
                                      int64_t latestStart, int triggerLatestWip,
                                      int64_t delayOffset, const char* name) {
  UnscheduledDownData& p = as<UnscheduledDownData>();
  p = UnscheduledDownData{};
  copyDownDefinition(p, d);
  p.windowStart = windowStart;
  p.latestStart = latestStart;
  p.failureRule = failureRule;
  p.definition = definition;
  p.windowEnd = windowEnd;
  p.delayOffset = delayOffset;
  p.start = start;
  p.triggerLatestWip = triggerLatestWip;
  copyEventText(p.name, kLongTextSize, name);
  setKey(downId);
}

void SimEvent::SetMachDownData(const DownDefinition& d, int downId,
                               const UnscheduledDown* failureRule, int64_t delayOffset,
                               int64_t time, const char* name) {
  MachDownData& p = as<MachDownData>();
  p = MachDownData{};
  copyDownDefinition(p, d);
  p.failureRule = failureRule;
  p.delayOffset = delayOffset;
  // The parameter hides the header's time member, so this sets the payload's own time and leaves
  // the one that orders the event unchanged.
  p.time = time;
  copyEventText(p.name, kLongTextSize, name);
  setKey(downId);
}

// Takes no DownDefinition, because this payload has no duration or operator fields. An up and a
// down may share a down id without a tie, since the type is compared before the key.
void SimEvent::SetMachUpData(int downId, const UnscheduledDown* failureRule, Chamber* chamber,
                             int64_t delayOffset, int downKind, const char* name) {
  MachUpData& p = as<MachUpData>();
  p = MachUpData{};
  p.failureRule = failureRule;
  p.chamber = chamber;
  p.delayOffset = delayOffset;
  p.downKind = downKind;
  copyEventText(p.name, kLongTextSize, name);
  setKey(downId);
}

// Every payload fits the record size of each type that carries it.
namespace {
// as() checks a payload only against the record size of its kType. This covers the other types
// that carry the same payload, so a type added to a payload belongs in its list below. With 8-byte
// pointers LotProcessData takes 48 bytes after padding, so its records need at least 104.
template <class P>
constexpr bool fitsAll(std::initializer_list<uint32_t> types) {
  for (uint32_t t : types)
    if (sizeof(SimEvent) + sizeof(P) > static_cast<size_t>(simEventSize(t))) return false;
  return true;
}
static_assert(fitsAll<ShiftBreakEndData>({1}));
static_assert(fitsAll<ShiftBreakStartData>({2}));
static_assert(fitsAll<ShiftData>({3, 4}));
// Six types share this payload, and kType names just one of them.
static_assert(fitsAll<RecordRefData>({5, 6, 7, 8, 9, 10}));
static_assert(fitsAll<ReleaseLotData>({20}));
static_assert(fitsAll<ReleaseOperatorData>({21}));
static_assert(fitsAll<LotToMachSetData>({22}));
static_assert(fitsAll<LotProcessData>({30, 31}));
static_assert(fitsAll<LotRejoinData>({32}));
static_assert(fitsAll<LotLoadData>({40}));
static_assert(fitsAll<LotUnloadData>({41}));
static_assert(fitsAll<BatchSizeExpireData>({43}));
static_assert(fitsAll<TimeWindowExpireData>({44}));
static_assert(fitsAll<ValueData>({45, 80, 83, 84}));
static_assert(fitsAll<PendingLoadData>({46}));
static_assert(fitsAll<SetupCompleteData>({50}));
static_assert(fitsAll<MachUpData>({60}));
static_assert(fitsAll<MachDownData>({61}));
static_assert(fitsAll<ScheduledDownData>({62}));
static_assert(fitsAll<UnscheduledDownData>({63}));
static_assert(fitsAll<GenerateDownData>({64}));
static_assert(fitsAll<PostponeDownData>({65}));
static_assert(fitsAll<BucketDownData>({66}));
static_assert(fitsAll<DelayProductionData>({67}));
static_assert(fitsAll<RuleChangeData>({68}));
static_assert(fitsAll<LotHoldData>({70, 71}));
static_assert(fitsAll<ReportIntervalData>({85}));
static_assert(fitsAll<ForecastArrivalData>({86}));
}  // namespace
