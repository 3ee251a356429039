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

int64_t TimeDiff(int64_t a, int64_t b) {
  if (a != 0 && b != 0) return a - b;
  consolePrintf("Trace Management: Invalid Time:%s %lld\n", TimeToString(a).c_str(),
                static_cast<long long>(b));
  return 0;
}

std::string TimeToString(int64_t time) {
  std::string text;
  AppendTimeText(text, time);
  return text;
}

char* WriteTimeText(char* out, int64_t time) {
  // A row names the current time beside the lot's start and due dates, and
  // these fall on few days: the date part is formatted once per day and kept
  // per thread in a table by day number modulo its size. The table spans
  // close to three years, so that a lot's start day, its due day and today
  // seldom share a slot (at two months, every row evicted its own dates).
  // The clock part is written by hand. A midnight that does not read
  // "dd/mm/yyyy 00:00:00" (a clock with leap seconds, a year of more or
  // fewer digits) or cannot be formatted is left to the general way.
  constexpr int64_t kDay = 86400;
  constexpr int64_t kFarOut = int64_t{1} << 50;  // beyond any calendar year
  constexpr std::string_view kMidnight = " 00:00:00";
  constexpr size_t kDateSize = 10;  // "dd/mm/yyyy"
  struct DateText {
    int64_t day = INT64_MIN;
    char text[kDateSize] = {};
  };
  constexpr size_t kDays = 1024;
  thread_local std::array<DateText, kDays> dates;
  if (time < -kFarOut || time > kFarOut) return nullptr;
  const int64_t day = time / kDay - (time % kDay < 0 ? 1 : 0);
  DateText& date = dates[static_cast<uint64_t>(day) % kDays];
  if (date.day != day) {
    const std::string midnight = FormatDateTime(day * kDay);
    if (midnight.size() != kDateSize + kMidnight.size() ||
        !std::string_view(midnight).ends_with(kMidnight))
      return nullptr;
    std::memcpy(date.text, midnight.data(), kDateSize);
    date.day = day;
  }
  const int second = static_cast<int>(time - day * kDay);
  const int parts[3] = {second / 3600, second / 60 % 60, second % 60};
  std::memcpy(out, date.text, kDateSize);
  char* clock = out + kDateSize;
  clock[0] = ' ';
  for (int i = 0; i < 3; ++i) {
    clock[1 + i * 3] = static_cast<char>('0' + parts[i] / 10);
    clock[2 + i * 3] = static_cast<char>('0' + parts[i] % 10);
    if (i < 2) clock[3 + i * 3] = ':';
  }
  return out + TIME_TEXT_SIZE;
}

void AppendTimeText(std::string& out, int64_t time) {
  char text[TIME_TEXT_SIZE];
  if (char* end = WriteTimeText(text, time))
    out.append(text, static_cast<size_t>(end - text));
  else
    out += FormatDateTime(time);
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
  // inside the range where the hundredths can be found in integers. The
  // hundredths nearest to |value| * 100 come from a candidate and an exact
  // remainder (a fused multiply-add): below the limit the rounded product is
  // within one half of the exact one, so the truncated product is within
  // one of it, and the remainder is exact for magnitudes of 1
  // and more and off by far less than the margin below otherwise. A
  // remainder at one half, within that margin, is a tie or close to one and
  // is left to the formatter, as are NaN, infinities and huge magnitudes.
  constexpr double kLimit = 0x1p46;  // |value| * 100 stays below 2^53
  constexpr double kMargin = 0x1p-40;
  // Zero is the commonest figure of all (a lot never held, a tool that had
  // no wait): its text is known. -0.0 keeps its sign below.
  if (std::bit_cast<uint64_t>(value) == 0) {
    std::memcpy(out, "0.00", 4);
    return out + 4;
  }
  const double magnitude = std::fabs(value);
  if (!(magnitude < kLimit)) return nullptr;
  auto whole = static_cast<uint64_t>(magnitude * 100.0);
  const double rest = std::fma(magnitude, 100.0, -static_cast<double>(whole));
  // The truncation can only sit above the product by the product's own
  // rounding, so the remainder lies between -1/2 and 1.
  if (std::fabs(std::fabs(rest) - 0.5) <= kMargin) return nullptr;
  if (rest > 0.5) ++whole;
  // A negative value keeps its sign even when it rounds to zero, -0.0 too.
  if (std::signbit(value)) *out++ = '-';
  out = std::to_chars(out, out + 20, whole / 100).ptr;
  const auto cents = static_cast<unsigned>(whole % 100);
  out[0] = '.';
  out[1] = static_cast<char>('0' + cents / 10);
  out[2] = static_cast<char>('0' + cents % 10);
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
