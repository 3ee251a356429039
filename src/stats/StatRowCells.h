#pragma once
// A statistics row built into one text, cell by cell, that remembers where
// each cell starts: the KPI records take their values from the row's own
// text instead of formatting them again, and a row costs no text per cell.
//
//   std::string text;                  // kept by the caller from row to row
//   StatRowCells<56> row(text);        // appends to text
//   row.Int(n); row.Time(t); row.Fixed2(x); row.Text(name); row.End();
//   kpi.name = row.Cell(3);
//
// The numbers and times read as IntToString, TimeToString and DoubleToString
// give them. At most MaxCells cells. The row reaches text when it is closed
// (End, Close, or the end of the object's life), not cell by cell.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "stats/StatUtil.h"

template <size_t MaxCells>
class StatRowCells {
 public:
  explicit StatRowCells(std::string& text) : text_(text), flushed_(text.size()) {}
  StatRowCells(const StatRowCells&) = delete;
  StatRowCells& operator=(const StatRowCells&) = delete;
  // A row left open still reaches the text.
  ~StatRowCells() { Flush(); }

  // An empty cell.
  void Next() { Open(); }
  void Text(std::string_view text) {
    Open();
    if (text.size() > ROOM - used_) {
      Flush();
      text_.append(text);
      flushed_ = text_.size();
      return;
    }
    // An empty view may carry no address at all.
    if (!text.empty()) std::memcpy(buf_ + used_, text.data(), text.size());
    used_ += text.size();
  }
  void Int(int64_t value) {
    Open();
    MakeRoom(INT_TEXT_SIZE);
    used_ = static_cast<size_t>(WriteIntText(buf_ + used_, value) - buf_);
  }
  void Fixed2(double value) {
    Formatted(DOUBLE_TEXT_SIZE, value, WriteDoubleText, AppendDoubleText);
  }
  void Time(int64_t time) { Formatted(TIME_TEXT_SIZE, time, WriteTimeText, AppendTimeText); }
  // Closes the row with its line end.
  void End() {
    Close();
    text_ += '\n';
  }
  // Closes the row without a line end, for a writer that adds its own.
  void Close() {
    Flush();
    end_ = text_.size();
  }

  // The text of cell i (0-based) of a closed row.
  std::string_view View(size_t i) const {
    const size_t end = i + 1 < count_ ? start_[i + 1] - 1 : end_;
    return std::string_view(text_).substr(start_[i], end - start_[i]);
  }
  std::string Cell(size_t i) const { return std::string(View(i)); }

 private:
  // The cells are formatted into buf_ and reach the text a buffer at a
  // time: a row costs a few appends to the text instead of one or two per
  // cell. A cell that may not fit sends what is held first; a text longer
  // than the room goes to the text directly.
  static constexpr size_t ROOM = 512;
  static_assert(ROOM > 1 + INT_TEXT_SIZE && ROOM > 1 + DOUBLE_TEXT_SIZE &&
                ROOM > 1 + TIME_TEXT_SIZE);

  void Open() {
    if (count_ > 0) {
      MakeRoom(1);
      buf_[used_++] = ',';
    }
    start_[count_++] = flushed_ + used_;
  }
  // A figure written in place where its fast form applies; otherwise the
  // exact form, appended to the text after what is held.
  template <typename Value, typename Write, typename Append>
  void Formatted(size_t size, Value value, Write write, Append append) {
    Open();
    MakeRoom(size);
    if (const char* end = write(buf_ + used_, value)) {
      used_ = static_cast<size_t>(end - buf_);
      return;
    }
    Flush();
    append(text_, value);
    flushed_ = text_.size();
  }
  void MakeRoom(size_t size) {
    if (ROOM - used_ < size) Flush();
  }
  void Flush() {
    text_.append(buf_, used_);
    flushed_ += used_;
    used_ = 0;
  }

  std::string& text_;
  size_t flushed_;   // text_'s size: the cells in buf_ follow it
  size_t used_ = 0;  // characters held in buf_
  std::array<size_t, MaxCells> start_{};
  size_t count_ = 0;
  size_t end_ = 0;
  char buf_[ROOM];
};
