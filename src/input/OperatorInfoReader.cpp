/*
 * Turns operator_info rows into OperatorGroup records, asking the store for the name first, so the
 * first row of a name decides its score.
 */
#include "input/OperatorInfoReader.h"

#include <string>

#include "input/TableReader.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"

namespace {

enum Column : int { OP_GROUP, COMPLIANCE_SCORE, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {OP_GROUP, "OP_GROUP", ColumnRule::kMandatory},
    {COMPLIANCE_SCORE, "COMPLIANCE_SCORE", ColumnRule::kMandatory},
});

}  // namespace

void OperatorInfoReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_OPERATOR_INFO, kColumns);
  reader.Read([&](const TableRow& row) {
    std::string name = row.TextOr(OP_GROUP, "DEFAULT_NO_VALUE");
    const int score = row.Int(COMPLIANCE_SCORE);
    if (model.FindOperatorGroup(name) != nullptr) return;
    // The lookup has to come before this line, because the name is moved into the group here.
    auto* group = new OperatorGroup(std::move(name), score);
    model.AddOperatorGroup(group);
    model.AppendToList(group);
  });
}
