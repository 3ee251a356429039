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
// rows reach the row limit or FLUSH_BYTES. When the writes happen does not
// change the file's bytes.
//
// The buffer is a block of the file's own, not a string: a row or a cell
// lands in it with one size check and one copy. The block holds a part and
// a row or two past it, and grows only for a row longer than that.
//
// A write hands the system its rows in parts of WRITE_BYTES, each as soon
// as it is full: a buffer that small is still in the cache when the next
// row lands in it and when the system copies it out, where one of a
// megabyte or more came back from memory both times. The largest files of
// a run (the lot events, the recipe rows per tool) take thousands of
// parts: the file stays open for appending from one to the next. A part
// ends where the file reaches a multiple of WRITE_BYTES, in the middle of
// a row as a rule, and the rest waits for the next part: the page cache
// takes whole aligned blocks at a quarter less system time than the same
// bytes at shifting offsets. Only the end of a write (Flush) leaves the
// file at a row's end between two boundaries.
//
// While the output is off nothing is buffered and the file is never created
// or touched. A file whose header the run has not written (one without a
// header line) is emptied by the run's first write: rows never follow those
// of an earlier run in the folder. A file that cannot be opened prints one
// "Trace Management" line naming it per write; the rows of that write are
// lost, the run goes on.
//
// Used by one thread at a time: the simulation thread while the model is
// built and in the end report, the statistics thread during the run.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

class StatOutputFile {
 public:
  // A write this large ends at once, whatever its row count.
  static constexpr size_t FLUSH_BYTES = size_t{8} << 20;
  // The size of the parts a write goes out in.
  static constexpr size_t WRITE_BYTES = size_t{64} << 10;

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
    char* at = Room(text.size() + 1);
    if (row_open_) *at++ = ',';
    // An empty view may carry no address at all.
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    size_ = static_cast<size_t>(at - data_.get()) + text.size();
    row_open_ = true;
  }
  void EndRow();
  // One whole row, the cells already joined by ","; the line end is added.
  void AppendRow(std::string_view cells);
  // A piece of a row as it goes into the file, separators and (endsRow) the
  // line end included; the pieces of a row follow one another with nothing
  // in between. For a writer that builds rows on its own (StatRowWriter).
  void AppendRowText(std::string_view text, bool endsRow) {
    if (!output_on_) return;
    if (!text.empty()) std::memcpy(Room(text.size()), text.data(), text.size());
    size_ += text.size();
    if (endsRow)
      RowEnded();
    else
      row_open_ = true;
  }

  // A row written in place (StatRowCursor): room for bytes characters past
  // the pending rows, where the row's cells go straight away. Nothing is
  // pending until RowWritten counts the row in, so the file's bytes are
  // those of the rows before it until then. The output is on and no row
  // is open cell by cell.
  char* OpenRow(size_t bytes) {
    assert(output_on_ && !row_open_);
    return Room(bytes);
  }
  // Room for bytes characters past at, a point in the row written in place:
  // the block may move, the row's characters before at with it. Returns
  // where at is now.
  char* RoomPast(char* at, size_t bytes);
  // The row written in place ends at end, its line end included.
  void RowWritten(const char* end) {
    size_ = static_cast<size_t>(end - data_.get());
    RowEnded();
  }

  // Appends the rest of the write to the file and empties the buffer.
  // Writing a row that is still open in two pieces gives the same bytes.
  void Flush();
  // Flush, and for a file without a header that nothing was written to
  // yet, create it empty (emptying what an earlier run left): a file the
  // output writes at every period end then exists after the first one,
  // whether or not it had rows.
  void FlushCreating();

  // Rows ended since the last write.
  int32_t PendingRows() const { return pending_rows_; }
  // What the buffer holds: the write's text not yet handed to the system.
  std::string_view GetBuffer() const { return std::string_view(data_.get(), size_); }

  // Writes the text to the file at path, replacing it (append false) or at its
  // end. False, after one "Trace Management" line naming the path, when the
  // file cannot be opened or written.
  static bool WriteText(const std::string& path, std::string_view text, bool append);

 private:
  // Room for bytes more characters at the buffer's end.
  char* Room(size_t bytes) {
    if (capacity_ - size_ < bytes) [[unlikely]]
      Grow(size_, bytes);
    return data_.get() + size_;
  }
  // Room for bytes characters past the first used ones, which keep their place.
  void Grow(size_t used, size_t bytes);
  void RowEnded() {
    row_open_ = false;
    ++pending_rows_;
    if ((row_limit_ > 0 && pending_rows_ >= row_limit_) || parts_bytes_ + size_ >= FLUSH_BYTES)
        [[unlikely]]
      Flush();
    else if (size_ >= part_end_) [[unlikely]]
      WritePart();
  }
  // Hands the buffer, up to the last multiple of WRITE_BYTES that it
  // reaches in the file, to the file as a part of the write, unless a part
  // of it failed already: then the rest of its rows are lost with it. What
  // lies past that point stays in the buffer, at its start.
  void WritePart();
  // Where the next part ends in the buffer, for a file of fileBytes bytes:
  // at the file's next multiple of WRITE_BYTES, or the one after when that
  // is too near for a part of its own.
  static size_t PartEnd(uint64_t fileBytes) {
    const size_t toBoundary = WRITE_BYTES - static_cast<size_t>(fileBytes % WRITE_BYTES);
    return toBoundary < WRITE_BYTES / 8 ? toBoundary + WRITE_BYTES : toBoundary;
  }
  // Opens the kept file for appending unless it is open (emptied first when
  // the run has not started it) and notes its size; false when it cannot.
  bool Open();
  // Appends to the kept file, opening it first when it is not open; false,
  // the file closed, when that fails.
  bool Append(std::string_view text);
  void Close();

  std::string path_;
  std::FILE* appending_ = nullptr;  // open for appending while writes succeed
  bool started_ = false;  // this run has emptied the file (header or first write)
  std::unique_ptr<char[]> data_;  // the buffer: size_ characters held of capacity_
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t parts_bytes_ = 0;  // of the write, handed out in parts so far
  // The file's size as this object last wrote it (while it is open for
  // appending) and where in the buffer the next part ends.
  uint64_t file_bytes_ = 0;
  size_t part_end_ = WRITE_BYTES;
  int32_t row_limit_;
  int32_t pending_rows_ = 0;
  bool part_failed_ = false;  // a part of the write could not be written
  bool output_on_ = false;
  bool row_open_ = false;
};
