/*
 * Reads typed values out of a parsed message, running each read inside ReadKey with the key
 * concerned. Numbers are checked against the target's range before conversion, because the
 * library's get converts without a check. The Strict readers use at(), which fails on a missing
 * key; the others use operator[], which inserts a null for it.
 */
#include "ipc/MessageReader.h"

#include <cmath>
#include <limits>

#include "ipc/JsonParser.h"
#include "kernel/Console.h"
#include "platform/TimeText.h"

namespace message_reader {

namespace {

using nlohmann::json;

[[noreturn]] void doesNotFit(const json& value, const char* field, const char* key) {
  throw MessageReadError(MessageReadError::kValueError,
                         "number " + value.dump() + " does not fit a " + field, key);
}

// Whether the value, once the library truncates it towards zero, lies in
// [low, high]. Values other than numbers are left to the library's error.
bool fitsIntegerRange(const json& value, int64_t low, int64_t high) {
  // Must come before the next test, which is also true for unsigned values; read as int64_t, one
  // above 2^63 - 1 would turn negative.
  if (value.is_number_unsigned()) return value.get<uint64_t>() <= static_cast<uint64_t>(high);
  if (value.is_number_integer()) {
    const int64_t v = value.get<int64_t>();
    return v >= low && v <= high;
  }
  if (value.is_number_float()) {
    const double v = value.get<double>();
    // Allows for the truncation: for int32_t, 2147483647.9 passes and becomes 2147483647, while
    // 2147483648.0 is refused.
    return v > static_cast<double>(low) - 1.0 && v < static_cast<double>(high) + 1.0;
  }
  return true;
}

int64_t readTime(const std::string& text, const std::string& key, int64_t (*parse)(std::string)) {
  try {
    return parse(text);
  } catch (const TimeTextError& e) {
    consoleWrite(std::string(e.what()) + "\n");
    throw MessageReadError(MessageReadError::kValueError, e.what(), key);
  }
}

}  // namespace

json Parse(const std::string& text) {
  return ReadKey("", [&] { return ParseJson(text); });
}

std::string StrictText(json& object, const char* key) {
  return ReadKey(key, [&] { return object.at(key).get<std::string>(); });
}

std::string Text(json& object, const char* key) {
  // A missing key becomes null here, so it fails as a wrong type (302), not as a missing key
  // (403).
  return ReadKey(key, [&] { return object[key].get<std::string>(); });
}

std::vector<std::string> TextList(json& object, const char* key) {
  return ReadKey(key, [&] {
    std::vector<std::string> texts;
    // A missing or null list has nothing to iterate and gives an empty vector.
    for (const json& element : object[key]) texts.push_back(element.get<std::string>());
    return texts;
  });
}

int32_t Int32(json& object, const char* key) {
  return ReadKey(key, [&] {
    const json& value = object[key];
    if (!fitsIntegerRange(value, std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max())) {
      doesNotFit(value, "32-bit integer", key);
    }
    return value.get<int32_t>();
  });
}

float Float(json& object, const char* key) {
  return ReadKey(key, [&] {
    const json& value = object[key];
    // Integers skip the check: even the largest uint64_t, about 1.8e19, is far below the float
    // maximum of about 3.4e38.
    if (value.is_number_float() &&
        std::fabs(value.get<double>()) > static_cast<double>(std::numeric_limits<float>::max())) {
      doesNotFit(value, "32-bit floating-point number", key);
    }
    return value.get<float>();
  });
}

double Double(json& object, const char* key) {
  return ReadKey(key, [&] { return object[key].get<double>(); });
}

double StrictSeconds(json& object, const char* key) {
  return ReadKey(key, [&] {
    const json& value = object.at(key);
    // The double is what the caller truncates, so the double is checked: the
    // integer 9223372036854775807 becomes 2^63 as a double and does not fit.
    const double seconds = value.get<double>();
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    // Half open, since -2^63 fits an int64_t and 2^63 does not; the negated form refuses NaN as
    // well.
    if (!(seconds >= -kLimit && seconds < kLimit)) doesNotFit(value, "64-bit count of seconds", key);
    return seconds;
  });
}

int64_t LocalTime(const std::string& text, const std::string& key) {
  return readTime(text, key, &ParseTimeLocal);
}

int64_t UtcTime(const std::string& text, const std::string& key) {
  return readTime(text, key, &ParseTimeUtc);
}

}  // namespace message_reader
