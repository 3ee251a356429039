/*
 * Pins down the text form of a ResponseHeader in both directions. Headers are written with ToText
 * and compared with literal JSON or with the message writer's output, then JSON texts are read
 * back with FromText. A text that can't be read must raise a MessageReadError with the expected
 * id, while a readable one is judged by IsSuccess.
 */
#include "ipc/ResponseHeader.h"

#include <gtest/gtest.h>

#include <string>

#include "ipc/MessageReadError.h"
#include "ipc/MessageWriter.h"
#include "platform/TimeText.h"

namespace response_header_test {

namespace {

TEST(ResponseHeaderTest, AcknowledgementIsThreeSortedStrings) {
  const ResponseHeader ack{"00", "2024-05-01T08:30:00", ""};
  // The keys come out in alphabetical order, although the initialiser above gives status,
  // timestamp and message in that order.
  EXPECT_EQ(ResponseHeader::ToText(ack),
            R"({"response_message":"","response_timestamp":"2024-05-01T08:30:00","status_code":"00"})");
  const ResponseHeader made = MakeResponseHeader("done");
  EXPECT_EQ(made.status_code_, "00");
  EXPECT_EQ(made.response_message_, "done");
  // Only the form of the generated time is checked: it must parse, and its formatted text must
  // have 19 characters, as 2024-05-01T08:30:00 has.
  EXPECT_EQ(FormatTimeLocal(ParseTimeLocal(made.response_timestamp_)).size(), 19u);
}

// The header is written by hand: whatever its texts hold, it must read as
// the message writer writes the same object.
TEST(ResponseHeaderTest, WritesEveryTextAsTheMessageWriterDoes) {
  const std::string messages[] = {
      "", "plain", "say \"no\"", "back\\slash", "line\nend", "tab\there", "\x01",
      "Gr\xc3\xbc\xc3\x9f", "bad \xff byte", "cut \xc3", "\x7f"};
  for (const std::string& message : messages) {
    const ResponseHeader header{"01", "2024-05-01T08:30:00", message};
    EXPECT_EQ(ResponseHeader::ToText(header),
              message_writer::Text(ResponseHeader::ToJson(header)))
        << message;
  }
}

TEST(ResponseHeaderTest, ReadsTheAgentsAnswer) {
  struct Case {
    const char* text;
    int error;  // -1: read
    bool success;
  };
  // Only the exact text "00" counts as success; "0" and " 00" are read without error but are no
  // success.
  const Case cases[] = {
      {R"({"status_code":"00","response_timestamp":"2024-05-01T08:30:00","response_message":""})", -1, true},
      {R"({"status_code":"01","response_timestamp":"2024-05-01T08:30:00","response_message":"no"})", -1, false},
      {R"({"status_code":"0","response_timestamp":"2024-05-01T08:30:00","response_message":""})", -1, false},
      {R"({"status_code":" 00","response_timestamp":"2024-05-01T08:30:00","response_message":""})", -1, false},
      {R"({"status_code":"00"})", 302, false},
      {R"({"status_code":"00","response_timestamp":"2024-05-01T08:30:00"})", 403, false},
      {R"({"status_code":0,"response_timestamp":"2024-05-01T08:30:00","response_message":""})", 302, false},
      {R"({"status_code":"00","response_timestamp":"08:30","response_message":""})", 0, false},
      {R"(not json)", 101, false},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    try {
      const ResponseHeader header = ResponseHeader::FromText(c.text);
      EXPECT_EQ(c.error, -1) << c.text;
      EXPECT_EQ(header.IsSuccess(), c.success) << c.text;
    } catch (const MessageReadError& e) {
      // A readable case that throws fails here as well, since its expected id is -1.
      EXPECT_EQ(e.id(), c.error) << c.text;
    }
    testing::internal::GetCapturedStdout();
  }
}

}  // namespace

}  // namespace response_header_test
