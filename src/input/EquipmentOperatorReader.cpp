/*
 * Records which operator groups work on which equipment and how much of their effort each activity
 * takes. Read finds both partners of a row, stores the needs on the equipment, then tells the
 * model which equipment groups the operator group serves. Operator groups, equipment and group
 * memberships must be loaded beforehand, because the rows only look them up.
 */
#include "input/EquipmentOperatorReader.h"

#include <cstdint>

#include "input/OperatorFeature.h"
#include "input/TableReader.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"

namespace {

enum Column : int {
  EQPT_ID,
  OP_GROUP,
  OP_LOAD_FRACTION,
  OP_LOAD_QTY,
  OP_UNLOAD_FRACTION,
  OP_UNLOAD_QTY,
  OPERATOR_PROCESS_FRACTION,
  OP_PROCESS_QTY,
  WAITING_TIME,
  OP_LOAD_TIME,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {OP_GROUP, "OP_GROUP", ColumnRule::kMandatory},
    {OP_LOAD_FRACTION, "OP_LOAD_FRACTION", ColumnRule::kMandatory},
    {OP_LOAD_QTY, "OP_LOAD_QTY", ColumnRule::kMandatory},
    {OP_UNLOAD_FRACTION, "OP_UNLOAD_FRACTION", ColumnRule::kMandatory},
    {OP_UNLOAD_QTY, "OP_UNLOAD_QTY", ColumnRule::kMandatory},
    {OPERATOR_PROCESS_FRACTION, "OPERATOR_PROCESS_FRACTION", ColumnRule::kMandatory},
    {OP_PROCESS_QTY, "OP_PROCESS_QTY", ColumnRule::kMandatory},
    {WAITING_TIME, "WAITING_TIME", ColumnRule::kMandatory},
    {OP_LOAD_TIME, "OP_LOAD_TIME", ColumnRule::kMandatory},
});

}  // namespace

void EquipmentOperatorReader::Read(ModelData& model) {
  // Leaves before the reader exists, so with the option off not even a missing mandatory column
  // matters.
  if (!OperatorFeature::IsOnFor(model, "equipment_operator")) return;
  TableReader reader(model, TABLE_EQUIPMENT_OPERATOR, kColumns);
  reader.Read([&](const TableRow& row) {
    OperatorGroup* group = model.FindOperatorGroup(row.TextOr(OP_GROUP, "DEFAULT_NO_VALUE"));
    if (group == nullptr) return;
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    // Tested before the numbers are converted, so the other cells of an ignored repeat are never
    // read.
    if (equipment == nullptr || equipment->HasOperatorGroup(group)) return;
    const double load_fraction = row.Real(OP_LOAD_FRACTION);
    const int load_quantity = row.Int(OP_LOAD_QTY);
    const double unload_fraction = row.Real(OP_UNLOAD_FRACTION);
    const int unload_quantity = row.Int(OP_UNLOAD_QTY);
    const double process_fraction = row.Real(OPERATOR_PROCESS_FRACTION);
    const int process_quantity = row.Int(OP_PROCESS_QTY);
    // An empty cell becomes kUnlimited so that it stays distinct from a written load time of 0.
    const int64_t load_time = row.IsEmpty(OP_LOAD_TIME)
                                  ? Equipment::kUnlimited
                                  : row.Seconds(OP_LOAD_TIME, 60.0);
    equipment->SetOperatorNeeds(group, load_fraction, load_quantity, unload_fraction,
                                unload_quantity, process_fraction, process_quantity, load_time);
    // Uses the memberships known at this moment; a group the equipment joins later is not noted by
    // this row.
    for (EquipmentGroup* served : model.GetGroupsOfEquipment(equipment)) {
      model.AddGroupOfOperatorGroup(group, served);
    }
  });
}
