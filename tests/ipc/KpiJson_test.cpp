// The KPI records as the agent reads them: every key present, every value a
// JSON string, column records with all their arrays, and the messages that
// wrap them.
#include "ipc/KpiJson.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/KpiFields.h"
#include "ipc/KpiRequest.h"

namespace kpi_json_test {

namespace {

// Splits at any run of white space, so a trailing blank adds no empty word. The key lists below
// can therefore be joined from pieces that end in a blank.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A field table is right when its keys are the agent's, in order, and it
// names every field of the record once, in declaration order: a key bound
// to its neighbour's field, or a field no key writes, breaks one of these.
template <class Record, std::size_t N>
void ExpectFieldTable(const std::array<KpiField<Record>, N>& fields, const std::string& keys) {
  std::vector<std::string> names;
  for (const KpiField<Record>& field : fields) names.push_back(field.key);
  EXPECT_EQ(names, Words(keys));
  // Works because the records consist of std::string members alone, with no padding. StageKpi has
  // 8 keys and so must be the size of 8 strings; a ninth string field without a table entry would
  // make it larger.
  EXPECT_EQ(sizeof(Record), N * sizeof(std::string)) << "a field without a key";
  const Record record{};
  // Starts below zero so that the first field, at offset 0, passes the strict comparison.
  std::ptrdiff_t last = -1;
  for (const KpiField<Record>& field : fields) {
    const std::ptrdiff_t offset = reinterpret_cast<const char*>(&(record.*field.text)) -
                                  reinterpret_cast<const char*>(&record);
    // Strictly rising offsets also rule out two keys bound to one field. Together with the size
    // check above, N rising offsets in a record of N strings mean that each field is named exactly
    // once.
    EXPECT_GT(offset, last) << field.key << " is out of field order";
    last = offset;
  }

  // Each field's text lands under its key, as a string, also when empty.
  Record row{};
  // Each field gets a different text, its own index, so a value that lands under another field's
  // key shows up. Field 0 stays empty to prove that an empty text is still written.
  for (std::size_t i = 0; i < N; ++i) row.*fields[i].text = i == 0 ? "" : std::to_string(i);
  const nlohmann::json object = KpiJson(row);
  // Two equal keys would collapse into one object entry and make the size smaller than N. A failed
  // ASSERT leaves just this helper, so the calling test still goes on to the next record.
  ASSERT_EQ(object.size(), N);
  for (std::size_t i = 0; i < N; ++i) {
    EXPECT_EQ(object.at(fields[i].key), i == 0 ? "" : std::to_string(i)) << fields[i].key;
    EXPECT_TRUE(object.at(fields[i].key).is_string()) << fields[i].key;
  }
}

TEST(KpiJsonTest, EveryRowRecordWritesItsKeysFromItsOwnFields) {
  {
    // The braces around each call end its trace before the next one begins, so a failure is
    // reported under its own record's name.
    SCOPED_TRACE("WorkcenterKpi");
    ExpectFieldTable(WORKCENTER_KPI_FIELDS,
                     "workcenter period_number period_start_time period_end_time started_lot_count "
                     "started_wafers avg_queue_time std_queue_time avg_cycle_time std_cycle_time "
                     "completed_wafers completed_lot_count start_wip_wafers end_wip_wafers "
                     "avg_wip_lots avg_wip_wafers arrival_lots arrival_wafers");
  }
  // The 23 keys that the equipment and equipment group records share. The closing blank lets
  // "eq_count" be appended for the group record, which makes 25 keys, while the equipment record
  // has 24.
  const std::string equipment_keys =
      "period_number period_start_time period_end_time started_lot_count prod_percentage "
      "idle_percentage total_setup_time avg_batch_size std_batch_size max_batch_size "
      "number_of_batch_formed avg_batch_efficiency avg_queue_time std_queue_time avg_cycle_time "
      "std_cycle_time completed_wafers completed_lot_count start_wip_wafers end_wip_wafers "
      "total_idle_time total_production_time total_down_time ";
  {
    SCOPED_TRACE("EqKpi");
    ExpectFieldTable(EQ_KPI_FIELDS, "eq_name " + equipment_keys);
  }
  {
    SCOPED_TRACE("EgKpi");
    ExpectFieldTable(EG_KPI_FIELDS, "eq_group " + equipment_keys + "eq_count");
  }
  {
    SCOPED_TRACE("LotKpi");
    ExpectFieldTable(LOT_KPI_FIELDS,
                     "lot_name product_name fab_start_time fab_complete_time total_fab_cycle_time "
                     "total_cycle_time total_proc_time total_queue_time total_travel_time "
                     "total_hold_time total_load_unload_time step_completed scrapped_lot "
                     "step_skipped_count split_count rework_count start_wafer_qty curr_wafer_qty "
                     "fab_due_date dpml lot_type product_group");
  }
  {
    SCOPED_TRACE("ProductEgKpi");
    ExpectFieldTable(PRODUCT_EG_KPI_FIELDS,
                     "stat_var_name product eq_group period_number period_start_time "
                     "period_end_time avg_queue_time std_queue_time avg_cycle_time std_cycle_time "
                     "completed_wafers completed_lot_count start_wip_wafers end_wip_wafers");
  }
  {
    SCOPED_TRACE("StageKpi");
    ExpectFieldTable(STAGE_KPI_FIELDS,
                     "period_number period_start_time period_end_time product_name stage_id "
                     "total_stage_tardiness avg_stage_tardiness std_stage_tardiness");
  }
  {
    SCOPED_TRACE("ProductGroupKpi");
    ExpectFieldTable(PRODUCT_GROUP_KPI_FIELDS,
                     "product period_number period_start_time period_end_time started_lot_count "
                     "avg_queue_time std_queue_time completed_wafers completed_lot_count "
                     "start_wip_wafers end_wip_wafers avg_dpml dynamic_flow_factor "
                     "avg_fab_cycle_time std_fab_cycle_time started_layers completed_layers "
                     "overdue_lot_count avg_overdue_days std_due_date_gap_days "
                     "avg_due_date_gap_days product_group_1 product_group_2 lot_type");
  }
}

// Column records differ from row records here: with no data they still write every key, each with
// an empty array, whereas an empty list of rows leaves its key out of the message altogether.
TEST(KpiJsonTest, AColumnRecordForNoRowsStillCarriesEveryKey) {
  const nlohmann::json fab = KpiJson(FabKpi{});
  const nlohmann::json product = KpiJson(ProductKpi{});
  ASSERT_EQ(fab.size(), 75u);
  ASSERT_EQ(product.size(), 72u);
  for (const nlohmann::json* record : {&fab, &product}) {
    for (const auto& [key, value] : record->items()) EXPECT_EQ(value, nlohmann::json::array()) << key;
  }
  // The product record has no remaining-process-time keys of the fab's.
  EXPECT_TRUE(fab.contains("total_remainingptime"));
  EXPECT_FALSE(product.contains("total_remainingptime"));
  // Keys are matched byte for byte, so the spelling used here is part of the message format and
  // has to stay the same on both sides.
  EXPECT_TRUE(product.contains("total_wip_remaininingdue"));
}

TEST(KpiJsonTest, ARollingRecordSendsItsUnfilledArrayEmptyBesideTheFilledOnes) {
  // The rolling statistics append to every array but std_wafer_tardiness.
  FabKpi fab;
  // The fab record keeps its arrays by position, values[i] belonging to FAB_KPI_KEYS[i], so
  // changing the order of the keys moves the data to other keys. The product record below binds
  // each key to a named member instead.
  for (std::size_t i = 0; i < FAB_KPI_KEYS.size(); ++i) {
    // Wrapping the key in std::string makes this a comparison of characters, not of pointers.
    if (std::string(FAB_KPI_KEYS[i]) == "std_wafer_tardiness") continue;
    fab.values[i] = {"3", "0.000000"};
  }
  ProductKpi product;
  for (const ProductKpiArray& array : PRODUCT_KPI_ARRAYS) {
    if (std::string(array.key) != "std_wafer_tardiness") product.*array.values = {"3"};
  }
  const nlohmann::json fab_json = KpiJson(fab);
  const nlohmann::json product_json = KpiJson(product);
  // The arrays of one record may differ in length: the unfilled one is sent as [] and is neither
  // dropped nor padded to match its neighbours.
  EXPECT_EQ(fab_json["std_wafer_tardiness"], nlohmann::json::array());
  EXPECT_EQ(product_json["std_wafer_tardiness"], nlohmann::json::array());
  EXPECT_EQ(fab_json["fab"], nlohmann::json::parse(R"(["3","0.000000"])"));
  EXPECT_EQ(fab_json["completed_main_process_wafer_non_opt"], nlohmann::json::parse(R"(["3","0.000000"])"));
  EXPECT_EQ(product_json["completed_main_process_wafer_non_opt"], nlohmann::json::parse(R"(["3"])"));
  // A count stays a string.
  EXPECT_TRUE(product_json["completed_lot_count"][0].is_string());
}

// The message text of one request, with a fixed time stamp.
template <class Payload>
std::string Text(const char* command, const Payload* payload) {
  KpiRequest<Payload> request;
  request.command_name_ = command;
  request.request_timestamp_ = "2024-05-01T08:30:00";
  // The request holds a pointer to the payload, so the caller's object must live until ToText has
  // returned; the callers below pass their own local variables.
  request.payload_ = payload;
  return KpiRequest<Payload>::ToText(request);
}

TEST(KpiJsonTest, MessagesKeepTheirKeysInByteOrderAndLeaveAnEmptyRowListOut) {
  const std::vector<EqKpi> no_equipment;
  EXPECT_EQ(Text("send_eq_kpi", &no_equipment),
            R"({"command_name":"send_eq_kpi","parameters":[],"request_timestamp":"2024-05-01T08:30:00"})");

  // One row with two fields set. The other six must still appear as empty strings, and "stage_kpi"
  // must follow "request_timestamp" because keys are sorted by their bytes, not by the order in
  // which they are added.
  std::vector<StageKpi> stages(1);
  stages[0].stage_id_ = "S1";
  stages[0].total_stage_tardiness_ = "3";
  EXPECT_EQ(Text("send_stage_kpi", &stages),
            R"({"command_name":"send_stage_kpi","parameters":[],"request_timestamp":"2024-05-01T08:30:00",)"
            R"("stage_kpi":[{"avg_stage_tardiness":"","period_end_time":"","period_number":"",)"
            R"("period_start_time":"","product_name":"","stage_id":"S1","std_stage_tardiness":"",)"
            R"("total_stage_tardiness":"3"}]})");

  std::vector<LotKpi> lots(2);
  lots[0].lot_name_ = "L1";
  lots[1].lot_name_ = "L2";
  const nlohmann::json lot_message = nlohmann::json::parse(Text("send_lot_kpi", &lots));
  // Stops here if the size is wrong, since the next line indexes the second row.
  ASSERT_EQ(lot_message["lot_kpi"].size(), 2u);
  EXPECT_EQ(lot_message["lot_kpi"][1]["lot_name"], "L2");

  const ProductKpi product;
  const nlohmann::json product_message =
      nlohmann::json::parse(Text("send_rolling_product_kpi", &product));
  // A column record is sent as one object and not as a list, so this size counts its 72 keys and
  // not rows.
  EXPECT_EQ(product_message["product_kpi"].size(), 72u);
  const std::vector<ProductGroupKpi> groups(1);
  EXPECT_TRUE(nlohmann::json::parse(Text("send_product_group_kpi", &groups)).contains("product_group_kpi"));
}

TEST(KpiJsonTest, ANameThatIsNotUtf8IsReplacedInsteadOfFailingTheMessage) {
  std::vector<WorkcenterKpi> rows(1);
  // The byte 0xFF cannot occur in UTF-8. The JSON library's default when writing such a string is
  // to throw, which would lose the whole message because of one name.
  rows[0].workcenter_ = "WC\xff";
  std::string text;
  ASSERT_NO_THROW(text = Text("send_workcenter_kpi", &rows));
  // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. It takes the place of the bad
  // byte, and "WC" before it is kept.
  EXPECT_EQ(nlohmann::json::parse(text)["workcenter_kpi"][0]["workcenter"], "WC\xEF\xBF\xBD");
}

}  // namespace

}  // namespace kpi_json_test
