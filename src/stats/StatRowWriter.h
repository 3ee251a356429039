#pragma once
// Builds one row of a StatOutputFile in place, at the end of the file's
// buffer, so that a row of thirty-odd cells costs no append to the file per
// cell and no copy of the row as a whole, and numbers and times are
// formatted straight into place.
//
//   StatRowWriter row(file);          // the file's output is on, no row open
//   row.Int(id); row.Text(name); row.TimeIfSet(arrival); row.Fixed2(minutes);
//   row.End();
//
// The bytes are those AddCell and EndRow would give with the same texts. A
// writer writes one row; End must close it, and nothing else may use the
// file meanwhile. While the file's output is off the row is dropped at End.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "stats/StatOutputFile.h"

class StatRowWriter {
 public:
  explicit StatRowWriter(StatOutputFile& file)
      : file_(file), text_(file.RowSpace(0, ROOM)), room_(ROOM) {}
  StatRowWriter(const StatRowWriter&) = delete;
  StatRowWriter& operator=(const StatRowWriter&) = delete;

  void Text(std::string_view text) {
    char* at = Cell(text.size());
    // An empty view may carry no address at all.
    if (text.empty()) return;
    std::memcpy(at, text.data(), text.size());
    size_ += text.size();
  }
  // A text kept in a std::string, the usual case of a name: a short one is
  // moved in one copy of a fixed size. The string's own buffer holds at
  // least 16 characters (its capacity and the terminator), so the bytes
  // past the text are readable, and land where the next cell overwrites
  // them. (A template, so that literals and {} keep to the view.)
  template <class String>
    requires std::same_as<String, std::string>
  void Text(const String& text) {
    if (text.size() <= SHORT_TEXT && text.capacity() + 1 >= SHORT_TEXT) {
      std::memcpy(Cell(SHORT_TEXT), text.data(), SHORT_TEXT);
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
  // part of it.
  std::string_view Held() const { return std::string_view(text_, size_); }

 private:
  // Asked of the file at the start and whenever a cell needs more: rows are
  // seldom longer, and the check per cell stays one comparison.
  static constexpr size_t ROOM = 1024;
  static constexpr size_t SHORT_TEXT = 16;
  // Opens a cell with room for at least room characters after its separator.
  char* Cell(size_t room) {
    if (room_ - size_ < room + 1) Grow(room + 1);
    if (open_) text_[size_++] = ',';
    open_ = true;
    return text_ + size_;
  }
  void Grow(size_t room);
  // A text formatted the general way into the cell just opened.
  void Finish(std::string_view text);

  StatOutputFile& file_;
  char* text_;  // the row's start in the file's buffer
  size_t room_;  // characters the file holds from text_ on
  size_t size_ = 0;
  bool open_ = false;  // a cell was written: the next one needs its separator
  // The time last written the usual way in this row, and where its text
  // starts: a step's moments often fall on the same second (the end of
  // processing and of the unload, a start without a wait).
  bool has_last_time_ = false;
  int64_t last_time_ = 0;
  size_t last_time_at_ = 0;
};
