#pragma once
// Cells of a statistics row as a table: each case names one cell a row
// writer takes and the text StatOutputFile::AddCell is given for it, so a
// writer's rows can be checked against the same cells added one by one.
#include <cstdint>
#include <string>
#include <utility>

#include "stats/StatTextPool.h"
#include "stats/StatUtil.h"

namespace row_cell_cases {

struct Cell {
  enum Kind { TEXT, INT, TIME, TIME_IF_SET, KEPT_TIME, FIXED2, NAME, NAME_OR_BLANK, YES_NO } kind;
  std::string text;
  int64_t number = 0;
  double value = 0.0;
};

inline Cell Text(std::string text) { return {Cell::TEXT, std::move(text)}; }
inline Cell Int(int64_t number) { return {Cell::INT, {}, number}; }
inline Cell Time(int64_t time) { return {Cell::TIME, {}, time}; }
inline Cell TimeIfSet(int64_t time) { return {Cell::TIME_IF_SET, {}, time}; }
// A time whose text is kept for the next rows (one kept text per file).
inline Cell KeptTime(int64_t time) { return {Cell::KEPT_TIME, {}, time}; }
inline Cell Fixed2(double value) { return {Cell::FIXED2, {}, 0, value}; }
// A pooled name, as it reads or with "NULL" left blank.
inline Cell Name(std::string text) { return {Cell::NAME, std::move(text)}; }
inline Cell NameOrBlank(std::string text) { return {Cell::NAME_OR_BLANK, std::move(text)}; }
inline Cell YesNo(bool yes) { return {Cell::YES_NO, {}, yes ? 1 : 0}; }

inline std::string CellText(const Cell& cell) {
  switch (cell.kind) {
    case Cell::TEXT:
    case Cell::NAME:
      return cell.text;
    case Cell::INT:
      return Int64ToString(cell.number);
    case Cell::TIME:
    case Cell::KEPT_TIME:
      return TimeToString(cell.number);
    case Cell::TIME_IF_SET:
      return cell.number == 0 ? std::string() : TimeToString(cell.number);
    case Cell::FIXED2:
      return DoubleToString(cell.value);
    case Cell::NAME_OR_BLANK:
      return cell.text == "NULL" ? std::string() : cell.text;
    case Cell::YES_NO:
      return cell.number != 0 ? "Y" : "N";
  }
  return {};
}

// The names of the rows, pooled as the lot statistics pool them.
inline StatTextPool& Names() {
  static StatTextPool pool;
  return pool;
}

// The cell through the writer's own call for it; a writer without a
// "Y"/"N" cell is given the text.
template <class Row>
void Write(Row& row, const Cell& cell, KeptTimeText& kept) {
  switch (cell.kind) {
    case Cell::TEXT:
      row.Text(cell.text);
      break;
    case Cell::INT:
      row.Int(cell.number);
      break;
    case Cell::TIME:
      row.Time(cell.number);
      break;
    case Cell::TIME_IF_SET:
      row.TimeIfSet(cell.number);
      break;
    case Cell::KEPT_TIME:
      row.Time(cell.number, kept);
      break;
    case Cell::FIXED2:
      row.Fixed2(cell.value);
      break;
    case Cell::NAME:
      row.Name(Names().Intern(cell.text));
      break;
    case Cell::NAME_OR_BLANK:
      row.NameOrBlank(Names().Intern(cell.text));
      break;
    case Cell::YES_NO:
      if constexpr (requires { row.YesNo(true); })
        row.YesNo(cell.number != 0);
      else
        row.Text(cell.number != 0 ? "Y" : "N");
      break;
  }
}

}  // namespace row_cell_cases
