#pragma once
// How the socket calls report why they failed: a reason text for a caller
// that asked for one.
#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

inline void setSocketError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// "<what>: <the system's text for errno>".
inline std::string socketErrnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace platform
