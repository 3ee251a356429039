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
// give them. At most MaxCells cells.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "stats/StatUtil.h"

template <size_t MaxCells>
class StatRowCells {
 public:
  explicit StatRowCells(std::string& text) : text_(text) {}
  StatRowCells(const StatRowCells&) = delete;
  StatRowCells& operator=(const StatRowCells&) = delete;

  // Opens the next cell: the text to append it to.
  std::string& Next() {
    if (count_ > 0) text_ += ',';
    start_[count_++] = text_.size();
    return text_;
  }
  void Text(std::string_view text) { Next() += text; }
  void Int(int64_t value) {
    char digits[INT_TEXT_SIZE];
    Next().append(digits, WriteIntText(digits, value));
  }
  void Fixed2(double value) { AppendDoubleText(Next(), value); }
  void Time(int64_t time) { AppendTimeText(Next(), time); }
  // Closes the row with its line end.
  void End() {
    Close();
    text_ += '\n';
  }
  // Closes the row without a line end, for a writer that adds its own.
  void Close() { end_ = text_.size(); }

  // The text of cell i (0-based) of a closed row.
  std::string_view View(size_t i) const {
    const size_t end = i + 1 < count_ ? start_[i + 1] - 1 : end_;
    return std::string_view(text_).substr(start_[i], end - start_[i]);
  }
  std::string Cell(size_t i) const { return std::string(View(i)); }

 private:
  std::string& text_;
  std::array<size_t, MaxCells> start_{};
  size_t count_ = 0;
  size_t end_ = 0;
};
