#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include "platform/FilePath.h"

namespace platform {

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

bool DynamicLibrary::Open(const std::string& path, std::string* error) {
  Close();
  if (path.empty()) {
    if (error != nullptr) *error = "no file named";
    return false;
  }
  // dlopen searches the library path for a name without a slash; a plug-in
  // is only ever taken from the file named, so such a name is made relative
  // to the working directory.
  const std::string exact = path.find('/') == std::string::npos ? "./" + path : path;
  ::dlerror();  // clears an older reason
  handle_ = ::dlopen(exact.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr && error != nullptr) {
    const char* reason = ::dlerror();
    *error = reason != nullptr ? reason : "unknown reason";
  }
  return handle_ != nullptr;
}

void DynamicLibrary::Close() {
  if (handle_ != nullptr) ::dlclose(handle_);
  handle_ = nullptr;
}

void* DynamicLibrary::Find(const char* symbol) const {
  if (handle_ == nullptr || symbol == nullptr) return nullptr;
  return ::dlsym(handle_, symbol);
}

std::string resolvePluginPath(const std::string& modelFolder, const std::string& configured) {
  if (configured.empty() || configured.front() == '/' || modelFolder.empty()) return configured;
  return joinPath(modelFolder, configured);
}

}  // namespace platform
