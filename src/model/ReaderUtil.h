#pragma once
// Helpers shared by the table readers: cell clean-up, line reading, cell
// splitting and conversion, dates, chamber bit masks, warning files and the
// factory that turns a distribution cell into a random variable.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Distribution.h"
#include "model/RandomVariable.h"

// White space is the C locale's: space, \t, \n, \v, \f, \r.
inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string& TrimLeft(std::string& text);
std::string& TrimRight(std::string& text);
std::string& Trim(std::string& text);

// Trims, removes one leading double quote, then a trailing one when it is the
// first quote left, and trims again: ` "x" ` gives x, while "a"b" keeps its
// trailing quote (only the leading one goes).
void Unquote(std::string& text);

// Reads one line ended by "\n", "\r\n" or a lone "\r" (the end is not kept).
// A last line without an end is returned normally; the call after it finds
// nothing, sets eof and fail, and so ends a `while (ReadCsvLine(in, line))`.
std::istream& ReadCsvLine(std::istream& in, std::string& line);

// Removes a UTF-8 byte-order mark from the front of a file's first line:
// spreadsheets write one, and it would otherwise stick to the first cell.
void StripByteOrderMark(std::string& firstLine);

// The pieces between separators, empty ones included, but the piece after
// the last separator only when it is not empty: "a,,b," gives a, "", b, and
// "" gives no piece at all.
std::vector<std::string> SplitAt(const std::string& text, char separator);

// The bounds [begin, end) of a piece of a table line, cleaned as Unquote
// cleans a cell (Unquote is this with `quoted` true): trimmed, one leading
// quote dropped, a trailing quote dropped when it is the piece's only other
// one, trimmed again. `quoted` says whether the line holds a quote at all.
inline void CleanCellBounds(const char* data, bool quoted, size_t& begin, size_t& end) {
  while (begin < end && IsSpace(data[begin])) ++begin;
  while (end > begin && IsSpace(data[end - 1])) --end;
  if (!quoted || begin == end) return;
  if (data[begin] == '"') ++begin;
  const void* quote = begin < end ? std::memchr(data + begin, '"', end - begin) : nullptr;
  if (quote != nullptr && static_cast<const char*>(quote) + 1 == data + end) --end;
  while (begin < end && IsSpace(data[begin])) ++begin;
  while (end > begin && IsSpace(data[end - 1])) --end;
}

// Visits the cells of a table line as SplitCells splits them, without
// making a string of each: visit(position, text, length) sees each cell's
// text after the clean-up and returns false to stop early. Returns the
// number of cells visited. One pass over the line's bytes: a line of ten
// million empty cells costs its bytes, not ten million strings.
template <class Visit>
size_t VisitCells(const std::string& line, Visit&& visit) {
  const char* const data = line.data();
  const size_t size = line.size();
  // Most lines hold no quote at all; their cells are only trimmed.
  const bool quoted = size != 0 && std::memchr(data, '"', size) != nullptr;
  size_t count = 0;
  // The pieces between commas, the one after the last comma only when it is
  // not empty.
  for (size_t start = 0; start < size;) {
    const void* comma = std::memchr(data + start, ',', size - start);
    const size_t stop =
        comma != nullptr ? static_cast<size_t>(static_cast<const char*>(comma) - data) : size;
    size_t begin = start;
    size_t end = stop;
    CleanCellBounds(data, quoted, begin, end);
    ++count;
    if (!visit(count - 1, data + begin, end - begin)) break;
    if (comma == nullptr) break;
    start = stop + 1;
  }
  return count;
}

// The cells of a table line: SplitAt(line, ',') with every cell passed
// through Unquote. Quotes do not protect a comma: "a,b" in quotes is two
// cells, `"a` and `b"`, which lose their quotes one each.
std::vector<std::string> SplitCells(const std::string& line);
// The same cells written into `cells`, reusing its strings and its storage,
// so that a loop over the lines of a table allocates only for long cells.
void SplitCells(const std::string& line, std::vector<std::string>& cells);

// Number cells: leading white space is skipped, then an optional sign and a
// decimal number are read and the rest is ignored ("1.5" is 1 as an integer,
// "12abc" is 12, "abc" and "" are 0). False, with value 0, when the number
// does not fit the type or is not finite ("1e999", "inf", "nan"): the caller
// refuses the cell.
bool ParseIntCell(std::string_view text, int32_t& value);
bool ParseInt64Cell(std::string_view text, int64_t& value);
bool ParseRealCell(std::string_view text, double& value);

// Seconds since 1970-01-01 00:00:00 UTC of "dd/mm/yyyy hh:mm:ss", read as
// UTC. Pieces need no leading zeros, non-numeric pieces read as 0 and fields
// out of range roll over into the next unit; text after the time is ignored
// and a date without a time is midnight. An empty text gives emptyValue (the
// model's end time once the configuration exists). A malformed date or time,
// or a field too large to be a date, prints its message and stops the run.
int64_t ParseDateTime(const std::string& text, std::optional<int64_t> emptyValue);
// The same without the stop: null with the seconds set, or the message that
// ParseDateTime would print (its line end included).
const char* TryParseDateTime(std::string_view text, std::optional<int64_t> emptyValue,
                             int64_t& seconds);

// "dd/mm/yyyy hh:mm:ss" in UTC; empty when the year cannot be represented.
std::string FormatDateTime(int64_t seconds);

// The text as a binary number, first character most significant; any
// character other than '1' counts as 0. Of a text longer than 32 characters
// only the last 32 count.
uint32_t BitStringToInt(const std::string& text);
// The binary digits of the number, most significant first, padded with '0' to
// at least 18 characters. A negative number gives its 32-bit pattern, so that
// BitStringToInt reads back the same bits.
std::string IntToBitString(int32_t number);

// Writes the lines, each with a line end, to folder/table.warning. switchOn
// is the WARNING_FILE output switch (on while no switches are loaded yet).
// Replacing (append off) needs more than one line, since the readers put an
// empty line in front of a table's first warning list; appending needs one.
// runStart: an append that is the run's first write of the file empties it
// first, so that a run never adds to what an earlier run left. A file that
// cannot be opened or written is reported as lost output
// (kernel/LostOutput.h). True when the file was written.
bool WriteWarningFile(const std::string& folder, const std::string& table,
                      const std::vector<std::string>& lines, bool append, bool switchOn,
                      bool runStart = false);

// The random variable of a distribution cell and the number a (and flag b)
// that go with it: "0" a constant a, "1" uniform on [0, a] when b is 0 and on
// [0, 1] otherwise, "2" exponential of mean a, a name of `named` that shared
// distribution itself, anything else a constant a when a > -1. Null when
// there is none (a <= -1), and when a or b is not finite. The variable keeps
// b as its nominal value and a as its value.
std::unique_ptr<RandomVariable> MakeDistribution(const std::string& text, double a, double b,
                                                 const NamedDistributions& named);
