/*
 * Builds a distribution object from each row and files it in the model under its name. The
 * parameters are parsed first, then the object is made by type, and only then is the name looked
 * up, so a repeated name costs an object but leaves the stored one untouched.
 */
#include "input/CommonDistributionReader.h"

#include <memory>
#include <string>

#include "input/TableReader.h"
#include "model/Distribution.h"
#include "model/ModelData.h"

namespace {

enum Column : int { DIST_NAME, DIST_TYPE, PARAM_1, PARAM_2, PARAM_3, PARAM_4, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {DIST_NAME, "DIST_NAME", ColumnRule::kMandatory},
    {DIST_TYPE, "DIST_TYPE", ColumnRule::kMandatory},
    {PARAM_1, "PARAM_1", ColumnRule::kOptional},
    {PARAM_2, "PARAM_2", ColumnRule::kOptional},
    {PARAM_3, "PARAM_3", ColumnRule::kOptional},
    {PARAM_4, "PARAM_4", ColumnRule::kOptional},
});

// Passes on only the parameters the type takes and ignores the rest: type 1 with 2, 5 and 9 gives
// a uniform variable made from 2 and 5. An unknown type gives null, which makes the caller skip
// the row.
std::shared_ptr<Distribution> MakeOfType(int type, double p1, double p2, double p3) {
  switch (type) {
    case DIST_CONSTANT:
      return std::make_shared<ConstantVariable>(p1);
    case DIST_UNIFORM:
      return std::make_shared<UniformVariable>(p1, p2);
    case DIST_EXPONENTIAL:
      return std::make_shared<ExponentialVariable>(p1);
    case DIST_WEIBULL:
      return std::make_shared<WeibullVariable>(p1, p2);
    case DIST_TRIANGULAR:
      return std::make_shared<TriangularVariable>(p1, p2, p3);
    default:
      return nullptr;
  }
}

}  // namespace

void CommonDistributionReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_COMMON_DISTRIBUTION, kColumns);
  reader.Read([&model](const TableRow& row) {
    const int type = row.Int(DIST_TYPE);
    const double p1 = row.Real(PARAM_1);
    const double p2 = row.Real(PARAM_2);
    const double p3 = row.Real(PARAM_3);
    row.Real(PARAM_4);  // read and not used, but refused like the others
    // The distribution is made (and takes its id) before the name is
    // checked: a later row of a known name still uses up an id.
    std::shared_ptr<Distribution> distribution = MakeOfType(type, p1, p2, p3);
    if (!distribution) return;
    const std::string& name = row.Text(DIST_NAME);
    if (model.FindNamedDistribution(name) == nullptr) {
      // The map's share is the one that lasts: for a known name the local pointer is simply
      // dropped when the row ends.
      model.AddNamedDistribution(name, std::move(distribution));
    }
  });
}
