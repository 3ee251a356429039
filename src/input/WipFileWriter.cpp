/*
 * Exports lots as comma-separated rows, one per lot, in the order of the map's ids and then of
 * each id's list. Each row is built in a single chain of cells, with step names split by the
 * helper shared with the snapshot writer.
 */
#include "input/WipFileWriter.h"

#include "input/SnapshotFile.h"
#include "input/WipSnapshotWriter.h"
#include "input/WipTable.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Product.h"
#include "model/Step.h"
#include "model/WipLot.h"

bool WriteWipFile(const std::string& folder, const WipLotMap& lots, int64_t excluded_start) {
  // Returning before the file object exists makes an empty map a success. A map whose rows are all
  // skipped below still gives a file with its header.
  if (lots.empty()) return true;
  SnapshotFile file(folder, SnapshotFile::kWip);
  file.WriteHeader(wip_table::kColumns);
  for (const auto& [lot_id, rows] : lots) {
    for (const WipLot* row : rows) {
      if (row == nullptr || row->GetFabStartDate() == excluded_start) continue;
      const Equipment* equipment = row->GetEquipment();
      const Step* step = row->GetStep();
      // The wip table has no alternative number column, so a lot at an alternative step is written
      // under its route step; the group still comes from the step itself.
      const FlowStepCells names = FlowStepCellsOf(step);
      const EquipmentGroup* group = step != nullptr ? step->GetEquipmentGroup() : nullptr;
      // The commas are counted by hand: 25 of them separate 26 cells, so a column added to the
      // table needs its comma here too. The start-process time is left empty without equipment,
      // and the wip reader then does not consider the lot in process.
      file << (row->GetFab() != nullptr ? row->GetFab()->GetName() : std::string()) << ','
           << lot_id << ','
           << (row->GetProduct() != nullptr ? row->GetProduct()->GetName() : std::string()) << ','
           << SnapshotFile::Time(row->GetArrivalTime()) << ','
           << std::to_string(row->GetLotSize()) << ",,"  // LOT_SIZE, LOT_TYPE
           << (equipment != nullptr ? SnapshotFile::Time(row->GetStartProcessTime())
                                    : std::string())
           << ',' << SnapshotFile::NameOrEmpty(names.step) << ','
           << SnapshotFile::NameOrEmpty(names.sub_step) << ','
           << std::to_string(row->GetPriority()) << ",,,"  // PRIORITY, SCHEDULE_TIME, EXPECTED_...
           << (equipment != nullptr ? equipment->GetName() : std::string())
           << ",,,"  // EQPT_ID, REWORK_ROUTE, REWORK_RETURN_STEP
           << SnapshotFile::Time(row->GetFabStartDate()) << ','
           << SnapshotFile::Time(row->GetFabDueDate())
           << ",,,,,,,,"  // FAB_DUE_DATE, then HOLD to END_SUB_STEP empty
           << ',' << (group != nullptr ? group->GetName() : std::string());
      file.EndLine();
    }
  }
  return file.Close();
}
