#pragma once
// The equipment_counter table: usage counters of an equipment, or of one
// chamber of it, that start a maintenance when they reach their limits.
//
// A counter counts per lot ("L"), batch ("B"), wafer ("W") or hour of
// processing ("H"); the unit code is the letter's place in that list. For
// "H" the limits are written in minutes and kept in seconds (the count grows
// by processing seconds); the initial value is taken as written. The
// maintenance duration is minutes in the table and seconds in the counter;
// its distribution cell is used as it stands (a named distribution is not
// rescaled here).
//
// A counter is known under "EQPT_ID;CHAMBER;COUNTER;RECIPE" (the cells as
// read); the first row of a key wins. It hangs on its chamber when CHAMBER
// names one, else on its equipment. The operator group is kept only with an
// OP_DOWN_QTY of at least 1 and an OP_DOWN_FRACTION above 0.000001, and must
// then name a known operator group. Every other problem of a row (unknown
// equipment, recipe, chamber or operator group, a unit other than the four
// letters, a rate not above 0) drops it without a message.
class ModelData;

class EquipmentCounterReader {
 public:
  static void Read(ModelData& model);
};
