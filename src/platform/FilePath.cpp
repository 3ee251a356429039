/*
 * Joins paths as plain text without normalising them: "a" and "/b" give "a//b".
 */
#include "platform/FilePath.h"

namespace platform {

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  std::string path;
  // Exact final length, so the appends need no reallocation.
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder).append(1, '/').append(name);
  return path;
}

}  // namespace platform
