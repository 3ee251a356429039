/*
 * Gathers CSV rows in memory and writes them out as one file per instant. AddRow flushes only when
 * a later time comes in, so the last instant stays in the buffer until Flush is called.
 */
#include "stats/TraceFolderWriter.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/FilePath.h"
#include "platform/TimeZone.h"
#include "stats/StatOutputFile.h"

void TraceFolderWriter::SetModelFolder(const std::string& modelFolder) {
  folder_path_ = platform::joinPath(modelFolder, folder_name_);
}

void TraceFolderWriter::AddRow(int64_t time, std::initializer_list<std::string_view> cells,
                               std::initializer_list<std::string_view> header) {
  if (time < 0) return;
  // Must come before the new time is stored, because Flush names the file after buffer_time_.
  if (!buffer_.empty() && time > buffer_time_) Flush();
  if (buffer_.empty()) {
    buffer_time_ = time;
    if (header.size() != 0) {
      // The pieces are joined with nothing between them, so they must bring their own commas.
      for (std::string_view piece : header) buffer_ += piece;
      buffer_ += '\n';
    }
  }
  bool first = true;
  for (std::string_view cell : cells) {
    if (!first) buffer_ += ',';
    buffer_ += cell;
    first = false;
  }
  buffer_ += '\n';
}

void TraceFolderWriter::Flush() {
  if (buffer_.empty()) return;
  std::error_code ignored;  // a folder that cannot be made shows as a file that cannot be written
  std::filesystem::create_directories(folder_path_, ignored);
  StatOutputFile::WriteText(platform::joinPath(folder_path_, FileNameOf(buffer_time_)), buffer_,
                            false);
  buffer_.clear();
}

std::string TraceFolderWriter::FileNameOf(int64_t time) {
  platform::CalendarTime t;
  // A time that cannot be turned into a calendar date still gets a file name, its plain number.
  if (!platform::utcCalendarOf(time, t)) return std::to_string(time);
  char name[64];
  std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d-%02d-%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return name;
}

void TraceFolderWriter::Reset() {
  buffer_.clear();
  buffer_time_ = 0;
}
