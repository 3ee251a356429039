#pragma once
// The cells that the three down tables (down_schedule, down_unschedule,
// equipment_capacity_reduction) read alike: the chamber, the operators a
// down ties up, the delay of production, and their times and durations.
// Each reader names its own column numbers; rows that name nothing are
// dropped silently by the caller, so these only say whether a name was found.
//
// Durations stay in the unit the table gives (minutes), but every one of
// them becomes seconds when the down scheduler uses it, so a value whose
// seconds do not fit 64 bits is refused here, at the cell, with the frame's
// line, instead of overflowing later.
#include <cstdint>
#include <string>

class Chamber;
class Equipment;
class ModelData;
class OperatorGroup;
class RandomVariable;
class TableRow;

class DownTableCells {
 public:
  // The operators a down ties up. Nothing unless group, fraction and
  // quantity are all given with a quantity of at least 1 and a fraction
  // above 0.000001.
  struct Operators {
    OperatorGroup* group = nullptr;
    double fraction = 0;
    int quantity = 0;
  };

  // The date of the cell, or `empty_value` for an empty cell. A malformed
  // date ends the run (the frame's date message).
  static int64_t TimeOr(const TableRow& row, int column, int64_t empty_value);

  // The number of the cell times `to_minutes` (1 for a minutes column, 60
  // for an hours column), 0 for an empty cell. Refused when not finite or
  // when its seconds do not fit 64 bits.
  static double Minutes(const TableRow& row, int column, double to_minutes);

  // False when the cell names a chamber that the equipment does not have;
  // otherwise `chamber` is that chamber, or null for an empty cell.
  static bool FindChamber(const TableRow& row, int column, const Equipment& equipment,
                          Chamber*& chamber);

  // Converts the three operator cells. The group's name is looked up only
  // when the quantity and the fraction make it count; false when it then
  // names no operator group of the store.
  static bool ReadOperators(const TableRow& row, int group_column, int fraction_column,
                            int quantity_column, Operators& operators);

  // The delay-of-production variable from its value (minutes, see Minutes)
  // and its distribution cell ("0", a constant, when empty); null when the
  // text names nothing and the value is -1 or below.
  static RandomVariable* MakeDelay(ModelData& model, const TableRow& row, int dist_column,
                                   double delay_minutes);
};
