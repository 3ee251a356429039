/*
 * Turns a lot table into JSON along two paths, both fed by QueueLot::ForEachKey. One builds a
 * library object key by key; the other appends text through a sorted column list, whose writers
 * pick an AppendValue overload by element type. Both must give the same result, so a change to how
 * one treats a value belongs in the other too.
 */
#include "ipc/QueueLotJson.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

#include <nlohmann/json.hpp>

#include "factory/QueueLot.h"
#include "ipc/MessageWriter.h"

nlohmann::json QueueLotJson(const QueueLot& lots) {
  nlohmann::json object = nlohmann::json::object();
  QueueLot::ForEachKey([&](const char* key, auto member) { object[key] = lots.*member; });
  return object;
}

namespace {

void AppendValue(std::string& out, int value) {
  // A 32-bit int takes at most 11 characters, as in -2147483648, so the conversion cannot run out
  // of room.
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
}

void AppendValue(std::string& out, double value) {
  // The library's own shortest form ("1.0", "1e+20"); not-finite is null.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char digits[64];
  const char* end = nlohmann::detail::to_chars(digits, digits + sizeof(digits), value);
  out.append(digits, static_cast<size_t>(end - digits));
}

void AppendValue(std::string& out, bool value) { out += value ? "true" : "false"; }

void AppendValue(std::string& out, const std::string& text) {
  message_writer::AppendString(out, text);
}

template <class Value>
void AppendArray(std::string& out, const std::vector<Value>& values) {
  out += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    // For a vector of bool, const_reference is plain bool, so the cast leads flags to the bool
    // overload; for strings it is a reference and copies nothing.
    AppendValue(out, static_cast<typename std::vector<Value>::const_reference>(values[i]));
  }
  out += ']';
}

struct Column {
  const char* key;
  std::function<void(std::string&, const QueueLot&)> write;
};

// The 46 columns in ascending byte order of their keys, made once.
const std::array<Column, QueueLot::kKeyCount>& SortedColumns() {
  static const std::array<Column, QueueLot::kKeyCount> columns = [] {
    std::array<Column, QueueLot::kKeyCount> made;
    size_t count = 0;
    // ForEachKey must yield exactly kKeyCount keys: one more would write past the array, one fewer
    // would leave a null key for strcmp.
    QueueLot::ForEachKey([&](const char* key, auto member) {
      made[count++] = Column{key, [member](std::string& out, const QueueLot& lots) {
                               AppendArray(out, lots.*member);
                             }};
    });
    std::sort(made.begin(), made.end(), [](const Column& a, const Column& b) {
      return std::strcmp(a.key, b.key) < 0;
    });
    return made;
  }();
  return columns;
}

}  // namespace

void AppendQueueLotText(std::string& out, const QueueLot& lots) {
  out += '{';
  bool first = true;
  for (const Column& column : SortedColumns()) {
    if (!first) out += ',';
    first = false;
    out += '"';
    // Keys go out unescaped, so none may hold a quote, backslash or control character.
    out += column.key;
    out += "\":";
    column.write(out, lots);
  }
  out += '}';
}
