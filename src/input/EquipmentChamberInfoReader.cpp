/*
 * Adds chambers to equipment that is already loaded and turns that equipment into cluster tools.
 * Each new chamber is registered three times: with its equipment, in the model's store and in the
 * model's list.
 */
#include "input/EquipmentChamberInfoReader.h"


#include "input/TableReader.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/ModelData.h"

namespace {

enum Column : int { EQPT_ID, CHAMBER, ORDER_NUMBER, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {CHAMBER, "CHAMBER", ColumnRule::kMandatory},
    {ORDER_NUMBER, "ORDER_NUMBER", ColumnRule::kMandatory},
});

// The processor type of a tool that has chambers.
int ClusterType(int processor_type) { return processor_type == 3 || processor_type == 5 ? 5 : 4; }

}  // namespace

void EquipmentChamberInfoReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_EQUIPMENT_CHAMBER_INFO, kColumns);
  reader.Read([&model](const TableRow& row) {
    const int position = row.Int(ORDER_NUMBER);
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    if (equipment == nullptr || equipment->GetProcessorType() == 1) return;
    // Repeated rows of one tool are harmless to the type, because ClusterType maps 4 to 4 and 5 to
    // 5.
    equipment->SetProcessorType(ClusterType(equipment->GetProcessorType()));
    if (position > Equipment::kChamberPositions) return;
    // The test comes before the chamber is created, so the first row for a position wins and a
    // later one allocates nothing.
    if (equipment->GetChamber(position) != nullptr) return;  // null outside 1 to 18

    auto* chamber = new Chamber(row.Text(CHAMBER), equipment, position);
    equipment->SetChamber(chamber);
    model.AddChamber(chamber);
    model.AppendToList(chamber);
  });
}
