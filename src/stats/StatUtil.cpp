#include "stats/StatUtil.h"

#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "kernel/Console.h"
#include "model/ReaderUtil.h"

namespace {

// Sums in the accumulator type, in list order.
template <typename Sum, typename T>
Sum SumOf(const std::vector<T>& samples) {
  Sum sum = 0;
  for (T v : samples) sum += v;
  return sum;
}

template <typename Sum, typename T>
double MeanFromSum(const std::vector<T>& samples) {
  if (samples.empty()) return 0.0;
  return static_cast<double>(SumOf<Sum>(samples)) / static_cast<double>(samples.size());
}

template <typename Sum, typename T>
double StdDevOf(const std::vector<T>& samples) {
  const size_t n = samples.size();
  if (n < 2) return 0.0;
  const double mean = static_cast<double>(SumOf<Sum>(samples)) / static_cast<double>(n);
  double squares = 0.0;
  for (T v : samples) {
    const double d = static_cast<double>(v) - mean;
    squares += d * d;
  }
  return std::sqrt(squares / static_cast<double>(n - 1));
}

// Keeps the first sample until a strictly better one comes.
template <typename T, typename Better>
T BestOf(const std::vector<T>& samples, Better better) {
  if (samples.empty()) return T{};
  T best = samples.front();
  for (T v : samples)
    if (better(v, best)) best = v;
  return best;
}

}  // namespace

int64_t UnsetTimeDiff(int64_t a, int64_t b) {
  consolePrintf("Trace Management: Invalid Time:%s %lld\n", TimeToString(a).c_str(),
                static_cast<long long>(b));
  return 0;
}

std::string TimeToString(int64_t time) {
  std::string text;
  AppendTimeText(text, time);
  return text;
}

constexpr std::array<char, 200> DIGIT_PAIRS = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

namespace {

// A row names the current time beside the lot's start and due dates, and
// these fall on few days: the date part is formatted once per day and kept
// per thread in a table by day number modulo its size. The table spans
// close to three years, so that a lot's start day, its due day and today
// seldom share a slot (at two months, every row evicted its own dates). An
// entry takes a quarter of a cache line, so neighbouring days share lines.
constexpr int64_t kDaySeconds = 86400;
// Beyond any four-digit year, and close enough for a day number to fit in
// 32 bits.
constexpr int64_t kFarOut = int64_t{1} << 40;
struct DateText {
  int32_t day = INT32_MIN;  // no time within kFarOut has this day
  char text[DATE_TEXT_SIZE] = {};
};
constexpr size_t kDays = 1024;
alignas(64) thread_local std::array<DateText, kDays> tDates;

int64_t DayOf(int64_t time) { return time / kDaySeconds - (time % kDaySeconds < 0 ? 1 : 0); }

DateText& DateSlot(int64_t day) { return tDates[static_cast<uint64_t>(day) % kDays]; }

// The date of a day from the table, formatted on first use; null for a day
// whose midnight does not read "dd/mm/yyyy 00:00:00" (a clock with leap
// seconds, a year of more or fewer digits) or that cannot be formatted:
// those times are left to the general way.
[[gnu::noinline]] bool FillDate(DateText& date, int64_t day) {
  constexpr std::string_view kMidnight = " 00:00:00";
  const std::string midnight = FormatDateTime(day * kDaySeconds);
  if (midnight.size() != DATE_TEXT_SIZE + kMidnight.size() ||
      !std::string_view(midnight).ends_with(kMidnight))
    return false;
  std::memcpy(date.text, midnight.data(), DATE_TEXT_SIZE);
  date.day = static_cast<int32_t>(day);
  return true;
}

const DateText* FindDate(int64_t time, int64_t& day) {
  if (time < -kFarOut || time > kFarOut) return nullptr;
  day = DayOf(time);
  DateText& date = DateSlot(day);
  if (date.day != day && !FillDate(date, day)) return nullptr;
  return &date;
}

}  // namespace

char* WriteTimeText(char* out, int64_t time) {
  DayTimeText days;
  return days.Write(out, time);
}

bool DayTimeText::Keep(int64_t time) {
  int64_t day = 0;
  const DateText* date = FindDate(time, day);
  if (date == nullptr) return false;
  day_start_ = day * kDaySeconds;
  day_span_ = kDaySeconds;
  std::memcpy(&date_head_, date->text, sizeof date_head_);
  char tail[sizeof date_tail_];
  std::memcpy(tail, date->text + DATE_TEXT_SIZE - 3, 3);
  tail[3] = ' ';
  std::memcpy(&date_tail_, tail, sizeof date_tail_);
  return true;
}

void AppendTimeText(std::string& out, int64_t time) {
  char text[TIME_TEXT_SIZE];
  if (char* end = WriteTimeText(text, time))
    out.append(text, static_cast<size_t>(end - text));
  else
    out += FormatDateTime(time);
}

char* WriteLongIntText(char* out, int64_t value) {
  return std::to_chars(out, out + INT_TEXT_SIZE, value).ptr;
}

std::string IntToString(int32_t value) { return std::to_string(value); }

std::string Int64ToString(int64_t value) { return std::to_string(value); }

std::string DoubleToString(double value) {
  std::string text;
  AppendDoubleText(text, value);
  return text;
}

char* WriteDoubleText(char* out, double value) {
  // The formatter's fixed form is exact but slow; most figures are well
  // inside the range where the hundredths can be found in integers. A
  // double is an integer significand times a power of two, so |value| * 100
  // is the significand times 100 (below 2^60) shifted: the hundredths below
  // it are the bits above the shift, and the bits shifted out tell exactly
  // whether the rest lies below, at or above one half. An exact half is a
  // tie, left to the formatter with NaN, infinities and huge magnitudes.
  constexpr double kLimit = 0x1p46;  // the hundredths fit in 53 bits
  constexpr int kSignificandBits = 52;
  constexpr int kExponentBias = 1023 + kSignificandBits;
  // Zero is the commonest figure of all (a lot never held, a tool that had
  // no wait): its text is known. -0.0 keeps its sign below.
  const auto bits = std::bit_cast<uint64_t>(value);
  if (bits == 0) {
    std::memcpy(out, "0.00", 4);
    return out + 4;
  }
  if (!(std::fabs(value) < kLimit)) return nullptr;
  const auto biased = static_cast<int>(bits >> kSignificandBits & 0x7ff);
  const uint64_t fraction = bits & ((uint64_t{1} << kSignificandBits) - 1);
  // Subnormals have no hidden bit and the exponent of the smallest normal.
  const uint64_t significand =
      biased == 0 ? fraction : fraction | uint64_t{1} << kSignificandBits;
  const uint64_t scaled = significand * 100;
  const int shift = kExponentBias - (biased == 0 ? 1 : biased);
  // Below kLimit the exponent leaves a shift of 7 or more.
  uint64_t whole;
  if (shift < 64) {
    whole = scaled >> shift;
    const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    if (rest == half) return nullptr;
    if (rest > half) ++whole;
  } else {
    whole = 0;  // scaled is below 2^60, far under one half
  }
  // A negative value keeps its sign even when it rounds to zero.
  if (std::signbit(value)) *out++ = '-';
  out = WriteIntText(out, static_cast<int64_t>(whole / 100));
  out[0] = '.';
  WriteDigitPair(out + 1, static_cast<uint32_t>(whole % 100));
  return out + 3;
}

void AppendDoubleText(std::string& out, double value) {
  char text[DOUBLE_TEXT_SIZE];
  if (char* end = WriteDoubleText(text, value)) {
    out.append(text, static_cast<size_t>(end - text));
    return;
  }
  // The largest double has 309 integral digits.
  char wide[400];
  const auto result = std::to_chars(wide, wide + sizeof wide, value, std::chars_format::fixed, 2);
  out.append(wide, result.ptr);
}

std::string MinutesText(double seconds) { return DoubleToString(seconds / 60.0); }

std::vector<std::string> SplitString(const std::string& text) { return SplitAt(text, '@'); }

int64_t CalcSumInt(const std::vector<int32_t>& samples) { return SumOf<int64_t>(samples); }
int64_t CalcSumInt64(const std::vector<int64_t>& samples) { return SumOf<int64_t>(samples); }
double CalcSumDouble(const std::vector<double>& samples) { return SumOf<double>(samples); }

double CalcMeanInt(const std::vector<int32_t>& samples) { return MeanFromSum<double>(samples); }
double CalcMeanInt64(const std::vector<int64_t>& samples) { return MeanFromSum<int64_t>(samples); }
double CalcMeanDouble(const std::vector<double>& samples) { return MeanFromSum<double>(samples); }

double CalcStdDevInt(const std::vector<int32_t>& samples) { return StdDevOf<int64_t>(samples); }
double CalcStdDevInt64(const std::vector<int64_t>& samples) { return StdDevOf<int64_t>(samples); }
double CalcStdDevDouble(const std::vector<double>& samples) { return StdDevOf<double>(samples); }

int32_t CalcMaxInt(const std::vector<int32_t>& samples) {
  return BestOf(samples, [](int32_t v, int32_t best) { return v > best; });
}
int64_t CalcMaxInt64(const std::vector<int64_t>& samples) {
  return BestOf(samples, [](int64_t v, int64_t best) { return v > best; });
}
double CalcMaxDouble(const std::vector<double>& samples) {
  return BestOf(samples, [](double v, double best) { return v > best; });
}
double CalcMinDouble(const std::vector<double>& samples) {
  return BestOf(samples, [](double v, double best) { return v < best; });
}
