/*
 * Turns each accepted row into a mode on its equipment and rebuilds the affected lookups file by
 * file. Two callbacks share one set: the row callback puts in the tools that gained a mode, and
 * the file-end callback rebuilds them and empties it. A tool with many rows in a file is thus
 * rebuilt once.
 */
#include "input/ChamberOperatingModeReader.h"

#include <set>
#include <string>

#include "input/TableReader.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/ReaderUtil.h"
#include "model/RecordIdLess.h"

namespace {

enum Column : int {
  EQPT_ID,
  OPERATING_MODE,
  CHAMBER_KEY,
  THP_FACTOR,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {OPERATING_MODE, "OPERATING_MODE", ColumnRule::kMandatory},
    {CHAMBER_KEY, "CHAMBER_KEY", ColumnRule::kMandatory},
    {THP_FACTOR, "THP_FACTOR", ColumnRule::kMandatory},
});

constexpr double kPercent = 100;

bool IsClusterTool(const Equipment& equipment) {
  return equipment.GetProcessorType() == 4 || equipment.GetProcessorType() == 5;
}

}  // namespace

void ChamberOperatingModeReader::Read(ModelData& model) {
  // The tools that got modes in the file being read, built in id order.
  std::set<Equipment*, RecordIdLess> with_modes;
  TableReader reader(model, TABLE_EQUIPMENT_CHAMBER_OPERATING_MODE, kColumns);
  reader.OnFileEnd([&with_modes] {
    for (Equipment* equipment : with_modes) equipment->BuildOperatingModes();
    // Without this, the tools of one file would be rebuilt again after the next.
    with_modes.clear();
  });
  reader.Read([&model, &with_modes](const TableRow& row) {
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    if (equipment == nullptr) return;
    Recipe* recipe = model.FindRecipe(row.Text(OPERATING_MODE));
    if (recipe == nullptr) return;
    // Read before the tool and key checks, so a row they pass over still has its factor parsed.
    const double factor = row.Real(THP_FACTOR) / kPercent;
    if (!IsClusterTool(*equipment)) return;
    const std::string& key = row.Text(CHAMBER_KEY);
    // Checked ahead of the conversion, so that only keys with one character per chamber position
    // become a mask.
    if (key.size() != static_cast<size_t>(Equipment::kChamberPositions)) return;
    const auto chambers = static_cast<int32_t>(BitStringToInt(key));
    if (equipment->AddOperatingMode(recipe, chambers, factor)) with_modes.insert(equipment);
  });
}
