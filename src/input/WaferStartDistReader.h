#pragma once
// The wafer_start_dist table: rate-based releases. Each row becomes one
// wafer-start entry of its product that the lot release works through from
// its start to its end time, releasing REPEAT_NO lots (empty: 1) at each
// release instant, the next instant one draw of the start-rate variable
// (minutes) later.
//
// Times: an empty START_TIME is the run's start and an earlier one is raised
// to it; an empty END_TIME is the run's end and a later one is lowered to it.
// Start and end are not compared: an entry that starts after its end is kept
// and releases nothing.
//
// The start rate: with START_RATE_IN_MINS_MAX filled and START_RATE_DIST
// reading as 1, uniform on [START_RATE_IN_MINS, MAX] with the mean as the
// variable's value (the spacing the closed-loop release uses); otherwise the
// distribution cell as every table reads it, START_RATE_IN_MINS as its value.
// A row whose spacing cannot be above 0 ends the run with a data error naming
// the file, line and column: a constant, an exponential, a range from 0 or a
// text that names no distribution with START_RATE_IN_MINS <= 0, and in the
// range form a negative START_RATE_IN_MINS or a MAX <= 0. (A named
// distribution can still draw 0; the release stops such a stream.)
//
// Dropped silently, before anything is registered: an unknown FAB (empty:
// "FAB") or PRODUCT, and a row with a STEP whose product has no route in the
// fab. An unknown step, product chain or workload group only leaves that part
// unset. PRIORITY empty is 9999, CONWIP empty no limit; a due-date factor
// exists only for DUE_PT_FACTOR_DIST 1 (uniform on [MIN, MAX], mean as
// value). The ten columns from STEP on may be absent and read as empty.
class ModelData;

class WaferStartDistReader {
 public:
  static void Read(ModelData& model);
};
