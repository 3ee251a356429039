#pragma once
// shift_break: the breaks of the shifts, read only while option 7 is on
// (see OperatorFeature). A row of an unknown shift, or whose break starts
// before the run's START_TIME or before its shift, is dropped silently; a
// break after its shift's end is kept (the shift processor refuses it when
// the shift starts). Breaks stay in table order. The duration is
// DURATION_DIST with DURATION_IN_MINS in seconds as its first value, so an
// empty DURATION_DIST lasts that constant.
class ModelData;

class ShiftBreakReader {
 public:
  static void Read(ModelData& model);
};
