#pragma once
// The JSON form of the KPI records. Every value is a JSON string, copied as
// the producer wrote it: a count of three is "3", never the number 3, and
// an empty text stays an empty string rather than dropping its key.
// - A row record is one object with one member per key.
// - A column record (ProductKpi, FabKpi) is one object with one array of
//   strings per key; an array the producer did not fill is [], so a record
//   for no rows still carries every key.
#include <nlohmann/json_fwd.hpp>

struct EgKpi;
struct EqKpi;
struct FabKpi;
struct LotKpi;
struct ProductEgKpi;
struct ProductGroupKpi;
struct ProductKpi;
struct StageKpi;
struct WorkcenterKpi;

nlohmann::json KpiJson(const WorkcenterKpi& row);
nlohmann::json KpiJson(const EqKpi& row);
nlohmann::json KpiJson(const EgKpi& row);
nlohmann::json KpiJson(const LotKpi& row);
nlohmann::json KpiJson(const ProductEgKpi& row);
nlohmann::json KpiJson(const StageKpi& row);
nlohmann::json KpiJson(const ProductGroupKpi& row);
nlohmann::json KpiJson(const ProductKpi& record);
nlohmann::json KpiJson(const FabKpi& record);
