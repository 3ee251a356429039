#pragma once
// shift_info: the shifts. Option 7 (operators) is cleared first and set by
// every shift made, so it stays off when no row yields a shift. A start
// before the run's START_TIME is raised to it; a shift that then does not
// start before its end, or whose name is taken already (the first row
// wins), is dropped silently. The end is never cut to END_TIME. After the
// last file the shift list is put in start order, shifts that start
// together keeping their table order.
class ModelData;

class ShiftInfoReader {
 public:
  static void Read(ModelData& model);
};
