#pragma once
// The one way every message to the agent is written: compact (no white
// space), the keys of every object in ascending byte order (the library's
// default object type, never the insertion-ordered one), bytes above 127
// unchanged, and invalid UTF-8 replaced by U+FFFD instead of failing, so that
// a name from a table can never end the run.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace message_writer {

std::string Text(const nlohmann::json& value);
// Appends a text as Text(nlohmann::json(text)) writes it, without building
// the JSON value when there is nothing to escape or check.
void AppendString(std::string& out, const std::string& text);

// The JSON value of one row of a list: a record's object, or a plain text.
template <class Row>
nlohmann::json RowJson(const Row& row) {
  return Row::ToJson(row);
}
inline nlohmann::json RowJson(const std::string& text) { return text; }

// Appends each row, in order, to the array under `key`. The array is made by
// the first row: a message with no rows has no such key.
template <class Row>
void AppendRows(nlohmann::json& message, const char* key, const std::vector<Row>& rows) {
  for (const Row& row : rows) message[key].push_back(RowJson(row));
}

}  // namespace message_writer
