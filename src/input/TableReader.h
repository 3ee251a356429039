#pragma once
// The frame that every table reader runs on. It owns everything the tables
// have in common: the files of the table in configuration order, opening
// (a file that cannot be opened reads as empty, with one line naming it),
// the line split (every "," splits, quotes do not protect it, a trailing
// empty cell is dropped), the header map from cell position to column
// number, the mandatory and optional column checks with their messages, the
// per-file warning list and its warning file, and the refusal of cells that
// cannot be represented. A table reader only declares its columns and says
// what one row does. Each column is declared once, its number and its name
// side by side; ColumnList (TableRow.h) refuses to compile a list whose
// entries are not in number order or that leaves a column out:
//
//   enum Column : int { DIST_NAME, DIST_TYPE, PARAM_1, COLUMN_COUNT };
//   constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
//       {DIST_NAME, "DIST_NAME", ColumnRule::kMandatory},
//       {DIST_TYPE, "DIST_TYPE", ColumnRule::kMandatory},
//       {PARAM_1, "PARAM_1", ColumnRule::kOptional},
//   });
//   TableReader reader(model, TABLE_COMMON_DISTRIBUTION, kColumns);
//   reader.Read([&](const TableRow& row) {
//     const int type = row.Int(DIST_TYPE);     // convert first ...
//     const double a = row.Real(PARAM_1);
//     model.AddNamedDistribution(row.Text(DIST_NAME), ...);  // ... then apply
//   });
//
// Per file: line 1 is the header (or is skipped, see SkipHeader); the
// columns are checked in list order and the first missing mandatory one
// prints "<COLUMN> not found : error" (with "<path> : " in front under
// WithPathInMessages) and stops the run; every further line, an empty one
// included, is one call of the row logic. After each file its warning list
// goes to ModelData::WriteWarningFile: the first file's with an empty line in
// front and the replace flag, later files' appended.
//
// A table read in several passes (process_flow): the first pass registers the
// rows it rejects in the store's rejected-row register, and every later pass
// reads the same files with SkipRejectedRows, its own column rules (kEndsRead
// for the columns it cannot do without) and MarkWarnings.
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "input/TableRow.h"
#include "model/TableId.h"

class ModelData;

class TableReader {
 public:
  // The row logic as one Read borrows it: the caller's callable and one
  // function that calls it, without the copy (and, for a lambda that
  // captures much, the allocation) of a std::function. The callable must
  // outlive the Read, as a lambda written in the call does.
  class RowLogic {
   public:
    template <class Logic>
      requires(!std::is_same_v<Logic, RowLogic>)
    RowLogic(const Logic& logic)  // not explicit: made from the lambda of each Read call
        : logic_(&logic), call_([](const void* callable, const TableRow& row) {
            (*static_cast<const Logic*>(callable))(row);
          }) {}
    void operator()(const TableRow& row) const { call_(logic_, row); }

   private:
    const void* logic_;
    void (*call_)(const void*, const TableRow&);
  };

  // The reader keeps its own copy of the column list. Key-value tables
  // (SkipHeader) need none.
  TableReader(ModelData& model, TableId table, std::span<const TableColumn> columns = {});

  // Options, each returning the reader so that they chain.
  // The missing-column line starts with the file's path and " : ".
  TableReader& WithPathInMessages();
  // Only the first file of the table is read.
  TableReader& FirstFileOnly();
  // The first line is skipped without being matched (key-value tables):
  // rows are read through CellCount/Cell only.
  TableReader& SkipHeader();
  // The warning file is named after another table.
  TableReader& WarningsUnder(std::string table_name);
  // Called after each file, after its warning file is written.
  TableReader& OnFileEnd(std::function<void()> after_file);
  // Each file's warning list starts with the file's path as configured (after
  // the empty line of the first file): the list of the files read, even of
  // one that cannot be opened.
  TableReader& ListPathsInWarnings();
  // Each file's warning list starts with the marker line, and every file's
  // list, the first one's included, is appended to the warning file: a later
  // pass over a table whose first pass replaced the file.
  TableReader& MarkWarnings(std::string marker);
  // Rows whose line the store's rejected-row register holds for the table and
  // the file are not handed to the row logic.
  TableReader& SkipRejectedRows();

  // Reads every file of the table. False, having done nothing, when the
  // configuration names no file for the table.
  bool Read(RowLogic row_logic);

 private:
  // False when a kEndsRead column ended the read at this file.
  bool ReadFile(const std::string& path, RowLogic row_logic,
                std::vector<std::string>& warnings);
  // Maps the header's cells to columns and checks the columns in list order;
  // false when the first missing column that is not optional is a kEndsRead
  // one.
  bool MatchHeader(const std::string& path, const std::string& header,
                   std::vector<std::string>& warnings);

  ModelData& model_;
  TableId table_;
  const std::vector<TableColumn> columns_;
  bool path_in_messages_ = false;
  bool first_file_only_ = false;
  bool skip_header_ = false;
  std::string warning_table_;
  std::function<void()> after_file_;
  bool paths_in_warnings_ = false;
  bool marked_ = false;
  std::string marker_;
  bool skip_rejected_ = false;

  // State of the file being read.
  std::vector<int> column_of_position_;
  std::vector<char> header_has_;
};
