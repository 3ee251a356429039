/*
 * Joins text and key into the what() message: "bad" with key "events" reads bad (key "events").
 */
#include "ipc/MessageReadError.h"

#include <utility>

namespace {
std::string describe(const std::string& text, const std::string& key) {
  return key.empty() ? text : text + " (key \"" + key + "\")";
}
}  // namespace

// The base is initialised first, so describe reads both strings before they are moved.
MessageReadError::MessageReadError(int id, std::string text, std::string key)
    : std::runtime_error(describe(text, key)), id_(id), text_(std::move(text)), key_(std::move(key)) {}
