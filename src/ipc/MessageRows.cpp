/*
 * Turns each row record into a JSON object through RowObject, which walks the record's ForEachKey
 * and stores every member under its key. message_writer::RowJson reaches these by Row::ToJson, so
 * a new record passed to AppendRows needs such a definition too, or the link fails.
 */
#include "ipc/MessageRows.h"

nlohmann::json EqInfo::ToJson(const EqInfo& row) { return RowObject(row); }
nlohmann::json EgState::ToJson(const EgState& row) { return RowObject(row); }
// Upper case sorts before lower case, so "ODD" and "ODD_ratio" are written ahead of "eq_group",
// although ForEachKey visits them later.
nlohmann::json RouteStepInfo::ToJson(const RouteStepInfo& row) { return RowObject(row); }
nlohmann::json EgFlowInfo::ToJson(const EgFlowInfo& row) { return RowObject(row); }
nlohmann::json EgEntry::ToJson(const EgEntry& row) { return RowObject(row); }
nlohmann::json ProductGroupEntry::ToJson(const ProductGroupEntry& row) { return RowObject(row); }
nlohmann::json ProductEntry::ToJson(const ProductEntry& row) { return RowObject(row); }
nlohmann::json DispatchParam::ToJson(const DispatchParam& row) { return RowObject(row); }
nlohmann::json EqDispatchRule::ToJson(const EqDispatchRule& row) { return RowObject(row); }
nlohmann::json DedicationInfo::ToJson(const DedicationInfo& row) { return RowObject(row); }
nlohmann::json EqUptimeRatio::ToJson(const EqUptimeRatio& row) { return RowObject(row); }
nlohmann::json EqEfficiency::ToJson(const EqEfficiency& row) { return RowObject(row); }
nlohmann::json WaferStartRow::ToJson(const WaferStartRow& row) { return RowObject(row); }
nlohmann::json EgProductGroup::ToJson(const EgProductGroup& row) { return RowObject(row); }
// score_ is a double, so 0.1 is written as 0.1, where a float member would give
// 0.10000000149011612.
nlohmann::json DispatchDecision::ToJson(const DispatchDecision& row) { return RowObject(row); }
nlohmann::json EqValueEntry::ToJson(const EqValueEntry& row) { return RowObject(row); }
nlohmann::json EqProcessTime::ToJson(const EqProcessTime& row) { return RowObject(row); }
nlohmann::json WorkcenterState::ToJson(const WorkcenterState& row) { return RowObject(row); }
nlohmann::json WorkcenterEgEntry::ToJson(const WorkcenterEgEntry& row) { return RowObject(row); }
// A text member left unset is still written, as "", so the key is present in every row.
nlohmann::json EgProductGroupState::ToJson(const EgProductGroupState& row) { return RowObject(row); }
