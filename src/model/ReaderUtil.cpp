#include "model/ReaderUtil.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <streambuf>
#include <string_view>

#include "kernel/LostOutput.h"
#include "kernel/RunStop.h"
#include "platform/FilePath.h"
#include "platform/TimeZone.h"

namespace {

// The get area of a stream buffer. Its pointers are protected members; a
// pointer to member named through a derived class reaches them on any buffer.
struct GetArea : std::streambuf {
  static const char* Next(std::streambuf* buffer) { return (buffer->*&GetArea::gptr)(); }
  static const char* End(std::streambuf* buffer) { return (buffer->*&GetArea::egptr)(); }
  static void Advance(std::streambuf* buffer, std::ptrdiff_t count) {
    (buffer->*&GetArea::gbump)(static_cast<int>(count));
  }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipSpace(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i;
}

// Reads [sign]digits after the leading white space. False when the number
// passes maxPositive (maxPositive + 1 for a negative one, the two's
// complement minimum).
bool ParseInteger(std::string_view text, uint64_t maxPositive, bool& negative, uint64_t& magnitude) {
  size_t i = SkipSpace(text);
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const uint64_t limit = negative ? maxPositive + 1 : maxPositive;
  magnitude = 0;
  // Nine digits stay below every limit asked for (the smallest is 2^31 - 1),
  // so the usual short numbers skip the overflow check.
  size_t digits = 0;
  while (i + digits < text.size() && digits < 9 && IsDigit(text[i + digits])) ++digits;
  for (const size_t end = i + digits; i < end; ++i) {
    magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  return true;
}

bool StartsWithNoCase(std::string_view text, size_t at, const char* word) {
  for (size_t k = 0; word[k] != '\0'; ++k) {
    if (at + k >= text.size()) return false;
    char c = text[at + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[k]) return false;
  }
  return true;
}

// False when the piece is a number too large for a date field.
bool DatePiece(std::string_view piece, int& value) {
  int32_t number = 0;
  const bool ok = ParseIntCell(piece, number);
  value = number;
  return ok;
}

// SplitAt without a vector, for the date parser: the number of pieces that
// SplitAt would give, the first N of them kept as views into the text.
template <size_t N>
size_t SplitInto(std::string_view text, char separator, std::string_view (&pieces)[N]) {
  size_t count = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != separator) continue;
    if (count < N) pieces[count] = text.substr(start, i - start);
    ++count;
    start = i + 1;
  }
  if (start < text.size()) {
    if (count < N) pieces[count] = text.substr(start);
    ++count;
  }
  return count;
}

// The usual shape of a date cell, "d/m/yyyy" or "d/m/yyyy h:m:s" with one to
// four digits per field and nothing else, read in one pass. False for any
// other text, which the general reading below takes; for this shape both
// give the same fields.
bool ReadPlainDate(std::string_view text, platform::CalendarTime& calendar) {
  size_t i = 0;
  // One to four digits at i.
  auto digits = [&text, &i](int& value) {
    const size_t start = i;
    int number = 0;
    while (i < text.size() && i - start < 4 && IsDigit(text[i])) {
      number = number * 10 + (text[i] - '0');
      ++i;
    }
    value = number;
    return i != start;
  };
  auto separator = [&text, &i](char c) {
    if (i == text.size() || text[i] != c) return false;
    ++i;
    return true;
  };
  if (!digits(calendar.day) || !separator('/') || !digits(calendar.month) || !separator('/') ||
      !digits(calendar.year)) {
    return false;
  }
  calendar.hour = calendar.minute = calendar.second = 0;
  if (i == text.size()) return true;
  return separator(' ') && digits(calendar.hour) && separator(':') && digits(calendar.minute) &&
         separator(':') && digits(calendar.second) && i == text.size();
}

// Decimal numbers of up to this many digits are read exactly without strtod.
constexpr size_t kExactDigits = 15;
constexpr double kPowersOfTen[kExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

constexpr const char* kBadDate = "wrong format dd/mm/yyyy \n";
constexpr const char* kBadTime = "wrong format hh:mm:ss_status\n";
constexpr size_t kMaskDigits = 18;

}  // namespace

std::string& TrimLeft(std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  text.erase(0, i);
  return text;
}

std::string& TrimRight(std::string& text) {
  size_t n = text.size();
  while (n > 0 && IsSpace(text[n - 1])) --n;
  text.resize(n);
  return text;
}

std::string& Trim(std::string& text) { return TrimLeft(TrimRight(text)); }

void Unquote(std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  CleanCellBounds(text.data(), true, begin, end);
  text.erase(end);
  text.erase(0, begin);
}

std::istream& ReadCsvLine(std::istream& in, std::string& line) {
  line.clear();
  std::istream::sentry guard(in, true);
  if (!guard) return in;
  std::streambuf* buffer = in.rdbuf();
  using Traits = std::istream::traits_type;
  for (;;) {
    // The buffered characters are scanned in place, so a line costs a few
    // memchr calls, not a buffer call per character.
    const char* next = GetArea::Next(buffer);
    const char* end = GetArea::End(buffer);
    if (next != nullptr && next < end) {
      const auto* newline = static_cast<const char*>(std::memchr(next, '\n', end - next));
      const char* limit = newline != nullptr ? newline : end;
      const auto* cr = static_cast<const char*>(std::memchr(next, '\r', limit - next));
      const char* stop = cr != nullptr ? cr : limit;
      line.append(next, static_cast<size_t>(stop - next));
      if (stop == end) {
        GetArea::Advance(buffer, end - next);
        continue;
      }
      GetArea::Advance(buffer, stop - next + 1);
      if (*stop == '\r' && buffer->sgetc() == '\n') buffer->sbumpc();
      return in;
    }
    // Nothing buffered: one character through the buffer, which refills it.
    const int c = buffer->sbumpc();
    if (c == '\n') return in;
    if (c == '\r') {
      if (buffer->sgetc() == '\n') buffer->sbumpc();
      return in;
    }
    if (c == Traits::eof()) {
      if (line.empty()) in.setstate(std::ios::eofbit | std::ios::failbit);
      return in;
    }
    line.push_back(static_cast<char>(c));
  }
}

void StripByteOrderMark(std::string& firstLine) {
  if (firstLine.compare(0, 3, "\xEF\xBB\xBF") == 0) firstLine.erase(0, 3);
}

std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    if (end == std::string::npos) break;
    pieces.emplace_back(text, start, end - start);
    start = end + 1;
  }
  if (start < text.size()) pieces.emplace_back(text, start);
  return pieces;
}

std::vector<std::string> SplitCells(const std::string& line) {
  std::vector<std::string> cells;
  SplitCells(line, cells);
  return cells;
}

void SplitCells(const std::string& line, std::vector<std::string>& cells) {
  size_t count = 0;
  VisitCells(line, [&](size_t, const char* text, size_t length) {
    if (count < cells.size()) {
      cells[count].assign(text, length);
    } else {
      cells.emplace_back(text, length);
    }
    ++count;
    return true;
  });
  cells.resize(count);
}

bool ParseIntCell(std::string_view text, int32_t& value) {
  value = 0;
  bool negative = false;
  uint64_t magnitude = 0;
  if (!ParseInteger(text, std::numeric_limits<int32_t>::max(), negative, magnitude)) return false;
  const int64_t wide = static_cast<int64_t>(magnitude);
  value = static_cast<int32_t>(negative ? -wide : wide);
  return true;
}

bool ParseInt64Cell(std::string_view text, int64_t& value) {
  value = 0;
  bool negative = false;
  uint64_t magnitude = 0;
  if (!ParseInteger(text, std::numeric_limits<int64_t>::max(), negative, magnitude)) return false;
  // The magnitude of the most negative value does not fit a positive int64.
  value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

bool ParseRealCell(std::string_view text, double& value) {
  value = 0;
  const size_t begin = SkipSpace(text);
  size_t i = begin;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) {
    // Only decimal numbers are read; the C library's words for the
    // non-finite values are refused rather than read as 0.
    const size_t word = begin + ((begin < text.size() && (text[begin] == '+' || text[begin] == '-')) ? 1 : 0);
    return !(StartsWithNoCase(text, word, "inf") || StartsWithNoCase(text, word, "nan"));
  }
  const bool has_exponent = i < text.size() && (text[i] == 'e' || text[i] == 'E');
  if (!has_exponent && digits <= kExactDigits) {
    // Up to 15 digits the number is a whole number below 2^53 divided by a
    // power of ten, both exact in a double: the one rounding of the division
    // gives the correctly rounded value that strtod gives, without its cost.
    uint64_t whole = 0;
    size_t decimals = 0;
    bool after_point = false;
    for (size_t k = begin; k < i; ++k) {
      if (IsDigit(text[k])) {
        whole = whole * 10 + static_cast<uint64_t>(text[k] - '0');
        if (after_point) ++decimals;
      } else if (text[k] == '.') {
        after_point = true;
      }
    }
    const double magnitude = static_cast<double>(whole) / kPowersOfTen[decimals];
    value = text[begin] == '-' ? -magnitude : magnitude;
    return true;
  }
  if (has_exponent) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  // The span holds only a decimal number, so strtod cannot wander into hex
  // or words; a result too small to represent is kept as the nearest value.
  const std::string number(text.substr(begin, i - begin));
  const double parsed = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

int64_t ParseDateTime(const std::string& text, std::optional<int64_t> emptyValue) {
  int64_t seconds = 0;
  if (const char* message = TryParseDateTime(text, emptyValue, seconds)) failureStop(message);
  return seconds;
}

const char* TryParseDateTime(std::string_view text, std::optional<int64_t> emptyValue,
                             int64_t& seconds) {
  seconds = 0;
  if (text.empty() && emptyValue) {
    seconds = *emptyValue;
    return nullptr;
  }
  // A table holds tens of thousands of dates: the usual ones are read in
  // one pass, the others' pieces are views, so a date costs no allocation.
  platform::CalendarTime calendar;
  if (ReadPlainDate(text, calendar)) {
    if (!platform::utcSecondsOf(calendar, seconds)) return kBadDate;
    return nullptr;
  }
  std::string_view parts[2];
  const size_t part_count = SplitInto(text, ' ', parts);
  if (part_count == 0 || parts[0].empty()) return kBadDate;
  std::string_view date[3];
  if (SplitInto(parts[0], '/', date) != 3) return kBadDate;
  if (!DatePiece(date[0], calendar.day) || !DatePiece(date[1], calendar.month) ||
      !DatePiece(date[2], calendar.year)) {
    return kBadDate;
  }
  calendar.hour = calendar.minute = calendar.second = 0;
  if (part_count > 1) {
    if (parts[1].empty()) return kBadTime;
    std::string_view time[3];
    if (SplitInto(parts[1], ':', time) != 3) return kBadTime;
    if (!DatePiece(time[0], calendar.hour) || !DatePiece(time[1], calendar.minute) ||
        !DatePiece(time[2], calendar.second)) {
      return kBadTime;
    }
  }
  if (!platform::utcSecondsOf(calendar, seconds)) return kBadDate;
  return nullptr;
}

std::string FormatDateTime(int64_t seconds) {
  platform::CalendarTime t;
  if (!platform::utcCalendarOf(seconds, t)) return std::string();
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%d %02d:%02d:%02d", t.day, t.month, t.year, t.hour,
                t.minute, t.second);
  return text;
}

uint32_t BitStringToInt(const std::string& text) {
  uint32_t value = 0;
  for (char c : text) value = (value << 1) | (c == '1' ? 1u : 0u);
  return value;
}

std::string IntToBitString(int32_t number) {
  uint32_t bits = static_cast<uint32_t>(number);
  std::string digits;
  while (bits != 0) {
    digits.push_back((bits & 1u) != 0 ? '1' : '0');
    bits >>= 1;
  }
  if (digits.size() < kMaskDigits) digits.append(kMaskDigits - digits.size(), '0');
  return std::string(digits.rbegin(), digits.rend());
}

bool WriteWarningFile(const std::string& folder, const std::string& table,
                      const std::vector<std::string>& lines, bool append, bool switchOn,
                      bool runStart) {
  if (!switchOn) return false;
  if (lines.size() < (append ? 1u : 2u)) return false;
  const std::string path = platform::joinPath(folder, table + ".warning");
  const bool adds = append && !runStart;
  std::ofstream out(path, adds ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
  if (out) {
    for (const std::string& line : lines) out << line << '\n';
    out.close();
  }
  if (!out) {
    reportLostOutput("", path);
    return false;
  }
  return true;
}

std::unique_ptr<RandomVariable> MakeDistribution(const std::string& text, double a, double b,
                                                 const NamedDistributions& named) {
  if (!std::isfinite(a) || !std::isfinite(b)) return nullptr;
  std::unique_ptr<RandomVariable> variable;
  if (text == "0") {
    variable = std::make_unique<RandomVariable>(a);  // a constant of its own
  } else if (text == "1") {
    variable =
        std::make_unique<RandomVariable>(std::make_shared<UniformVariable>(0, b == 0 ? a : 1));
  } else if (text == "2") {
    variable = std::make_unique<RandomVariable>(std::make_shared<ExponentialVariable>(a));
  } else if (auto found = named.find(text); found != named.end() && found->second) {
    variable = std::make_unique<RandomVariable>(found->second);
  } else if (a > -1) {
    variable = std::make_unique<RandomVariable>(a);
  } else {
    return nullptr;
  }
  variable->SetNominalValue(b);
  variable->SetValue(a);
  return variable;
}
