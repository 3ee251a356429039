#pragma once
// The two down files of a factory snapshot, in the layouts of the tables
// down_schedule and down_unschedule, so that a run started from the snapshot
// has the downs that were running and the failure rules of every equipment.
//
// down_schedule.csv: every down still running at the snapshot instant, as a
// planned down that starts at that instant and lasts what was left of it,
// REMARK "snapshot_down". A down with less than one second left is not
// written: the reader drops it. Data rows end with a comma; the header does
// not.
//
// down_unschedule.csv: every equipment-level failure rule, in ascending
// equipment name and then in the table's row order. Each rule keeps its own
// DOWN_TYPE, and its MTTF and MTTR are written so that the reader makes the
// same variables again: a variable made from a named distribution by that
// name and the number it was made with, a uniform made from "1" (0 to v) as
// "1" with v, an exponential as "2" with its mean, a constant as "0" with its
// value. START_TIME is the end of the equipment's latest down of the rule's
// kind when there was one, so the failure clock restarts where it stood.
//
// Both return false when the folder or the file cannot be made or written;
// nothing else is reported.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/Distribution.h"

class ModelData;
class RandomVariable;
class UnscheduledDown;

// Keyed by equipment name + "_" + down-kind keyword (E01_UD); the name may
// itself hold "_", the keyword never does.
using DownTimeMap = std::map<std::string, int64_t>;
// Equipment name -> its own failure rules (chamber rules excluded).
using DownRuleMap = std::map<std::string, std::vector<UnscheduledDown*>>;

bool WriteDownScheduleSnapshot(const std::string& folder, int64_t now, const DownTimeMap& starts,
                               const DownTimeMap& durations);
bool WriteDownUnscheduleSnapshot(const ModelData& model, const std::string& folder,
                                 const DownRuleMap& rules, const DownTimeMap& ends);

// DURATION_IN_MINS of a duration in whole seconds: the smallest six-decimal
// number of minutes that the reader (minutes × 60, truncated) turns back
// into the same seconds. "%f" of seconds / 60 would lose a second now and
// then (2 s as 0.033333 reads back as 1 s; 123 s as 2.050000 as 122 s).
std::string DurationMinutesText(int64_t seconds);

// The MTTF_IN_MINS or MTTR_IN_MINS number and the MTTF_DIST or MTTR_DIST
// text that make the variable again (see above).
struct DownVariableCells {
  double value = 0;
  std::string distribution;
};
DownVariableCells DescribeDownVariable(const RandomVariable& variable,
                                       const NamedDistributions& named);
