/*
 * Creates one reticle per name in the reticle table, with its number of copies.
 */
#include "input/ReticleReader.h"

#include "input/TableReader.h"
#include "model/ModelData.h"
#include "model/Reticle.h"

namespace {

enum Column : int {
  RETICLE,
  QUANTITY,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {RETICLE, "RETICLE", ColumnRule::kMandatory},
    {QUANTITY, "QUANTITY", ColumnRule::kMandatory},
});

}  // namespace

void ReticleReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_RETICLE, kColumns);
  reader.Read([&model](const TableRow& row) {
    // Converted before the name check, so a repeated reticle's cell is still parsed though its
    // value goes unused.
    const int quantity = row.Int(QUANTITY);
    if (model.FindReticle(row.Text(RETICLE)) != nullptr) return;
    auto* reticle = new Reticle(row.Text(RETICLE), quantity);
    model.AddReticle(reticle);
    model.AppendToList(reticle);
  });
}
