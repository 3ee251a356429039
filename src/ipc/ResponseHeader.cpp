/*
 * Converts the status header to and from JSON and stamps new successful ones. ToJson and ToText
 * spell out the same three keys separately, so a change to one has to be made in the other.
 */
#include "ipc/ResponseHeader.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"
#include "platform/Clock.h"
#include "platform/TimeText.h"

nlohmann::json ResponseHeader::ToJson(const ResponseHeader& header) {
  return nlohmann::json{{"status_code", header.status_code_},
                        {"response_timestamp", header.response_timestamp_},
                        {"response_message", header.response_message_}};
}

std::string ResponseHeader::ToText(const ResponseHeader& header) {
  // Written straight, keys in ascending order as the writer orders them:
  // every reply and acknowledgement begins with it.
  std::string text = "{\"response_message\":";
  // The literals put no quotes around the values, so AppendString has to supply them.
  message_writer::AppendString(text, header.response_message_);
  text += ",\"response_timestamp\":";
  message_writer::AppendString(text, header.response_timestamp_);
  text += ",\"status_code\":";
  message_writer::AppendString(text, header.status_code_);
  text += '}';
  return text;
}

ResponseHeader ResponseHeader::FromText(std::string text) {
  nlohmann::json message = message_reader::Parse(text);
  ResponseHeader header;
  // The order of the reads decides which key the error names when several are bad.
  header.status_code_ = message_reader::StrictText(message, "status_code");
  header.response_timestamp_ = message_reader::Text(message, "response_timestamp");
  message_reader::LocalTime(header.response_timestamp_, "response_timestamp");
  header.response_message_ = message_reader::StrictText(message, "response_message");
  return header;
}

ResponseHeader MakeResponseHeader(std::string message) {
  // The values follow the member order of the struct; all three members are strings, so a swapped
  // pair would still compile.
  return ResponseHeader{"00", FormatTimeLocal(platform::wallClockSeconds()), std::move(message)};
}
