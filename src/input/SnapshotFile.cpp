#include "input/SnapshotFile.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "model/ReaderUtil.h"
#include "platform/FilePath.h"

SnapshotFile::SnapshotFile(const std::string& folder, const char* name) {
  // The result is not needed: a folder that could not be made shows as a
  // file that cannot be opened.
  std::error_code ignored;
  std::filesystem::create_directory(folder, ignored);
  out_.open(platform::joinPath(folder, name), std::ios::binary | std::ios::trunc);
}

bool SnapshotFile::Close() {
  if (!out_.is_open()) return false;
  out_.close();
  return !out_.fail();
}

std::string SnapshotFile::Time(int64_t seconds) { return FormatDateTime(seconds); }

std::string SnapshotFile::Real(double value) {
  char text[400];  // "%f" of the largest double has 316 characters
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

std::string_view SnapshotFile::NameOrEmpty(const std::string& name) {
  return name == "DEFAULT_NO_VALUE" ? std::string_view() : std::string_view(name);
}
