/*
 * Fills the model's lot attribute table, one Add call for each row that names both an attribute
 * and a value.
 */
#include "input/LotAttributeReader.h"

#include "input/TableReader.h"
#include "model/LotAttributeTable.h"
#include "model/ModelData.h"

namespace {

enum Column : int {
  LOT_ID,
  ATTR_ID,
  ATTR_VALUE,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {LOT_ID, "LOT_ID", ColumnRule::kMandatory},
    {ATTR_ID, "ATTR_ID", ColumnRule::kMandatory},
    {ATTR_VALUE, "ATTR_VALUE", ColumnRule::kMandatory},
});

}  // namespace

void LotAttributeReader::Read(ModelData& model) {
  model.SetOption(OPTION_LOT_ATTRIBUTE, false);
  TableReader reader(model, TABLE_LOT_ATTRIBUTE, kColumns);
  reader.Read([&model](const TableRow& row) {
    // Both cells are tested before ATTR_ID is converted, because an empty one would otherwise be
    // stored as attribute 0.
    if (row.IsEmpty(ATTR_ID) || row.IsEmpty(ATTR_VALUE)) return;
    const int attribute = row.Int(ATTR_ID);
    model.GetLotAttributes().Add(row.Text(LOT_ID), attribute, row.Text(ATTR_VALUE));
    model.SetOption(OPTION_LOT_ATTRIBUTE, true);
  });
}
