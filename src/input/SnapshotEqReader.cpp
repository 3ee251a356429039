#include "input/SnapshotEqReader.h"

#include <cstdint>

#include "input/TableReader.h"
#include "model/Equipment.h"
#include "model/ModelData.h"

namespace {

enum Column : int {
  FAB,
  EQPT_ID,
  SETUP,
  IDLE_START_TIME,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {SETUP, "SETUP", ColumnRule::kMandatory},
    {IDLE_START_TIME, "IDLE_START_TIME", ColumnRule::kMandatory},
});

}  // namespace

void SnapshotEqReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_SNAPSHOT_EQ, kColumns);
  reader.Read([&model](const TableRow& row) {
    if (model.FindFab(row.TextOr(FAB, "FAB")) == nullptr) return;
    const int64_t available_from =
        row.IsEmpty(IDLE_START_TIME) ? model.GetStartTime() : row.Date(IDLE_START_TIME);
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    if (equipment == nullptr) return;
    Setup* setup = row.IsEmpty(SETUP) ? nullptr : model.FindSetup(row.Text(SETUP));
    equipment->SetInitialState(setup, available_from);
  });
}
