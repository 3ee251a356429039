#pragma once
// The down_unschedule table: failure rules of an equipment or of one of its
// chambers, a time to failure (MTTF) and a time to repair (MTTR) drawn from
// variables in minutes, active from START_TIME (the run's start when empty)
// to END_TIME (the run's end when empty); the two are not compared. Each
// accepted row makes one UnscheduledDown, kept alive by the store and listed
// by Equipment::AddUnscheduledDown (on the chamber when one is named, for
// any kind of tool).
//
// The MTTR variable is made before the MTTF variable, so the variable ids
// run in that order. A row is dropped without a message when its equipment,
// chamber or operator group names nothing, or when a distribution text names
// nothing and its value is -1 or below (empty names nothing: with a value
// above -1 it is a constant). DOWN_TYPE keeps SD, ENG and NST; any other
// text, empty included, is UD.
class ModelData;

class DownUnscheduleReader {
 public:
  static void Read(ModelData& model);
};
