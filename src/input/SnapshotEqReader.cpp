/*
 * Overlays snapshot state on equipment that is already loaded, so it has to run after the
 * equipment and setups are in the model.
 */
#include "input/SnapshotEqReader.h"

#include <cstdint>

#include "input/SnapshotEqTable.h"
#include "input/TableReader.h"
#include "model/Equipment.h"
#include "model/ModelData.h"

using namespace snapshot_eq_table;

void SnapshotEqReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_SNAPSHOT_EQ, kColumns);
  reader.Read([&model](const TableRow& row) {
    if (model.FindFab(row.TextOr(FAB, "FAB")) == nullptr) return;
    // Converted before the equipment lookup, so a filled date cell is read even when the equipment
    // proves unknown.
    const int64_t available_from =
        row.IsEmpty(IDLE_START_TIME) ? model.GetStartTime() : row.Date(IDLE_START_TIME);
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    if (equipment == nullptr) return;
    // Uses FindSetup, which adds nothing; an unknown name gives null, the same as an empty cell.
    Setup* setup = row.IsEmpty(SETUP) ? nullptr : model.FindSetup(row.Text(SETUP));
    equipment->SetInitialState(setup, available_from);
  });
}
