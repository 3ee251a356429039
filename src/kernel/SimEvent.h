#pragma once
// An event record: a 56-byte header followed by a payload whose layout
// depends on the type. Records live in raw pool blocks of the size registered
// for their type; they are never constructed or destroyed one by one, so the
// header and every payload are trivial types.
//
// The header keeps the first payload key of the event order (`key`: lot id,
// record id or down id, depending on the type) and the cancel flag, so that
// the comparator reads nothing but the header for most types. Setters that
// take a record read its id through GetId() in the caller's translation unit;
// the engine itself knows no model class.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "kernel/SimEventType.h"

class SimObj;
class Lot;
class Equipment;
class WaferStart;
class OperatorGroup;
class Shift;
class Chamber;
class TimeWindow;
class ScheduledDown;
class UnscheduledDown;
class CapacityReduction;

constexpr int kShortTextSize = 19;  // 18 characters and the terminator
constexpr int kLongTextSize = 101;  // 100 characters and the terminator

// Copies at most size-1 characters and terminates: "%.18s" / "%.100s".
void copyEventText(char* dst, int size, const char* text);

template <class R>
inline int32_t recordKey(const R* r) {
  return r ? static_cast<int32_t>(r->GetId()) : -1;
}

// ---- Payloads, one per type. `kType` ties each to its registered size. ----

// Breaks of one group meet at one instant as soon as one break's wave ends
// when another break starts: the break's id orders them.
struct ShiftBreakEndData {  // 1; key: operator group id, then break id
  static constexpr uint32_t kType = SHIFT_BREAK_END_EVENT;
  OperatorGroup* group;
  void* shiftBreak;
  int32_t operatorsOnBreak;
  int32_t breakId;
};
struct ShiftBreakStartData {  // 2; key: operator group id, then break id
  static constexpr uint32_t kType = SHIFT_BREAK_START_EVENT;
  OperatorGroup* group;
  void* shiftBreak;
  int32_t breakId;
};
struct ShiftData {  // 3, 4; key: shift id
  static constexpr uint32_t kType = SHIFT_END_EVENT;
  Shift* shift;
};
struct RecordRefData {  // 5-10; key: id of the referred record
  static constexpr uint32_t kType = EG_SHIFT_START_EVENT;
  void* record;
};
struct ReleaseLotData {  // 20; key: wafer-start entry id
  static constexpr uint32_t kType = RELEASE_LOT_EVENT;
  WaferStart* waferStart;
  const char* productName;
  int32_t sequence;  // 0 for the first lot of an entry, 1, 2, ... for lots released with it
};
struct ReleaseOperatorData {  // 21; key: lot id, -1 when the booking is not for a lot
  static constexpr uint32_t kType = RELEASE_OPERATOR_EVENT;
  Lot* lot;
  OperatorGroup* group;
  void* shiftData;
  int32_t operatorCount;
  int32_t bookingKey;
  // The lot and batch ids the release record names, taken at the booking:
  // operators held past the end of a lot's step may come free after the lot
  // (or the batch standing for it) is gone. By default the booked lot and no
  // batch.
  int32_t recordLotId;
  int32_t recordBatchId;
};
struct LotToMachSetData {  // 22; key: lot id
  static constexpr uint32_t kType = LOT_TO_MACHSET_EVENT;
  Lot* lot;
  int64_t holdDuration;  // above 0: the group holds the lot that long on arrival
  uint8_t marker;
};
struct LotProcessData {  // 30, 31; key: lot id
  static constexpr uint32_t kType = LOT_COMPLETE_PROCESS_EVENT;
  Lot* lot;
  void* data;
  double rate;
  char text[kShortTextSize];
};
struct LotRejoinData {  // 32; key: lot id
  static constexpr uint32_t kType = LOT_REJOIN_QUEUE_EVENT;
  Lot* lot;
  uint8_t flag;
  char text[kShortTextSize];
};
struct LotLoadData {  // 40; key: lot id
  static constexpr uint32_t kType = LOT_COMPLETE_LOAD_EVENT;
  void* data;
  Lot* lot;
  char text[kShortTextSize];
};
struct LotUnloadData {  // 41; key: lot id
  static constexpr uint32_t kType = LOT_COMPLETE_UNLOAD_EVENT;
  void* data;
  Lot* lot;
};
struct BatchSizeExpireData {  // 43
  static constexpr uint32_t kType = BATCH_SIZE_EXPIRE_EVENT;
  int64_t expiry;
  Lot* lot;
};
struct TimeWindowExpireData {  // 44; key: lot id
  static constexpr uint32_t kType = TIME_WINDOW_EXPIRE_EVENT;
  TimeWindow* window;
  Lot* lot;
  int32_t windowId;
  int32_t level;  // 0, 1, 2; 3 from the equipment's start of processing
};
struct ValueData {  // 45, 80, 83, 84: one 8-byte field
  static constexpr uint32_t kType = PRELOAD_COMPLETE_EVENT;
  int64_t value;
};
struct PendingLoadData {  // 46; key: lot id
  static constexpr uint32_t kType = LOT_PENDING_LOAD_PROCESS_EVENT;
  Lot* lot;
  int32_t kind;
  char text[kShortTextSize];
};
struct SetupCompleteData {  // 50; key: lot id
  static constexpr uint32_t kType = MACH_COMPLETE_SETUP_EVENT;
  Lot* lot;
  void* setup;
};
struct MachUpData {  // 60; key: down id
  static constexpr uint32_t kType = MACH_UP_EVENT;
  const UnscheduledDown* failureRule;  // the failure rule the up ends, else null
  Chamber* chamber;                    // null for the whole equipment
  int64_t delayOffset;                 // production resumes this long after the up
  int32_t downKind;
  char name[kLongTextSize];
};
struct MachDownData {  // 61; key: down id
  static constexpr uint32_t kType = MACH_DOWN_EVENT;
  Chamber* chamber;  // null for the whole equipment
  int64_t duration;
  OperatorGroup* group;
  double operatorFraction;
  const UnscheduledDown* failureRule;  // carried to the up event
  int64_t delayOffset;                 // carried to the up event
  int64_t time;                        // when the down began
  int32_t operatorQuantity;
  int32_t downKind;
  char name[kLongTextSize];
};
struct ScheduledDownData {  // 62; key: down id
  static constexpr uint32_t kType = PLAN_MACH_SCHEDULE_DOWN;
  Chamber* chamber;
  int64_t duration;
  OperatorGroup* group;
  double operatorFraction;
  const UnscheduledDown* failureRule;  // set for a failure of an MTTF/MTTR rule
  const ScheduledDown* down;  // the planned down it comes from
  int64_t latestStart;
  int64_t value;  // the down's start
  int64_t delayOffset;
  int32_t operatorQuantity;
  int32_t downKind;
  int32_t triggerLatestWip;
  char name[kLongTextSize];
};
struct UnscheduledDownData {  // 63; key: down id
  static constexpr uint32_t kType = MACH_UNSCHEDULE_DOWN;
  Chamber* chamber;
  int64_t windowStart;  // the down may start from here ...
  int64_t latestStart;
  int64_t duration;
  OperatorGroup* group;
  double operatorFraction;
  const UnscheduledDown* failureRule;  // set for a failure of an MTTF/MTTR rule
  const void* definition;              // the planned down or capacity reduction, when any
  int64_t windowEnd;                   // ... to here
  int64_t delayOffset;
  int64_t start;  // the down's planned start
  int32_t operatorQuantity;
  int32_t downKind;
  int32_t triggerLatestWip;
  char name[kLongTextSize];
};
struct GenerateDownData {  // 64; key: down id
  static constexpr uint32_t kType = GENERATE_MACH_DOWN_EVENT;
  Equipment* equipment;
  const UnscheduledDown* failureRule;
  Chamber* chamber;
};
struct PostponeDownData {  // 65
  static constexpr uint32_t kType = POSTPONE_TO_IMMEDIATE_DOWN;
  Equipment* equipment;
  int32_t downId;
};
struct BucketDownData {  // 66; key: down id
  static constexpr uint32_t kType = GENERATE_BUCKET_DOWN;
  Equipment* equipment;
  Chamber* chamber;
  const CapacityReduction* capacityReduction;
};
struct DelayProductionData {  // 67; key: equipment id
  static constexpr uint32_t kType = DELAY_PRODUCTION_EVENT;
  Equipment* equipment;
  int32_t downId;
};
struct RuleChangeData {  // 68; key: equipment id
  static constexpr uint32_t kType = DISPATCH_RULE_CHANGE_EVENT;
  int32_t rule;
  int32_t mode;  // 0 or 1
  char name[kLongTextSize];
  Equipment* equipment;
};
struct LotHoldData {  // 70, 71; key: lot id
  static constexpr uint32_t kType = LOT_END_HOLD_EVENT;
  Lot* lot;
  uint8_t flag;
};
struct ReportIntervalData {  // 85; key: interval kind
  static constexpr uint32_t kType = REPORT_INTERVAL_END_EVENT;
  int64_t time;
};
struct ForecastArrivalData {  // 86
  static constexpr uint32_t kType = FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT;
  Equipment* equipment;
  int64_t binStart;
  int64_t binValue;
};

struct SimEvent {
  // Header, 56 bytes. `generation` grows each time the record goes back to
  // its pool, so an EventRef kept past the event's life is dead from then on.
  uint64_t generation;
  uint32_t type;
  int64_t time;
  int32_t targetId;
  int32_t sourceId;
  SimObj* target;
  int32_t key;
  uint8_t cancelled;
  uint8_t spare[3];
  SimEvent* next;  // pool link; null while in use

  template <class P>
  P& as() {
    static_assert(std::is_trivially_copyable_v<P> && std::is_standard_layout_v<P>);
    static_assert(sizeof(SimEvent) + sizeof(P) <= static_cast<size_t>(simEventSize(P::kType)),
                  "payload does not fit the registered record size");
    return *reinterpret_cast<P*>(reinterpret_cast<char*>(this) + sizeof(SimEvent));
  }
  template <class P>
  const P& as() const {
    return const_cast<SimEvent*>(this)->as<P>();
  }

  void setKey(int32_t k) {
    key = k;
    cancelled = 0;
  }
  void cancel() { cancelled = 1; }
  bool isCancelled() const { return cancelled != 0; }

  // True when a must be handled after b: time, type, source id, target id,
  // then the payload keys of the type. Ties that no key separates stop the
  // run (see SimEvent.cpp for the per-type rules).
  static bool isLater(const SimEvent* a, const SimEvent* b) {
    if (a->time != b->time) return a->time > b->time;
    return isLaterByPayloadOrHeader(a, b);
  }
  // isLater for two events of the same time.
  static bool isLaterByPayloadOrHeader(const SimEvent* a, const SimEvent* b) {
    if (a->type != b->type) return a->type > b->type;
    if (a->sourceId != b->sourceId) return a->sourceId > b->sourceId;
    if (a->targetId != b->targetId) return a->targetId > b->targetId;
    return isLaterByPayload(a, b);
  }
  static bool isLaterByPayload(const SimEvent* a, const SimEvent* b);

  static const char* GetTypeName(uint32_t type);

  // Setters and getters shared by the equipment and control objects.
  template <class L>
  void SetLotProcessData(L* lot, void* data, double rate, const char* text);
  template <class L>
  void SetIntervalData(L* lot, void* data, double rate, const char* text);
  template <class L>
  void SetPendingLoadData(L* lot, const char* text, int kind);
  // One setter per payload. Each writes every field, the order key and the
  // cancel flag (cleared), since a pooled record keeps its last payload.
  // Record arguments are templates so that their ids are read in the
  // caller's translation unit, where the record class is complete.
  template <class G, class B>
  void SetShiftBreakEndData(G* group, B* shiftBreak, int operatorsOnBreak) {
    as<ShiftBreakEndData>() = {group, shiftBreak, operatorsOnBreak, recordKey(shiftBreak)};
    setKey(recordKey(group));
  }
  template <class G, class B>
  void SetShiftBreakStartData(G* group, B* shiftBreak) {
    as<ShiftBreakStartData>() = {group, shiftBreak, recordKey(shiftBreak)};
    setKey(recordKey(group));
  }
  template <class S>
  void SetShiftData(S* shift) {
    as<ShiftData>() = {shift};
    setKey(recordKey(shift));
  }
  // Types 5 to 10: group membership, dedication entry, efficiency period.
  template <class R>
  void SetRecordData(R* record) {
    as<RecordRefData>() = {record};
    setKey(recordKey(record));
  }
  template <class R>
  R* GetRecord() const {
    return static_cast<R*>(as<RecordRefData>().record);
  }
  template <class W>
  void SetReleaseLotData(W* waferStart, const char* productName, int sequence) {
    as<ReleaseLotData>() = {waferStart, productName, sequence};
    setKey(recordKey(waferStart));
  }
  template <class L, class G>
  void SetReleaseOperatorData(L* lot, G* group, void* shiftData, int operatorCount, int bookingKey) {
    as<ReleaseOperatorData>() = {lot, group, shiftData, operatorCount, lot ? -1 : bookingKey,
                                 recordKey(lot), -1};
    setKey(recordKey(lot));
  }
  // The ids the release record names, when they are not the booked lot's
  // (a batch's booking names its first member and the batch). The event's
  // order does not depend on them.
  void SetReleaseRecordIds(int32_t lotId, int32_t batchId) {
    ReleaseOperatorData& p = as<ReleaseOperatorData>();
    p.recordLotId = lotId;
    p.recordBatchId = batchId;
  }
  template <class L>
  void SetLotToMachSetData(L* lot, int64_t holdDuration) {
    as<LotToMachSetData>() = {lot, holdDuration, 0};
    setKey(recordKey(lot));
  }
  template <class L>
  void SetRejoinData(L* lot, uint8_t flag, const char* text) {
    LotRejoinData& p = as<LotRejoinData>();
    p.lot = lot;
    p.flag = flag;
    copyEventText(p.text, kShortTextSize, text);
    setKey(recordKey(lot));
  }
  template <class L>
  void SetLoadData(void* data, L* lot, const char* text) {
    LotLoadData& p = as<LotLoadData>();
    p.data = data;
    p.lot = lot;
    copyEventText(p.text, kShortTextSize, text);
    setKey(recordKey(lot));
  }
  template <class L>
  void SetUnloadData(void* data, L* lot) {
    as<LotUnloadData>() = {data, lot};
    setKey(recordKey(lot));
  }
  template <class L>
  void SetBatchExpireData(int64_t expiry, L* lot) {
    as<BatchSizeExpireData>() = {expiry, lot};
    setKey(recordKey(lot));
  }
  template <class W, class L>
  void SetTimeWindowData(W* window, L* lot, int level) {
    as<TimeWindowExpireData>() = {window, lot, recordKey(window), level};
    setKey(recordKey(lot));
  }
  template <class L, class S>
  void SetSetupData(L* lot, S* setup) {
    as<SetupCompleteData>() = {lot, setup};
    setKey(recordKey(lot));
  }
  template <class L>
  void SetLotHoldData(L* lot, uint8_t flag = 0) {
    as<LotHoldData>() = {lot, flag};
    setKey(recordKey(lot));
  }
  template <class E>
  void SetDelayProductionData(E* equipment, int downId) {
    as<DelayProductionData>() = {equipment, downId};
    setKey(recordKey(equipment));
  }
  template <class E>
  void SetRuleChangeData(int rule, int mode, const char* name, E* equipment) {
    RuleChangeData& p = as<RuleChangeData>();
    p.rule = rule;
    p.mode = mode;
    copyEventText(p.name, kLongTextSize, name);
    p.equipment = equipment;
    setKey(recordKey(equipment));
  }
  // Types 45, 80, 83, 84: one 8-byte value, no order key.
  void SetValueData(int64_t value) {
    as<ValueData>() = {value};
    setKey(0);
  }
  void SetReportIntervalData(int64_t t, int kind) {
    as<ReportIntervalData>() = {t};
    setKey(kind);
  }
  // Down events (60 to 64, 66) are ordered by their down id.
  void SetDownId(int downId) { setKey(downId); }
  int GetDownId() const { return key; }

  // The down payloads. Each writes every field and the down id (the order
  // key); names are cut to 100 characters.
  struct DownDefinition {  // what every down shares, from its record
    Chamber* chamber = nullptr;
    int64_t duration = 0;
    OperatorGroup* group = nullptr;
    double operatorFraction = 0.0;
    int32_t operatorQuantity = 0;
    int32_t downKind = 0;
  };
  void SetScheduledDownData(const DownDefinition& d, int downId,
                            const UnscheduledDown* failureRule, const ScheduledDown* down,
                            int64_t start, int64_t latestStart, int triggerLatestWip,
                            int64_t delayOffset, const char* name);
  void SetUnscheduledDownData(const DownDefinition& d, int downId,
                              const UnscheduledDown* failureRule, const void* definition,
                              int64_t start, int64_t windowStart, int64_t windowEnd,
                              int64_t latestStart, int triggerLatestWip, int64_t delayOffset,
                              const char* name);
  void SetMachDownData(const DownDefinition& d, int downId, const UnscheduledDown* failureRule,
                       int64_t delayOffset, int64_t time, const char* name);
  void SetMachUpData(int downId, const UnscheduledDown* failureRule, Chamber* chamber,
                     int64_t delayOffset, int downKind, const char* name);
  void SetGenerateDownData(Equipment* equipment, Chamber* chamber,
                           const UnscheduledDown* failureRule, int downId) {
    as<GenerateDownData>() = {equipment, failureRule, chamber};
    setKey(downId);
  }
  void SetPostponeDownData(Equipment* equipment, int downId) {
    as<PostponeDownData>() = {equipment, downId};
    setKey(0);
  }
  void SetBucketDownData(Equipment* equipment, Chamber* chamber,
                         const CapacityReduction* reduction, int downId) {
    as<BucketDownData>() = {equipment, chamber, reduction};
    setKey(downId);
  }
  // The flag of a DELAY_PRODUCTION_EVENT that a later up replaced.
  void SetSuperseded() { cancel(); }
  bool IsSuperseded() const { return isCancelled(); }

  std::string GetIntervalText() const;
  std::string GetLoadText() const;
  std::string GetPendingLoadText() const;
  std::string GetRejoinText() const;
  std::string GetScheduledDownName() const;
  std::string GetUnscheduledDownName() const;
  std::string GetMachDownName() const;
  std::string GetMachUpName() const;
  std::string GetRuleName() const;
};
static_assert(sizeof(SimEvent) == 56, "the event header is 56 bytes");
static_assert(offsetof(SimEvent, time) == 16 && offsetof(SimEvent, target) == 32);

// Names and times that the tie-error lines print. The run registers these;
// until then lots and wafer-start entries print as empty names.
struct EventDescriber {
  std::string (*lotName)(const Lot*) = nullptr;
  std::string (*waferStartName)(const WaferStart*) = nullptr;
  int64_t (*waferStartTime)(const WaferStart*) = nullptr;
};
void setEventDescriber(const EventDescriber& describer);

// A kept reference to a scheduled event. Cancelling through it is a no-op
// once the event has fired and its record has been handed out again.
class EventRef {
 public:
  EventRef() = default;
  explicit EventRef(SimEvent* ev) : ev_(ev), generation_(ev ? ev->generation : 0) {}
  bool isLive() const { return ev_ && ev_->generation == generation_; }
  bool cancel() {
    if (!isLive()) return false;
    ev_->cancel();
    return true;
  }
  SimEvent* get() const { return isLive() ? ev_ : nullptr; }
  // Whether this is a live reference to ev. Reads ev's record only, never
  // that of the event referred to: a search for one event among several
  // waits for none of the others.
  bool refersTo(const SimEvent* ev) const {
    return ev != nullptr && ev_ == ev && ev->generation == generation_;
  }
  void reset() { ev_ = nullptr; }

 private:
  SimEvent* ev_ = nullptr;
  uint64_t generation_ = 0;
};

template <class L>
void SimEvent::SetLotProcessData(L* lot, void* data, double rate, const char* text) {
  LotProcessData& p = as<LotProcessData>();
  p.lot = lot;
  p.data = data;
  p.rate = rate;
  copyEventText(p.text, kShortTextSize, text);
  key = recordKey(lot);
  cancelled = 0;
}

template <class L>
void SimEvent::SetIntervalData(L* lot, void* data, double rate, const char* text) {
  SetLotProcessData(lot, data, rate, text);
}

template <class L>
void SimEvent::SetPendingLoadData(L* lot, const char* text, int kind) {
  PendingLoadData& p = as<PendingLoadData>();
  p.lot = lot;
  p.kind = kind;
  copyEventText(p.text, kShortTextSize, text);
  key = recordKey(lot);
  cancelled = 0;
}
