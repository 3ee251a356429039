#pragma once
// The running figures of one kind of sample (queue times, batch sizes,
// efficiencies ...): how many came, their sum, the sum of their squares and
// the largest. The statistics rows need only the count, mean, standard
// deviation and maximum of a period's samples, so a collector keeps these
// four instead of a list that would grow with the run.
//
// Integer samples sum in 64 bits and square in 128 bits, so the spread of a
// long run of second counts is exact; the standard deviation is taken from
// the exact integer figures and only then turned into a double. Double
// samples sum and square in doubles.
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace sample_aggregate_detail {

// Kept at 8-byte alignment: a collector's records hold several aggregates
// side by side, and 16-byte alignment would pad each to 48 bytes where 40
// hold it, spreading a record over more cache lines.
__extension__ typedef __int128 Int128 __attribute__((aligned(8)));

template <typename T>
struct Widths {
  using Sum = int64_t;
  using Squares = Int128;
};
template <>
struct Widths<double> {
  using Sum = double;
  using Squares = double;
};

}  // namespace sample_aggregate_detail

template <typename T>
class SampleAggregate {
  static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> ||
                    std::is_same_v<T, double>,
                "samples are 32- or 64-bit integers or doubles");

 public:
  using Sum = typename sample_aggregate_detail::Widths<T>::Sum;
  using Squares = typename sample_aggregate_detail::Widths<T>::Squares;

  void Add(T sample) {
    // The first sample stays the maximum until a strictly greater one comes,
    // so a NaN never replaces a number.
    if (count_ == 0 || sample > max_) max_ = sample;
    ++count_;
    sum_ += static_cast<Sum>(sample);
    squares_ += static_cast<Squares>(sample) * static_cast<Squares>(sample);
  }
  // Adds every sample that other holds, as if they had come here.
  void Merge(const SampleAggregate& other) {
    if (other.count_ == 0) return;
    if (count_ == 0 || other.max_ > max_) max_ = other.max_;
    count_ += other.count_;
    sum_ += other.sum_;
    squares_ += other.squares_;
  }
  void Clear() { *this = SampleAggregate(); }
  // The figures of samples that a caller counted and summed in a layout of
  // its own, as if they had come here one by one.
  static SampleAggregate Of(int64_t count, Sum sum, Squares squares, T max) {
    SampleAggregate figures;
    figures.count_ = count;
    figures.sum_ = sum;
    figures.squares_ = squares;
    figures.max_ = max;
    return figures;
  }

  int64_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  Sum Total() const { return sum_; }
  Squares SumOfSquares() const { return squares_; }
  // 0 without samples.
  T Max() const { return max_; }
  // 0.0 without samples.
  double Mean() const {
    return count_ == 0 ? 0.0 : static_cast<double>(sum_) / static_cast<double>(count_);
  }
  // Sample standard deviation (divided by n - 1); 0.0 for fewer than two.
  double StdDev() const {
    if (count_ < 2) return 0.0;
    const double n = static_cast<double>(count_);
    double variance;
    if constexpr (std::is_same_v<T, double>) {
      variance = (squares_ - sum_ * sum_ / n) / (n - 1.0);
    } else {
      // n * squares - sum^2 is exact in 128 bits for any run of seconds.
      const Squares spread = static_cast<Squares>(count_) * squares_ -
                             static_cast<Squares>(sum_) * static_cast<Squares>(sum_);
      variance = static_cast<double>(spread) / (n * (n - 1.0));
    }
    return variance > 0.0 ? std::sqrt(variance) : 0.0;
  }

 private:
  int64_t count_ = 0;
  Sum sum_ = 0;
  Squares squares_ = 0;
  T max_ = 0;
};
