/*
 * Turns each row of the equipment_capacity_reduction table into a CapacityReduction. The lambda
 * given to the table reader finds the equipment, checks the active time and the period, converts
 * the remaining cells through DownTableCells, makes the variables and registers the result with
 * the model and the equipment. Rows that fail the time or period check leave before any variable
 * is made, while an unknown chamber or operator group drops the row only afterwards. Equipment,
 * chambers and operator groups must already be loaded.
 */
#include "input/EquipmentCapacityReductionReader.h"

#include <cstdint>

#include "input/DownTableCells.h"
#include "input/TableReader.h"
#include "model/CapacityReduction.h"
#include "model/Equipment.h"
#include "model/ModelData.h"

namespace {

// The enum and kColumns sit in the unnamed namespace because other readers use the same names,
// such as EQPT_ID, for different columns.
enum Column : int {
  EQPT_ID,
  CHAMBER,
  START_TIME,
  END_TIME,
  CAPACITY_REDUCTION_FREQ_HR,
  CAPACITY_REDUCTION_FREQ_DIST,
  CAPACITY_REDUCTION_DURATION_IN_MINS,
  CAPACITY_REDUCTION_DURATION_DIST,
  OP_GROUP,
  OP_DOWN_FRACTION,
  OP_DOWN_QTY,
  STATE,
  REMARK,
  DELAY_PRODUCTION_START,
  DELAY_PRODUCTION_START_DIST,
  COLUMN_COUNT
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {CHAMBER, "CHAMBER", ColumnRule::kMandatory},
    {START_TIME, "START_TIME", ColumnRule::kMandatory},
    {END_TIME, "END_TIME", ColumnRule::kMandatory},
    {CAPACITY_REDUCTION_FREQ_HR, "CAPACITY_REDUCTION_FREQ_HR", ColumnRule::kMandatory},
    {CAPACITY_REDUCTION_FREQ_DIST, "CAPACITY_REDUCTION_FREQ_DIST", ColumnRule::kMandatory},
    {CAPACITY_REDUCTION_DURATION_IN_MINS, "CAPACITY_REDUCTION_DURATION_IN_MINS",
     ColumnRule::kMandatory},
    {CAPACITY_REDUCTION_DURATION_DIST, "CAPACITY_REDUCTION_DURATION_DIST", ColumnRule::kMandatory},
    {OP_GROUP, "OP_GROUP", ColumnRule::kMandatory},
    {OP_DOWN_FRACTION, "OP_DOWN_FRACTION", ColumnRule::kMandatory},
    {OP_DOWN_QTY, "OP_DOWN_QTY", ColumnRule::kMandatory},
    {STATE, "STATE", ColumnRule::kMandatory},
    {REMARK, "REMARK", ColumnRule::kMandatory},
    {DELAY_PRODUCTION_START, "DELAY_PRODUCTION_START", ColumnRule::kOptionalNotice},
    {DELAY_PRODUCTION_START_DIST, "DELAY_PRODUCTION_START_DIST", ColumnRule::kOptionalNotice},
});

// The period of a reduction, minutes: one hour to one week, both included.
constexpr double kShortestPeriod = 60;
// One week is 7 * 24 * 60 = 10080 minutes.
constexpr double kLongestPeriod = 10080;

}  // namespace

void EquipmentCapacityReductionReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_EQUIPMENT_CAPACITY_REDUCTION, kColumns);
  const int64_t run_start = model.GetStartTime();
  const int64_t run_end = model.GetEndTime();
  reader.Read([&model, run_start, run_end](const TableRow& row) {
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    if (equipment == nullptr) return;
    const int64_t start = DownTableCells::TimeOr(row, START_TIME, run_start);
    const int64_t end = DownTableCells::TimeOr(row, END_TIME, run_end);
    // A row dropped here never has its duration, frequency or delay cell converted, so a number
    // that would be refused goes unnoticed in it.
    if (start > end) return;
    const double duration = DownTableCells::Minutes(row, CAPACITY_REDUCTION_DURATION_IN_MINS, 1);
    // The factor 60 brings hours to minutes, so that the frequency can be compared with the
    // duration: 2 hours become 120, and a duration of 120 or more then drops the row.
    const double frequency = DownTableCells::Minutes(row, CAPACITY_REDUCTION_FREQ_HR, 60);
    // Also the guard of the scheduler's chain: a period of 0 or less would
    // plan every reduction at one instant.
    if (!(duration < frequency) || frequency > kLongestPeriod || frequency < kShortestPeriod) {
      // Equality counts differently on each side. A frequency of exactly 60 or 10080 passes, but a
      // duration equal to the frequency does not: 60 minutes every 1 hour fails because 60 < 60 is
      // false.
      return;
    }
    // As in down_unschedule: cells first, then the variables, then the drops
    // for names that name nothing.
    const double delay_minutes = DownTableCells::Minutes(row, DELAY_PRODUCTION_START, 1);
    Chamber* chamber = nullptr;
    const bool chamber_found = DownTableCells::FindChamber(row, CHAMBER, *equipment, chamber);
    DownTableCells::Operators operators;
    const bool operators_found =
        DownTableCells::ReadOperators(row, OP_GROUP, OP_DOWN_FRACTION, OP_DOWN_QTY, operators);

    RandomVariable* duration_variable =
        model.MakeDistribution(row.Text(CAPACITY_REDUCTION_DURATION_DIST), duration, 0);
    if (duration_variable == nullptr) return;
    RandomVariable* frequency_variable =
        model.MakeDistribution(row.Text(CAPACITY_REDUCTION_FREQ_DIST), frequency, 0);
    if (frequency_variable == nullptr) return;
    // By now both variables exist in the model, and they stay there when the row is dropped.
    if (!chamber_found || !operators_found) return;
    RandomVariable* delay =
        DownTableCells::MakeDelay(model, row, DELAY_PRODUCTION_START_DIST, delay_minutes);

    // The frequency goes in twice, as the variable to draw from and as the plain number of minutes
    // that passed the check above.
    auto* reduction = new CapacityReduction(frequency_variable, duration_variable, frequency, start,
                                            end, operators.group, operators.fraction,
                                            operators.quantity, row.Text(STATE), row.Text(REMARK));
    reduction->SetProductionStartDelay(delay);
    model.AddCapacityReduction(reduction);
    // A null chamber, from an empty CHAMBER cell, means that the reduction concerns the equipment
    // itself.
    equipment->AddCapacityReduction(chamber, reduction);
  });
}
