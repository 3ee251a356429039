#pragma once
// One file of a factory snapshot or WIP export, written into the snapshot's
// folder in the layout of the input table it stands for, so that a later run
// can name it in its configuration file.
//
// Opening makes the folder (one level: parent folders are not made, and an
// existing folder is fine) and truncates the file. Lines end in "\n"; cells
// are joined by "," and never quoted. Whether everything reached the disk is
// known only at Close, which the writers report to the command that asked
// for the snapshot, so that a file not written is never taken for success.
#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "input/TableRow.h"

class SnapshotFile {
 public:
  // The file names of the four snapshot files and of the WIP export.
  static constexpr const char* kSnapshotWip = "snapshot_wip.csv";
  static constexpr const char* kDownUnschedule = "down_unschedule.csv";
  static constexpr const char* kDownSchedule = "down_schedule.csv";
  static constexpr const char* kSnapshotEq = "snapshot_eq.csv";
  static constexpr const char* kWip = "wip.csv";

  // Makes the folder and opens folder/name for writing, truncated.
  SnapshotFile(const std::string& folder, const char* name);

  // The table's column names joined by ",", without a trailing comma.
  template <size_t N>
  void WriteHeader(const std::array<TableColumn, N>& columns) {
    for (size_t i = 0; i < N; ++i) {
      if (i != 0) out_ << ',';
      out_ << columns[i].name;
    }
    EndLine();
  }
  // Appends text to the current line.
  SnapshotFile& operator<<(std::string_view text) {
    out_ << text;
    return *this;
  }
  SnapshotFile& operator<<(char c) {
    out_ << c;
    return *this;
  }
  // Ends the line and flushes it.
  void EndLine() { out_ << '\n' << std::flush; }

  // Closes the file; true when it was opened and every line was written.
  bool Close();

  // "%d/%m/%Y %H:%M:%S" of the time in UTC, the form the readers parse.
  static std::string Time(int64_t seconds);
  // "%f": six decimals.
  static std::string Real(double value);
  // An empty cell for the model's placeholder name "DEFAULT_NO_VALUE".
  static std::string_view NameOrEmpty(const std::string& name);

 private:
  std::ofstream out_;
};
