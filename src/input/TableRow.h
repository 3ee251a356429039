#pragma once
// One data line of a table file as a reader's row logic sees it: the cells
// of the line, each trimmed and unquoted, reachable by the reader's column
// numbers through the file's header map, plus the conversions every reader
// shares. TableReader fills one TableRow per line and hands it to the row
// logic; see TableReader.h for the whole frame.
//
// Conversions follow one rule: a number cell reads as its leading number or
// 0, and a number that is not finite or does not fit its type is refused.
// Refusing throws RowRefused, which the frame catches: it prints one line
// naming the file, the line and the column, and drops the row. Row logic
// should therefore convert its cells before it changes the store, so that a
// refused row leaves nothing half-made behind.
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class ModelData;

// How a column that the header does not name is treated.
enum class ColumnRule : int {
  kMandatory,       // "<COLUMN> not found : error" and the fatal stop
  kOptional,        // empty in every row, silently
  kOptionalWarning, // empty; "<COLUMN> not found : warning" in the warning list
  kOptionalNotice,  // empty; "<COLUMN> not found : warning" on standard output
  // The read ends quietly at this file: neither it nor any later file of the
  // table is read, and nothing is written for it (a later pass over a table
  // whose own columns are missing).
  kEndsRead,
};

// One entry of a reader's column list: the column number that the row logic
// uses (an enumerator of the reader's Column enum), the header name, and the
// rule. The frame finds a column by its position in the list, so entry i must
// carry number i; ColumnList holds every list to that when it is compiled.
struct TableColumn {
  int index;
  const char* name;
  ColumnRule rule;
};

// Never defined: ColumnList calls it only for an entry out of place, which
// turns that list into a compile error that names it.
void ColumnListEntryIsNotAtItsIndex();

// A reader's column list, checked by the compiler: `kCount` entries (the
// Column enum's COLUMN_COUNT, so that no column is left out) in column-number
// order, which is also the order of the header checks and their messages.
// TableReader.h shows a reader's declaration.
template <int kCount, size_t N>
consteval std::array<TableColumn, N> ColumnList(const TableColumn (&columns)[N]) {
  static_assert(N == static_cast<size_t>(kCount), "the column list needs one entry per column");
  std::array<TableColumn, N> list{};
  for (size_t i = 0; i < N; ++i) {
    if (columns[i].index != static_cast<int>(i)) ColumnListEntryIsNotAtItsIndex();
    list[i] = columns[i];
  }
  return list;
}

// A cell that the reader cannot represent; carries the line to print.
class RowRefused : public std::runtime_error {
 public:
  explicit RowRefused(const std::string& line) : std::runtime_error(line) {}
};

class TableRow {
 public:
  TableRow(ModelData& model, const std::vector<TableColumn>& columns);

  // --- cells by column number ----------------------------------------------
  // The cell's text; empty for a column the header did not name, for a cell
  // missing at the end of a short row, and for an empty cell. The string is
  // made at the column's first call in the row; View and the conversions
  // below read the line itself.
  const std::string& Text(int column) const;
  // The same text as a view into the line, valid while the row logic runs.
  std::string_view View(int column) const;
  // The text, or `fallback` when it is empty (default-object names, "FAB").
  std::string TextOr(int column, const char* fallback) const;
  bool IsEmpty(int column) const { return View(column).empty(); }
  // Whether this line has a cell (empty or not) at a position that the header
  // maps to the column: "the row has a cell in that column".
  bool Has(int column) const;
  // Whether the file's header names the column.
  bool HeaderHas(int column) const;
  const char* ColumnName(int column) const;

  // --- conversions of a column's cell --------------------------------------
  int32_t Int(int column) const { return ToInt(View(column), ColumnName(column)); }
  int64_t Int64(int column) const { return ToInt64(View(column), ColumnName(column)); }
  double Real(int column) const { return ToReal(View(column), ColumnName(column)); }
  // The real times factor (a change of unit: minutes to seconds is 60);
  // refused when the product is not finite.
  double RealTimes(int column, double factor) const {
    return ToRealTimes(View(column), factor, ColumnName(column));
  }
  // The real times factor, cut toward zero to whole seconds; refused when it
  // does not fit 64 bits.
  int64_t Seconds(int column, double factor) const {
    return ToSeconds(View(column), factor, ColumnName(column));
  }
  // True only for the exact text "1".
  bool IsOne(int column) const { return View(column) == "1"; }
  // ModelData::ParseDateTime: a malformed date is a fatal stop, an empty one
  // reads as the model's END_TIME. The stop's message comes after a line
  // naming the file, the line, the column and the value.
  int64_t Date(int column) const { return ToDate(View(column), ColumnName(column)); }

  // --- the same conversions for any text (key-value tables) ----------------
  // `label` names the column in the refusal line.
  int32_t ToInt(std::string_view text, std::string_view label) const;
  int64_t ToInt64(std::string_view text, std::string_view label) const;
  double ToReal(std::string_view text, std::string_view label) const;
  double ToRealTimes(std::string_view text, double factor, std::string_view label) const;
  int64_t ToSeconds(std::string_view text, double factor, std::string_view label) const;
  // The integer times factor; refused when the product does not fit 32 bits.
  int32_t ToIntTimes(std::string_view text, int32_t factor, std::string_view label) const;
  int64_t ToDate(std::string_view text, std::string_view label) const;

  // --- the line as it stands -----------------------------------------------
  // The number of cells of the line, mapped or not.
  int CellCount() const { return cell_count_; }
  // The cell at a position, in file order: kept only for tables read with
  // TableReader::SkipHeader (key-value tables); empty for other tables, which
  // reach their cells through the columns.
  const std::string& Cell(int index) const;

  // --- context -------------------------------------------------------------
  // The path as the configuration file gives it, and the line's number in
  // its file (the header is line 1).
  const std::string& GetPath() const { return *path_; }
  int GetLineNumber() const { return line_number_; }
  // The line's number counting the header as line 0: the numbering of the
  // rejected-row register (ModelData::AddRejectedRow).
  int GetDataLineNumber() const { return line_number_ - 1; }
  ModelData& GetModel() const { return *model_; }

  // Adds a line to the file's warning list (written to the table's warning
  // file after the file).
  void Warn(std::string line) const;
  // Prints the message line (the line end is added) and ends the run as a
  // fatal data error.
  [[noreturn]] void Fatal(const std::string& message) const;
  // Drops the row: the frame prints "<path> line <n> column <label> : value
  // <text> cannot be represented, row skipped".
  [[noreturn]] void Refuse(std::string_view label, std::string_view text) const;

 private:
  friend class TableReader;
  // Called by the frame for every file and every line.
  // `all_cells`: keep every cell for Cell (key-value tables).
  void BeginFile(const std::string* path, const std::vector<int>* column_of_position,
                 const std::vector<char>* header_has, std::vector<std::string>* warnings,
                 bool all_cells);
  // Splits the line into the columns' cells, kept as bounds in the line,
  // which must outlive the row logic's call. Cells at positions that no
  // column maps are only counted, so a row costs its bytes and the declared
  // columns, not a string per cell.
  void SetLine(int line_number, const std::string& line);

  // A column's cell in the current line.
  struct CellSpan {
    const char* text = nullptr;
    size_t length = 0;
    bool present = false;       // the line has a cell the header maps to the column
    mutable bool made = false;  // texts_ holds the cell's text
  };

  ModelData* model_;
  const std::vector<TableColumn>* columns_;
  const std::string* path_ = nullptr;
  const std::vector<int>* column_of_position_ = nullptr;  // -1: unmapped
  const std::vector<char>* header_has_ = nullptr;
  std::vector<std::string>* warnings_ = nullptr;
  int line_number_ = 0;
  int cell_count_ = 0;
  std::vector<CellSpan> spans_;             // by column
  mutable std::vector<std::string> texts_;  // by column, valid where the span is made
  bool all_cells_ = false;
  std::vector<std::string> cells_;  // every cell, key-value tables only
};
