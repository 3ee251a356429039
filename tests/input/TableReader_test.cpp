/*
 * Checks how TableReader turns the comma-separated files of one table into rows. A test writes its
 * files and lists them in the model; the reader goes through them in list order, matches each
 * header to the column ids and hands the rows to a callback. The callback fetches cells by id, or
 * by position when the header is skipped, and may warn or stop the run. ReadRows wraps this for
 * tests that inspect the rows afterwards, while others build a reader themselves to set its
 * options. Run turns a stop and the printed output into a result that can be compared.
 */
#include "input/TableReader.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "kernel/RunStop.h"

namespace table_reader_test {

namespace {

// A made-up table read through the product table's id.
enum Column : int { NAME, VALUE, NOTE, COLUMN_COUNT };

// The ids double as the arguments of row.Text and row.Has, so a callback does not depend on where
// a file's header puts a column.
constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {NAME, "NAME", ColumnRule::kMandatory},
    {VALUE, "VALUE", ColumnRule::kMandatory},
    {NOTE, "NOTE", ColumnRule::kOptional},
});

// Copies of a row's cells, taken inside the callback so that they can be checked after the read.
// has_note tells a missing cell from an empty one, since Text gives an empty string for both.
struct SeenRow {
  std::string name;
  std::string value;
  std::string note;
  bool has_note;
  int cells;
  int line;
};

class TableReaderTest : public ReaderTest {
 protected:
  // Reads the table with the given columns and options, keeping every row.
  RunResult ReadRows(std::span<const TableColumn> columns = kColumns,
                     void (*options)(TableReader&) = nullptr) {
    // The reader is built inside Run so that a stop from the header check or from a row ends up in
    // the result as output and exit code; a code of -1 means the run was not stopped.
    return Run([&] {
      TableReader reader(Model(), TABLE_PRODUCT, columns);
      if (options != nullptr) options(reader);
      reader.Read([&](const TableRow& row) {
        rows_.push_back({row.Text(NAME), row.Text(VALUE), row.Text(NOTE), row.Has(NOTE),
                         row.CellCount(), row.GetLineNumber()});
      });
    });
  }

  // Reads add to it, so a test that reads in a loop clears it for each case.
  std::vector<SeenRow> rows_;
};

TEST_F(TableReaderTest, TableWithoutFilesReadsNothing) {
  bool called = false;
  TableReader reader(Model(), TABLE_PRODUCT, kColumns);
  EXPECT_FALSE(reader.Read([&](const TableRow&) { called = true; }));
  EXPECT_FALSE(called);
}

TEST_F(TableReaderTest, EachFileHasItsOwnHeaderAndColumnOrder) {
  AddTable(TABLE_PRODUCT, "a.csv", "NAME,VALUE,EXTRA\na,1,x\n");
  // Header cells lose their blanks and quotes before they are matched. VALUE is cell 0 here and
  // cell 1 in a.csv, where EXTRA matches no column and is passed over.
  AddTable(TABLE_PRODUCT, "b.csv", " \"VALUE\" ,NOTE,NAME\n2,n,b\n");
  const RunResult result = ReadRows();
  EXPECT_EQ(result.code, -1);
  ASSERT_EQ(rows_.size(), 2u);
  EXPECT_EQ(rows_[0].name, "a");
  EXPECT_EQ(rows_[0].value, "1");
  EXPECT_FALSE(rows_[0].has_note);  // the first file has no NOTE column
  EXPECT_EQ(rows_[1].name, "b");
  EXPECT_EQ(rows_[1].value, "2");
  EXPECT_EQ(rows_[1].note, "n");
}

TEST_F(TableReaderTest, SplitsAtEveryCommaAndDropsOnlyATrailingEmptyCell) {
  AddTable(TABLE_PRODUCT, "t.csv",
           "NAME,VALUE,NOTE\n"
           "\"a,b\",c\n"      // quotes do not protect the comma
           "short\n"          // missing cells are empty
           "x,,\n"            // a trailing comma gives no cell after it
           "\n"               // an empty line is a row without cells
           "  \" q \"  ,\"\",\"\n");
  ReadRows();
  ASSERT_EQ(rows_.size(), 5u);
  EXPECT_EQ(rows_[0].name, "a");
  EXPECT_EQ(rows_[0].value, "b");
  EXPECT_EQ(rows_[0].note, "c");
  EXPECT_EQ(rows_[1].name, "short");
  EXPECT_EQ(rows_[1].value, "");
  EXPECT_FALSE(rows_[1].has_note);
  // The line splits into x, an empty cell and an empty rest; the rest is dropped, which leaves 2
  // cells and no NOTE.
  EXPECT_EQ(rows_[2].cells, 2);
  EXPECT_EQ(rows_[2].value, "");
  EXPECT_FALSE(rows_[2].has_note);
  EXPECT_EQ(rows_[3].cells, 0);
  // Blanks are stripped both outside and inside the quotes.
  EXPECT_EQ(rows_[4].name, "q");
  EXPECT_EQ(rows_[4].value, "");
  EXPECT_TRUE(rows_[4].has_note);  // a lone quote is an empty cell, but a cell
  EXPECT_EQ(rows_[4].note, "");
  EXPECT_EQ(rows_[4].line, 6);
}

TEST_F(TableReaderTest, ByteOrderMarkIsSkippedOnlyAtTheStartOfAFile) {
  struct Case {
    const char* name;
    std::string text;
    std::string first_name;
  };
  // Kept as a string of its own: written in one literal with the text of the last case, the escape
  // \xBF would take in the letter a that follows, as a is a hex digit too.
  const std::string bom = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"before the header", bom + "NAME,VALUE\na,1\n", "a"},
      {"before a quoted header", bom + "\"NAME\",VALUE\r\na,1\r\n", "a"},
      // Only the file's first bytes are a mark; elsewhere it is text.
      {"in a data cell", "NAME,VALUE\n" + bom + "a,1\n", bom + "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Listed files add up in the model, so without the reset a case would also read the files of
    // the cases before it. The folder is set again on the fresh model.
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    AddTable(TABLE_PRODUCT, "t.csv", c.text);
    rows_.clear();
    const RunResult result = ReadRows();
    EXPECT_EQ(result.code, -1);
    EXPECT_EQ(result.output, "");
    ASSERT_EQ(rows_.size(), 1u);
    EXPECT_EQ(rows_[0].name, c.first_name);
    EXPECT_EQ(rows_[0].value, "1");
  }
}

// Cells that no column maps are only counted; the mapped ones are read
// wherever the header puts them, however long the line.
TEST_F(TableReaderTest, LongLinesAreCountedAndMappedCellsRead) {
  // 100000 commas put NAME in cell 0 and VALUE in cell 100000, which makes 100001 cells. The last
  // line is commas alone: its cells end at 99999, so VALUE is missing there and reads as empty.
  const std::string many(100000, ',');
  AddTable(TABLE_PRODUCT, "t.csv",
           "NAME" + many + "VALUE\n"
           "a" + many + "1\n" +
           many + "\n");
  const RunResult result = ReadRows();
  EXPECT_EQ(result.code, -1);
  ASSERT_EQ(rows_.size(), 2u);
  EXPECT_EQ(rows_[0].name, "a");
  EXPECT_EQ(rows_[0].value, "1");
  EXPECT_EQ(rows_[0].cells, 100001);
  EXPECT_EQ(rows_[1].name, "");
  EXPECT_EQ(rows_[1].value, "");
  EXPECT_EQ(rows_[1].cells, 100000);  // no cell after the last comma
}

TEST_F(TableReaderTest, LineEndsOfEveryKind) {
  // A lone CR, a CR LF pair and a lone LF each end one line, and the last line needs no end.
  // Taking the pair as two ends would add an empty row and make 4.
  AddTable(TABLE_PRODUCT, "t.csv", "NAME,VALUE\ra,1\r\nb,2\nc,3");
  ReadRows();
  ASSERT_EQ(rows_.size(), 3u);
  EXPECT_EQ(rows_[0].name, "a");
  EXPECT_EQ(rows_[1].name, "b");
  EXPECT_EQ(rows_[2].name, "c");
  EXPECT_EQ(rows_[2].value, "3");
}

TEST_F(TableReaderTest, ColumnNamedTwiceKeepsTheLaterCell) {
  // NAME is both cell 0 and cell 2. The second row has no cell 2, so the value taken from cell 0
  // stays.
  AddTable(TABLE_PRODUCT, "t.csv", "NAME,VALUE,NAME\nfirst,1,second\nonly,2\n");
  ReadRows();
  ASSERT_EQ(rows_.size(), 2u);
  EXPECT_EQ(rows_[0].name, "second");
  EXPECT_EQ(rows_[1].name, "only");  // the later cell is missing in this row
}

TEST_F(TableReaderTest, MissingMandatoryColumnStopsWithItsName) {
  struct Case {
    const char* header;
    bool with_path;
    std::string expected;
  };
  const std::string path = Folder() + "/t.csv";
  // The first missing column in declared order is the one reported: a header of NOTE lacks both
  // NAME and VALUE, but the message names NAME. An empty first line still counts as a header and
  // fails, unlike a file with no bytes at all.
  const Case cases[] = {
      {"VALUE,NOTE", false, MissingColumnStop(path, "NAME")},
      {"name,value", false, MissingColumnStop(path, "NAME")},  // names are case-sensitive
      {"NAME,NOTE", false, MissingColumnStop(path, "VALUE")},
      {"", false, MissingColumnStop(path, "NAME")},
      {"NOTE", true, path + " : NAME not found : error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    AddTable(TABLE_PRODUCT, "t.csv", std::string(c.header) + "\nrow,1\n");
    rows_.clear();
    void (*options)(TableReader&) = nullptr;
    if (c.with_path) options = [](TableReader& reader) { reader.WithPathInMessages(); };
    const RunResult result = ReadRows(kColumns, options);
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
    // The header is checked before the first row is handed out, so the callback has not run.
    EXPECT_TRUE(rows_.empty());
  }
}

TEST_F(TableReaderTest, MissingOptionalColumnsWarnAsDeclared) {
  // Each kind of optional column reports its absence in its own place: QUIET nowhere, LISTED in
  // the warning file, SHOWN in the printed output. The rows are read all the same.
  constexpr auto columns = ColumnList<4>({
      {0, "NAME", ColumnRule::kMandatory},
      {1, "QUIET", ColumnRule::kOptional},
      {2, "LISTED", ColumnRule::kOptionalWarning},
      {3, "SHOWN", ColumnRule::kOptionalNotice},
  });
  AddTable(TABLE_PRODUCT, "t.csv", "NAME\na\n");
  const RunResult result = ReadRows(columns);
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "SHOWN not found : warning\n");
  EXPECT_EQ(ReadFile("product.warning"), "\nLISTED not found : warning\n");
  EXPECT_EQ(rows_.size(), 1u);
}

TEST_F(TableReaderTest, FileThatCannotBeOpenedReadsAsEmptyAndIsNamed) {
  // The readable file is listed last, so its row shows that reading goes on after each file that
  // gives nothing.
  Model().AddTableFile(TABLE_PRODUCT, Folder() + "/missing.csv");
  Model().AddTableFile(TABLE_PRODUCT, "");
  Model().AddTableFile(TABLE_PRODUCT, Folder());  // a folder is no table file
  AddTable(TABLE_PRODUCT, "empty.csv", "");       // no header: nothing is checked
  AddTable(TABLE_PRODUCT, "t.csv", "NAME,VALUE\na,1\n");
  const RunResult result = ReadRows();
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "Cannot open file \"" + Folder() + "/missing.csv\" of table product, read as empty\n"
                           "Cannot open file \"\" of table product, read as empty\n"
                           "Cannot open file \"" + Folder() + "\" of table product, read as empty\n");
  ASSERT_EQ(rows_.size(), 1u);
  EXPECT_EQ(rows_[0].name, "a");
}

TEST_F(TableReaderTest, WarningFileIsReplacedByTheRunsFirstWriteAndAppendedByLaterOnes) {
  WriteFile("product.warning", "old\n");
  AddTable(TABLE_PRODUCT, "a.csv", "NAME,VALUE\nok,1\n");
  AddTable(TABLE_PRODUCT, "b.csv", "NAME,VALUE\nbad,1\n");
  TableReader reader(Model(), TABLE_PRODUCT, kColumns);
  reader.Read([](const TableRow& row) {
    if (row.Text(NAME) == "bad") row.Warn("bad row");
  });
  // The first file had no warning: the second file's warning, without a
  // leading empty line, replaces what an earlier run left.
  EXPECT_EQ(ReadFile("product.warning"), "bad row\n");

  // AddTable writes a.csv anew and lists it a second time, so the list is now a, b, a and gives
  // three warnings. This time the first file warns, hence the leading empty line.
  AddTable(TABLE_PRODUCT, "a.csv", "NAME,VALUE\nbad,1\n");
  reader.Read([](const TableRow& row) {
    if (row.Text(NAME) == "bad") row.Warn("bad row");
  });
  // Now the first file (listed once more, so read twice) replaces it.
  EXPECT_EQ(ReadFile("product.warning"), "\nbad row\nbad row\nbad row\n");
}

TEST_F(TableReaderTest, HeaderOnlyFileCreatesNothingAndWritesNoWarningFile) {
  AddTable(TABLE_PRODUCT, "t.csv", "NAME,VALUE\n");
  ReadRows();
  EXPECT_TRUE(rows_.empty());
  EXPECT_FALSE(Exists("product.warning"));
}

TEST_F(TableReaderTest, WarningsGoUnderAnotherTableNameWhenAsked) {
  AddTable(TABLE_PRODUCT, "t.csv", "NAME,VALUE\nx,1\n");
  TableReader reader(Model(), TABLE_PRODUCT, kColumns);
  // The option returns the reader, so Read can follow in the same statement. The given name takes
  // the place of the table's own in the name of the warning file.
  reader.WarningsUnder("product_extra").Read([](const TableRow& row) { row.Warn("w"); });
  EXPECT_EQ(ReadFile("product_extra.warning"), "\nw\n");
  EXPECT_FALSE(Exists("product.warning"));
}

TEST_F(TableReaderTest, FirstFileOnlyAndSkipHeader) {
  AddTable(TABLE_PRODUCT, "a.csv", "NAME,VALUE\nKEY,v1,v2\n");
  AddTable(TABLE_PRODUCT, "b.csv", "NAME,VALUE\nOTHER,x\n");
  std::vector<std::vector<std::string>> lines;
  TableReader reader(Model(), TABLE_PRODUCT, kColumns);
  // SkipHeader drops the first line without matching it, so cells are reached by position alone
  // and a row may hold more of them than the header: 3 here against 2.
  reader.FirstFileOnly().SkipHeader().Read([&](const TableRow& row) {
    std::vector<std::string> cells;
    for (int i = 0; i < row.CellCount(); ++i) cells.push_back(row.Cell(i));
    EXPECT_FALSE(row.Has(NAME));  // nothing is mapped without a header match
    lines.push_back(cells);
  });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (std::vector<std::string>{"KEY", "v1", "v2"}));
}

TEST_F(TableReaderTest, OnFileEndRunsAfterEveryFile) {
  AddTable(TABLE_PRODUCT, "a.csv", "NAME,VALUE\na,1\n");
  AddTable(TABLE_PRODUCT, "b.csv", "NAME,VALUE\nb,1\nc,1\n");
  std::vector<int> rows_at_end;
  int rows = 0;
  TableReader reader(Model(), TABLE_PRODUCT, kColumns);
  // The row count carries over from file to file: 1 after a.csv, then 1 + 2 = 3 after b.csv.
  reader.OnFileEnd([&] { rows_at_end.push_back(rows); });
  reader.Read([&](const TableRow&) { ++rows; });
  EXPECT_EQ(rows_at_end, (std::vector<int>{1, 3}));
}

TEST_F(TableReaderTest, RowLogicCanStopTheRunWithItsOwnMessage) {
  AddTable(TABLE_PRODUCT, "t.csv", "NAME,VALUE\ndup,1\nnever,2\n");
  std::vector<std::string> seen;
  const RunResult result = Run([&] {
    TableReader reader(Model(), TABLE_PRODUCT, kColumns);
    reader.Read([&](const TableRow& row) {
      seen.push_back(row.Text(NAME));
      // Fatal ends the read at this row, so the second row is not seen. The message is printed as
      // given, with a line end but without file or line number.
      row.Fatal("duplicated thing " + row.Text(NAME));
    });
  });
  EXPECT_EQ(result.output, "duplicated thing dup\n");
  EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(seen, std::vector<std::string>{"dup"});
}

// Conversions of one cell. A row whose cell cannot be represented is dropped
// with one line naming file, line and column; reading goes on.
TEST_F(TableReaderTest, CellConversions) {
  // Selects the conversion call of a case. MINUTES multiplies by 60 and stays a real number;
  // HOURS_TO_SECONDS multiplies by 3600 and gives whole seconds.
  enum Kind { INT, INT64, REAL, MINUTES, HOURS_TO_SECONDS };
  struct Case {
    Kind kind;
    const char* text;
    double expected;
    bool refused;
  };
  // Text after a number is ignored, and text that starts with none reads as 0. Limits apply to the
  // result, not just to the cell: 1e307 fits a double but 60 times that does not, and 1e300 hours
  // exceed a 64-bit count of seconds. 1.00001 hours are 3600.036 seconds, cut to 3600.
  const Case cases[] = {
      {INT, "42", 42, false},
      {INT, " -7", -7, false},
      {INT, "1.5", 1, false},
      {INT, "12abc", 12, false},
      {INT, "abc", 0, false},
      {INT, "", 0, false},
      {INT, "2147483647", 2147483647.0, false},
      {INT, "2147483648", 0, true},
      {INT, "-2147483649", 0, true},
      {INT64, "9223372036854775807", 9223372036854775807.0, false},
      {INT64, "9223372036854775808", 0, true},
      {REAL, "2.5x", 2.5, false},
      {REAL, "x2.5", 0, false},
      {REAL, "1e999", 0, true},
      {REAL, "inf", 0, true},
      {REAL, "nan", 0, true},
      {MINUTES, "1.5", 90, false},
      {MINUTES, "1e307", 0, true},
      {HOURS_TO_SECONDS, "0.5", 1800, false},
      {HOURS_TO_SECONDS, "1.00001", 3600, false},
      {HOURS_TO_SECONDS, "-0.5", -1800, false},
      {HOURS_TO_SECONDS, "1e300", 0, true},
  };
  constexpr auto columns = ColumnList<2>({{0, "NAME", ColumnRule::kMandatory},
                                          {1, "CELL", ColumnRule::kMandatory}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    // The second data row shows whether reading goes on after a refused cell.
    const std::string path = WriteFile("t.csv", std::string("NAME,CELL\nx,") + c.text + "\nnext,1\n");
    Model().AddTableFile(TABLE_PRODUCT, path);
    std::vector<double> values;
    const RunResult result = Run([&] {
      TableReader reader(Model(), TABLE_PRODUCT, columns);
      reader.Read([&](const TableRow& row) {
        switch (c.kind) {
          case INT: values.push_back(row.Int(1)); break;
          // Converted to fit the common vector. The largest 64-bit value becomes 2^63 as a double,
          // and so does the literal it is compared with.
          case INT64: values.push_back(static_cast<double>(row.Int64(1))); break;
          case REAL: values.push_back(row.Real(1)); break;
          case MINUTES: values.push_back(row.RealTimes(1, 60)); break;
          case HOURS_TO_SECONDS: values.push_back(static_cast<double>(row.Seconds(1, 3600))); break;
        }
      });
    });
    EXPECT_EQ(result.code, -1);
    // A refused conversion leaves the callback before push_back, so the bad row adds no value.
    if (c.refused) {
      EXPECT_EQ(result.output, path + " line 2 column CELL : value " + c.text +
                                   " cannot be represented, row skipped\n");
      ASSERT_EQ(values.size(), 1u);  // only the next row
    } else {
      EXPECT_EQ(result.output, "");
      ASSERT_EQ(values.size(), 2u);
      EXPECT_EQ(values[0], c.expected);
    }
  }
}

TEST_F(TableReaderTest, MalformedDateStopsTheRun) {
  constexpr auto columns = ColumnList<1>({{0, "WHEN", ColumnRule::kMandatory}});
  AddTable(TABLE_PRODUCT, "t.csv", "WHEN\n01-02-2021 13:45:10\n");
  const RunResult result = Run([&] {
    TableReader reader(Model(), TABLE_PRODUCT, columns);
    reader.Read([](const TableRow& row) { row.Date(0); });
  });
  EXPECT_EQ(result.output, BadDateStop(Folder() + "/t.csv", 2, "WHEN", "01-02-2021 13:45:10"));
  EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
}

}  // namespace

}  // namespace table_reader_test
