#include "stats/StatUtil.h"

#include <charconv>
#include <cmath>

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

std::string TimeToString(int64_t time) { return FormatDateTime(time); }

std::string IntToString(int32_t value) { return std::to_string(value); }

std::string Int64ToString(int64_t value) { return std::to_string(value); }

std::string DoubleToString(double value) {
  // The largest double has 309 integral digits.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return std::string(text, result.ptr);
}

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
