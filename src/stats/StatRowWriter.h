#pragma once
// Builds one row of a StatOutputFile in a small buffer of its own and hands
// it to the file in one piece, so that a row of thirty-odd cells costs one
// append to the file's buffer instead of one or more per cell, and numbers
// and times are formatted straight into place.
//
//   StatRowWriter row(file);          // the file's output is on, no row open
//   row.Int(id); row.Text(name); row.TimeIfSet(arrival); row.Fixed2(minutes);
//   row.End();
//
// The bytes are those AddCell and EndRow would give with the same texts. A
// row longer than the buffer goes to the file in pieces, which the file
// joins back together. A writer writes one row; End must close it.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "stats/StatOutputFile.h"

class StatRowWriter {
 public:
  explicit StatRowWriter(StatOutputFile& file) : file_(file) {}
  StatRowWriter(const StatRowWriter&) = delete;
  StatRowWriter& operator=(const StatRowWriter&) = delete;

  void Text(std::string_view text) {
    if (CAPACITY - size_ < text.size() + 1) {
      LongText(text);
      return;
    }
    char* at = Cell(0);
    // An empty view may carry no address at all.
    if (text.empty()) return;
    std::memcpy(at, text.data(), text.size());
    size_ += text.size();
  }
  // A text kept in a std::string, the usual case of a name: a short one is
  // moved in one copy of a fixed size. The string's own buffer holds at
  // least 16 characters (its capacity and the terminator), so the bytes
  // past the text are readable, and land where the next cell overwrites
  // them.
  // (A template, so that literals and {} keep to the view.)
  template <class String>
    requires std::same_as<String, std::string>
  void Text(const String& text) {
    if (text.size() <= SHORT_TEXT && text.capacity() + 1 >= SHORT_TEXT &&
        CAPACITY - size_ >= SHORT_TEXT + 1) {
      std::memcpy(Cell(0), text.data(), SHORT_TEXT);
      size_ += text.size();
      return;
    }
    Text(std::string_view(text));
  }
  void Int(int64_t value);
  // TimeToString's text, 0 included.
  void Time(int64_t time);
  // An empty cell while the time is unset (0).
  void TimeIfSet(int64_t time) {
    if (time == 0)
      Cell(0);
    else
      Time(time);
  }
  // DoubleToString's text.
  void Fixed2(double value);
  void End();

  // The row's text so far, separators included, for a caller that keeps a
  // part of it; complete only while Whole (no piece of the row has gone to
  // the file yet).
  std::string_view Held() const { return std::string_view(text_, size_); }
  bool Whole() const { return !spilled_; }

 private:
  static constexpr size_t CAPACITY = 1024;
  static constexpr size_t SHORT_TEXT = 16;
  // Opens a cell with room for at least room characters after its separator.
  char* Cell(size_t room) {
    if (CAPACITY - size_ < room + 1) Spill();
    if (open_) text_[size_++] = ',';
    open_ = true;
    return text_ + size_;
  }
  void Spill();
  // Text that may not fit: into the cell being written (newCell false) or a
  // new one, going to the file directly when the buffer cannot hold it.
  void LongText(std::string_view text, bool newCell = true);

  StatOutputFile& file_;
  size_t size_ = 0;
  bool open_ = false;  // a cell was written: the next one needs its separator
  bool spilled_ = false;  // a piece of the row went to the file
  // The time last written the usual way in this row, and where its text
  // starts in the buffer: a step's moments often fall on the same second
  // (the end of processing and of the unload, a start without a wait).
  bool has_last_time_ = false;
  int64_t last_time_ = 0;
  size_t last_time_at_ = 0;
  char text_[CAPACITY];
};
