#include "ipc/MessageWriter.h"

namespace message_writer {

std::string Text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace message_writer
