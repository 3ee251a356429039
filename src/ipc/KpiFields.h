/*
 * Binds JSON keys to the std::string members of seven row record types, at compile time. A writer
 * takes a record and the table of its type, goes through the entries and applies each member
 * pointer to the record to reach the text. The tables hold no record data and are constant, so
 * they share no changing state and need no set-up call. Key and member are paired by hand: every
 * member here has the same type, so the compiler accepts an entry whose key names one figure and
 * whose pointer selects another.
 */
#pragma once
// The keys of the row records of the KPI messages, each with the field that
// holds its text, in the record's field order. The JSON writer walks these
// tables, so a key is named in one place only.
#include <array>
#include <string>

#include "ipc/EgKpi.h"
#include "ipc/EqKpi.h"
#include "ipc/LotKpi.h"
#include "ipc/ProductEgKpi.h"
#include "ipc/ProductGroupKpi.h"
#include "ipc/StageKpi.h"
#include "ipc/WorkcenterKpi.h"

// The record type is part of the entry's type, so a table for EqKpi cannot be applied to an EgKpi
// row, although the two tables share most of their keys.
template <class Record>
struct KpiField {
  // Points at a string literal in every table below, so it lives as long as the program and nobody
  // frees it. It is the exact spelling put into the message, independent of the member's name.
  const char* key;
  // A pointer to member holds no text itself; it needs a record, as in row.*field.text. With the
  // first entry of LOT_KPI_FIELDS that expression is row.lot_name_, read from whichever row is
  // given.
  std::string Record::*text;
};

// The array length is written out, so it must change together with the entries. One entry too many
// does not compile, but one too few does: with 19 declared and 18 listed, the last entry would
// hold a null key and a null member pointer, and a writer walking the table would use both. The
// same holds for each table below. The outer braces belong to std::array, the inner ones to the
// array inside it.
inline constexpr std::array<KpiField<WorkcenterKpi>, 18> WORKCENTER_KPI_FIELDS = {{
    {"workcenter", &WorkcenterKpi::workcenter_},
    {"period_number", &WorkcenterKpi::period_number_},
    {"period_start_time", &WorkcenterKpi::period_start_time_},
    {"period_end_time", &WorkcenterKpi::period_end_time_},
    {"started_lot_count", &WorkcenterKpi::started_lot_count_},
    {"started_wafers", &WorkcenterKpi::started_wafers_},
    {"avg_queue_time", &WorkcenterKpi::avg_queue_time_},
    {"std_queue_time", &WorkcenterKpi::std_queue_time_},
    {"avg_cycle_time", &WorkcenterKpi::avg_cycle_time_},
    {"std_cycle_time", &WorkcenterKpi::std_cycle_time_},
    {"completed_wafers", &WorkcenterKpi::completed_wafers_},
    {"completed_lot_count", &WorkcenterKpi::completed_lot_count_},
    {"start_wip_wafers", &WorkcenterKpi::start_wip_wafers_},
    {"end_wip_wafers", &WorkcenterKpi::end_wip_wafers_},
    {"avg_wip_lots", &WorkcenterKpi::avg_wip_lots_},
    {"avg_wip_wafers", &WorkcenterKpi::avg_wip_wafers_},
    {"arrival_lots", &WorkcenterKpi::arrival_lots_},
    {"arrival_wafers", &WorkcenterKpi::arrival_wafers_},
}};

// Shares its keys from "period_number" to "total_down_time" with EG_KPI_FIELDS, in the same order.
// A figure added to one of them does not appear in the other by itself.
inline constexpr std::array<KpiField<EqKpi>, 24> EQ_KPI_FIELDS = {{
    {"eq_name", &EqKpi::eq_name_},
    {"period_number", &EqKpi::period_number_},
    {"period_start_time", &EqKpi::period_start_time_},
    {"period_end_time", &EqKpi::period_end_time_},
    {"started_lot_count", &EqKpi::started_lot_count_},
    {"prod_percentage", &EqKpi::prod_percentage_},
    {"idle_percentage", &EqKpi::idle_percentage_},
    {"total_setup_time", &EqKpi::total_setup_time_},
    {"avg_batch_size", &EqKpi::avg_batch_size_},
    {"std_batch_size", &EqKpi::std_batch_size_},
    {"max_batch_size", &EqKpi::max_batch_size_},
    {"number_of_batch_formed", &EqKpi::number_of_batch_formed_},
    {"avg_batch_efficiency", &EqKpi::avg_batch_efficiency_},
    {"avg_queue_time", &EqKpi::avg_queue_time_},
    {"std_queue_time", &EqKpi::std_queue_time_},
    {"avg_cycle_time", &EqKpi::avg_cycle_time_},
    {"std_cycle_time", &EqKpi::std_cycle_time_},
    {"completed_wafers", &EqKpi::completed_wafers_},
    {"completed_lot_count", &EqKpi::completed_lot_count_},
    {"start_wip_wafers", &EqKpi::start_wip_wafers_},
    {"end_wip_wafers", &EqKpi::end_wip_wafers_},
    {"total_idle_time", &EqKpi::total_idle_time_},
    {"total_production_time", &EqKpi::total_production_time_},
    {"total_down_time", &EqKpi::total_down_time_},
}};

// The 24 keys of EQ_KPI_FIELDS with "eq_group" in place of "eq_name", plus "eq_count" at the end,
// which makes 25. The pointers are to EgKpi's own members, so the entries cannot be shared between
// the tables.
inline constexpr std::array<KpiField<EgKpi>, 25> EG_KPI_FIELDS = {{
    {"eq_group", &EgKpi::eq_group_},
    {"period_number", &EgKpi::period_number_},
    {"period_start_time", &EgKpi::period_start_time_},
    {"period_end_time", &EgKpi::period_end_time_},
    {"started_lot_count", &EgKpi::started_lot_count_},
    {"prod_percentage", &EgKpi::prod_percentage_},
    {"idle_percentage", &EgKpi::idle_percentage_},
    {"total_setup_time", &EgKpi::total_setup_time_},
    {"avg_batch_size", &EgKpi::avg_batch_size_},
    {"std_batch_size", &EgKpi::std_batch_size_},
    {"max_batch_size", &EgKpi::max_batch_size_},
    {"number_of_batch_formed", &EgKpi::number_of_batch_formed_},
    {"avg_batch_efficiency", &EgKpi::avg_batch_efficiency_},
    {"avg_queue_time", &EgKpi::avg_queue_time_},
    {"std_queue_time", &EgKpi::std_queue_time_},
    {"avg_cycle_time", &EgKpi::avg_cycle_time_},
    {"std_cycle_time", &EgKpi::std_cycle_time_},
    {"completed_wafers", &EgKpi::completed_wafers_},
    {"completed_lot_count", &EgKpi::completed_lot_count_},
    {"start_wip_wafers", &EgKpi::start_wip_wafers_},
    {"end_wip_wafers", &EgKpi::end_wip_wafers_},
    {"total_idle_time", &EgKpi::total_idle_time_},
    {"total_production_time", &EgKpi::total_production_time_},
    {"total_down_time", &EgKpi::total_down_time_},
    {"eq_count", &EgKpi::eq_count_},
}};

// The one table without the three period keys: a row describes a lot, not a lot's share of a
// period. Its product key is "product_name", as in STAGE_KPI_FIELDS, while the other tables that
// name a product use "product".
inline constexpr std::array<KpiField<LotKpi>, 22> LOT_KPI_FIELDS = {{
    {"lot_name", &LotKpi::lot_name_},
    {"product_name", &LotKpi::product_name_},
    {"fab_start_time", &LotKpi::fab_start_time_},
    {"fab_complete_time", &LotKpi::fab_complete_time_},
    {"total_fab_cycle_time", &LotKpi::total_fab_cycle_time_},
    {"total_cycle_time", &LotKpi::total_cycle_time_},
    {"total_proc_time", &LotKpi::total_proc_time_},
    {"total_queue_time", &LotKpi::total_queue_time_},
    {"total_travel_time", &LotKpi::total_travel_time_},
    {"total_hold_time", &LotKpi::total_hold_time_},
    {"total_load_unload_time", &LotKpi::total_load_unload_time_},
    {"step_completed", &LotKpi::step_completed_},
    {"scrapped_lot", &LotKpi::scrapped_lot_},
    {"step_skipped_count", &LotKpi::step_skipped_count_},
    {"split_count", &LotKpi::split_count_},
    {"rework_count", &LotKpi::rework_count_},
    {"start_wafer_qty", &LotKpi::start_wafer_qty_},
    {"curr_wafer_qty", &LotKpi::curr_wafer_qty_},
    {"fab_due_date", &LotKpi::fab_due_date_},
    {"dpml", &LotKpi::dpml_},
    {"lot_type", &LotKpi::lot_type_},
    {"product_group", &LotKpi::product_group_},
}};

// Three keys come before the period here, "stat_var_name", "product" and "eq_group", so code that
// finds an entry by its position cannot assume the period number is at index 1.
inline constexpr std::array<KpiField<ProductEgKpi>, 14> PRODUCT_EG_KPI_FIELDS = {{
    {"stat_var_name", &ProductEgKpi::stat_var_name_},
    {"product", &ProductEgKpi::product_},
    {"eq_group", &ProductEgKpi::eq_group_},
    {"period_number", &ProductEgKpi::period_number_},
    {"period_start_time", &ProductEgKpi::period_start_time_},
    {"period_end_time", &ProductEgKpi::period_end_time_},
    {"avg_queue_time", &ProductEgKpi::avg_queue_time_},
    {"std_queue_time", &ProductEgKpi::std_queue_time_},
    {"avg_cycle_time", &ProductEgKpi::avg_cycle_time_},
    {"std_cycle_time", &ProductEgKpi::std_cycle_time_},
    {"completed_wafers", &ProductEgKpi::completed_wafers_},
    {"completed_lot_count", &ProductEgKpi::completed_lot_count_},
    {"start_wip_wafers", &ProductEgKpi::start_wip_wafers_},
    {"end_wip_wafers", &ProductEgKpi::end_wip_wafers_},
}};

// Starts with the period and names the product and stage after it. The position of an entry has no
// effect on the finished JSON object, whose members are sorted by key.
inline constexpr std::array<KpiField<StageKpi>, 8> STAGE_KPI_FIELDS = {{
    {"period_number", &StageKpi::period_number_},
    {"period_start_time", &StageKpi::period_start_time_},
    {"period_end_time", &StageKpi::period_end_time_},
    {"product_name", &StageKpi::product_name_},
    {"stage_id", &StageKpi::stage_id_},
    {"total_stage_tardiness", &StageKpi::total_stage_tardiness_},
    {"avg_stage_tardiness", &StageKpi::avg_stage_tardiness_},
    {"std_stage_tardiness", &StageKpi::std_stage_tardiness_},
}};

// The averages and deviations of the due date gap stand in the opposite order to the other pairs,
// deviation first, so take care when matching entries by eye. The cycle time keys carry "fab" in
// their names, unlike those of the equipment tables, and the group is given as two keys,
// "product_group_1" and "product_group_2", where a lot row has the single "product_group".
inline constexpr std::array<KpiField<ProductGroupKpi>, 24> PRODUCT_GROUP_KPI_FIELDS = {{
    {"product", &ProductGroupKpi::product_},
    {"period_number", &ProductGroupKpi::period_number_},
    {"period_start_time", &ProductGroupKpi::period_start_time_},
    {"period_end_time", &ProductGroupKpi::period_end_time_},
    {"started_lot_count", &ProductGroupKpi::started_lot_count_},
    {"avg_queue_time", &ProductGroupKpi::avg_queue_time_},
    {"std_queue_time", &ProductGroupKpi::std_queue_time_},
    {"completed_wafers", &ProductGroupKpi::completed_wafers_},
    {"completed_lot_count", &ProductGroupKpi::completed_lot_count_},
    {"start_wip_wafers", &ProductGroupKpi::start_wip_wafers_},
    {"end_wip_wafers", &ProductGroupKpi::end_wip_wafers_},
    {"avg_dpml", &ProductGroupKpi::avg_dpml_},
    {"dynamic_flow_factor", &ProductGroupKpi::dynamic_flow_factor_},
    {"avg_fab_cycle_time", &ProductGroupKpi::avg_fab_cycle_time_},
    {"std_fab_cycle_time", &ProductGroupKpi::std_fab_cycle_time_},
    {"started_layers", &ProductGroupKpi::started_layers_},
    {"completed_layers", &ProductGroupKpi::completed_layers_},
    {"overdue_lot_count", &ProductGroupKpi::overdue_lot_count_},
    {"avg_overdue_days", &ProductGroupKpi::avg_overdue_days_},
    {"std_due_date_gap_days", &ProductGroupKpi::std_due_date_gap_days_},
    {"avg_due_date_gap_days", &ProductGroupKpi::avg_due_date_gap_days_},
    {"product_group_1", &ProductGroupKpi::product_group_1_},
    {"product_group_2", &ProductGroupKpi::product_group_2_},
    {"lot_type", &ProductGroupKpi::lot_type_},
}};
