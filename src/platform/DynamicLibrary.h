#pragma once
// A shared library loaded at run time (the dispatch plug-in). Loaded with
// every symbol bound at once and kept private to this handle, so a plug-in's
// symbols never resolve another library's; closed with the handle.
#include <string>

namespace platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary() { Close(); }
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

  // Loads the file at path exactly (never through the library search path);
  // false when it cannot be loaded, with the loader's reason in *error when
  // error is given. Closes what the handle held before.
  bool Open(const std::string& path, std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  // The address of the exported symbol with this (mangled) name; null when
  // the library is not open or does not export it.
  void* Find(const char* symbol) const;

 private:
  void* handle_ = nullptr;
};

// A plug-in path as configured: an absolute path is kept, a relative one is
// taken inside the model folder.
std::string resolvePluginPath(const std::string& modelFolder, const std::string& configured);

}  // namespace platform
