/*
 * Fills each known equipment's table of changeover times, one from-to pair per row; equipment must
 * be loaded first, while setups may be created here.
 */
#include "input/SetupMatrixReader.h"


#include "input/TableReader.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "kernel/TimeUnits.h"

namespace {

enum Column : int { EQPT_ID, SETUP_FROM, SETUP_TO, SETUP_TIME_IN_MINS, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {SETUP_FROM, "SETUP_FROM", ColumnRule::kMandatory},
    {SETUP_TO, "SETUP_TO", ColumnRule::kMandatory},
    {SETUP_TIME_IN_MINS, "SETUP_TIME_IN_MINS", ColumnRule::kMandatory},
});


}  // namespace

void SetupMatrixReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_SETUP_MATRIX, kColumns);
  reader.Read([&model](const TableRow& row) {
    // Converted before the equipment is looked up, so the time cell is read even on rows that are
    // then skipped. A cell of 0.75 minutes is stored as 45 seconds.
    const double seconds = row.RealTimes(SETUP_TIME_IN_MINS, kSecondsPerMinute);
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    // Has to precede FindOrAddSetup, or a row of an unknown equipment would still add its setups
    // to the model.
    if (equipment == nullptr) return;
    Setup* from = model.FindOrAddSetup(row.Text(SETUP_FROM));
    Setup* to = model.FindOrAddSetup(row.Text(SETUP_TO));
    equipment->SetSetupTime(from, to, seconds);
  });
}
