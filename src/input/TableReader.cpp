#include "input/TableReader.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/ModelData.h"
#include "model/ReaderUtil.h"

TableReader::TableReader(ModelData& model, TableId table, std::span<const TableColumn> columns)
    : model_(model),
      table_(table),
      columns_(columns.begin(), columns.end()),
      warning_table_(GetTableName(table)) {}

TableReader& TableReader::WithPathInMessages() {
  path_in_messages_ = true;
  return *this;
}

TableReader& TableReader::FirstFileOnly() {
  first_file_only_ = true;
  return *this;
}

TableReader& TableReader::SkipHeader() {
  skip_header_ = true;
  return *this;
}

TableReader& TableReader::WarningsUnder(std::string table_name) {
  warning_table_ = std::move(table_name);
  return *this;
}

TableReader& TableReader::OnFileEnd(std::function<void()> after_file) {
  after_file_ = std::move(after_file);
  return *this;
}

TableReader& TableReader::ListPathsInWarnings() {
  paths_in_warnings_ = true;
  return *this;
}

TableReader& TableReader::MarkWarnings(std::string marker) {
  marked_ = true;
  marker_ = std::move(marker);
  return *this;
}

TableReader& TableReader::SkipRejectedRows() {
  skip_rejected_ = true;
  return *this;
}

bool TableReader::Read(RowLogic row_logic) {
  const std::vector<std::string> files = model_.GetTableFiles(table_);
  if (files.empty()) return false;
  const size_t count = first_file_only_ ? 1 : files.size();
  for (size_t index = 0; index < count; ++index) {
    // The first file's list carries an empty line in front, so that its
    // warning file is replaced only when there is at least one warning.
    std::vector<std::string> warnings;
    if (marked_) {
      warnings.push_back(marker_);
    } else if (index == 0) {
      warnings.emplace_back();
    }
    if (paths_in_warnings_) warnings.push_back(files[index]);
    if (!ReadFile(files[index], row_logic, warnings)) break;
    model_.WriteWarningFile(warning_table_, warnings, marked_ || index != 0);
    if (after_file_) after_file_();
  }
  return true;
}

bool TableReader::ReadFile(const std::string& path, RowLogic row_logic,
                           std::vector<std::string>& warnings) {
  // A folder opens as a stream on some systems and then reads as nothing;
  // it is reported like any file that cannot be read.
  std::error_code error;
  std::ifstream in;
  if (!std::filesystem::is_directory(path, error)) in.open(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) {
    // A table read in several passes meets the same file in each.
    if (model_.NoteUnopenableFile(path)) {
      consolePrintf("Cannot open file \"%s\" of table %s, read as empty\n", path.c_str(),
                    GetTableName(table_));
    }
    return true;
  }

  column_of_position_.clear();
  header_has_.assign(columns_.size(), 0);
  TableRow row(model_, columns_);
  // Only key-value tables reach cells by position.
  row.BeginFile(&path, &column_of_position_, &header_has_, &warnings, skip_header_);

  std::string line;
  if (!ReadCsvLine(in, line)) return true;  // an empty file has no header to check
  StripByteOrderMark(line);
  int line_number = 1;
  if (!skip_header_ && !MatchHeader(path, line, warnings)) return false;
  const std::set<int>* rejected =
      skip_rejected_ ? model_.FindRejectedRows(table_, path) : nullptr;

  while (ReadCsvLine(in, line)) {
    ++line_number;
    row.SetLine(line_number, line);
    if (rejected != nullptr && rejected->count(row.GetDataLineNumber()) != 0) continue;
    try {
      row_logic(row);
    } catch (const RowRefused& refused) {
      consolePrintf("%s\n", refused.what());
    }
  }
  return true;
}

bool TableReader::MatchHeader(const std::string& path, const std::string& header,
                              std::vector<std::string>& warnings) {
  // The map ends at the last position that names a column: later cells of a
  // row are never read, so a header of many unknown cells costs no memory.
  VisitCells(header, [this](size_t position, const char* text, size_t length) {
    const std::string_view cell(text, length);
    for (size_t column = 0; column < columns_.size(); ++column) {
      if (cell == columns_[column].name) {
        if (column_of_position_.size() <= position) column_of_position_.resize(position + 1, -1);
        column_of_position_[position] = static_cast<int>(column);
        header_has_[column] = 1;
        break;
      }
    }
    return true;
  });
  for (size_t column = 0; column < columns_.size(); ++column) {
    if (header_has_[column] != 0) continue;
    const std::string name = columns_[column].name;
    switch (columns_[column].rule) {
      case ColumnRule::kMandatory:
        // Several tables share column names, so the message alone does not
        // say which file lacks the column; one line in front says it.
        failureStop((path_in_messages_ ? path + " : "
                                       : formatText("%s line 1 : the header has no column %s\n",
                                                    path.c_str(), name.c_str())) +
                    name + " not found : error\n");
      case ColumnRule::kOptional:
        break;
      case ColumnRule::kOptionalWarning:
        warnings.push_back(name + " not found : warning");
        break;
      case ColumnRule::kOptionalNotice:
        consoleWrite(name + " not found : warning\n");
        break;
      case ColumnRule::kEndsRead:
        return false;
    }
  }
  return true;
}
