/*
 * Checks the request envelope in both directions, from message text to request object and back.
 * The reading tests run tables of texts through FromText and compare the fields, or the id, key
 * and text of the error thrown. The writing test fills a request by hand and compares the whole
 * text that ToText returns. Standard output is captured while bad texts are read, because a
 * malformed time text prints a line as well as throwing.
 */
#include "ipc/IpcRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/ScopedTimeZone.h"
#include "ipc/MessageReadError.h"

namespace ipc_request_test {

namespace {

using Texts = std::vector<std::string>;

TEST(IpcRequestTest, ReadsTheEnvelope) {
  // A zone without daylight saving: the stored text is then the text read,
  // in canonical form (daylight saving is never applied to a read text).
  ScopedTimeZone zone("XST-9:30");
  struct Case {
    const char* text;
    const char* timestamp;
    Texts parameters;
  };
  // Parameters come out as a flat list whatever their JSON form: missing or null gives an empty
  // list, a lone string gives one entry, and an object gives its values in key order, so
  // "b":"EQ2","a":"EQ1" reads as EQ1, EQ2.
  const Case cases[] = {
      {R"({"command_name":"get_eq_list","request_timestamp":"2024-05-01T08:30:00",
          "parameters":["EQ1","EQ2"]})",
       "2024-05-01T08:30:00", {"EQ1", "EQ2"}},
      {R"({"command_name":"get_eq_list","request_timestamp":"2024-05-01T08:30:00"})",
       "2024-05-01T08:30:00", {}},
      {R"({"command_name":"get_eq_list","request_timestamp":"2024-05-01T08:30:00","parameters":null})",
       "2024-05-01T08:30:00", {}},
      {R"({"command_name":"get_eq_list","request_timestamp":"2024-05-01T08:30:00","parameters":"EQ1"})",
       "2024-05-01T08:30:00", {"EQ1"}},
      {R"({"command_name":"get_eq_list","request_timestamp":"2024-05-01T08:30:00",
          "parameters":{"b":"EQ2","a":"EQ1"}})",
       "2024-05-01T08:30:00", {"EQ1", "EQ2"}},
      // Stored in canonical form; a zone designator or a fraction is dropped.
      {R"({"command_name":"get_eq_list","request_timestamp":"2024-5-1T8:3:0"})",
       "2024-05-01T08:03:00", {}},
      {R"({"command_name":"get_eq_list","request_timestamp":"2024-05-01T08:30:00Z"})",
       "2024-05-01T08:30:00", {}},
      {R"({"command_name":"get_eq_list","request_timestamp":"2024-05-01T08:30:00.75","extra":5})",
       "2024-05-01T08:30:00", {}},
  };
  for (const Case& c : cases) {
    const IpcRequest request = IpcRequest::FromText(c.text);
    EXPECT_EQ(request.command_name_, "get_eq_list") << c.text;
    EXPECT_EQ(request.request_timestamp_, c.timestamp) << c.text;
    EXPECT_EQ(request.parameters_, c.parameters) << c.text;
  }
}

// Each error keeps the library's id and text and names the key it failed on.
TEST(IpcRequestTest, RefusesBadEnvelopesNamingTheKey) {
  struct Case {
    const char* text;
    int id;
    const char* key;
    const char* library_text;  // a part of the library's text
  };
  // Id 0 marks a malformed time text; the other ids are the JSON library's. The key is empty when
  // the text fails to parse, before a key is looked up. A missing command_name is error 403, but a
  // missing request_timestamp reads as null and gives 302. The row with command_name 7 also lacks
  // a time stamp, yet the error names command_name, which shows that it is read first.
  const Case cases[] = {
      {"", 101, "", "parse error"},
      {R"({"command_name":"a"} x)", 101, "", "parse error"},
      {R"({"command_name":"a" /* c */})", 101, "", "parse error"},
      {R"({"command_name":"a","request_timestamp":"2024-05-01T08:30:00","parameters":[1e400]})",
       406, "", "number overflow"},
      {R"(["command_name"])", 304, "command_name", "cannot use at() with array"},
      {R"({"request_timestamp":"2024-05-01T08:30:00"})", 403, "command_name", "key 'command_name' not found"},
      {R"({"command_name":7})", 302, "command_name", "type must be string, but is number"},
      {R"({"command_name":"a"})", 302, "request_timestamp", "type must be string, but is null"},
      {R"({"command_name":"a","request_timestamp":"2024-05-01T08:30:00","parameters":["EQ1",5]})",
       302, "parameters", "type must be string, but is number"},
      {R"({"command_name":"a","request_timestamp":"2024/05/01T08:30:00"})", 0, "request_timestamp",
       "wrong format yyyy-mm-dd "},
      {R"({"command_name":"a","request_timestamp":"2024-05-01T08:30"})", 0, "request_timestamp",
       "wrong format hh:mm:ss"},
      {R"({"command_name":"a","request_timestamp":""})", 0, "request_timestamp",
       "wrong format yyyy-mm-dd "},
      {R"({"command_name":"a","request_timestamp":"2024-05-01"})", 0, "request_timestamp",
       "wrong format hh:mm:ss"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    try {
      // The result is dropped on purpose: the next line is reached when nothing was thrown, and
      // reports the text as wrongly accepted.
      IpcRequest::FromText(c.text);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const MessageReadError& e) {
      EXPECT_EQ(e.id(), c.id) << c.text;
      EXPECT_EQ(e.key(), c.key) << c.text;
      EXPECT_NE(e.text().find(c.library_text), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.library_text), std::string::npos) << e.what();
    }
    // The capture has to end in each round, as the framework allows one at a time. For id 0 the
    // table's text must be the complete printed line, including the blank after "yyyy-mm-dd"; for
    // other ids a fragment is enough.
    const std::string printed = testing::internal::GetCapturedStdout();
    // Only a malformed time text prints, its one line.
    EXPECT_EQ(printed, c.id == 0 ? std::string(c.library_text) + "\n" : "") << c.text;
  }
}

TEST(IpcRequestTest, WritesThreeSortedKeysCompactly) {
  IpcRequest request;
  request.command_name_ = "finished_kpi_send";
  request.request_timestamp_ = "2024-05-01T08:30:00";
  EXPECT_EQ(IpcRequest::ToText(request),
            R"({"command_name":"finished_kpi_send","parameters":[],"request_timestamp":"2024-05-01T08:30:00"})");
  // These are a real quote and a real newline, while the raw string below holds the two-character
  // escapes that must appear in the message.
  request.parameters_ = {"a b", "\"q\"\n"};
  EXPECT_EQ(IpcRequest::ToText(request),
            R"({"command_name":"finished_kpi_send","parameters":["a b","\"q\"\n"],"request_timestamp":"2024-05-01T08:30:00"})");
}

}  // namespace

}  // namespace ipc_request_test
