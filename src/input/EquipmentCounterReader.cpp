/*
 * Turns each row of the equipment_counter table into an EquipmentCounter. ReadRow first resolves
 * the names and the unit, then has Convert turn the number cells into a CounterNumbers, and only
 * after the rate, operator group and key checks creates the counter. Equipment, chambers, recipes
 * and operator groups must be loaded before, since a row naming an unknown one is dropped.
 */
#include "input/EquipmentCounterReader.h"

#include <array>
#include <string>

#include "input/TableReader.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/EquipmentCounter.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/RandomVariable.h"
#include "model/Recipe.h"
#include "kernel/TimeUnits.h"

namespace {

enum Column : int {
  EQPT_ID,
  CHAMBER,
  COUNTER,
  RECIPE,
  INCREMENT_RATE,
  UNIT_OF_INCREMENT,
  LOW_SPEC,
  HIGH_SPEC,
  COUNTER_INITIAL_VALUE,
  DURATION_IN_MINS,
  DURATION_DIST,
  OP_GROUP,
  OP_DOWN_FRACTION,
  OP_DOWN_QTY,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {CHAMBER, "CHAMBER", ColumnRule::kMandatory},
    {COUNTER, "COUNTER", ColumnRule::kMandatory},
    {RECIPE, "RECIPE", ColumnRule::kMandatory},
    {INCREMENT_RATE, "INCREMENT_RATE", ColumnRule::kMandatory},
    {UNIT_OF_INCREMENT, "UNIT_OF_INCREMENT", ColumnRule::kMandatory},
    {LOW_SPEC, "LOW_SPEC", ColumnRule::kMandatory},
    {HIGH_SPEC, "HIGH_SPEC", ColumnRule::kMandatory},
    {COUNTER_INITIAL_VALUE, "COUNTER_INITIAL_VALUE", ColumnRule::kMandatory},
    {DURATION_IN_MINS, "DURATION_IN_MINS", ColumnRule::kMandatory},
    {DURATION_DIST, "DURATION_DIST", ColumnRule::kMandatory},
    {OP_GROUP, "OP_GROUP", ColumnRule::kMandatory},
    {OP_DOWN_FRACTION, "OP_DOWN_FRACTION", ColumnRule::kMandatory},
    {OP_DOWN_QTY, "OP_DOWN_QTY", ColumnRule::kMandatory},
});

// The units in code order; "H" counts processing time.
const std::array<const char*, 4> kUnits = {"L", "B", "W", "H"};
// Must stay the index of "H" in kUnits, because UnitCode returns that index and Convert compares
// it with this constant.
constexpr int kUnitHour = 3;
// An operator fraction at or below this needs no operators.
constexpr double kNoOperatorFraction = 0.000001;

// The unit code of the cell; -1 when it is none of the four letters.
int UnitCode(const std::string& text) {
  // The match is exact, so a lower-case "h" or an empty cell gives -1 and the caller drops the
  // row.
  for (int code = 0; code < static_cast<int>(kUnits.size()); ++code) {
    if (text == kUnits[static_cast<size_t>(code)]) return code;
  }
  return -1;
}

// Every number of a row, converted before the row changes the store.
struct CounterNumbers {
  double rate = 0;
  double low = 0;
  double high = 0;
  double initial = 0;
  double duration = 0;  // seconds
  double operator_fraction = 0;
  int operator_quantity = 0;
  // True only when group, fraction and quantity together call for operators; ReadRow looks the
  // group up only then.
  bool keeps_operator_group = false;
};

CounterNumbers Convert(const TableRow& row, int unit) {
  CounterNumbers n;
  n.rate = row.Real(INCREMENT_RATE);
  // Limits counted in hours of processing are written in minutes: a LOW_SPEC of 90 becomes 5400
  // seconds for "H" but stays 90 for "W".
  const double spec_factor = unit == kUnitHour ? kSecondsPerMinute : 1.0;
  n.low = row.RealTimes(LOW_SPEC, spec_factor);
  n.high = row.RealTimes(HIGH_SPEC, spec_factor);
  n.initial = row.Real(COUNTER_INITIAL_VALUE);
  n.duration = row.RealTimes(DURATION_IN_MINS, kSecondsPerMinute);
  const bool has_group = !row.IsEmpty(OP_GROUP);
  // Without an OP_GROUP the fraction and quantity cells are not converted at all and both numbers
  // stay 0. The fraction must be read before the quantity, since the decision below uses both: a
  // quantity of 2 with an empty fraction compares 0 with the threshold and keeps no group.
  if (has_group && !row.IsEmpty(OP_DOWN_FRACTION)) n.operator_fraction = row.Real(OP_DOWN_FRACTION);
  if (has_group && !row.IsEmpty(OP_DOWN_QTY)) {
    n.operator_quantity = row.Int(OP_DOWN_QTY);
    n.keeps_operator_group = n.operator_quantity >= 1 && n.operator_fraction > kNoOperatorFraction;
  }
  return n;
}

// Handles one row. Each return drops the row; those before Convert leave the model untouched.
void ReadRow(ModelData& model, const TableRow& row) {
  Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
  if (equipment == nullptr) return;
  Recipe* recipe = model.FindRecipe(row.Text(RECIPE));
  if (recipe == nullptr) return;
  Chamber* chamber = nullptr;
  if (!row.IsEmpty(CHAMBER)) {
    chamber = equipment->FindChamber(row.Text(CHAMBER));
    if (chamber == nullptr) return;
  }
  const int unit = UnitCode(row.Text(UNIT_OF_INCREMENT));
  if (unit < 0) return;

  const CounterNumbers n = Convert(row, unit);
  // Made before the rate, operator group and key checks, so a row that one of them drops has
  // already asked the model for its variable.
  RandomVariable* duration = model.MakeDistribution(row.Text(DURATION_DIST), n.duration, 0.0);
  if (n.rate <= 0) return;

  OperatorGroup* operator_group = nullptr;
  // An unknown group name drops the row only when operators are really needed; otherwise the name
  // is ignored and the counter gets a null group.
  if (n.keeps_operator_group) {
    operator_group = model.FindOperatorGroup(row.Text(OP_GROUP));
    if (operator_group == nullptr) return;
  }

  // An empty CHAMBER still leaves its separator, as in "E1;;C1;R1", so a counter of the whole
  // equipment has a different key from one of its chambers.
  const std::string key = row.Text(EQPT_ID) + ";" + row.Text(CHAMBER) + ";" + row.Text(COUNTER) +
                          ";" + row.Text(RECIPE);
  if (model.FindEquipmentCounter(key) != nullptr) return;  // the first row of a key wins

  // With a null group the fraction and quantity may still be above 0, for example a fraction of
  // 0.5 beside a quantity of 0.
  auto* counter = new EquipmentCounter(row.Text(COUNTER), equipment, chamber, recipe, n.rate, unit,
                                       n.low, n.high, n.initial, duration, operator_group,
                                       n.operator_fraction, n.operator_quantity);
  model.AddEquipmentCounter(key, counter);
  model.AppendToList(counter);
  if (chamber != nullptr) {
    chamber->AddCounter(counter);
  } else {
    equipment->AddCounter(counter);
  }
}

}  // namespace

void EquipmentCounterReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_EQUIPMENT_COUNTER, kColumns);
  reader.Read([&model](const TableRow& row) { ReadRow(model, row); });
}
