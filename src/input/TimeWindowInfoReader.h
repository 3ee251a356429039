#pragma once
// time_window_info: queue-time windows. A lot that starts a window at its
// start step must reach its end step within the limit (TIME_CONSTRAINT, hours);
// its priority becomes PRIORITY, then TRIGGER_PRIORITY after TRIGGER_TIME,
// TRIGGER_PRIORITY_2 after TRIGGER_TIME_2 and EXPIRE_PRIORITY at the limit.
// Each accepted row is one TimeWindow, filed by id, in the list of all
// windows, under its start step, its end step and its route, with the steps
// it covers (CollectCoveredSteps). Option 0 is cleared before the first file
// and set by every accepted row.
//
// Defaults: an empty TRIGGER_TIME is the limit, an empty TRIGGER_TIME_2 the
// first trigger time; an empty PRIORITY is 0 and every empty trigger or
// expiry priority is PRIORITY. Hours become seconds cut toward zero.
//
// A row is dropped silently for an unknown fab or route, a step the route
// does not have, the same step at both ends, an end before the start (equal
// positions are kept), an empty TIME_CONSTRAINT, or a limit or trigger time
// of 0 seconds or less for the limit and below 0 for a trigger: each expiry
// is scheduled that long after the lot enters, so a negative one would fall
// before the entry. Hours that do not fit 64-bit seconds refuse the row.
//
// After the last file, windows that follow each other are linked: every
// window that starts at a step becomes a following window of every window
// that ends there, across files.
class ModelData;

class TimeWindowInfoReader {
 public:
  static void Read(ModelData& model);
};
