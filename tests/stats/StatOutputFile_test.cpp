#include "stats/StatOutputFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ScratchFolder.h"

namespace stat_output_file_test {

namespace {

class StatOutputFileTest : public testing::Test {
 protected:
  ScratchFolder folder_;
};

}  // namespace

TEST_F(StatOutputFileTest, HeaderReplacesTheFileRowsAppendUnquoted) {
  StatOutputFile::WriteText(folder_.Path() + "/stat.csv", "left from an earlier run\n", false);
  StatOutputFile file(folder_.Path(), "stat.csv");
  file.SetOutput(true);
  file.WriteHeader("A,B,C");
  EXPECT_EQ(folder_.Read("stat.csv"), "A,B,C\n");

  file.AddCell("x,y");  // not quoted: the row has one cell too many
  file.AddCell("");
  file.EndRow();
  file.AppendRow("3,4,5");
  EXPECT_EQ(file.PendingRows(), 2);
  EXPECT_EQ(folder_.Read("stat.csv"), "A,B,C\n");  // rows wait for the flush
  file.Flush();
  file.Flush();
  EXPECT_EQ(folder_.Read("stat.csv"), "A,B,C\nx,y,\n3,4,5\n");

  file.AppendRow("6,7,8");
  file.Flush();
  EXPECT_EQ(folder_.Read("stat.csv"), "A,B,C\nx,y,\n3,4,5\n6,7,8\n");
}

TEST_F(StatOutputFileTest, AFileWithoutHeaderIsEmptiedByTheRunsFirstWrite) {
  StatOutputFile::WriteText(folder_.Path() + "/rows.csv", "left from an earlier run\n", false);
  StatOutputFile file(folder_.Path(), "rows.csv");
  file.SetOutput(true);
  file.AppendRow("1");
  file.Flush();
  file.AppendRow("2");
  file.Flush();
  EXPECT_EQ(folder_.Read("rows.csv"), "1\n2\n");
}

TEST_F(StatOutputFileTest, WithTheOutputOffNothingIsKeptOrWritten) {
  StatOutputFile file(folder_.Path(), "stat.csv", 1);
  file.WriteHeader("A,B");
  file.AddCell("1");
  file.EndRow();
  file.AppendRow("2,3");
  file.Flush();
  EXPECT_FALSE(folder_.Exists("stat.csv"));
  EXPECT_EQ(file.GetBuffer(), "");
  EXPECT_EQ(file.PendingRows(), 0);
}

TEST_F(StatOutputFileTest, TheBufferIsWrittenAtItsRowLimitOrItsByteLimit) {
  StatOutputFile byRows(folder_.Path(), "rows.csv", 2);
  byRows.SetOutput(true);
  byRows.WriteHeader("H");
  byRows.AppendRow("r1");
  EXPECT_EQ(folder_.Read("rows.csv"), "H\n");
  byRows.AppendRow("r2");
  EXPECT_EQ(folder_.Read("rows.csv"), "H\nr1\nr2\n");
  EXPECT_EQ(byRows.PendingRows(), 0);

  // Three rows of a third of the limit (plus line ends) pass it. Each is
  // past the part size, so it goes to the file at once up to the file's
  // last multiple of the part size, while the write it belongs to ends
  // only with the third.
  const std::string big(StatOutputFile::FLUSH_BYTES / 3, 'x');
  const std::string bigRows = big + "\n" + big + "\n" + big + "\n";
  StatOutputFile byBytes(folder_.Path(), "bytes.csv");
  byBytes.SetOutput(true);
  byBytes.WriteHeader("H");
  for (int i = 0; i < 2; ++i) byBytes.AppendRow(big);
  const std::string written = folder_.Read("bytes.csv");
  EXPECT_EQ(written.size() % StatOutputFile::WRITE_BYTES, 0u);
  EXPECT_LT(byBytes.GetBuffer().size(), StatOutputFile::WRITE_BYTES);
  EXPECT_EQ(written + std::string(byBytes.GetBuffer()), "H\n" + big + "\n" + big + "\n");
  EXPECT_EQ(byBytes.PendingRows(), 2);
  byBytes.AppendRow(big);
  EXPECT_EQ(folder_.Read("bytes.csv"), "H\n" + bigRows);
  EXPECT_EQ(byBytes.PendingRows(), 0);

  // Rows short of a part wait in the buffer.
  byBytes.AppendRow("s");
  EXPECT_EQ(byBytes.GetBuffer(), "s\n");
  byBytes.Flush();
  EXPECT_EQ(folder_.Read("bytes.csv"), "H\n" + bigRows + "s\n");

  // A flush in the middle of a row writes the same bytes as one after it.
  byBytes.AddCell("a");
  byBytes.Flush();
  byBytes.AddCell("b");
  byBytes.EndRow();
  byBytes.Flush();
  EXPECT_EQ(folder_.Read("bytes.csv"), "H\n" + bigRows + "s\na,b\n");
}

// Parts end where the file reaches a multiple of the part size, whatever
// the header and the rows' lengths; only a flush ends the file at a row.
TEST_F(StatOutputFileTest, PartsEndOnMultiplesOfThePartSize) {
  StatOutputFile file(folder_.Path(), "stat.csv");
  file.SetOutput(true);
  file.WriteHeader("Header");
  std::string expected = "Header\n";
  size_t parts = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string row =
        "row " + std::to_string(i) + std::string(static_cast<size_t>(i % 97), 'c');
    file.AppendRow(row);
    expected += row + "\n";
    const std::string written = folder_.Read("stat.csv");
    ASSERT_TRUE(written.size() % StatOutputFile::WRITE_BYTES == 0 || written == "Header\n")
        << "row " << i << ": " << written.size() << " bytes";
    ASSERT_EQ(written + std::string(file.GetBuffer()), expected) << "row " << i;
    parts = written.size() / StatOutputFile::WRITE_BYTES;
  }
  EXPECT_GE(parts, 2u);
  file.Flush();
  EXPECT_EQ(folder_.Read("stat.csv"), expected);
  // After a flush the next part ends on the next multiple again.
  for (int i = 0; i < 8000; ++i) file.AppendRow("next " + std::to_string(i));
  const std::string written = folder_.Read("stat.csv");
  EXPECT_EQ(written.size() % StatOutputFile::WRITE_BYTES, 0u);
  EXPECT_GT(written.size(), expected.size());
}

TEST_F(StatOutputFileTest, AHeaderWrittenAgainRestartsTheFileThatRowsAppendTo) {
  StatOutputFile file(folder_.Path(), "stat.csv");
  file.SetOutput(true);
  file.WriteHeader("A");
  file.AppendRow("1");
  file.Flush();
  file.WriteHeader("B");
  file.AppendRow("2");
  file.Flush();
  EXPECT_EQ(folder_.Read("stat.csv"), "B\n2\n");
  // Another writer truncating the file between two writes: the rows still
  // follow whatever the file holds.
  StatOutputFile::WriteText(file.GetPath(), "C\n", false);
  file.AppendRow("3");
  file.Flush();
  EXPECT_EQ(folder_.Read("stat.csv"), "C\n3\n");
}

TEST_F(StatOutputFileTest, AFileThatCannotBeOpenedIsNamedOnce) {
  StatOutputFile file(folder_.Path() + "/missing", "stat.csv");
  file.SetOutput(true);
  const std::string line = "Trace Management: Cannot write file: " + file.GetPath() + "\n";
  testing::internal::CaptureStdout();
  file.WriteHeader("A");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), line);

  file.AppendRow("1");
  testing::internal::CaptureStdout();
  file.Flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
  EXPECT_EQ(file.GetBuffer(), "");  // the rows are gone; the run goes on
  EXPECT_FALSE(folder_.Exists("missing"));
}

// A write whose first part fails loses all its rows, even those of parts
// that could have been written, and names the file once, when it ends.
TEST_F(StatOutputFileTest, AWriteWithAFailedPartLosesItsRowsAndIsNamedOnce) {
  StatOutputFile file(folder_.Path() + "/later", "stat.csv");
  file.SetOutput(true);
  const std::string line = "Trace Management: Cannot write file: " + file.GetPath() + "\n";
  const std::string part(StatOutputFile::WRITE_BYTES, 'x');
  testing::internal::CaptureStdout();
  file.AppendRow(part);  // the folder is missing
  std::filesystem::create_directory(folder_.Path() + "/later");
  file.AppendRow(part);
  file.AppendRow("1");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  testing::internal::CaptureStdout();
  file.Flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
  EXPECT_FALSE(folder_.Exists("later/stat.csv"));

  // The next write opens the file again.
  file.AppendRow(part);
  file.AppendRow("2");
  testing::internal::CaptureStdout();
  file.Flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(folder_.Read("later/stat.csv"), part + "\n2\n");
}

}  // namespace stat_output_file_test
