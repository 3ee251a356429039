#pragma once
// One CSV file of a statistics collector: its output switch, its header and
// its buffer of pending rows.
//
//   StatOutputFile file(modelFolder, "stat_lot.csv", 5000);
//   file.SetOutput(switches.IsOn(...));
//   file.WriteHeader("LotId,LotName,...");      // truncates; a run starts every file afresh
//   file.AddCell(IntToString(id)); file.AddCell(name); file.EndRow();
//   file.Flush();                               // at each period end and at the end of the run
//
// Cells are joined by "," and rows end with "\n"; nothing is quoted, so a
// cell holding a comma shifts its row. Rows collect in memory and are
// appended to the file in one write: at Flush, and at once when the pending
// rows reach the row limit or the buffer reaches FLUSH_BYTES. When the writes
// happen does not change the file's bytes.
//
// The largest files of a run (the lot events, the recipe rows per tool) take
// hundreds of writes: the file stays open for appending from one write to
// the next, and each write goes to the system whole, in one call.
//
// While the output is off nothing is buffered and the file is never created
// or touched. A file that cannot be opened prints one "Trace Management" line
// naming it; the rows of that write are lost, the run goes on.
//
// Used by one thread at a time: the simulation thread while the model is
// built and in the end report, the statistics thread during the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

class StatOutputFile {
 public:
  // A buffer this large is written out at once, whatever its row count.
  static constexpr size_t FLUSH_BYTES = size_t{8} << 20;

  // The file is folder/fileName. rowLimit 0: no row limit, only the byte
  // limit and Flush write.
  StatOutputFile(const std::string& folder, const std::string& fileName, int32_t rowLimit = 0);
  StatOutputFile(const StatOutputFile&) = delete;
  StatOutputFile& operator=(const StatOutputFile&) = delete;
  ~StatOutputFile();

  void SetOutput(bool on) { output_on_ = on; }
  bool IsOutputOn() const { return output_on_; }
  const std::string& GetPath() const { return path_; }

  // Replaces the file with the header line (the column names joined by ",";
  // the line end is added). Rows still pending are dropped: the header starts
  // the file. headerCounts: the header counts as a row towards the row limit
  // of the first write.
  void WriteHeader(std::string_view columns, bool headerCounts = false);

  // Builds a row cell by cell; EndRow closes it and may write the buffer out.
  void AddCell(std::string_view text) {
    if (!output_on_) return;
    if (row_open_) Put(",");
    Put(text);
    row_open_ = true;
  }
  void EndRow();
  // One whole row, the cells already joined by ","; the line end is added.
  void AppendRow(std::string_view cells);
  // A piece of a row as it goes into the file, separators and (endsRow) the
  // line end included; the pieces of a row follow one another with nothing
  // in between.
  void AppendRowText(std::string_view text, bool endsRow) {
    if (!output_on_) return;
    Put(text);
    if (endsRow)
      RowEnded();
    else
      row_open_ = true;
  }

  // For a writer that builds a row in place (StatRowWriter): the end of the
  // buffer, where the row goes, with room for at least used + room
  // characters. The used characters already written there are kept when the
  // buffer moves. Nothing else may use the file until RowWritten.
  char* RowSpace(size_t used, size_t room) {
    if (capacity_ - size_ < used + room) Grow(size_ + used + room);
    return data_ + size_;
  }
  // The row written at RowSpace is complete: its length, the line end
  // included. While the output is off it is dropped.
  void RowWritten(size_t length) {
    if (!output_on_) return;
    size_ += length;
    RowEnded();
  }

  // Appends the buffer to the file and empties it. Writing a row that is
  // still open in two pieces gives the same bytes.
  void Flush();

  // Rows ended since the last write.
  int32_t PendingRows() const { return pending_rows_; }
  std::string_view GetBuffer() const { return std::string_view(data_, size_); }

  // Writes the text to the file at path, replacing it (append false) or at its
  // end. False, after one "Trace Management" line naming the path, when the
  // file cannot be opened or written.
  static bool WriteText(const std::string& path, std::string_view text, bool append);

 private:
  void RowEnded();
  // Appends to the kept file, opening it first when it is not open.
  void Append(std::string_view text);
  void Close();
  void Put(std::string_view text) {
    if (capacity_ - size_ < text.size()) Grow(size_ + text.size());
    // An empty view may carry no address at all.
    if (!text.empty()) std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
  }
  // Room for at least total characters, keeping those written past size_
  // up to the old capacity.
  void Grow(size_t total);

  std::string path_;
  std::FILE* appending_ = nullptr;  // open for appending while writes succeed
  // The pending rows, data_[0, size_). The buffer keeps its size from one
  // write to the next, as a string would.
  std::unique_ptr<char[]> storage_;
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  int32_t row_limit_;
  int32_t pending_rows_ = 0;
  bool output_on_ = false;
  bool row_open_ = false;
};
