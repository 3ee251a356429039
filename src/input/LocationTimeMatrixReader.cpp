#include "input/LocationTimeMatrixReader.h"

#include <set>
#include <utility>

#include "input/TableReader.h"
#include "model/Location.h"
#include "model/ModelData.h"

namespace {

enum Column : int {
  FROM_LOCATION,
  TO_LOCATION,
  TRAVEL_TIME_IN_MINS,
  TRAVEL_TIME_DIST,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FROM_LOCATION, "FROM_LOCATION", ColumnRule::kMandatory},
    {TO_LOCATION, "TO_LOCATION", ColumnRule::kMandatory},
    {TRAVEL_TIME_IN_MINS, "TRAVEL_TIME_IN_MINS", ColumnRule::kMandatory},
    {TRAVEL_TIME_DIST, "TRAVEL_TIME_DIST", ColumnRule::kMandatory},
});

constexpr double kSecondsPerMinute = 60;

}  // namespace

void LocationTimeMatrixReader::Read(ModelData& model) {
  // (from id, to id) of every pair entered so far, those without a variable
  // included: the matrix itself cannot tell such a pair from an absent one.
  std::set<std::pair<int, int>> entered;
  TableReader reader(model, TABLE_LOCATION_TIME_MATRIX, kColumns);
  reader.Read([&model, &entered](const TableRow& row) {
    Location* from = model.FindLocation(row.Text(FROM_LOCATION));
    if (from == nullptr) return;
    Location* to = model.FindLocation(row.Text(TO_LOCATION));
    if (to == nullptr) return;
    const double seconds = row.RealTimes(TRAVEL_TIME_IN_MINS, kSecondsPerMinute);
    RandomVariable* travel = model.MakeDistribution(row.Text(TRAVEL_TIME_DIST), seconds, 0.0);
    if (!entered.emplace(from->GetId(), to->GetId()).second) {
      row.Fatal("repeated entry for from to location");
    }
    model.SetTravelTime(from, to, travel);
  });
}
