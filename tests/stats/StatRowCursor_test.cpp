#include "stats/StatRowCursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "RowCellCases.h"
#include "ScratchFolder.h"
#include "stats/StatOutputFile.h"
#include "stats/StatTextPool.h"
#include "stats/StatUtil.h"

namespace stat_row_cursor_test {

namespace {

using namespace row_cell_cases;

class StatRowCursorTest : public testing::Test {
 protected:
  ScratchFolder folder_;
};

}  // namespace

// Rows follow one another in the file's block, and some outgrow the room
// the block has past its pending rows: a row that moves the block keeps
// the rows before it and its own cells on both sides of the move.
TEST_F(StatRowCursorTest, RowsAreTheBytesOfTheSameCellsAddedOneByOne) {
  const size_t shortName = PooledText::SHORT_SIZE;
  const std::string wide(600, 'w');
  const std::string wider(StatOutputFile::WRITE_BYTES / 3, 'v');
  std::vector<std::vector<Cell>> rows = {
      {Text("a")},
      {Text(""), Text(""), TimeIfSet(0), YesNo(true), YesNo(false)},
      {Int(-5), Int(std::numeric_limits<int64_t>::min()), Int(9999), Int(10000), Time(0),
       TimeIfSet(86399), Fixed2(0.125), Fixed2(-0.0), Fixed2(0.0), Fixed2(2.5), Text("x,y")},
      // Times and figures that only the general formatting writes.
      {Time(253402300800), Time(int64_t{1} << 51), Fixed2(1e300),
       Fixed2(std::numeric_limits<double>::quiet_NaN()), Fixed2(-1.0 / 0.0)},
      // Times of one day and of others in turn, a time repeated beside and
      // apart, and after a cell that moved the block.
      {Time(1709251200), Time(1709337599), Time(1709337599), Time(1709251199), Time(-1),
       TimeIfSet(1709251199), Int(2), Time(1709251199), Text(wider), Time(1709251199),
       Text(wider), Text(wider), Time(1709251199), Time(253402300800), Time(253402300800)},
      // Kept texts, made, copied, replaced, and beside the row's own times.
      {KeptTime(1709272800), Time(1709272800), KeptTime(1709272800), KeptTime(1709272801),
       Time(1709272801), KeptTime(0), KeptTime(253402300800), KeptTime(253402300800)},
      // Pooled names on both sides of the length with a short copy, "NULL"
      // shown and left blank, and texts on both sides of a cell's room.
      {NameOrBlank("NULL"), Name("NULL"), NameOrBlank(""), Name(""), NameOrBlank("NUL"),
       Name(std::string(shortName, 'n')), NameOrBlank(std::string(shortName + 1, 'l')),
       Name(wide), NameOrBlank(wider), Name("after"), Text(std::string(15, 's')),
       Text(std::string(16, 's')), Text(std::string(shortName, 't')),
       Text(std::string(shortName + 1, 't')), Text(wide), Int(1)},
  };
  // Rows of the most cells, of the widest inline cells.
  for (int i = 0; i < 3; ++i) {
    rows.emplace_back();
    for (size_t c = 0; c < StatRowCursor::MAX_CELLS; ++c)
      rows.back().push_back(c % 2 == 0 ? Name(std::string(shortName, static_cast<char>('a' + i)))
                                       : Int(std::numeric_limits<int64_t>::min()));
  }

  StatOutputFile byCell(folder_.Path(), "cells.csv");
  StatOutputFile byCursor(folder_.Path(), "rows.csv");
  byCell.SetOutput(true);
  byCursor.SetOutput(true);
  KeptTimeText kept;
  DayTimeText days;
  // Rows enough to pass the end of the block more than once.
  for (int round = 0; round < 8; ++round) {
    for (const std::vector<Cell>& cells : rows) {
      for (const Cell& cell : cells) byCell.AddCell(CellText(cell));
      byCell.EndRow();
      StatRowCursor row(byCursor, days);
      for (const Cell& cell : cells) Write(row, cell, kept);
      row.End();
    }
    ASSERT_EQ(byCursor.GetBuffer(), byCell.GetBuffer()) << "round " << round;
    ASSERT_EQ(byCursor.PendingRows(), byCell.PendingRows());
  }
  byCell.Flush();
  byCursor.Flush();
  EXPECT_EQ(folder_.Read("rows.csv"), folder_.Read("cells.csv"));
}

TEST_F(StatRowCursorTest, RowsCountTowardsTheRowLimit) {
  StatOutputFile file(folder_.Path(), "stat.csv", 2);
  file.SetOutput(true);
  file.WriteHeader("A,B");
  file.AppendRow("0,0");
  DayTimeText days;
  StatRowCursor row(file, days);
  row.Int(1);
  row.Text("q");
  EXPECT_EQ(file.GetBuffer(), "0,0\n");  // the row is not in until it ends
  row.End();
  EXPECT_EQ(file.PendingRows(), 0);
  EXPECT_EQ(folder_.Read("stat.csv"), "A,B\n0,0\n1,q\n");
}

}  // namespace stat_row_cursor_test
