#pragma once
// The one way every message from the agent is read: the envelope, every
// request record and every reply header use these calls, so that each key
// is read by the same rules and every failure is a MessageReadError naming
// the key.
//
// Access follows the library's two forms on purpose: "command_name" and the
// reply header's strict keys by at() (a non-object is error 304, a missing
// key 403); every other key by the non-const operator[], under which a
// missing key, a null row or a null value reads as null and fails its
// conversion with 302, and a row that is neither object nor null fails with
// 305. Reading a key therefore may add a null member to the parsed value;
// nothing reads a message twice from the same parsed value.
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/MessageReadError.h"

namespace message_reader {

// Runs read() and turns the library's error into a MessageReadError naming
// `key`; a MessageReadError from inside keeps its own key.
template <class Read>
auto ReadKey(const std::string& key, Read&& read) -> decltype(read()) {
  try {
    return read();
  } catch (const nlohmann::json::exception& e) {
    throw MessageReadError(e.id, e.what(), key);
  }
}

// The whole text as one JSON value, strictly: an empty text, trailing text
// or comments are parse error 101; a number beyond the double range 406.
nlohmann::json Parse(const std::string& text);

// A text key by strict access (at).
std::string StrictText(nlohmann::json& object, const char* key);
// A text key by lenient access: the value must be a JSON string; numbers are
// not turned into text.
std::string Text(nlohmann::json& object, const char* key);
// A list of texts by lenient access: null or missing is empty, an array its
// elements, an object its member values in key order, any other value a
// list of that one value. Each element must be a JSON string.
std::vector<std::string> TextList(nlohmann::json& object, const char* key);
// Number fields. The library's conversions decide what a field takes: the
// 32-bit ones take integers, floating numbers (12.7 reads 12) and booleans
// (true reads 1), the double one refuses booleans with 302. A value that
// would not fit the field (a lot id of 1e12, a float of 1e39) is refused
// with id 0 instead of being cast.
int32_t Int32(nlohmann::json& object, const char* key);
float Float(nlohmann::json& object, const char* key);
double Double(nlohmann::json& object, const char* key);
// A length of time in seconds by strict access (at): any JSON number as a
// double, a boolean refused with 302; a value whose whole seconds do not fit
// a signed 64-bit count is refused with id 0, so that adding it to a time
// stays defined.
double StrictSeconds(nlohmann::json& object, const char* key);

// One field of a row record, read by its member's type with the calls above.
inline void ReadField(nlohmann::json& object, const char* key, std::string& field) {
  field = Text(object, key);
}
inline void ReadField(nlohmann::json& object, const char* key, std::vector<std::string>& field) {
  field = TextList(object, key);
}
inline void ReadField(nlohmann::json& object, const char* key, int32_t& field) {
  field = Int32(object, key);
}
inline void ReadField(nlohmann::json& object, const char* key, float& field) {
  field = Float(object, key);
}
inline void ReadField(nlohmann::json& object, const char* key, double& field) {
  field = Double(object, key);
}

// A row record with every key of Row::ForEachKey read, in field order.
template <class Row>
Row AllFields(nlohmann::json& object) {
  Row row;
  Row::ForEachKey([&](const char* key, auto member) { ReadField(object, key, row.*member); });
  return row;
}

// A row record with exactly `keys` read, in the order given, into the
// members that Row::ForEachKey names so; its other members keep their
// defaults and the row's other keys are never looked at, whatever they hold.
// A key that the record does not have is a fault of the caller
// (std::logic_error), never of the message.
template <class Row, size_t N>
Row Fields(nlohmann::json& object, const std::array<const char*, N>& keys) {
  Row row;
  for (const char* key : keys) {
    bool found = false;
    Row::ForEachKey([&](const char* name, auto member) {
      if (!found && std::string_view(name) == key) {
        ReadField(object, key, row.*member);
        found = true;
      }
    });
    if (!found) throw std::logic_error(std::string("row record has no key ") + key);
  }
  return row;
}

// A time text of the agent: the seconds it names, read as local standard
// time or as UTC (see ParseTimeLocal, ParseTimeUtc). A malformed text prints
// its line ("wrong format yyyy-mm-dd " or "wrong format hh:mm:ss") on
// standard output and is refused with id 0 naming `key`.
int64_t LocalTime(const std::string& text, const std::string& key);
int64_t UtcTime(const std::string& text, const std::string& key);

// The rows under `key`, iterated like TextList (null or missing: none; an
// object: its member values in key order; another single value: one row),
// each read by readRow(json& row) in order. A failure names the row:
// "events[2].simu_event_name".
template <class Row, class ReadRow>
std::vector<Row> Rows(nlohmann::json& object, const char* key, ReadRow&& readRow) {
  std::vector<Row> rows;
  nlohmann::json& list = ReadKey(key, [&]() -> nlohmann::json& { return object[key]; });
  size_t index = 0;
  for (nlohmann::json& row : list) {
    const std::string rowKey = std::string(key) + "[" + std::to_string(index) + "]";
    try {
      rows.push_back(readRow(row));
    } catch (const MessageReadError& e) {
      throw MessageReadError(e.id(), e.text(), e.key().empty() ? rowKey : rowKey + "." + e.key());
    } catch (const nlohmann::json::exception& e) {
      throw MessageReadError(e.id, e.what(), rowKey);
    }
    ++index;
  }
  return rows;
}

}  // namespace message_reader
