/*
 * Joins operator groups to shifts: each row looks both up in the store, offers the shift to the
 * group and, if the group takes it, files the group on the shift. Neither record is created here,
 * so operator_info and shift_info have to be loaded first.
 */
#include "input/OperatorShiftReader.h"

#include "input/OperatorFeature.h"
#include "input/TableReader.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/Shift.h"

namespace {

enum Column : int {
  OP_GROUP,
  SHIFT,
  COMPLIANCE_SCORE,
  NUMBER_OF_OPERATOR,
  REMARK,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {OP_GROUP, "OP_GROUP", ColumnRule::kMandatory},
    {SHIFT, "SHIFT", ColumnRule::kMandatory},
    {COMPLIANCE_SCORE, "COMPLIANCE_SCORE", ColumnRule::kMandatory},
    {NUMBER_OF_OPERATOR, "NUMBER_OF_OPERATOR", ColumnRule::kMandatory},
    {REMARK, "REMARK", ColumnRule::kMandatory},
});

}  // namespace

void OperatorShiftReader::Read(ModelData& model) {
  if (!OperatorFeature::IsOnFor(model, "operator_shift")) return;
  TableReader reader(model, TABLE_OPERATOR_SHIFT, kColumns);
  reader.Read([&](const TableRow& row) {
    Shift* shift = model.FindShift(row.Text(SHIFT));
    OperatorGroup* group = model.FindOperatorGroup(row.Text(OP_GROUP));
    if (shift == nullptr || group == nullptr) return;
    const int operators = row.Int(NUMBER_OF_OPERATOR);
    const double score = row.Real(COMPLIANCE_SCORE);
    // The group decides first; a result of 0 means it refused, and the shift must then not list
    // it.
    if (group->AddShift(shift, operators, score) != 0) shift->AddOperatorGroup(group);
  });
}
