#include "stats/NumberedStatFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "ScratchFolder.h"

namespace numbered_stat_file_test {

namespace {

// The files as they come out when the line count of the whole file decides
// the writes: once it passes 5000 every row goes out on its own, and an
// append that finds it past 1,000,000 starts the next file. Kept in memory;
// the file number maps to the bytes.
class WriteEachRowFile {
 public:
  void WriteHeader(const std::string& columns) {
    header_ = columns + "\n";
    Add(columns);
    files_[number_] = buffer_;
    buffer_.clear();
  }
  void Add(const std::string& cells) {
    buffer_ += cells + "\n";
    if (++line_count_ > 5000) Append();
  }
  void Append() {
    if (line_count_ > 1000000) {
      ++number_;
      files_[number_] = header_;
      line_count_ = 0;
    }
    files_[number_] += buffer_;
    buffer_.clear();
  }
  const std::map<int32_t, std::string>& Files() const { return files_; }

 private:
  std::map<int32_t, std::string> files_;
  std::string header_;
  std::string buffer_;
  int32_t line_count_ = 0;
  int32_t number_ = 0;
};

int CountLines(const std::string& text) {
  int lines = 0;
  for (char ch : text) lines += ch == '\n';
  return lines;
}

}  // namespace

// Past two roll-overs, with period ends at odd places, the buffered file
// writes the same bytes as the file that writes each row at once, and opens
// its file once per 5000 rows and per period end instead of once per row.
TEST(NumberedStatFileTest, RollsOverLikeAFileWrittenRowByRow) {
  ScratchFolder folder;
  NumberedStatFile file(folder.Path(), "stat_workcenter");
  file.SetOutput(true);
  WriteEachRowFile reference;
  file.WriteHeader("A,B");
  reference.WriteHeader("A,B");

  constexpr int32_t kRows = 2000010;
  constexpr int32_t kPeriodRows = 7777;
  int64_t periodEnds = 0;
  for (int32_t row = 1; row <= kRows; ++row) {
    const std::string cells = std::to_string(row) + ",x";
    file.AppendRow(cells);
    reference.Add(cells);
    if (row % kPeriodRows == 0) {
      file.Flush();
      reference.Append();
      ++periodEnds;
    }
  }
  file.Flush();
  reference.Append();

  ASSERT_EQ(reference.Files().size(), 3u);
  for (const auto& [number, text] : reference.Files()) {
    SCOPED_TRACE(number);
    EXPECT_EQ(folder.Read("stat_workcenter_" + std::to_string(number) + ".csv"), text);
  }
  EXPECT_FALSE(folder.Exists("stat_workcenter_3.csv"));
  const std::string first = folder.Read("stat_workcenter_0.csv");
  const std::string second = folder.Read("stat_workcenter_1.csv");
  EXPECT_EQ(CountLines(first), 1000000);
  EXPECT_EQ(first.substr(first.size() - 10), "\n999999,x\n");
  EXPECT_EQ(second.substr(0, 16), "A,B\n1000000,x\n10");
  EXPECT_EQ(CountLines(second), 1000002);
  EXPECT_EQ(file.GetFileNumber(), 2);

  // Header, one write per 5000 rows or period end at most, one header per
  // new file and the last flush.
  EXPECT_LE(file.GetOpenCount(), 1 + kRows / NumberedStatFile::WRITE_ROWS + periodEnds + 2 * 2 + 1);
  EXPECT_GE(file.GetOpenCount(), 1 + kRows / NumberedStatFile::WRITE_ROWS);
}

TEST(NumberedStatFileTest, OffItTouchesNoFileAndFlushesOfNothingOpenNone) {
  ScratchFolder folder;
  NumberedStatFile off(folder.Path(), "stat_a");
  off.WriteHeader("A");
  off.AppendRow("1");
  off.Flush();
  EXPECT_EQ(folder.List(""), "");
  EXPECT_EQ(off.GetOpenCount(), 0);

  NumberedStatFile on(folder.Path(), "stat_b");
  on.SetOutput(true);
  on.WriteHeader("A");
  on.Flush();
  on.Flush();
  EXPECT_EQ(on.GetOpenCount(), 1);
  on.AppendRow("1");
  EXPECT_EQ(on.PendingRows(), 1);
  on.Flush();
  EXPECT_EQ(folder.Read("stat_b_0.csv"), "A\n1\n");
  EXPECT_EQ(on.GetOpenCount(), 2);
}

}  // namespace numbered_stat_file_test
