/*
 * Writes the state of lots and equipment as two separate files, each with a header and one line
 * per row. Both writers follow the same order: open the file, write the header, stream the cells,
 * end each line and return the result of closing. The lot writer splits each step into its three
 * names by climbing from the step to its parents, a helper the wip export uses as well.
 */
#include "input/WipSnapshotWriter.h"

#include "input/SnapshotEqTable.h"
#include "input/SnapshotFile.h"
#include "input/SnapshotWipTable.h"
#include "model/Equipment.h"
#include "model/Fab.h"
#include "model/Product.h"
#include "model/Route.h"
#include "model/Setup.h"
#include "model/Step.h"

namespace {

// Turns a missing level into an empty name, so the climb below needs no check for each cell.
std::string NameOf(const Step* step) { return step != nullptr ? step->GetName() : std::string(); }

}  // namespace

// GetGroupStep climbs one level. A route step B under head step A gives {A, B, empty}, and an
// alternative C under B gives {A, B, C}. An alternative without a parent keeps only its own name,
// in the third cell.
FlowStepCells FlowStepCellsOf(const Step* step) {
  if (step == nullptr) return {};
  const Step* group = step->GetGroupStep();
  if (!step->IsSubStep()) return {NameOf(group), step->GetName(), std::string()};
  return {NameOf(group != nullptr ? group->GetGroupStep() : nullptr), NameOf(group),
          step->GetName()};
}

bool WriteWipSnapshot(const std::string& folder, const SnapshotLotMap& lots) {
  // Written even without lots: an older file left in a reused folder would
  // bring its lots back beside this snapshot's tools and downs.
  SnapshotFile file(folder, SnapshotFile::kSnapshotWip);
  file.WriteHeader(snapshot_wip_table::kColumns);
  for (const auto& [lot_id, rows] : lots) {
    for (const SnapshotLot& row : rows) {
      const Route* route = row.GetRoute();
      const Fab* fab = route != nullptr ? route->GetFab() : nullptr;
      const FlowStepCells names = FlowStepCellsOf(row.GetStep());
      // The cells must keep the order of the snapshot_wip column list, as nothing here ties a
      // value to its column name. A missing object still writes its empty cell, so later cells do
      // not shift.
      file << (fab != nullptr ? fab->GetName() : std::string()) << ',' << lot_id << ','
           << SnapshotFile::Time(row.GetFabStartDate()) << ','
           << (row.GetProduct() != nullptr ? row.GetProduct()->GetName() : std::string()) << ','
           << (route != nullptr ? route->GetName() : std::string()) << ','
           << SnapshotFile::NameOrEmpty(names.step) << ','
           << SnapshotFile::NameOrEmpty(names.sub_step) << ','
           << SnapshotFile::NameOrEmpty(names.alternative_no) << ','
           << SnapshotFile::Time(row.GetEventTime()) << ',' << SnapshotEventName(row.GetEvent())
           << ',' << SnapshotFile::Time(row.GetStepEntryTime()) << ','
           << (row.GetEquipment() != nullptr ? row.GetEquipment()->GetName() : std::string())
           << ',' << SnapshotFile::Time(row.GetFabDueDate()) << ','
           << std::to_string(row.GetLotSize()) << ',' << SnapshotFile::NameOrEmpty(row.GetLotType())
           << ',' << std::to_string(row.GetPriority());
      file.EndLine();
    }
  }
  return file.Close();
}

bool WriteEqSnapshot(const std::string& folder, const std::vector<SnapshotEqEntry>& rows) {
  if (rows.empty()) return true;
  SnapshotFile file(folder, SnapshotFile::kSnapshotEq);
  file.WriteHeader(snapshot_eq_table::kColumns);
  for (const SnapshotEqEntry& row : rows) {
    // The fab is written as the caller gave it, not derived from the equipment. An idle start of 0
    // is tested before formatting, so that it becomes an empty cell and not a time.
    file << row.fab << ','
         << (row.equipment != nullptr ? row.equipment->GetName() : std::string()) << ','
         << (row.setup != nullptr ? row.setup->GetName() : std::string()) << ','
         << (row.idle_start != 0 ? SnapshotFile::Time(row.idle_start) : std::string());
    file.EndLine();
  }
  return file.Close();
}
