/*
 * Gives each kind of simulation event a number and a record size. The size is held twice:
 * registration walks the table, while simEventSize answers from a switch that also works at
 * compile time. A static_assert in the source file compares the two row by row, so a size changed
 * on one side alone stops the build. It starts from the table, so a case that exists only in the
 * switch is not compared.
 */
#pragma once
// The event types of the simulation, their record sizes and names.
#include <cstdint>

// The numbers have gaps, and the switch below spells them as plain literals, so renumbering a type
// means editing its case as well. The fixed uint32_t base lets a code be passed to simEventSize
// without a change of sign.
enum SimEventType : uint32_t {
  SHIFT_BREAK_END_EVENT = 1,
  SHIFT_BREAK_START_EVENT = 2,
  SHIFT_END_EVENT = 3,
  SHIFT_START_EVENT = 4,
  EG_SHIFT_START_EVENT = 5,
  EG_SHIFT_END_EVENT = 6,
  DEDICATION_START_EVENT = 7,
  DEDICATION_END_EVENT = 8,
  EQ_EFFICIENCY_END_EVENT = 9,
  EQ_EFFICIENCY_START_EVENT = 10,
  RELEASE_LOT_EVENT = 20,
  RELEASE_OPERATOR_EVENT = 21,
  LOT_TO_MACHSET_EVENT = 22,
  MACH_INTERVAL_COMPLETE_EVENT = 30,
  LOT_COMPLETE_PROCESS_EVENT = 31,
  LOT_REJOIN_QUEUE_EVENT = 32,
  LOT_CONSUME_EXTRA_CHAMBER_EVENT = 33,  // named, never registered
  LOT_COMPLETE_LOAD_EVENT = 40,
  LOT_COMPLETE_UNLOAD_EVENT = 41,
  BATCH_SIZE_EXPIRE_EVENT = 43,
  TIME_WINDOW_EXPIRE_EVENT = 44,
  PRELOAD_COMPLETE_EVENT = 45,
  LOT_PENDING_LOAD_PROCESS_EVENT = 46,
  MACH_COMPLETE_SETUP_EVENT = 50,
  MACH_UP_EVENT = 60,
  MACH_DOWN_EVENT = 61,
  PLAN_MACH_SCHEDULE_DOWN = 62,
  MACH_UNSCHEDULE_DOWN = 63,
  GENERATE_MACH_DOWN_EVENT = 64,
  POSTPONE_TO_IMMEDIATE_DOWN = 65,
  GENERATE_BUCKET_DOWN = 66,
  DELAY_PRODUCTION_EVENT = 67,
  DISPATCH_RULE_CHANGE_EVENT = 68,  // has no name: shows as "DEFAULT"
  LOT_END_HOLD_EVENT = 70,
  LOT_END_BANK_EVENT = 71,
  SIGNAL_SIMOBJ_EVENT = 80,
  MACHSET_CHECK_TOGGLE = 83,
  KANBAN_CHECK_VALUE_EVENT = 84,
  REPORT_INTERVAL_END_EVENT = 85,
  FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT = 86,
};

struct SimEventTypeInfo {
  SimEventType type;
  int size;  // record size in bytes, header included
};

// The registration order of the entry routine; 39 types, 11 distinct sizes.
constexpr int kSimEventTypeCount = 39;
// Keep the count equal to the rows. Extra rows do not compile, but missing ones would be
// zero-filled as type 0 with size 0, and since simEventSize(0) is also 0 the static_assert would
// accept them and registration would pass them on.
inline constexpr SimEventTypeInfo kSimEventTypes[kSimEventTypeCount] = {
    {RELEASE_LOT_EVENT, 80},
    {LOT_TO_MACHSET_EVENT, 88},
    {LOT_END_HOLD_EVENT, 72},
    {LOT_END_BANK_EVENT, 72},
    {LOT_COMPLETE_LOAD_EVENT, 96},
    {LOT_COMPLETE_UNLOAD_EVENT, 72},
    {LOT_COMPLETE_PROCESS_EVENT, 104},
    {LOT_REJOIN_QUEUE_EVENT, 88},
    {BATCH_SIZE_EXPIRE_EVENT, 80},
    {PRELOAD_COMPLETE_EVENT, 64},
    {LOT_PENDING_LOAD_PROCESS_EVENT, 96},
    {SHIFT_START_EVENT, 64},
    {SHIFT_END_EVENT, 64},
    {SHIFT_BREAK_START_EVENT, 80},
    {SHIFT_BREAK_END_EVENT, 80},
    {EG_SHIFT_START_EVENT, 64},
    {EG_SHIFT_END_EVENT, 64},
    {DEDICATION_START_EVENT, 64},
    {DEDICATION_END_EVENT, 64},
    {EQ_EFFICIENCY_START_EVENT, 64},
    {EQ_EFFICIENCY_END_EVENT, 64},
    {PLAN_MACH_SCHEDULE_DOWN, 248},
    {MACH_UNSCHEDULE_DOWN, 264},
    {GENERATE_MACH_DOWN_EVENT, 88},
    {MACH_DOWN_EVENT, 224},
    {MACH_UP_EVENT, 192},
    {POSTPONE_TO_IMMEDIATE_DOWN, 72},
    {MACH_INTERVAL_COMPLETE_EVENT, 104},
    {GENERATE_BUCKET_DOWN, 88},
    {DISPATCH_RULE_CHANGE_EVENT, 176},
    {MACH_COMPLETE_SETUP_EVENT, 80},
    {RELEASE_OPERATOR_EVENT, 96},
    {SIGNAL_SIMOBJ_EVENT, 64},
    {MACHSET_CHECK_TOGGLE, 64},
    {KANBAN_CHECK_VALUE_EVENT, 64},
    {REPORT_INTERVAL_END_EVENT, 72},
    {TIME_WINDOW_EXPIRE_EVENT, 80},
    {FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT, 80},
    {DELAY_PRODUCTION_EVENT, 72},
};

// Record size registered for a type, 0 for a type that is never registered.
constexpr int simEventSize(uint32_t type) {
  // For example, 22 (LOT_TO_MACHSET_EVENT) lands in the 88-byte group, matching its table row,
  // while 33 has no case and reaches the default, giving 0.
  switch (type) {
    case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
    case 45: case 80: case 83: case 84:
      return 64;
    case 41: case 65: case 67: case 70: case 71: case 85:
      return 72;
    case 1: case 2: case 20: case 43: case 44: case 50: case 86:
      return 80;
    case 22: case 32: case 64: case 66:
      return 88;
    case 21: case 40: case 46:
      return 96;
    case 30: case 31:
      return 104;
    case 68: return 176;
    case 60: return 192;
    case 61: return 224;
    case 62: return 248;
    case 63: return 264;
    default:
      return 0;
  }
}

// Registers every type with LocalEvMan::reg_event in the fixed order.
void registerSimEventTypes();
