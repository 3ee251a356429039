#include "input/RandomSeedsReader.h"

#include <string>
#include <vector>

#include "input/TableReader.h"
#include "model/ModelData.h"

namespace {

enum Column : int { NAME, TYPE, SEED };

const std::vector<TableColumn> kColumns = {
    {"NAME", ColumnRule::kMandatory},
    {"TYPE", ColumnRule::kMandatory},
    {"SEED", ColumnRule::kMandatory},
};

}  // namespace

void RandomSeedsReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_RANDOM_SEEDS, kColumns);
  reader.Read([&model](const TableRow& row) {
    const std::string scope = row.Has(TYPE) ? row.Text(TYPE) : std::string("Global");
    model.SetRandomState(scope, row.Text(NAME), row.Text(SEED));
  });
}
