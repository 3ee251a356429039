#include "stats/StatRowCells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "stats/StatUtil.h"

namespace stat_row_cells_test {

// One cell of a row and the text it must read as.
struct Cell {
  enum Kind { TEXT, INT, FIXED2, TIME, EMPTY } kind;
  std::string text;
  int64_t number = 0;
  double figure = 0.0;
};

std::string Expected(const Cell& cell) {
  switch (cell.kind) {
    case Cell::TEXT: return cell.text;
    case Cell::INT: return Int64ToString(cell.number);
    case Cell::FIXED2: return DoubleToString(cell.figure);
    case Cell::TIME: return TimeToString(cell.number);
    case Cell::EMPTY: return std::string();
  }
  return std::string();
}

// The rows are appended after text already in the string; every cell's
// view and the whole line read as the cells joined by commas, whether the
// row fits the writer's buffer or crosses it (many cells, a text longer
// than the buffer, cells the general formatters write).
TEST(StatRowCellsTest, RowsReadAsTheirCellsJoinedAcrossTheBuffer) {
  const std::string longName(700, 'n');
  std::vector<Cell> many;
  for (int i = 0; i < 60; ++i) {
    many.push_back({Cell::FIXED2, "", 0, 12345.678 * i});
    if (i % 7 == 0) many.push_back({Cell::TIME, "", 1700000000 + i * 3600, 0.0});
  }
  const std::vector<std::vector<Cell>> rows = {
      {{Cell::INT, "", 3}, {Cell::TEXT, "TOOL_1"}, {Cell::EMPTY, ""}, {Cell::FIXED2, "", 0, 2.5}},
      {{Cell::TEXT, longName}, {Cell::INT, "", -42}, {Cell::TEXT, "after"}},
      {{Cell::INT, "", 7}, {Cell::FIXED2, "", 0, std::nan("")}, {Cell::FIXED2, "", 0, 0x1p60},
       {Cell::TIME, "", -5, 0.0}, {Cell::TEXT, ""}},
      many,
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    const std::vector<Cell>& cells = rows[r];
    std::string text = "before\n";
    StatRowCells<128> row(text);
    for (const Cell& cell : cells) {
      switch (cell.kind) {
        case Cell::TEXT: row.Text(cell.text); break;
        case Cell::INT: row.Int(cell.number); break;
        case Cell::FIXED2: row.Fixed2(cell.figure); break;
        case Cell::TIME: row.Time(cell.number); break;
        case Cell::EMPTY: row.Next(); break;
      }
    }
    row.End();
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
      EXPECT_EQ(row.View(i), Expected(cells[i])) << i;
      if (i > 0) line += ',';
      line += Expected(cells[i]);
    }
    EXPECT_EQ(text, "before\n" + line + "\n");
  }
}

// A row closed without a line end, and one whose writer ends without
// being closed, both reach the text.
TEST(StatRowCellsTest, ClosedAndAbandonedRowsReachTheText) {
  std::string closed;
  {
    StatRowCells<4> row(closed);
    row.Int(1);
    row.Text("a");
    row.Close();
    EXPECT_EQ(closed, "1,a");
    EXPECT_EQ(row.View(1), "a");
  }
  std::string abandoned;
  {
    StatRowCells<4> row(abandoned);
    row.Int(2);
    row.Fixed2(0.125);
  }
  EXPECT_EQ(abandoned, "2," + DoubleToString(0.125));
}

}  // namespace stat_row_cells_test
