#pragma once
// Why a message from the agent could not be read: the JSON library's error
// id and text, and the key being read when it failed ("parameters",
// "events[2].simu_event_name"; empty for the text as a whole). The server
// answers it with status "01" and this text, and goes on serving.
#include <stdexcept>
#include <string>

class MessageReadError : public std::runtime_error {
 public:
  // Ids of the library: 101 parse error, 302 wrong type, 304 at() on a
  // non-object, 305 operator[] on a non-object, 403 missing key, 406 a
  // number beyond the double range. 0: a value the library would take but
  // that does not fit its field, or a malformed time text.
  static constexpr int kValueError = 0;

  MessageReadError(int id, std::string text, std::string key);

  int id() const { return id_; }
  // The library's text (or ours, for id 0), without the key.
  const std::string& text() const { return text_; }
  const std::string& key() const { return key_; }

 private:
  int id_;
  std::string text_;
  std::string key_;
};
