#pragma once
// One trace folder ("trace_create", "trace_lotqueue", ...) inside the model
// folder: one CSV file per simulated instant, named after that instant in UTC
// as "%Y-%m-%d_%H-%M-%S" with no extension.
//
// Rows collect in a buffer whose buffer time is the time of its first row.
// The first row at a later time writes the buffer to the file of the buffer
// time (replacing it) and starts a new buffer. A row at an earlier time joins
// the current buffer, so a file holds one instant's rows and any that arrived
// late for it. Rows at negative times are dropped and change nothing.
//
// The folder is created when missing, on the first write. A file that cannot
// be written prints one "Trace Management" line; its rows are lost.
// Simulation thread only.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

class TraceFolderWriter {
 public:
  explicit TraceFolderWriter(std::string folderName) : folder_name_(std::move(folderName)) {}

  // Where the folder lies; until set, relative to the working directory.
  void SetModelFolder(const std::string& modelFolder);
  const std::string& GetFolderPath() const { return folder_path_; }

  // Adds one row: the cells joined by "," and "\n". When the row starts a
  // buffer, the header pieces (if any) are joined into a line of their own
  // in front of it.
  void AddRow(int64_t time, std::initializer_list<std::string_view> cells,
              std::initializer_list<std::string_view> header = {});

  // Writes the rows still buffered to their file and empties the buffer.
  void Flush();

  // The file name of a buffer time: 100 gives "1970-01-01_00-01-40".
  static std::string FileNameOf(int64_t time);

  const std::string& GetBuffer() const { return buffer_; }
  // Back to no rows and no buffer time; the folder stays.
  void Reset();

 private:
  std::string folder_name_;
  std::string folder_path_;
  std::string buffer_;
  int64_t buffer_time_ = 0;
};
