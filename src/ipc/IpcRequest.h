#pragma once
// The envelope that every request begins with, in both directions:
// "command_name", "request_timestamp" (a local wall-clock time text) and
// "parameters" (positional texts). Every request record of the channel
// derives from it and reads and writes these keys through it, first.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct IpcRequest {
  std::string command_name_;
  std::string request_timestamp_;
  std::vector<std::string> parameters_;

  // Reads the envelope of a whole request text (MessageReader's rules);
  // throws MessageReadError. Keys beyond the three are not read.
  static IpcRequest FromText(std::string text);
  // The object {"command_name", "parameters", "request_timestamp"}.
  static nlohmann::json ToJson(const IpcRequest& request);
  static std::string ToText(const IpcRequest& request);

  // The three keys of a parsed request, in this order: "command_name" by
  // strict access, then "request_timestamp", which must be a well-formed
  // local time text and is kept in its canonical form (2024-5-1T8:3:0 is
  // kept as 2024-05-01T08:03:00), then "parameters".
  static IpcRequest ReadEnvelope(nlohmann::json& message);
  // Sets the three keys on `message`.
  static void WriteEnvelope(const IpcRequest& request, nlohmann::json& message);
};
