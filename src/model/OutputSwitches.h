#pragma once
// The on/off switches of the simulator_output table: which statistics, traces
// and diagnostic files are written. A switch that was never set is off; the
// reader gives the switches it did not find their defaults.

// The switch numbers are the indexes of the table's 26 key names.
enum OutputSwitch : int {
  SWITCH_STAT_LOTEVENT = 0,
  SWITCH_STAT_LOT = 1,
  SWITCH_STAT_FAB = 2,
  SWITCH_STAT_EQPTGROUP = 3,
  SWITCH_STAT_EQPT = 4,
  SWITCH_STAT_PRODUCT = 5,
  SWITCH_STAT_ROUTE = 6,
  SWITCH_STAT_RECIPE = 7,
  SWITCH_STAT_RECIPEEQPT = 8,
  SWITCH_STAT_RECIPEEQPTGROUP = 9,
  SWITCH_STAT_VARIABLE_1 = 10,
  SWITCH_STAT_VARIABLE_2 = 11,
  SWITCH_STAT_VARIABLE_3 = 12,
  SWITCH_STAT_OPTGROUP = 13,
  SWITCH_STAT_WIP = 14,
  SWITCH_STAT_TIMEWINDOW = 15,
  SWITCH_STAT_WORKCENTER = 16,
  SWITCH_STAT_EQPT_TRACE = 17,
  SWITCH_STAT_LOTTYPE = 18,
  SWITCH_STAT_PRODUCT_LOTTYPE = 19,
  SWITCH_STAT_ROLLING = 20,
  SWITCH_DISPATCH_TRACE = 21,
  SWITCH_TRACE_TIME_MEMORY = 22,
  SWITCH_WARNING_FILE = 23,
  SWITCH_TRACE_PROCESS_FLOW = 24,
  SWITCH_STAT_SIMULATOR = 25,
};

constexpr int OUTPUT_SWITCH_COUNT = 26;

class OutputSwitches {
 public:
  // False for a number outside 0 to OUTPUT_SWITCH_COUNT - 1 and for a switch
  // never set.
  bool IsOn(int number) const { return InRange(number) && on_[number]; }
  // Numbers outside the range are ignored.
  void SetOn(int number) { Set(number, true); }
  void SetOff(int number) { Set(number, false); }

 private:
  static bool InRange(int number) { return number >= 0 && number < OUTPUT_SWITCH_COUNT; }
  void Set(int number, bool on) {
    if (InRange(number)) on_[number] = on;
  }

  bool on_[OUTPUT_SWITCH_COUNT] = {};
};
