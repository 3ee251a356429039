/*
 * Turns KPI records into JSON objects by walking tables of keys. The row overloads differ only in
 * the table they hand to RowObject, while the two column records have loops of their own that
 * assign whole arrays. Nothing is kept between calls.
 */
#include "ipc/KpiJson.h"

#include <nlohmann/json.hpp>

#include "ipc/FabKpi.h"
#include "ipc/KpiFields.h"
#include "ipc/ProductKpi.h"

namespace kpi_json {

// Record must match in both arguments and N comes from the table, so a row paired with another
// record's table does not compile.
template <class Record, std::size_t N>
nlohmann::json RowObject(const Record& row, const std::array<KpiField<Record>, N>& fields) {
  nlohmann::json object = nlohmann::json::object();
  for (const KpiField<Record>& field : fields) object[field.key] = row.*field.text;
  return object;
}

}  // namespace kpi_json

nlohmann::json KpiJson(const WorkcenterKpi& row) { return kpi_json::RowObject(row, WORKCENTER_KPI_FIELDS); }
nlohmann::json KpiJson(const EqKpi& row) { return kpi_json::RowObject(row, EQ_KPI_FIELDS); }
nlohmann::json KpiJson(const EgKpi& row) { return kpi_json::RowObject(row, EG_KPI_FIELDS); }
nlohmann::json KpiJson(const LotKpi& row) { return kpi_json::RowObject(row, LOT_KPI_FIELDS); }
nlohmann::json KpiJson(const ProductEgKpi& row) { return kpi_json::RowObject(row, PRODUCT_EG_KPI_FIELDS); }
nlohmann::json KpiJson(const StageKpi& row) { return kpi_json::RowObject(row, STAGE_KPI_FIELDS); }
nlohmann::json KpiJson(const ProductGroupKpi& row) {
  return kpi_json::RowObject(row, PRODUCT_GROUP_KPI_FIELDS);
}

nlohmann::json KpiJson(const ProductKpi& record) {
  nlohmann::json object = nlohmann::json::object();
  // Each entry's member pointer selects one column of the record.
  for (const ProductKpiArray& array : PRODUCT_KPI_ARRAYS) object[array.key] = record.*array.values;
  return object;
}

nlohmann::json KpiJson(const FabKpi& record) {
  nlohmann::json object = nlohmann::json::object();
  // Key and column are paired by index, so record.values must follow the order of FAB_KPI_KEYS.
  for (std::size_t i = 0; i < FAB_KPI_KEYS.size(); ++i) object[FAB_KPI_KEYS[i]] = record.values[i];
  return object;
}
