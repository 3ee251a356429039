#pragma once
// A fresh empty folder under the system's temporary folder, one per test,
// removed again when the test ends.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

class ScratchFolder {
 public:
  ScratchFolder() {
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("zm_stats_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string Path() const { return path_.string(); }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(path_ / relative); }
  // The file's bytes; empty when it does not exist.
  std::string Read(const std::string& relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The names of the files in a sub-folder, sorted.
  std::string List(const std::string& relative) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_ / relative))
      names.insert(entry.path().filename().string());
    std::string joined;
    for (const std::string& name : names) joined += name + ";";
    return joined;
  }

 private:
  std::filesystem::path path_;
};
