#include "ipc/MessageWriter.h"

#include <algorithm>

namespace message_writer {

std::string Text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AppendString(std::string& out, const std::string& text) {
  // Names are plain ASCII almost always; anything to escape or check as
  // UTF-8 goes through the writer itself.
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
  });
  if (!plain) {
    out += Text(nlohmann::json(text));
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

}  // namespace message_writer
