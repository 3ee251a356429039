/*
 * Pins down the JSON that reply records turn into, mostly as exact text. Each test builds a record
 * from the shared kHeader and some rows, then calls ToText for the message or ToJson for single
 * values. Keys come out in alphabetical order, so a list lands before or after the header
 * depending on its name. Plain lists vanish when empty, whereas the lot table keeps its keys. The
 * lot tables have a writer of their own, which is held against the general message writer.
 */
#include "ipc/ReplyRecords.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace reply_records_test {

namespace {

// The fields are status code, timestamp and message in this order; the text below has them sorted
// by key, with the message first.
const ResponseHeader kHeader{"00", "2024-05-01T08:30:00", ""};
// It has no braces of its own, so a test can put other keys on either side of it.
const std::string kHeaderText =
    R"("header":{"response_message":"","response_timestamp":"2024-05-01T08:30:00","status_code":"00"})";

// An empty list drops its key altogether; it is not written as an empty array.
TEST(ReplyRecordsTest, EmptyListGivesTheHeaderAlone) {
  EXPECT_EQ(get_eg_state_response_Schema::ToText({kHeader, {}}), "{" + kHeaderText + "}");
  EXPECT_EQ(get_all_workcenter_list_response_Schema::ToText({kHeader, {}}), "{" + kHeaderText + "}");
  EXPECT_EQ(get_eq_list_response_Schema::ToText({kHeader, {}}), "{" + kHeaderText + "}");
}

TEST(ReplyRecordsTest, ListsOfTextsAndOfRowsShareAKey) {
  EXPECT_EQ(get_all_workcenter_list_response_Schema::ToText({kHeader, {"WC1", "WC2"}}),
            "{" + kHeaderText + R"(,"workcenter_list":["WC1","WC2"]})");
  // The same key holds plain texts in one reply and objects in another, so a reader has to know
  // which command was answered.
  EXPECT_EQ(get_workcenter_of_eg_response_Schema::ToText({kHeader, {WorkcenterEgEntry{"WC1", "G1"}}}),
            "{" + kHeaderText + R"(,"workcenter_list":[{"eg_name":"G1","workcenter":"WC1"}]})");
  // The counts in this row are texts and come out in quotes, unlike the rank of a dispatch rule
  // further down.
  EXPECT_EQ(get_eg_state_response_Schema::ToText({kHeader, {EgState{"G", "T", "1", "2", "25"}}}),
            R"({"eg_state":[{"eq_group":"G","number_of_active_tool":"2","queue_lot_count":"1",)"
            R"("queue_wafer_count":"25","snapshot_time":"T"}],)" +
                kHeaderText + "}");
  EXPECT_EQ(get_next_ready_dispatch_time_response_Schema::ToText({kHeader, {EqValueEntry{"E", "T"}}}),
            "{" + kHeaderText + R"(,"value":[{"eq_name":"E","value":"T"}]})");
}

TEST(ReplyRecordsTest, CurrentSimulationTimeHasThreeKeys) {
  EXPECT_EQ(get_current_simulation_time_response_Schema::ToText({kHeader, "2024-01-02T00:00:00", "1"}),
            R"({"current_report_interval_period":"1","current_time":"2024-01-02T00:00:00",)" +
                kHeaderText + "}");
}

TEST(ReplyRecordsTest, QueueLotIsAlwaysWrittenWithAllItsKeys) {
  const nlohmann::json empty = get_eq_queue_lot_list_response_Schema::ToJson({kHeader, QueueLot{}});
  ASSERT_TRUE(empty.contains("queue_lot_list"));
  const nlohmann::json& lots = empty["queue_lot_list"];
  EXPECT_EQ(lots.size(), QueueLot::kKeyCount);
  for (const auto& [key, column] : lots.items()) EXPECT_EQ(column, nlohmann::json::array()) << key;

  // Only four columns get a value. Each is written by itself, so merge_substep still comes out as
  // an empty array next to the filled ones.
  QueueLot one;
  one.lot_id_ = {7};
  one.lot_name_ = {"L7"};
  one.is_hold_ = {true};
  one.dispatching_score_ = {0.5};
  // The same table type stands under lot_list here and under queue_lot_list in the equipment
  // reply.
  const nlohmann::json filled = get_all_wip_response_Schema::ToJson({kHeader, one})["lot_list"];
  EXPECT_EQ(filled["lot_id"].dump(), "[7]");
  EXPECT_EQ(filled["lot_name"].dump(), R"(["L7"])");
  EXPECT_EQ(filled["is_hold"].dump(), "[true]");
  EXPECT_EQ(filled["dispatching_score"].dump(), "[0.5]");
  EXPECT_EQ(filled["merge_substep"].dump(), "[]");
}

// The lot tables are written straight, not through the JSON values: the
// text must be the one the message writer makes of ToJson, for every kind
// of value that can reach a column.
TEST(ReplyRecordsTest, LotTablesAreWrittenAsTheirJsonValues) {
  QueueLot lots;
  // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
  lots.lot_id_ = {0, -7, 2147483647, -2147483647 - 1};
  // An empty text, then the characters that JSON escapes (quote, backslash, control characters),
  // and a slash, which needs no escape.
  lots.lot_name_ = {"L1", "", "quote \" and \\ slash /", "tab\tnew\nline\x01"};
  // In turn: valid two-byte UTF-8, a lone Latin-1 byte, a three-byte sequence cut short, and a
  // valid four-byte character. The literals are split before "fer" because a hex escape would take
  // the f and e as further digits.
  lots.product_ = {"Pr\xc3\xbc" "fer", "Pr\xfc" "fer", "\xe2\x82", "\xf0\x9f\x98\x80"};
  lots.is_hold_ = {true, false, false, true};
  lots.remaining_cycle_time_mins_ = {0.0, -0.0, 1.0, 1.0 / 3.0};
  // JSON has no number for NaN or infinity, and the library writes null for them; the direct
  // writer has to do the same.
  lots.dispatching_score_ = {1e20, -1.5e-7, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
  lots.hold_duration_ = {123456789.25, 5e-324, -1e308, 0.1};
  // The empty table is run too, as it has no first element to put a separator after.
  for (const QueueLot& table : {QueueLot{}, lots}) {
    EXPECT_EQ(get_eq_queue_lot_list_response_Schema::ToText({kHeader, table}),
              message_writer::Text(get_eq_queue_lot_list_response_Schema::ToJson({kHeader, table})));
    EXPECT_EQ(get_all_wip_response_Schema::ToText({kHeader, table}),
              message_writer::Text(get_all_wip_response_Schema::ToJson({kHeader, table})));
    EXPECT_EQ(get_eg_processed_lot_list_response_Schema::ToText({kHeader, table}),
              message_writer::Text(get_eg_processed_lot_list_response_Schema::ToJson({kHeader, table})));
  }
}

TEST(ReplyRecordsTest, RowValuesKeepTheirTypes) {
  // 0.9f is a float, and its nearest double prints as 0.8999999761581421. The value is widened,
  // not rounded back to 0.9, and 2.0 keeps its fraction so that it still reads as a floating-point
  // number.
  EqUptimeRatio ratio{"1", "EQ1", 0.9f, 2.0f, "UD"};
  EXPECT_EQ(message_writer::Text(EqUptimeRatio::ToJson(ratio)),
            R"({"down_type":"UD","eq_name":"EQ1","id":"1","mttf":0.8999999761581421,"mttr":2.0})");
  WaferStartRow start{"3", "F", "L", "P", "PR", "S", 25, "D", -1};
  EXPECT_EQ(message_writer::Text(WaferStartRow::ToJson(start)),
            R"({"due_date":"D","fab":"F","id":"3","lot_id":"L","lot_size":25,"lot_type":"P",)"
            R"("priority":-1,"product":"PR","start_time":"S"})");
  // A row built from defaults still writes all 16 keys.
  EXPECT_EQ(get_eq_list_response_Schema::ToJson({kHeader, {EqInfo{}}})["eq_list"][0].size(), 16u);
  EXPECT_EQ(message_writer::Text(DispatchDecision::ToJson(DispatchDecision{5, "L", "S", "", 1, -1, 7.0})),
            R"({"batch_no":-1,"lot_id":5,"lot_name":"L","score":7.0,"sequence":1,"step":"S","sub_step":""})");
}

// A name from a table in another code page must not end the run: the
// invalid bytes become U+FFFD, valid UTF-8 passes unchanged.
TEST(ReplyRecordsTest, InvalidUtf8IsReplaced) {
  const std::string latin1 = "Pr\xfc" "fer";
  // The single bad byte becomes the three bytes EF BF BD, and the letters around it survive. The
  // second name has the same letter in valid UTF-8 and comes out byte for byte.
  EXPECT_EQ(get_all_workcenter_list_response_Schema::ToText({kHeader, {latin1, "Pr\xc3\xbc" "fer"}}),
            "{" + kHeaderText + R"(,"workcenter_list":["Pr)" "\xef\xbf\xbd" R"(fer","Pr)" "\xc3\xbc" R"(fer"]})");
}

TEST(ReplyRecordsTest, DispatchRulesAndParameters) {
  EXPECT_EQ(get_eq_dispatch_rule_response_Schema::ToText({kHeader, {}}), "{" + kHeaderText + "}");
  EXPECT_EQ(get_eq_dispatch_param_response_Schema::ToText({kHeader, {}}), "{" + kHeaderText + "}");
  // The rows keep the order they were given in, and rank is a number while eq_id is a text.
  EXPECT_EQ(get_eq_dispatch_rule_response_Schema::ToText(
                {kHeader, {EqDispatchRule{"7", "EQ1", "RankCR", 1}, EqDispatchRule{"7", "EQ1", "FIFODispatch", 2}}}),
            R"({"eq_dispatch_rule":[{"dispatch_rule":"RankCR","eq_id":"7","eq_name":"EQ1","rank":1},)"
            R"({"dispatch_rule":"FIFODispatch","eq_id":"7","eq_name":"EQ1","rank":2}],)" +
                kHeaderText + "}");
  EXPECT_EQ(get_eq_dispatch_param_response_Schema::ToText({kHeader, {DispatchParam{"EQ1", "FOO", "P1", "10"}}}),
            R"({"eq_dispatch_param":[{"param_name":"P1","param_value":"10","target_name":"EQ1",)"
            R"("target_type":"FOO"}],)" +
                kHeaderText + "}");
}

}  // namespace

}  // namespace reply_records_test
