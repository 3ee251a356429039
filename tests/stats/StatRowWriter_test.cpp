#include "stats/StatRowWriter.h"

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

namespace stat_row_writer_test {

namespace {

using namespace row_cell_cases;

class StatRowWriterTest : public testing::Test {
 protected:
  ScratchFolder folder_;
};

}  // namespace

TEST_F(StatRowWriterTest, RowsAreTheBytesOfTheSameCellsAddedOneByOne) {
  const std::string wide(600, 'w');
  const std::string wider(2500, 'v');  // more than the writer holds at once
  std::vector<Cell> manyCells;
  for (int i = 0; i < 300; ++i) manyCells.push_back(i % 3 == 0 ? Time(1709272800 + i) : Int(i));
  // Names about as long as the fixed copy of a short text, across the point
  // where the writer's buffer is full.
  std::vector<Cell> names;
  for (int i = 0; i < 80; ++i) {
    const auto length = static_cast<size_t>(14 + i % 4);
    names.push_back(Text(std::string(length, static_cast<char>('a' + i % 26))));
  }
  // Pooled names on both sides of the length the pool keeps a short copy
  // of, "NULL" shown and left blank, also where the buffer fills up.
  const size_t shortName = PooledText::SHORT_SIZE;
  std::vector<Cell> pooled;
  for (int i = 0; i < 90; ++i) {
    const auto length = shortName - 2 + static_cast<size_t>(i % 4);
    const std::string name(length, static_cast<char>('A' + i % 26));
    pooled.push_back(i % 2 == 0 ? Name(name) : NameOrBlank(name));
    if (i % 9 == 0) pooled.push_back(i % 2 == 0 ? Name("NULL") : NameOrBlank("NULL"));
  }
  std::vector<std::vector<Cell>> rows = {
      {Text("a")},
      {Text(""), Text(""), TimeIfSet(0)},
      {Int(-5), Int(std::numeric_limits<int64_t>::min()), Time(0), TimeIfSet(86399),
       Fixed2(0.125), Fixed2(-0.0), Text("x,y")},
      // Times and figures that only the general formatting writes.
      {Time(253402300800), Time(int64_t{1} << 51), Fixed2(1e300),
       Fixed2(std::numeric_limits<double>::quiet_NaN()), Fixed2(-1.0 / 0.0)},
      {Text(wide), Text(wide), Int(7), Text(wide), Time(1709272800)},
      {Int(1), Text(wider), Fixed2(1e300), Text(wider)},
      manyCells,
      names,
      // The same moment again, beside and apart, and a time of the general
      // way repeated.
      {Time(1709272800), TimeIfSet(1709272800), Int(2), Time(1709272800), Time(1709272801),
       Time(253402300800), Time(253402300800), Time(1709272800)},
      // ... and after the row has gone to the file in pieces.
      {Time(1709272800), Text(wider), Time(1709272800), Text(wide), Time(1709272800)},
      pooled,
      {NameOrBlank("NULL"), Name("NULL"), NameOrBlank(""), Name(""), NameOrBlank("NUL"),
       Name(std::string(shortName, 'n')), NameOrBlank(std::string(shortName + 1, 'l')),
       Name(wide), NameOrBlank(wider), Name("after")},
      // Numbers at the widths written without a call, and the rest.
      {Int(0), Int(9), Int(10), Int(99), Int(100), Int(999), Int(1000), Int(9999), Int(10000),
       Int(-1), Int(std::numeric_limits<int64_t>::max())},
      // Times of one day and of others in turn: the row keeps a day.
      {Time(1709251200), Time(1709337599), Time(1709337600), Time(1709251199), Time(-1),
       Time(0), TimeIfSet(86399), Time(253402300800), Time(1709251201)},
      // Kept texts, made, copied, replaced, and beside the row's own times.
      {KeptTime(1709272800), Time(1709272800), KeptTime(1709272800), KeptTime(1709272801),
       Time(1709272801), KeptTime(0), KeptTime(253402300800), KeptTime(253402300800)},
      {Time(1709337600), KeptTime(1709272801), Time(1709337600), KeptTime(1709272801)},
      {Text(wider), KeptTime(1709272801), Time(1709337600), Text(wide), Time(1709337600)},
      {Text("pq"), Int(3), Text("r")},
  };
  // Short texts in strings that hold room for more.
  for (Cell& cell : rows.back()) cell.text.reserve(100);

  StatOutputFile byCell(folder_.Path(), "cells.csv");
  StatOutputFile byRow(folder_.Path(), "rows.csv");
  // Each row's writer takes the day the writer before it had.
  StatOutputFile byRowsDay(folder_.Path(), "days.csv");
  byCell.SetOutput(true);
  byRow.SetOutput(true);
  byRowsDay.SetOutput(true);
  KeptTimeText keptByRow;
  KeptTimeText keptByRowsDay;
  DayTimeText rowsDay;
  for (const std::vector<Cell>& cells : rows) {
    const size_t rowStart = byCell.GetBuffer().size();
    for (const Cell& cell : cells) byCell.AddCell(CellText(cell));
    const std::string text(byCell.GetBuffer().substr(rowStart));
    byCell.EndRow();
    StatRowWriter row(byRow);
    for (const Cell& cell : cells) Write(row, cell, keptByRow);
    // The writer holds the whole row while it fits, and says when it does not.
    if (text.size() < 512) {
      EXPECT_TRUE(row.Whole()) << text;
    }
    if (text.size() > 1024) {
      EXPECT_FALSE(row.Whole());
    }
    if (row.Whole()) {
      EXPECT_EQ(row.Held(), text);
    }
    row.End();
    StatRowWriter dayRow(byRowsDay, rowsDay);
    for (const Cell& cell : cells) Write(dayRow, cell, keptByRowsDay);
    dayRow.End();
  }
  EXPECT_EQ(byRow.GetBuffer(), byCell.GetBuffer());
  EXPECT_EQ(byRowsDay.GetBuffer(), byCell.GetBuffer());
  EXPECT_EQ(byRow.PendingRows(), static_cast<int32_t>(rows.size()));
}

TEST_F(StatRowWriterTest, RowsCountTowardsTheRowLimitAndNothingIsKeptWhileOff) {
  StatOutputFile file(folder_.Path(), "stat.csv", 2);
  StatRowWriter off(file);
  off.Text(std::string(3000, 'z'));
  off.End();
  EXPECT_EQ(file.GetBuffer(), "");
  EXPECT_EQ(file.PendingRows(), 0);

  file.SetOutput(true);
  file.WriteHeader("A,B");
  file.AppendRow("0,0");
  StatRowWriter row(file);
  row.Int(1);
  row.Text(std::string(1500, 'q'));  // goes out in pieces; the file sees one row
  row.End();
  EXPECT_EQ(file.PendingRows(), 0);
  EXPECT_EQ(folder_.Read("stat.csv"), "A,B\n0,0\n1," + std::string(1500, 'q') + "\n");
}

// The file's buffer is a block that grows only for a row longer than a
// part: a row whose pieces outgrow it moves it, and the rows held before
// it and the row's cells before and after the move keep their bytes.
TEST_F(StatRowWriterTest, ARowThatOutgrowsTheFilesBufferKeepsItsBytes) {
  StatOutputFile file(folder_.Path(), "stat.csv");
  file.SetOutput(true);
  file.WriteHeader("H");
  std::string expected = "H\n";
  const std::string held(StatOutputFile::WRITE_BYTES / 2, 'h');
  file.AppendRow(held);
  expected += held + "\n";
  const std::string piece(StatOutputFile::WRITE_BYTES / 4 + 100, 'p');
  StatRowWriter row(file);
  row.Int(7);
  for (int i = 0; i < 4; ++i) {
    row.Text(piece);
    row.Time(1709272800 + i);
    row.Name(Names().Intern("a name of its own"));
  }
  row.End();
  expected += "7";
  for (int i = 0; i < 4; ++i)
    expected += "," + piece + "," + TimeToString(1709272800 + i) + ",a name of its own";
  expected += "\n";
  file.AppendRow("last");
  file.Flush();
  EXPECT_EQ(folder_.Read("stat.csv"), expected + "last\n");
}

}  // namespace stat_row_writer_test
