#pragma once
// A statistics CSV file that rolls over to a new number as it grows:
// folder/stem_N.csv, N from 0. A file is closed for rows once its line
// count passes ROLL_LINES; the row that passes it starts stem_N+1.csv, which
// begins with the header line.
//
//   NumberedStatFile file(modelFolder, "stat_workcenter");
//   file.SetOutput(true);
//   file.WriteHeader("PeriodNumber,...");   // replaces stem_0.csv; counts as a line
//   file.AppendRow("0,01/01/2024 00:00:00,...");
//   file.Flush();                          // at each period end and at the end of the run
//
// The line count of a file counts the header of file 0 and every row after
// it; in a later file it counts neither the header nor the row that opened
// it. So file 0 holds 1,000,000 lines and each later file 1,000,002 before
// the next one starts.
//
// Rows collect in memory and are written in one open: at Flush, once
// WRITE_ROWS rows wait, or once the buffer reaches StatOutputFile::FLUSH_BYTES.
// The roll-over is decided per row as it is added, so when the writes happen
// never changes which file a row lands in nor the files' bytes.
//
// While the output is off nothing is buffered or counted and no file is
// touched. A file that cannot be written prints one "Trace Management" line
// naming it; the rows of that write are lost, the run goes on.
//
// Used by one thread at a time.
#include <cstdint>
#include <string>
#include <string_view>

class NumberedStatFile {
 public:
  static constexpr int32_t ROLL_LINES = 1000000;
  static constexpr int32_t WRITE_ROWS = 5000;

  NumberedStatFile(const std::string& folder, const std::string& stem);
  NumberedStatFile(const NumberedStatFile&) = delete;
  NumberedStatFile& operator=(const NumberedStatFile&) = delete;

  void SetOutput(bool on) { output_on_ = on; }
  bool IsOutputOn() const { return output_on_; }

  // Keeps the header for later files and replaces the current file with it
  // (after any rows still waiting, which belong to no file yet).
  void WriteHeader(std::string_view columns);
  // One row, the cells already joined by ","; the line end is added.
  void AppendRow(std::string_view cells);
  // Writes the waiting rows to the current file; no open when none wait.
  void Flush();

  // folder/stem_N.csv.
  std::string GetPath(int32_t number) const;
  int32_t GetFileNumber() const { return file_number_; }
  int32_t GetLineCount() const { return line_count_; }
  int32_t PendingRows() const { return pending_rows_; }
  // Files opened for writing so far (headers included).
  int64_t GetOpenCount() const { return open_count_; }

 private:
  void Write(std::string_view text, bool append);

  std::string folder_;
  std::string stem_;
  std::string header_;  // with its line end
  std::string buffer_;
  int32_t line_count_ = 0;
  int32_t file_number_ = 0;
  int32_t pending_rows_ = 0;
  int64_t open_count_ = 0;
  bool output_on_ = false;
};
