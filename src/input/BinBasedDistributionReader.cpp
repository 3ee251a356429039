/*
 * Collects bins row by row into CustomVariable objects that the model keeps by name, and cumulates
 * them at each file end. The first row with a bin creates the distribution; later rows find it
 * again through the model.
 */
#include "input/BinBasedDistributionReader.h"

#include <memory>
#include <string>

#include "input/TableReader.h"
#include "model/Distribution.h"
#include "model/ModelData.h"

namespace {

enum Column : int { DISTRIBUTION_NAME, PDF, START_X, END_X, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {DISTRIBUTION_NAME, "DISTRIBUTION_NAME", ColumnRule::kMandatory},
    {PDF, "PDF", ColumnRule::kMandatory},
    {START_X, "START_X", ColumnRule::kMandatory},
    {END_X, "END_X", ColumnRule::kMandatory},
});

// Null for an unknown name and also for a distribution of another type, so a name already held by
// another type receives no bins.
CustomVariable* FindCustom(const ModelData& model, const std::string& name) {
  return dynamic_cast<CustomVariable*>(model.FindNamedDistribution(name));
}

}  // namespace

void BinBasedDistributionReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_BIN_BASED_DISTRIBUTION, kColumns);
  reader.OnFileEnd([&model] {
    // Goes over the whole store again after each file, because a later file may add bins to an
    // earlier name.
    for (const auto& [name, distribution] : model.GetNamedDistributions()) {
      if (auto* custom = dynamic_cast<CustomVariable*>(distribution.get())) custom->Cumulate();
    }
  });
  reader.Read([&model](const TableRow& row) {
    const double pdf = row.Real(PDF);
    const double low = row.Real(START_X);
    const double high = row.Real(END_X);
    // Both bounds 0 marks a row without a bin, empty lines included.
    if (low == 0 && high == 0) return;
    // A bin from 0 to 5 gets this far, as only one of its bounds is 0.
    const std::string& name = row.Text(DISTRIBUTION_NAME);
    if (model.FindNamedDistribution(name) == nullptr) {
      model.AddNamedDistribution(name, std::make_shared<CustomVariable>(name));
    }
    if (CustomVariable* custom = FindCustom(model, name)) custom->AddBin(pdf, low, high);
  });
}
