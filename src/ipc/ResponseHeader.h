#pragma once
// The header of every reply and the acknowledgement of a command, and the
// agent's answer to every message the simulator sends: {"status_code",
// "response_timestamp", "response_message"}. "00" is success and nothing
// else is.
#include <string>

#include <nlohmann/json_fwd.hpp>

struct ResponseHeader {
  std::string status_code_;
  std::string response_timestamp_;  // local wall-clock time text
  std::string response_message_;

  bool IsSuccess() const { return status_code_ == "00"; }

  static nlohmann::json ToJson(const ResponseHeader& header);
  // The header alone as one object: the acknowledgement.
  static std::string ToText(const ResponseHeader& header);
  // The agent's answer: "status_code" and "response_message" by strict
  // access, "response_timestamp" by lenient access and checked as a local
  // time text (kept as received). Throws MessageReadError.
  static ResponseHeader FromText(std::string text);
};

// Status "00", the wall clock as a local time text, and the message.
ResponseHeader MakeResponseHeader(std::string message);
