#pragma once
// The equipment_dispatch table: dispatch rules of each equipment by rank,
// and three switches. POLICY (exact, case-sensitive):
//
//   empty                 nothing
//   "SCHEDULE"            schedule-driven dispatching: the equipment's flag,
//                         model option 9, and the schedule flag of every group
//                         the equipment belongs to in any period
//   "BATCH"               the equipment's batch-dispatching flag
//   "SelectFastEquipment" a rule like any other, and the select-fast flag
//   anything else         a dispatch rule
//
// A rule's rank is RANK, or the row's data-line number in its file (the
// first line after the header is 1) when RANK is empty. A rule whose period
// (empty START_TIME / END_TIME: the run's start / end) is the whole run is
// permanent; any other is time-bounded. The first rule given for a rank (of a
// start, for time-bounded ones) stays.
//
// Model option 9 is switched off first, also when the table is not
// configured, so it is on after loading only when some row says "SCHEDULE".
// The memberships must be read before this table.
class ModelData;

class EquipmentDispatchReader {
 public:
  static void Read(ModelData& model);
};
