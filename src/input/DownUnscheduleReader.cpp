/*
 * Turns each row of the down_unschedule table into an UnscheduledDown. The table reader hands the
 * rows one at a time to a lambda, which finds the equipment, converts the cells through
 * DownTableCells, has the model make the random variables and then registers the down with both
 * the model and the equipment. Equipment, chambers and operator groups are only looked up here, so
 * they must be loaded before this table.
 */
#include "input/DownUnscheduleReader.h"

#include <cstdint>

#include "input/DownTableCells.h"
#include "input/DownUnscheduleTable.h"
#include "input/TableReader.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/UnscheduledDown.h"

namespace {

using namespace down_unschedule_table;

}  // namespace

void DownUnscheduleReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_DOWN_UNSCHEDULE, kColumns);
  const int64_t run_start = model.GetStartTime();
  const int64_t run_end = model.GetEndTime();
  reader.Read([&model, run_start, run_end](const TableRow& row) {
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    if (equipment == nullptr) return;
    const int64_t start = DownTableCells::TimeOr(row, START_TIME, run_start);
    const int64_t end = DownTableCells::TimeOr(row, END_TIME, run_end);
    // Every cell is converted before the first variable is made, so that a
    // refused cell leaves nothing behind; a chamber or operator group that
    // names nothing still drops the row only after the variables are made.
    const double mttr = DownTableCells::Minutes(row, MTTR_IN_MINS, 1);
    const double mttf = DownTableCells::Minutes(row, MTTF_IN_MINS, 1);
    const double delay_minutes = DownTableCells::Minutes(row, DELAY_PRODUCTION_START, 1);
    Chamber* chamber = nullptr;
    const bool chamber_found = DownTableCells::FindChamber(row, CHAMBER, *equipment, chamber);
    DownTableCells::Operators operators;
    const bool operators_found =
        DownTableCells::ReadOperators(row, OP_GROUP, OP_DOWN_FRACTION, OP_DOWN_QTY, operators);

    RandomVariable* time_to_repair = model.MakeDistribution(row.Text(MTTR_DIST), mttr, 0);
    if (time_to_repair == nullptr) return;
    RandomVariable* time_to_failure = model.MakeDistribution(row.Text(MTTF_DIST), mttf, 0);
    if (time_to_failure == nullptr) return;
    // Testing this before the variables are made would skip them and shift the ids of later
    // variables.
    if (!chamber_found || !operators_found) return;
    // Unlike the two variables above, a null delay does not drop the row; it is handed on as it
    // is.
    RandomVariable* delay =
        DownTableCells::MakeDelay(model, row, DELAY_PRODUCTION_START_DIST, delay_minutes);

    // Failure goes before repair here, the reverse of the order in which they were made. Both have
    // the same pointer type, so a swap would still compile.
    auto* down = new UnscheduledDown(time_to_failure, time_to_repair, start, end, operators.group,
                                     operators.fraction, operators.quantity, row.Text(DOWN_TYPE),
                                     row.Text(REMARK));
    down->SetProductionStartDelay(delay);
    model.AddUnscheduledDown(down);
    equipment->AddUnscheduledDown(chamber, down);
  });
}
