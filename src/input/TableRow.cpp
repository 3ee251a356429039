/*
 * Gives the row logic typed access to one line of a table. BeginFile borrows the reader's per-file
 * state, SetLine then cuts a line into spans that point into the caller's string, and the
 * accessors read those spans, so that string must stay unchanged until the next SetLine. The
 * conversions take text and a label instead of a column, and bad input ends in one of two ways:
 * Refuse throws RowRefused, after which TableReader goes on with the next row, while a bad date
 * stops the run.
 */
#include "input/TableRow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "model/ReaderUtil.h"

namespace {
// Text and Cell return references, so an index out of range needs a string that outlives the call.
const std::string kEmpty;

// Doubles at or beyond 2^63 do not fit a signed 64-bit integer; -2^63 does.
constexpr double kInt64Limit = 9223372036854775808.0;
}  // namespace

TableRow::TableRow(ModelData& model, const std::vector<TableColumn>& columns)
    : model_(&model),
      columns_(&columns),
      spans_(columns.size()),
      texts_(columns.size()) {}

// Only the pointers are kept, so what they point to must outlive the use of the row.
// TableReader::ReadFile calls this before MatchHeader fills the two vectors, which works because
// they are filled in place.
void TableRow::BeginFile(const std::string* path, const std::vector<int>* column_of_position,
                         const std::vector<char>* header_has,
                         std::vector<std::string>* warnings, bool all_cells) {
  path_ = path;
  column_of_position_ = column_of_position;
  header_has_ = header_has;
  warnings_ = warnings;
  all_cells_ = all_cells;
  line_number_ = 0;
  cell_count_ = 0;
  cells_.clear();
}

void TableRow::SetLine(int line_number, const std::string& line) {
  line_number_ = line_number;
  // Without the reset a short row would show cells of the row before: with three mapped columns,
  // the line "1,2" must leave the third one not present.
  for (CellSpan& span : spans_) span = CellSpan{};
  const std::vector<int>& column_of_position = *column_of_position_;
  size_t kept = 0;
  const size_t count = VisitCells(line, [&](size_t position, const char* text, size_t length) {
    // A column named twice in the header keeps the later cell.
    if (position < column_of_position.size() && column_of_position[position] >= 0) {
      CellSpan& span = spans_[static_cast<size_t>(column_of_position[position])];
      span.text = text;
      span.length = length;
      span.present = true;
    }
    if (all_cells_) {
      // Strings left from the former row are reused to save allocations. The resize after the
      // visit cuts the surplus: three cells after a row of five leave three.
      if (kept < cells_.size()) {
        cells_[kept].assign(text, length);
      } else {
        cells_.emplace_back(text, length);
      }
      ++kept;
    }
    return true;
  });
  if (all_cells_) cells_.resize(kept);
  cell_count_ = static_cast<int>(std::min<size_t>(count, std::numeric_limits<int>::max()));
}

// The string is made on first use and cached in texts_, so columns nobody reads cost no copy. A
// later row overwrites the same string, so a caller that needs the text beyond the current row
// must copy it.
const std::string& TableRow::Text(int column) const {
  if (column < 0 || static_cast<size_t>(column) >= spans_.size()) return kEmpty;
  const CellSpan& span = spans_[static_cast<size_t>(column)];
  std::string& text = texts_[static_cast<size_t>(column)];
  if (!span.made) {
    text.assign(span.text, span.length);
    span.made = true;
  }
  return text;
}

std::string_view TableRow::View(int column) const {
  if (column < 0 || static_cast<size_t>(column) >= spans_.size()) return {};
  const CellSpan& span = spans_[static_cast<size_t>(column)];
  return {span.text, span.length};
}

// A missing cell and an empty one both give the fallback; Has tells them apart.
std::string TableRow::TextOr(int column, const char* fallback) const {
  const std::string_view text = View(column);
  return text.empty() ? std::string(fallback) : std::string(text);
}

bool TableRow::Has(int column) const {
  return column >= 0 && static_cast<size_t>(column) < spans_.size() &&
         spans_[static_cast<size_t>(column)].present;
}

bool TableRow::HeaderHas(int column) const {
  return header_has_ != nullptr && column >= 0 &&
         static_cast<size_t>(column) < header_has_->size() &&
         (*header_has_)[static_cast<size_t>(column)] != 0;
}

const char* TableRow::ColumnName(int column) const {
  if (column < 0 || static_cast<size_t>(column) >= columns_->size()) return "";
  return (*columns_)[static_cast<size_t>(column)].name;
}

const std::string& TableRow::Cell(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= cells_.size()) return kEmpty;
  return cells_[static_cast<size_t>(index)];
}

int32_t TableRow::ToInt(std::string_view text, std::string_view label) const {
  int32_t value = 0;
  if (!ParseIntCell(text, value)) Refuse(label, text);
  return value;
}

int64_t TableRow::ToInt64(std::string_view text, std::string_view label) const {
  int64_t value = 0;
  if (!ParseInt64Cell(text, value)) Refuse(label, text);
  return value;
}

double TableRow::ToReal(std::string_view text, std::string_view label) const {
  double value = 0;
  if (!ParseRealCell(text, value)) Refuse(label, text);
  return value;
}

double TableRow::ToRealTimes(std::string_view text, double factor,
                             std::string_view label) const {
  const double value = ToReal(text, label) * factor;
  // Two finite factors can still overflow to infinity, as 1e308 times 60 does, so the product
  // needs its own check.
  if (!std::isfinite(value)) Refuse(label, text);
  return value;
}

int64_t TableRow::ToSeconds(std::string_view text, double factor,
                            std::string_view label) const {
  // Cut toward zero before the range test: 1.5 with factor 60 gives 90, and -0.5 with factor 1
  // gives 0. The test must come before the cast, which is undefined for a double outside the
  // 64-bit range.
  const double value = std::trunc(ToRealTimes(text, factor, label));
  if (value >= kInt64Limit || value < -kInt64Limit) Refuse(label, text);
  return static_cast<int64_t>(value);
}

int32_t TableRow::ToIntTimes(std::string_view text, int32_t factor,
                             std::string_view label) const {
  // Widened first, because the product of two 32-bit values always fits 64 bits: 50000000 times 60
  // is 3000000000, above 2147483647, and is refused instead of wrapping.
  const int64_t value = static_cast<int64_t>(ToInt(text, label)) * factor;
  if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) {
    Refuse(label, text);
  }
  return static_cast<int32_t>(value);
}

int64_t TableRow::ToDate(std::string_view text, std::string_view label) const {
  const ModelConfig* config = model_->GetModelConfig();
  // The parser gets the configured end time as its value for empty text, or nullopt while the
  // model has no configuration.
  const std::optional<int64_t> empty =
      config != nullptr ? std::optional<int64_t>(config->GetEndTime()) : std::nullopt;
  int64_t seconds = 0;
  if (const char* message = TryParseDateTime(text, empty, seconds)) {
    // The date parser's own message says only what format it wanted.
    failureStop(formatText("%s line %d column %.*s : value %.*s is not a date dd/mm/yyyy hh:mm:ss\n",
                           path_ != nullptr ? path_->c_str() : "", line_number_,
                           static_cast<int>(label.size()), label.data(),
                           static_cast<int>(text.size()), text.data()) +
                message);
  }
  return seconds;
}

void TableRow::Warn(std::string line) const {
  if (warnings_ != nullptr) warnings_->push_back(std::move(line));
}

void TableRow::Fatal(const std::string& message) const { failureStop(message + "\n"); }

// Does not return, so the conversions can use their value right after the call. The text is
// printed with an explicit length because a string_view need not end in a null character.
void TableRow::Refuse(std::string_view label, std::string_view text) const {
  throw RowRefused(formatText("%s line %d column %.*s : value %.*s cannot be represented, row skipped",
                              path_ != nullptr ? path_->c_str() : "", line_number_,
                              static_cast<int>(label.size()), label.data(),
                              static_cast<int>(text.size()), text.data()));
}
