/*
 * Feeds request texts to the FromText readers of the request records and checks what they keep and
 * what they refuse. Request and DecisionRow build the text, Read turns it into a record and then
 * back into JSON, and the tests run tables of such cases through one common function type.
 * Accepted requests are compared as written JSON, so that 7 and 7.0 differ. Refused ones must
 * throw MessageReadError with an error id and the path of the failing key. The last test covers
 * the envelope that comes with the payload.
 */
#include "ipc/RequestRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipc/MessageReadError.h"
#include "ipc/MessageWriter.h"
#include "ipc/register_eq_for_dispatch_request_Schema.h"
#include "ipc/set_eq_dispatch_decision_request_Schema.h"
#include "ipc/set_lot_dispatching_score_request_Schema.h"

namespace request_records_test {

namespace {

using nlohmann::json;

template <class Row>
json RowsJson(const std::vector<Row>& rows) {
  // Starting from an array matters for an empty list: it gives [], where a default json value
  // would give null.
  json list = json::array();
  // Row::ToJson writes the fields a request did not supply as well, so the cases can see that
  // unread keys kept their defaults.
  for (const Row& row : rows) list.push_back(Row::ToJson(row));
  return list;
}

// What a record read from `text` holds beyond its envelope, as JSON: the
// rows of a row-list record, the names of register_eq_for_dispatch, or
// {"decision_list", "eq_name", "max_callback_time"} of the decision records.
template <class Record>
json Read(const std::string& text) {
  // A refused text throws here and the exception passes on to the test, so nothing below ever sees
  // a half-read record.
  const Record record = Record::FromText(text);
  // The records do not share their members, so the choice has to be made at compile time: with a
  // plain if, every branch would have to compile for every record.
  if constexpr (std::is_same_v<Record, register_eq_for_dispatch_request_Schema>) {
    return record.eq_list_;
  } else if constexpr (std::is_same_v<Record, set_eq_dispatch_decision_request_Schema>) {
    // Each inner pair starts with a text, and the library takes such a list of pairs as an object.
    // The decision rows go through RowsJson and keep the order in which they were read.
    return {{"decision_list", RowsJson(record.decision_list_)},
            {"eq_name", record.eq_name_},
            {"max_callback_time", record.max_callback_time_}};
  } else if constexpr (std::is_same_v<Record, set_lot_dispatching_score_request_Schema>) {
    return {{"decision_list", RowsJson(record.decision_list_)},
            {"max_callback_time", record.max_callback_time_}};
  } else {
    return RowsJson(record.rows_);
  }
}

using Reader = json (*)(const std::string&);

// Each constant is Read made for one record type. Since all have the same signature, a single case
// table can mix requests of different commands.
const Reader kEvents = &Read<register_simu_pause_event_request_Schema>;
const Reader kUptime = &Read<change_eq_uptime_ratio_request_Schema>;
const Reader kEfficiency = &Read<change_eq_efficiency_request_Schema>;
const Reader kWaferStart = &Read<change_wafer_start_request_Schema>;
const Reader kDedication = &Read<change_recipe_dedication_request_Schema>;
const Reader kEgProductGroup = &Read<get_eg_product_group_state_request_Schema>;
const Reader kRegister = &Read<register_eq_for_dispatch_request_Schema>;
const Reader kDecision = &Read<set_eq_dispatch_decision_request_Schema>;
const Reader kScore = &Read<set_lot_dispatching_score_request_Schema>;
const Reader kChangeRule = &Read<change_dispatch_rule_request_Schema>;
const Reader kAddRule = &Read<add_eq_dispatch_rule_request_Schema>;
const Reader kRemoveRule = &Read<remove_eq_dispatch_rule_request_Schema>;
const Reader kSetParam = &Read<set_eq_dispatch_param_request_Schema>;
const Reader kGetParam = &Read<get_eq_dispatch_param_request_Schema>;

// A request with a valid envelope and `payload` (members of the top object,
// without braces) after it.
std::string Request(const std::string& payload) {
  // The closing brace is left off so that the payload can follow as further members of the same
  // object.
  std::string text = R"({"command_name":"c","request_timestamp":"2024-05-01T08:30:00")";
  // The comma is added only when there is a payload, because JSON allows none before a closing
  // brace.
  if (!payload.empty()) text += "," + payload;
  return text + "}";
}

// One decision row with every key; `changes` (members, without braces)
// replace or remove keys: "sequence":"3" or "-score".
std::string DecisionRow(const std::string& changes = "") {
  // The row is complete and valid, so a case that changes one key fails, if it does, because of
  // that key alone.
  json row = {{"lot_id", 5},      {"lot_name", "L5"}, {"step", "S1"}, {"sub_step", ""},
              {"sequence", 1},    {"batch_no", -1},   {"score", 0.5}};
  if (!changes.empty() && changes[0] == '-') {
    // Dropping the first character leaves the key: "-score" erases score.
    row.erase(changes.substr(1));
  } else if (!changes.empty()) {
    // The braces turn the members into an object, and update overwrites keys that exist and adds
    // those that do not. This is how a case gets an unknown key such as "extra" into the row.
    row.update(json::parse("{" + changes + "}"));
  }
  return row.dump();
}

TEST(RequestRecordsTest, ReadsExactlyTheKeysOfEachRecord) {
  // One accepted request. The pointer picks the part to compare, for example
  // "/decision_list/0/lot_id", and an empty pointer takes everything Read returned. The expected
  // value is JSON text, which also fixes the kind of number.
  struct Case {
    Reader read;
    std::string payload;
    const char* pointer;  // into what the record holds
    const char* expected;
  };
  // The leading comma lets this tail follow directly after the closing bracket of a decision list.
  const std::string wait = R"(,"eq_name":"EQ1","max_callback_time":600)";
  // The four rows are, as sequence and lot id, (2,5), (1,9), (1,4) and (1,4). Sorting would put
  // lot 4 first and removing duplicates would leave three rows, so either would show in the checks
  // after the loop.
  const std::string unsorted = R"("decision_list":[)" + DecisionRow(R"("sequence":2,"lot_id":5)") +
                               "," + DecisionRow(R"("sequence":1,"lot_id":9)") + "," +
                               DecisionRow(R"("sequence":1,"lot_id":4)") + "," +
                               DecisionRow(R"("sequence":1,"lot_id":4)") + "]" + wait;
  // The cases fix how far a value may be bent. Integer fields cut towards zero: lot_id 12.7 reads
  // as 12 and -12.7 as -12, and a rank of 2.9 as 2. A boolean passes as 1 or 0 in the integer and
  // uptime fields, so mttf true reads as 1.0. An absent or null list reads as an empty one.
  // Unknown keys are ignored, and a known key that this command does not use may even have the
  // wrong type, like lot_size "x" for a wafer start, which stays 0.
  const Case cases[] = {
      // Subscriptions: "params" read like the envelope's parameters.
      {kEvents, R"("events":[{"simu_event_name":"fixed_interval_event","params":["30"]}])", "",
       R"([{"params":["30"],"simu_event_name":"fixed_interval_event"}])"},
      {kEvents, R"("events":[{"simu_event_name":"end_report_period_event","other":{}}])", "/0/params",
       "[]"},
      {kEvents, R"("events":[{"simu_event_name":"e","params":null}])", "/0/params", "[]"},
      {kEvents, "", "", "[]"},
      {kEvents, R"("events":null)", "", "[]"},
      // Numbers of the factory rows take any number or a boolean.
      {kUptime,
       R"("change_eq_uptime_ratio":[{"id":"1","eq_name":"E","mttf":0.5,"mttr":30,"down_type":"UD"}])",
       "", R"([{"down_type":"UD","eq_name":"E","id":"1","mttf":0.5,"mttr":30.0}])"},
      {kUptime,
       R"("change_eq_uptime_ratio":[{"id":"1","eq_name":"E","mttf":true,"mttr":false,"down_type":""}])",
       "/0", R"({"down_type":"","eq_name":"E","id":"1","mttf":1.0,"mttr":0.0})"},
      {kEfficiency, R"("change_eq_efficiency":[{"name":"E1","eq_id":"7","efficiency":1.25,"x":[]}])",
       "", R"([{"efficiency":1.25,"eq_id":"7","name":"E1"}])"},
      // Keys a record does not read are never looked at and stay default.
      {kWaferStart,
       R"("change_wafer_start":[{"id":"3","fab":"F","product":"P","lot_size":"x","priority":null,)"
       R"("start_time":"2024-01-01T00:00:00","due_date":"2024-02-01T00:00:00"}])",
       "/0",
       R"({"due_date":"2024-02-01T00:00:00","fab":"","id":"3","lot_id":"","lot_size":0,)"
       R"("lot_type":"","priority":0,"product":"P","start_time":"2024-01-01T00:00:00"})"},
      {kDedication,
       R"("change_dedi":[{"eq_group":"G","product":"P","recipe":"R","dedi_type":"W","eq_name":7}])",
       "/0",
       R"({"dedi_type":"W","endtime":"","eq_group":"G","eq_name":"","id":"","product":"P",)"
       R"("recipe":"R","route":"","stage":"","starttime":""})"},
      {kEgProductGroup,
       R"("eg_product_group_list":[{"product_group":"PG","eq_group":"G"},{"eq_group":"H","product_group":"PG"}])",
       "", R"([{"eq_group":"G","product_group":"PG"},{"eq_group":"H","product_group":"PG"}])"},
      {kEgProductGroup, "", "", "[]"},
      // Dispatch decisions: rows in the order of the request, duplicates kept.
      {kDecision, R"("decision_list":[)" + DecisionRow() + "]" + wait, "",
       R"({"decision_list":[{"batch_no":-1,"lot_id":5,"lot_name":"L5","score":0.5,"sequence":1,)"
       R"("step":"S1","sub_step":""}],"eq_name":"EQ1","max_callback_time":600.0})"},
      {kDecision, R"("decision_list":[)" + DecisionRow(R"("lot_id":12.7)") + "]" + wait,
       "/decision_list/0/lot_id", "12"},
      {kDecision, R"("decision_list":[)" + DecisionRow(R"("lot_id":-12.7)") + "]" + wait,
       "/decision_list/0/lot_id", "-12"},
      {kDecision, R"("decision_list":[)" + DecisionRow(R"("batch_no":true)") + "]" + wait,
       "/decision_list/0/batch_no", "1"},
      {kDecision, R"("decision_list":[)" + DecisionRow(R"("sequence":-2147483648)") + "]" + wait,
       "/decision_list/0/sequence", "-2147483648"},
      {kDecision, R"("decision_list":[)" + DecisionRow(R"("score":7,"extra":"x")") + "]" + wait,
       "/decision_list/0/score", "7.0"},
      {kDecision, R"("decision_list":null,"eq_name":"EQ1","max_callback_time":90.9)", "",
       R"({"decision_list":[],"eq_name":"EQ1","max_callback_time":90.9})"},
      {kDecision, R"("eq_name":"EQ1","max_callback_time":9.2e18)", "/max_callback_time", "9.2e+18"},
      {kDecision, R"("eq_name":"EQ1","max_callback_time":-600)", "/max_callback_time", "-600.0"},
      // The largest double below 2^63, and -2^63.
      {kDecision, R"("eq_name":"EQ1","max_callback_time":9223372036854774784)", "/max_callback_time",
       "9.223372036854775e+18"},
      {kDecision, R"("eq_name":"EQ1","max_callback_time":-9223372036854775808)", "/max_callback_time",
       "-9.223372036854776e+18"},
      {kScore, R"("decision_list":[)" + DecisionRow(R"("score":-1.5)") + R"(],"max_callback_time":0)",
       "", R"({"decision_list":[{"batch_no":-1,"lot_id":5,"lot_name":"L5","score":-1.5,"sequence":1,)"
           R"("step":"S1","sub_step":""}],"max_callback_time":0.0})"},
      {kRegister, R"("eq_list":["EQ1","EQ2"])", "", R"(["EQ1","EQ2"])"},
      {kRegister, "", "", "[]"},
      // Rules: rank like the other 32-bit numbers; change_dispatch_rule
      // leaves it unread.
      {kAddRule, R"("eq_dispatch_rule":[{"eq_id":"3","eq_name":"EQ1","dispatch_rule":"RankCR","rank":2}])",
       "", R"([{"dispatch_rule":"RankCR","eq_id":"3","eq_name":"EQ1","rank":2}])"},
      {kAddRule, R"("eq_dispatch_rule":[{"eq_id":"3","eq_name":"EQ1","dispatch_rule":"R","rank":2.9}])",
       "/0/rank", "2"},
      {kRemoveRule, R"("eq_dispatch_rule":[{"eq_id":"3","eq_name":"EQ1","dispatch_rule":"R","rank":true}])",
       "/0/rank", "1"},
      {kChangeRule, R"("eq_dispatch_rule":[{"eq_id":"","eq_name":"EQ1","dispatch_rule":"RankCR"},)"
                    R"({"eq_id":"","eq_name":"EQ1","dispatch_rule":"RankDueDate","rank":"2"}])",
       "", R"([{"dispatch_rule":"RankCR","eq_id":"","eq_name":"EQ1","rank":0},)"
           R"({"dispatch_rule":"RankDueDate","eq_id":"","eq_name":"EQ1","rank":0}])"},
      // Parameters: texts only; a query reads the target alone.
      {kSetParam,
       R"("eq_dispatch_param":[{"target_name":"EQ1","target_type":"EQUIPMENT","param_name":"P1","param_value":"10"}])",
       "", R"([{"param_name":"P1","param_value":"10","target_name":"EQ1","target_type":"EQUIPMENT"}])"},
      {kGetParam, R"("eq_dispatch_param":[{"target_name":"EQ1","target_type":"FOO","param_value":5}])",
       "", R"([{"param_name":"","param_value":"","target_name":"EQ1","target_type":"FOO"}])"},
      {kGetParam, R"("eq_dispatch_param":null)", "", "[]"},
  };
  for (const Case& c : cases) {
    const std::string text = Request(c.payload);
    // The exception is caught for each case, so one refused request is reported with its text and
    // the rest of the table still runs.
    try {
      const json read = c.read(text);
      EXPECT_EQ(message_writer::Text(read.at(json::json_pointer(c.pointer))), c.expected) << text;
    } catch (const MessageReadError& e) {
      ADD_FAILURE() << "refused " << text << ": " << e.what();
    }
  }
  // Reading neither sorts nor removes duplicates.
  const json rows = kDecision(Request(unsorted))["decision_list"];
  // This is fatal because the lines below index up to rows[3].
  ASSERT_EQ(rows.size(), 4u);
  // The row with sequence 2 is still first, as in the request, although the three after it have
  // sequence 1.
  EXPECT_EQ(rows[0]["lot_id"], 5);
  EXPECT_EQ(rows[1]["lot_id"], 9);
  // The two rows are equal in every key, so neither was taken for a repeat and dropped.
  EXPECT_EQ(rows[2], rows[3]);
}

// A refused request names the key that failed, with the row's place, and the
// library's error id: the whole record is refused, the rows before the bad
// one included.
TEST(RequestRecordsTest, RefusesBadRequestsNamingTheKey) {
  // One request that must be refused, with the id and the key path the exception has to carry.
  struct Case {
    Reader read;
    std::string payload;
    // 302 is the library's wrong-type error, 305 its error for looking up a key in something that
    // is not an object, and 403 its error for a missing key. The cases with 0 are all numbers
    // outside the range of their field, such as 1e39 for mttr or 3e9 for lot_id.
    int id;
    // A key inside a row is given with its list and its index from zero, as in
    // "decision_list[1].score"; a key of the top object stands alone.
    const char* key;
  };
  const std::string wait = R"(,"eq_name":"EQ1","max_callback_time":600)";
  // This is a valid list without the tail, so that a case can spoil eq_name or max_callback_time
  // and be sure the rows are not the cause.
  const std::string oneRow = R"("decision_list":[)" + DecisionRow() + "]";
  // Where several things are wrong, the first one read is named: bad parameters win over bad rows,
  // and a bad row wins over a missing eq_name. A key missing from a row gives 302, just like a
  // wrong type, while a missing eq_name or max_callback_time gives 403. A single text in place of
  // the events list is treated as its row 0 and gives 305. Booleans are refused for score and
  // max_callback_time, although the integer fields take them. max_callback_time may be -2^63 but
  // has to stay below 2^63.
  const Case cases[] = {
      // The envelope is read first, its parameters included.
      {kUptime, R"("parameters":[5],"change_eq_uptime_ratio":["x"])", 302, "parameters"},
      {kEvents, R"("events":[{"simu_event_name":5}])", 302, "events[0].simu_event_name"},
      {kEvents, R"("events":[{"params":["30"]}])", 302, "events[0].simu_event_name"},
      {kEvents, R"("events":"fixed_interval_event")", 305, "events[0].simu_event_name"},
      {kEvents, R"("events":[{"simu_event_name":"e","params":["30",30]}])", 302, "events[0].params"},
      {kUptime, R"("change_eq_uptime_ratio":[{"id":"1","eq_name":"E","mttf":"10","mttr":1,"down_type":""}])",
       302, "change_eq_uptime_ratio[0].mttf"},
      {kUptime, R"("change_eq_uptime_ratio":[{"id":"1","eq_name":"E","mttf":1,"mttr":1e39,"down_type":""}])",
       0, "change_eq_uptime_ratio[0].mttr"},
      {kUptime, R"("change_eq_uptime_ratio":[{"id":1,"eq_name":"E","mttf":1,"mttr":1,"down_type":""}])",
       302, "change_eq_uptime_ratio[0].id"},
      {kEfficiency, R"("change_eq_efficiency":[{"name":"E1","efficiency":1}])", 302,
       "change_eq_efficiency[0].eq_id"},
      {kEfficiency, R"("change_eq_efficiency":[{"name":"E1","eq_id":"1","efficiency":-3.5e38}])", 0,
       "change_eq_efficiency[0].efficiency"},
      {kWaferStart, R"("change_wafer_start":[{"id":"3","product":"P","start_time":5,"due_date":""}])", 302,
       "change_wafer_start[0].start_time"},
      {kDedication, R"("change_dedi":[{"eq_group":"G","product":"P","recipe":"R"}])", 302,
       "change_dedi[0].dedi_type"},
      {kEgProductGroup, R"("eg_product_group_list":[{"product_group":"PG"},null])", 302,
       "eg_product_group_list[0].eq_group"},
      // Decisions: every row key is needed by both commands; the strict keys
      // come after the rows.
      {kDecision, oneRow + R"(,"max_callback_time":600)", 403, "eq_name"},
      {kDecision, oneRow + R"(,"eq_name":5,"max_callback_time":600)", 302, "eq_name"},
      {kDecision, oneRow + R"(,"eq_name":"EQ1")", 403, "max_callback_time"},
      {kDecision, oneRow + R"(,"eq_name":"EQ1","max_callback_time":true)", 302, "max_callback_time"},
      {kDecision, oneRow + R"(,"eq_name":"EQ1","max_callback_time":"600")", 302, "max_callback_time"},
      {kDecision, oneRow + R"(,"eq_name":"EQ1","max_callback_time":null)", 302, "max_callback_time"},
      {kDecision, oneRow + R"(,"eq_name":"EQ1","max_callback_time":1e19)", 0, "max_callback_time"},
      {kDecision, oneRow + R"(,"eq_name":"EQ1","max_callback_time":-1e19)", 0, "max_callback_time"},
      // Both read as 2^63 or below -2^63 once they are doubles.
      {kDecision, oneRow + R"(,"eq_name":"EQ1","max_callback_time":9223372036854775807)", 0,
       "max_callback_time"},
      {kDecision, oneRow + R"(,"eq_name":"EQ1","max_callback_time":-9223372036854777856)", 0,
       "max_callback_time"},
      {kDecision, R"("decision_list":["x"])", 305, "decision_list[0].lot_id"},
      {kDecision, R"("decision_list":[null])" + wait, 302, "decision_list[0].lot_id"},
      {kDecision, R"("decision_list":[)" + DecisionRow() + "," + DecisionRow("-score") + "]" + wait, 302,
       "decision_list[1].score"},
      {kDecision, R"("decision_list":[)" + DecisionRow("-step") + "]" + wait, 302,
       "decision_list[0].step"},
      {kDecision, R"("decision_list":[)" + DecisionRow(R"("sequence":"3")") + "]" + wait, 302,
       "decision_list[0].sequence"},
      {kDecision, R"("decision_list":[)" + DecisionRow(R"("score":true)") + "]" + wait, 302,
       "decision_list[0].score"},
      {kDecision, R"("decision_list":[)" + DecisionRow(R"("lot_id":3e9)") + "]" + wait, 0,
       "decision_list[0].lot_id"},
      {kDecision, R"("decision_list":[)" + DecisionRow(R"("batch_no":-2147483649)") + "]" + wait, 0,
       "decision_list[0].batch_no"},
      {kScore, oneRow, 403, "max_callback_time"},
      {kScore, R"("decision_list":[)" + DecisionRow("-score") + R"(],"max_callback_time":0)", 302,
       "decision_list[0].score"},
      {kScore, R"("decision_list":[)" + DecisionRow("-sequence") + R"(],"max_callback_time":0)", 302,
       "decision_list[0].sequence"},
      {kRegister, R"("eq_list":[5])", 302, "eq_list"},
      {kRegister, R"("eq_list":["EQ1",null])", 302, "eq_list"},
      // Rules and parameters.
      {kAddRule, R"("eq_dispatch_rule":[{"eq_id":"3","eq_name":"EQ1","dispatch_rule":"R","rank":"2"}])", 302,
       "eq_dispatch_rule[0].rank"},
      {kAddRule, R"("eq_dispatch_rule":[{"eq_id":"3","eq_name":"EQ1","dispatch_rule":"R"}])", 302,
       "eq_dispatch_rule[0].rank"},
      {kRemoveRule, R"("eq_dispatch_rule":[{"eq_id":"3","eq_name":"EQ1","dispatch_rule":"R"}])", 302,
       "eq_dispatch_rule[0].rank"},
      {kAddRule, R"("eq_dispatch_rule":[{"eq_id":"3","eq_name":"EQ1","dispatch_rule":"R","rank":2147483648}])",
       0, "eq_dispatch_rule[0].rank"},
      {kChangeRule, R"("eq_dispatch_rule":[{"eq_id":3,"eq_name":"EQ1","dispatch_rule":"R"}])", 302,
       "eq_dispatch_rule[0].eq_id"},
      {kSetParam,
       R"("eq_dispatch_param":[{"target_name":"EQ1","target_type":"EQUIPMENT","param_name":"P1","param_value":5}])",
       302, "eq_dispatch_param[0].param_value"},
      {kGetParam, R"("eq_dispatch_param":[{"target_name":"EQ1"}])", 302, "eq_dispatch_param[0].target_type"},
  };
  for (const Case& c : cases) {
    const std::string text = Request(c.payload);
    try {
      // The result is dropped, as only the exception counts. The next line is reached only when
      // the request was accepted by mistake, and it records a failure without ending the loop.
      c.read(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const MessageReadError& e) {
      // Id and key are checked separately, because a request may fail with the right kind of error
      // at the wrong place.
      EXPECT_EQ(e.id(), c.id) << text << ": " << e.what();
      EXPECT_EQ(e.key(), c.key) << text << ": " << e.what();
    }
  }
}

// The library's own text travels with the key, ready for the error reply.
TEST(RequestRecordsTest, ErrorTextsAreTheLibrarysPlusTheKey) {
  // Here the case holds the whole text instead of a payload, since the first two have no valid
  // envelope and cannot be built with Request.
  struct Case {
    Reader read;
    std::string text;
    int id;
    // A part of the message that must occur, or null where only the id is compared.
    const char* what;
  };
  // Empty input is a parse error, 101. The second text lacks command_name and also has a bad
  // event, yet 403 is expected and not the 305 of the event, because the envelope is read first.
  // The other cases show the form of the message: the library's sentence, then the failing key in
  // parentheses with its place in the list.
  const Case cases[] = {
      {kEvents, "", 101, nullptr},
      {kEvents, R"({"request_timestamp":"2024-05-01T08:30:00","events":["x"]})", 403, nullptr},
      {kDecision, Request(R"("max_callback_time":1)"), 403, "key 'eq_name' not found (key \"eq_name\")"},
      {kScore, Request(R"("decision_list":[)" + DecisionRow(R"("score":false)") + R"(],"max_callback_time":1)"),
       302, "type must be number, but is boolean (key \"decision_list[0].score\")"},
      {kEvents, Request(R"("events":[5])"), 305,
       "cannot use operator[] with a string argument with number (key \"events[0].simu_event_name\")"},
  };
  for (const Case& c : cases) {
    try {
      c.read(c.text);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const MessageReadError& e) {
      EXPECT_EQ(e.id(), c.id) << c.text;
      if (c.what != nullptr) {
        // The text is searched for instead of compared whole, so whatever the library puts in
        // front of its sentence does not matter.
        EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
      }
    }
  }
}

// The envelope comes with the payload, parameters included, although no
// handler of these commands uses them.
TEST(RequestRecordsTest, KeepsTheEnvelope) {
  // The text has no eq_dispatch_param key at all, and the record is still accepted with an empty
  // row list.
  const auto request = set_eq_dispatch_param_request_Schema::FromText(
      R"({"command_name":"set_eq_dispatch_param","request_timestamp":"2024-05-01T08:30:00",)"
      R"("parameters":["a"]})");
  EXPECT_EQ(request.command_name_, "set_eq_dispatch_param");
  // 19 is the length of the timestamp 2024-05-01T08:30:00, which shows that it was kept whole.
  EXPECT_EQ(request.request_timestamp_.size(), 19u);
  EXPECT_EQ(request.parameters_, std::vector<std::string>{"a"});
  EXPECT_TRUE(request.rows_.empty());
  // The parameters are a bare text here instead of a list. It reads as a list of one, so "p"
  // becomes {"p"}. The decision list is left out, which is allowed, while eq_name and
  // max_callback_time have to be there.
  const auto decision = set_eq_dispatch_decision_request_Schema::FromText(
      R"({"command_name":"set_eq_dispatch_decision","request_timestamp":"2024-05-01T08:30:00",)"
      R"("parameters":"p","eq_name":"EQ1","max_callback_time":1})");
  EXPECT_EQ(decision.command_name_, "set_eq_dispatch_decision");
  EXPECT_EQ(decision.parameters_, std::vector<std::string>{"p"});
}

}  // namespace

}  // namespace request_records_test
