/*
 * Fills the model's product chains from the product_chain table. Each row's numbers are converted
 * first, then its product, chain and fab are looked up, and the chain gets an entry joining them.
 * Products and fabs must already be in the model, since only chains are created here.
 */
#include "input/ProductChainReader.h"

#include <cstdint>
#include <string>

#include "input/TableReader.h"
#include "model/Fab.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "kernel/TimeUnits.h"

namespace {

enum Column : int {
  FAB,
  PRODUCT_CHAIN,
  PRODUCT,
  SEQ,
  DELAY_MIN,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {PRODUCT_CHAIN, "PRODUCT_CHAIN", ColumnRule::kMandatory},
    {PRODUCT, "PRODUCT", ColumnRule::kMandatory},
    {SEQ, "SEQ", ColumnRule::kMandatory},
    {DELAY_MIN, "DELAY_MIN", ColumnRule::kMandatory},
});


}  // namespace

void ProductChainReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_PRODUCT_CHAIN, kColumns);
  reader.Read([&model](const TableRow& row) {
    const int sequence = row.Int(SEQ);
    const int64_t delay = row.Seconds(DELAY_MIN, kSecondsPerMinute);

    Product* product = model.FindProduct(row.Text(PRODUCT));
    if (product == nullptr) return;

    // Rows sharing a chain name add to one object: the first makes and registers it, later ones
    // find it.
    ProductChain* chain = model.FindProductChain(row.Text(PRODUCT_CHAIN));
    if (chain == nullptr) {
      chain = new ProductChain(row.Text(PRODUCT_CHAIN));
      model.AddProductChain(chain);
      model.AppendToList(chain);
    }

    Fab* fab = model.FindFab(row.TextOr(FAB, "FAB"));
    if (fab == nullptr) return;
    chain->AddEntry(product, fab, sequence, delay);
  });
}
