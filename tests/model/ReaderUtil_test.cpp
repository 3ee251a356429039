/*
 * Pins down how the text of input tables becomes values, and how problems are reported. Lines are
 * read whatever their line end, split into cells, and the cells parsed as integers, reals, UTC
 * times, bit strings or random variables. Number parsing is lenient: text without a number reads
 * as 0 and succeeds, while a value out of range returns false. A malformed date stops the run with
 * a RunStop. The warning file tests work in a folder of their own, and one of them also goes
 * through the ModelData singleton, which it resets.
 */
#include "model/ReaderUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "../support/ScopedTimeZone.h"
#include "kernel/RunStop.h"
#include "model/ModelData.h"

namespace reader_util_test {

namespace {

TEST(Trim, RemovesCLocaleWhiteSpaceAtBothEnds) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  a b  ", "a b"}, {"\t\n\v\f\r x \r\n", "x"}, {" \t ", ""}, {"", ""}, {"x", "x"}};
  for (const auto& [in, out] : cases) {
    std::string text = in;
    // Trim edits its argument in place and also returns the result, so both are compared.
    EXPECT_EQ(Trim(text), out);
    EXPECT_EQ(text, out);
  }
  std::string left = "  a  ";
  EXPECT_EQ(TrimLeft(left), "a  ");
  std::string right = "  a  ";
  EXPECT_EQ(TrimRight(right), "  a");
}

TEST(Unquote, RemovesOnePairOfQuotes) {
  // White space goes first, then the quotes, then white space again, which is why the padded text
  // inside quotes comes out bare. The closing quote is dropped only if no other quote stands
  // between it and the start of the content; a lone one at the end, as in x\", goes too.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  \"x\"  ", "x"},
      {"\"\"", ""},
      {"", ""},
      {"\"", ""},
      {"\"a\"b\"", "a\"b\""},  // a quote inside keeps the trailing one
      {"\" padded \"", "padded"},
      {"plain", "plain"},
      {"x\"", "x"},
      {"\"\"\"", "\"\""},  // the second quote is not the last: only the first goes
  };
  for (const auto& [in, out] : cases) {
    std::string text = in;
    Unquote(text);
    EXPECT_EQ(text, out) << "[" << in << "]";
  }
}

std::vector<std::string> ReadAllLines(const std::string& content) {
  std::istringstream in(content);
  std::vector<std::string> lines;
  std::string line;
  while (ReadCsvLine(in, line)) lines.push_back(line);
  // The loop has to end because the text ran out, and not on some other stream error that would
  // hide missing lines.
  EXPECT_TRUE(in.eof());
  return lines;
}

TEST(ReadCsvLine, AcceptsEveryLineEnd) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(ReadAllLines("a\r\nb\rc\nd"), (Lines{"a", "b", "c", "d"}));
  EXPECT_EQ(ReadAllLines("a\n\nb\n"), (Lines{"a", "", "b"}));
  // The first \r ends line a, and the following \r\n counts as one line end, which leaves a single
  // empty line between a and b.
  EXPECT_EQ(ReadAllLines("a\r\r\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(ReadAllLines("\r\n"), (Lines{""}));
  EXPECT_EQ(ReadAllLines(""), Lines{});
  EXPECT_EQ(ReadAllLines("x,y"), (Lines{"x,y"}));
}

// Callers that test eof() after each read would lose a last line without a line end if that read
// already raised the flag. So reading b leaves eof clear, and only the next call sets it and hands
// back an empty line.
TEST(ReadCsvLine, EndsLoopsThatTestForEof) {
  std::istringstream in("a\nb");
  std::string line;
  std::vector<std::string> lines;
  while (!ReadCsvLine(in, line).eof()) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(line.empty());
}

// A buffer that hands its text out a few characters per refill, or (piece 0)
// one character at a time without a get area, so that line ends and long
// lines fall across refills.
class PieceBuffer : public std::streambuf {
 public:
  PieceBuffer(std::string text, size_t piece) : text_(std::move(text)), piece_(piece) {}

 protected:
  int_type underflow() override {
    if (piece_ == 0) {
      // This only peeks: at_ stays where it is, so a reader can look for the \n after a \r without
      // consuming a character of the next line.
      return at_ < text_.size() ? traits_type::to_int_type(text_[at_]) : traits_type::eof();
    }
    if (at_ >= text_.size()) return traits_type::eof();
    const size_t count = std::min(piece_, text_.size() - at_);
    char* begin = text_.data() + at_;
    setg(begin, begin, begin + count);
    // at_ moves past the whole piece at once. From here on it marks where the next refill starts,
    // while the get area keeps the reader's own place.
    at_ += count;
    return traits_type::to_int_type(*begin);
  }
  int_type uflow() override {
    // The inherited uflow calls underflow and then steps the get pointer, which needs a get area.
    // With piece 0 there is none, so the character has to be consumed through at_ below.
    if (piece_ != 0) return std::streambuf::uflow();
    return at_ < text_.size() ? traits_type::to_int_type(text_[at_++]) : traits_type::eof();
  }

 private:
  // The get area points straight into this string, so it must not be changed while the buffer is
  // being read.
  std::string text_;
  size_t piece_;
  size_t at_ = 0;
};

TEST(ReadCsvLine, ReadsLinesAcrossBufferRefills) {
  using Lines = std::vector<std::string>;
  const std::string text = "alpha,beta\r\ngamma\rdelta\n\nlong line of cells,x,y\r";
  const Lines expected = {"alpha,beta", "gamma", "delta", "", "long line of cells,x,y"};
  // The sizes move the refill borders around. With 11, the first piece is alpha,beta and its \r,
  // so the \n opens the next piece and must still be taken as part of the same line end. With 64
  // the whole text of 48 characters arrives at once.
  for (size_t piece : {0, 1, 2, 3, 5, 11, 64}) {
    PieceBuffer buffer(text, piece);
    std::istream in(&buffer);
    Lines lines;
    std::string line;
    while (ReadCsvLine(in, line)) lines.push_back(line);
    EXPECT_EQ(lines, expected) << "piece " << piece;
    EXPECT_TRUE(in.eof()) << "piece " << piece;
  }
}

TEST(SplitAt, KeepsEmptyPiecesButNotATrailingOne) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(SplitAt("a,,b,", ','), (Pieces{"a", "", "b"}));
  EXPECT_EQ(SplitAt("a,b", ','), (Pieces{"a", "b"}));
  EXPECT_EQ(SplitAt(",a", ','), (Pieces{"", "a"}));
  // One separator gives one empty piece, the one before it; the empty rest after it is dropped, as
  // in the first check.
  EXPECT_EQ(SplitAt(",", ','), (Pieces{""}));
  EXPECT_EQ(SplitAt("", ','), Pieces{});
  // Quotes mean nothing here: a comma between quotes splits like any other and leaves one quote on
  // each side.
  EXPECT_EQ(SplitAt("\"x,y\"", ','), (Pieces{"\"x", "y\""}));
}

TEST(ParseIntCell, ReadsTheLeadingNumber) {
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"42", 42},       {"  -7", -7},      {"+5", 5},           {"1.5", 1},
      {"12abc", 12},    {"abc", 0},        {"", 0},             {"- 5", 0},
      {"2147483647", 2147483647},          {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"0007", 7},      {"1e3", 1}};
  for (const auto& [text, expected] : cases) {
    // The start value of -1 shows that the function writes its result even when there is no
    // number: abc must give 0 and still return true.
    int32_t value = -1;
    EXPECT_TRUE(ParseIntCell(text, value)) << text;
    EXPECT_EQ(value, expected) << text;
  }
}

TEST(ParseIntCell, RefusesNumbersThatDoNotFit) {
  for (const std::string text : {"2147483648", "-2147483649", "99999999999999999999999"}) {
    int32_t value = -1;
    EXPECT_FALSE(ParseIntCell(text, value)) << text;
    // A refused number leaves 0 behind, not a clipped or wrapped value, so the return value is the
    // only sign that tells it from a cell that really holds 0.
    EXPECT_EQ(value, 0);
  }
  int64_t wide = 0;
  EXPECT_TRUE(ParseInt64Cell("-9223372036854775808", wide));
  EXPECT_EQ(wide, std::numeric_limits<int64_t>::min());
  // The digits are exactly the largest 64-bit value and the x merely ends them, so this fits; one
  // more in the last digit, below, does not.
  EXPECT_TRUE(ParseInt64Cell("9223372036854775807x", wide));
  EXPECT_EQ(wide, std::numeric_limits<int64_t>::max());
  EXPECT_FALSE(ParseInt64Cell("9223372036854775808", wide));
  EXPECT_TRUE(ParseInt64Cell("2147483648", wide));
  EXPECT_EQ(wide, 2147483648LL);
}

TEST(ParseRealCell, ReadsTheLeadingDecimalNumber) {
  // An exponent without digits is left off, so 3e reads as 3. Hexadecimal is not recognised, so
  // 0x10 stops after its 0, and a decimal comma ends the number. A value too small for a double,
  // such as 1e-400, is accepted as 0.
  const std::vector<std::pair<std::string, double>> cases = {
      {"2.5", 2.5},   {" -0.25", -0.25}, {"1e3", 1000},  {"1E-2x", 0.01}, {".5", 0.5},
      {"5.", 5},      {"3e", 3},         {"3e+", 3},     {"abc", 0},      {"", 0},
      {"0x10", 0},    {"12,5", 12},      {"1e-400", 0},  {".", 0},        {"-", 0}};
  for (const auto& [text, expected] : cases) {
    double value = -1;
    EXPECT_TRUE(ParseRealCell(text, value)) << text;
    EXPECT_DOUBLE_EQ(value, expected) << text;
  }
}

TEST(ParseRealCell, RefusesValuesThatAreNotFinite) {
  // A 1 with 400 zeros is beyond the largest double, about 1.8e308, without any exponent in the
  // text.
  const std::string huge = "1" + std::string(400, '0');
  // The words for infinity and NaN are refused, although other words such as abc pass as 0.
  for (const std::string& text : {std::string("1e400"), std::string("-1e999"), huge, std::string("inf"),
                                  std::string("-Infinity"), std::string("NaN"), std::string(" nan(1)")}) {
    double value = -1;
    EXPECT_FALSE(ParseRealCell(text, value)) << text;
    EXPECT_EQ(value, 0);
  }
}

// Short decimal numbers skip strtod; the value must be the very double that
// strtod gives, sign of zero included, on either side of the 15-digit limit.
TEST(ParseRealCell, ShortNumbersReadAsStrtodReadsThem) {
  std::vector<std::string> texts = {"0",       "-0",     "+0.0",    "0.1",     "-0.3",
                                    "120.5",   "12.5x",  " 7.25",   "000123.450",
                                    "0.000001", "123456789012345", "1234567890.12345",
                                    "9999999999999999", "0.1234567890123456", "5.", ".5",
                                    "3.14159265358979", "-2.718281828459045"};
  // The fixed seed gives the same 2,000 texts in every run, so a failure can be repeated.
  std::mt19937_64 engine(7);
  for (int i = 0; i < 2000; ++i) {
    // The remainder is taken before the shift: a number below 10^15, so at most 15 digits, loses 0
    // to 49 low bits. As 10^15 is less than 2^50, this gives lengths from 15 digits down to a
    // single one.
    const uint64_t whole = engine() % 1000000000000000ULL >> (engine() % 50);
    std::string digits = std::to_string(whole);
    // The point may land before the first digit or after the last, which gives forms such as .123
    // and 123. as well.
    const size_t point = engine() % (digits.size() + 1);
    digits.insert(point, ".");
    texts.push_back((engine() % 2 != 0 ? "-" : "") + digits);
  }
  for (const std::string& text : texts) {
    double value = 42;
    ASSERT_TRUE(ParseRealCell(text, value)) << text;
    const double expected = std::strtod(text.c_str(), nullptr);
    EXPECT_EQ(value, expected) << text;
    // Zero and minus zero compare equal, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
  }
}

// Cells lose their white space and one pair of quotes as Unquote takes them,
// each cell on its own however the line around it is quoted.
TEST(SplitCells, UnquotesEachCellOnItsOwn) {
  const std::string line = " a ,\" b \",\"\",\"c\"d\",e\", \" ,\"x\"\"\",  ,\"\"\"";
  const std::vector<std::string> pieces = SplitAt(line, ',');
  // The vector comes in with four old cells and must leave with exactly the nine of this line, so
  // old contents have to be overwritten and the size adjusted.
  std::vector<std::string> cells = {"stale", "cells", "to", "reuse"};
  SplitCells(line, cells);
  ASSERT_EQ(cells.size(), pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string expected = pieces[i];
    Unquote(expected);
    EXPECT_EQ(cells[i], expected) << "[" << pieces[i] << "]";
  }
  // These two are written out, so the test does not rest on SplitAt and Unquote alone.
  EXPECT_EQ(cells[1], "b");
  EXPECT_EQ(cells[3], "c\"d\"");
}

// A line without any quote is only trimmed, cell by cell.
TEST(SplitCells, TrimsTheCellsOfALineWithoutQuotes) {
  std::vector<std::string> cells = {"stale"};
  SplitCells(" a ,b,\t, c\t,,d ", cells);
  EXPECT_EQ(cells, (std::vector<std::string>{"a", "b", "", "c", "", "d"}));
  // The same vector now shrinks from six cells to one; the empty piece after the comma is dropped,
  // as SplitAt does.
  SplitCells("x,", cells);
  EXPECT_EQ(cells, (std::vector<std::string>{"x"}));
}

// Every test of this fixture runs in a local zone far from UTC.
class OtherTimeZone : public ::testing::Test {
 private:
  // As a member, the zone is set up before the test body and lives until the fixture is destroyed
  // after it.
  ScopedTimeZone zone_;
};

// 2021-02-01 13:45:10 UTC.
constexpr int64_t kFeb1st2021 = 1612187110;

TEST_F(OtherTimeZone, ParseDateTimeReadsUtc) {
  // Dates are day/month/year. Fields beyond their range carry over: day 32 of January is 1
  // February, and hour 37 on 31 January is 24 + 13, so 13 o'clock the next day.
  const std::vector<std::pair<std::string, int64_t>> cases = {
      {"01/02/2021 13:45:10", kFeb1st2021},
      {"1/2/2021 13:45:10", kFeb1st2021},
      {"1/2/2021 1:2:3", kFeb1st2021 - 12 * 3600 - 43 * 60 - 7},
      {"01/02/2021 13:45:10 extra", kFeb1st2021},
      {"01/07/2021 00:00:00", 1625097600},  // summer time in the local zone
      {"01/01/1970 00:00:00", 0},
      {"01/02/2021", kFeb1st2021 - 13 * 3600 - 45 * 60 - 10},  // no time: midnight
      {"32/01/2021 13:45:10", kFeb1st2021},                     // day 32 of January
      {"31/01/2021 37:45:10", kFeb1st2021},                     // hour 37
      {"01//2021 00:00:00", 1606780800},                        // month 0: December 2020
      {"01/x2/2021 00:00:00", 1606780800},                      // non-numeric reads as 0
      // Beside the usual shape: more than four digits, white space at the end.
      {"00001/002/02021 013:045:010", kFeb1st2021},
      {"01/02/2021 13:45:10\t", kFeb1st2021},
      {"01/02/2021 ", kFeb1st2021 - 13 * 3600 - 45 * 60 - 10},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseDateTime(text, std::nullopt), expected) << text;
}

TEST(ParseDateTime, EmptyTextIsTheGivenEndTime) {
  // The second argument comes back unchanged for an empty text; without it, the same text stops
  // the run, as the end of the next test shows.
  EXPECT_EQ(ParseDateTime("", int64_t{1700000000}), 1700000000);
}

// The text printed before a failure stop, with the failure exit code.
std::string StopMessage(const std::function<void()>& body) {
  testing::internal::CaptureStdout();
  try {
    body();
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.code(), EXIT_CODE_FAILURE);
    return testing::internal::GetCapturedStdout();
  }
  // Both ways out have to fetch the captured text, because that ends the capture; GoogleTest
  // aborts if a second one starts while the first is open.
  testing::internal::GetCapturedStdout();
  ADD_FAILURE() << "the run did not stop";
  return std::string();
}

TEST(ParseDateTime, MalformedTextsStopTheRun) {
  const std::string badDate = "wrong format dd/mm/yyyy \n";
  const std::string badTime = "wrong format hh:mm:ss_status\n";
  // The message tells which half failed. An empty year is refused here, while the empty month of
  // 01//2021 above reads as 0.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"01-02-2021 13:45:10", badDate},
      {"01/02 13:45:10", badDate},
      {"01/02/2021/5 13:45:10", badDate},
      {" 01/02/2021 13:45:10", badDate},  // empty date part
      {"01/02/ 13:45:10", badDate},
      {"01/02/2021 13:45", badTime},
      {"01/02/2021  13:45:10", badTime},  // two spaces: empty time part
      {"01/02/2021 13:45:10:00", badTime},
      {"99999999999/01/2021 00:00:00", badDate},  // a field that is no int
      {"01/02/2021 00:99999999999:00", badTime},
      {"01/2147483647/2147483647 00:00:00", badDate},  // the year overflows
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(StopMessage([&] { ParseDateTime(text, std::nullopt); }), message) << text;
  }
  // An empty text before the configuration exists has no date part.
  EXPECT_EQ(StopMessage([] { ParseDateTime("", std::nullopt); }), badDate);
}

TEST_F(OtherTimeZone, FormatDateTimeWritesUtc) {
  EXPECT_EQ(FormatDateTime(kFeb1st2021), "01/02/2021 13:45:10");
  EXPECT_EQ(FormatDateTime(0), "01/01/1970 00:00:00");
  EXPECT_EQ(FormatDateTime(1625097600), "01/07/2021 00:00:00");
  // The last of these is 31/12/2099 23:59:59; each must survive the way to text and back to the
  // second.
  for (int64_t t : {int64_t{0}, kFeb1st2021, int64_t{4102444799}})
    EXPECT_EQ(ParseDateTime(FormatDateTime(t), std::nullopt), t);
  // This time lies some 292 billion years ahead, a year beyond a 32-bit int, and gives an empty
  // text.
  EXPECT_EQ(FormatDateTime(std::numeric_limits<int64_t>::max()), "");
}

TEST(BitStrings, ConvertBothWays) {
  EXPECT_EQ(BitStringToInt("000000000000000101"), 5u);
  EXPECT_EQ(IntToBitString(5), "000000000000000101");
  EXPECT_EQ(IntToBitString(0), std::string(18, '0'));
  // 18 digits is a minimum width for padding and not a limit: 2^18 is the first number to need 19,
  // and none is cut off.
  EXPECT_EQ(IntToBitString(1 << 18), "1" + std::string(18, '0'));  // 19 digits
  EXPECT_EQ(IntToBitString(std::numeric_limits<int32_t>::max()), std::string(31, '1'));
  EXPECT_EQ(IntToBitString(-1), std::string(32, '1'));
  EXPECT_EQ(BitStringToInt(""), 0u);
  EXPECT_EQ(BitStringToInt("1x1"), 5u);   // any other character is 0
  EXPECT_EQ(BitStringToInt("10"), 2u);    // first character most significant
  // The first 1 stands 34 places above the last digit, outside the 32 bits, so only the final 11
  // is left, which is 3.
  EXPECT_EQ(BitStringToInt("1" + std::string(32, '0') + "11"), 3u);  // only the last 32 count
  // 262143 is the largest number that fits the padded 18 digits and 262144 the first beyond; the
  // negative ones come back as their 32-bit patterns.
  for (int32_t n : {0, 1, 5, 262143, 262144, 123456789, -1, std::numeric_limits<int32_t>::min()})
    EXPECT_EQ(BitStringToInt(IntToBitString(n)), static_cast<uint32_t>(n)) << n;
}

class WarningFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    folder_ = std::filesystem::temp_directory_path() /
              ("warning_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an aborted run under the same process id would otherwise bring in an old
    // warning file.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Folder() const { return folder_.string(); }
  std::string Content() const {
    std::ifstream in(folder_ / "wip.warning", std::ios::binary);
    // The marker tells a file that was not made from one that is empty.
    if (!in) return "<missing>";
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  void Write(const std::vector<std::string>& lines, bool append, bool switchOn = true) {
    WriteWarningFile(Folder(), "wip", lines, append, switchOn);
  }

 private:
  std::filesystem::path folder_;
};

TEST_F(WarningFile, ReplacesOnlyWhenTheFirstFileHasWarnings) {
  Write({"", "row 3: unknown product"}, false);
  EXPECT_EQ(Content(), "\nrow 3: unknown product\n");
  // When not appending, the first line is an empty lead-in, so a list holding just that counts as
  // no warnings and the earlier file stays.
  Write({""}, false);  // only the leading empty line: untouched
  EXPECT_EQ(Content(), "\nrow 3: unknown product\n");
  Write({"", "row 9"}, false);
  EXPECT_EQ(Content(), "\nrow 9\n");
}

TEST_F(WarningFile, AppendsTheWarningsOfLaterFiles) {
  // An empty list does not even create the file.
  Write({}, true);
  EXPECT_EQ(Content(), "<missing>");
  Write({"a"}, true);  // created when missing
  EXPECT_EQ(Content(), "a\n");
  Write({"b", "c"}, true);
  EXPECT_EQ(Content(), "a\nb\nc\n");
}

TEST_F(WarningFile, ARunsFirstWriteReplacesAnEarlierRunsFile) {
  Write({"", "earlier run"}, false);
  // Append is requested, but runStart overrides it, so the earlier run's lines are gone.
  WriteWarningFile(Folder(), "wip", {"a"}, true, true, /*runStart=*/true);
  EXPECT_EQ(Content(), "a\n");

  // The store knows which files its run has written: the first append of a
  // run replaces, the next one adds.
  Write({"earlier run"}, true);
  // The reset also makes the store forget which files it has written, so it behaves like a new
  // run; the folder has to be set again after it.
  ModelData::ResetForTests();
  ModelData& model = *ModelData::GetInstance();
  model.SetModelFolder(Folder());
  model.WriteWarningFile("wip", {"", "b"}, false);  // replaced at once
  EXPECT_EQ(Content(), "\nb\n");
  model.WriteWarningFile("wip", {"c"}, true);
  EXPECT_EQ(Content(), "\nb\nc\n");
  ModelData::ResetForTests();
  ModelData::GetInstance()->SetModelFolder(Folder());
  // This call writes nothing and so does not count as the run's first write. The append after it
  // must still replace the older lines, which is why only d is left.
  ModelData::GetInstance()->WriteWarningFile("wip", {""}, false);  // nothing to write
  ModelData::GetInstance()->WriteWarningFile("wip", {"d"}, true);
  EXPECT_EQ(Content(), "d\n");
  ModelData::ResetForTests();
}

TEST_F(WarningFile, NothingIsWrittenWhileTheSwitchIsOff) {
  Write({"", "w"}, false, false);
  Write({"w"}, true, false);
  EXPECT_EQ(Content(), "<missing>");
}

TEST_F(WarningFile, AFolderThatCannotBeOpenedIsSkipped) {
  WriteWarningFile(Folder() + "/missing/deeper", "wip", {"", "w"}, false, true);
  // A missing folder is neither created nor treated as an error; the warnings are simply dropped.
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/missing"));
}

RandomEngine FreshEngine() { return RandomEngine(5489u); }

TEST(MakeDistribution, CodesAndFallbacks) {
  const NamedDistributions none;
  struct Case {
    std::string text;
    double a;
    double b;
    int type;
    double lo;  // every sample lies in [lo, hi]
    double hi;
  };
  // The first number is kept as the value and the second as the nominal value, whatever kind
  // results. For uniform the second also decides the range: 30 with 0 gives 0 to 30, while 30 with
  // 5 gives 0 to 1. Text that is neither a code nor a name falls back to a constant of the first
  // number.
  const std::vector<Case> cases = {
      {"0", 12, 0, DIST_CONSTANT, 12, 12},
      {"1", 30, 0, DIST_UNIFORM, 0, 30},
      {"1", 30, 5, DIST_UNIFORM, 0, 1},
      {"2", 10, 0, DIST_EXPONENTIAL, 0, 1e9},
      {"2", 0, 0, DIST_EXPONENTIAL, 0, 0},  // mean 0: always 0
      {"unknown", 12, 0, DIST_CONSTANT, 12, 12},
      {"", 0, 0, DIST_CONSTANT, 0, 0},
      {" 1", -0.5, 0, DIST_CONSTANT, -0.5, -0.5},  // only the exact code counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.a) + " " + std::to_string(c.b));
    std::unique_ptr<RandomVariable> v = MakeDistribution(c.text, c.a, c.b, none);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetType(), c.type);
    EXPECT_EQ(v->GetNominalValue(), c.b);
    EXPECT_EQ(v->GetValue(), c.a);
    RandomEngine engine = FreshEngine();
    for (int i = 0; i < 200; ++i) {
      const double x = v->Sample(engine);
      ASSERT_GE(x, c.lo);
      ASSERT_LE(x, c.hi);
    }
  }
}

TEST(MakeDistribution, NoVariableForNegativeOrNonFiniteNumbers) {
  const NamedDistributions none;
  EXPECT_EQ(MakeDistribution("unknown", -1, 0, none), nullptr);
  EXPECT_EQ(MakeDistribution("", -3, 0, none), nullptr);
  // For text that is no code, -1 is refused but -0.99 is not, so being below zero is not enough to
  // get null.
  EXPECT_NE(MakeDistribution("", -0.99, 0, none), nullptr);
  EXPECT_NE(MakeDistribution("0", -5, 0, none), nullptr);  // an explicit code keeps its value
  const double inf = std::numeric_limits<double>::infinity();
  // An infinite or NaN number is refused even with an explicit code, and in either of the two
  // positions.
  EXPECT_EQ(MakeDistribution("0", inf, 0, none), nullptr);
  EXPECT_EQ(MakeDistribution("1", 5, std::nan(""), none), nullptr);
  EXPECT_EQ(MakeDistribution("2", -inf, 0, none), nullptr);
}

TEST(MakeDistribution, ANameGivesTheSharedDistribution) {
  NamedDistributions named;
  auto tri = std::make_shared<TriangularVariable>(1, 7, 3);
  named["TRI"] = tri;
  named["0"] = std::make_shared<ConstantVariable>(99);  // codes win over names

  std::unique_ptr<RandomVariable> a = MakeDistribution("TRI", 5, 0, named);
  // The temporary constant uses up one distribution id. If the call below copied the named
  // distribution, the copy would take the next id, and the constant made afterwards would come out
  // one higher than expected.
  const int nextDistributionId = ConstantVariable(0).GetId() + 1;
  std::unique_ptr<RandomVariable> b = MakeDistribution("TRI", -7, 2, named);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);  // a name needs no positive number
  EXPECT_EQ(a->GetDistribution(), tri.get());
  EXPECT_EQ(b->GetDistribution(), tri.get());
  EXPECT_EQ(ConstantVariable(0).GetId(), nextDistributionId);  // nothing copied
  EXPECT_EQ(b->GetId(), a->GetId() + 1);
  EXPECT_EQ(b->GetValue(), -7);
  EXPECT_EQ(b->GetNominalValue(), 2);

  // Scaling through a changes the one shared object, so b sees it as well and the maximum becomes
  // 7 * 60 = 420.
  a->Scale(60);
  EXPECT_TRUE(b->GetDistribution()->GetScaled());
  EXPECT_EQ(tri->GetMax(), 420);

  std::unique_ptr<RandomVariable> code = MakeDistribution("0", 4, 0, named);
  ASSERT_NE(code, nullptr);
  RandomEngine engine = FreshEngine();
  // A sample of 4 and not 99 proves that the code was used, although an entry named 0 exists.
  EXPECT_EQ(code->Sample(engine), 4);
}

}  // namespace

}  // namespace reader_util_test
