/*
 * Passes each random_seeds row to the model as a saved stream state, keyed by scope and name.
 */
#include "input/RandomSeedsReader.h"

#include <string>

#include "input/TableReader.h"
#include "model/ModelData.h"

namespace {

enum Column : int { NAME, TYPE, SEED, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {NAME, "NAME", ColumnRule::kMandatory},
    {TYPE, "TYPE", ColumnRule::kMandatory},
    {SEED, "SEED", ColumnRule::kMandatory},
});

}  // namespace

void RandomSeedsReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_RANDOM_SEEDS, kColumns);
  reader.Read([&model](const TableRow& row) {
    // Only a missing cell becomes "Global"; a present but empty one is used as read.
    const std::string scope = row.Has(TYPE) ? row.Text(TYPE) : std::string("Global");
    model.SetRandomState(scope, row.Text(NAME), row.Text(SEED));
  });
}
