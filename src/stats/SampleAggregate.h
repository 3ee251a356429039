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
#include <array>
#include <cmath>
#include <cstddef>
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
  // The aggregate whose running figures these are, as Count, Total,
  // SumOfSquares and Max would give them back.
  static SampleAggregate FromFigures(int64_t count, Sum sum, Squares squares, T max) {
    SampleAggregate a;
    a.count_ = count;
    a.sum_ = sum;
    a.squares_ = squares;
    a.max_ = max;
    return a;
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
      // Nearly always within 64 bits, where the conversion is one
      // instruction instead of a call; both round the same integer alike.
      const auto narrow = static_cast<int64_t>(spread);
      const double wide = narrow == spread ? static_cast<double>(narrow)
                                           : static_cast<double>(spread);
      variance = wide / (n * (n - 1.0));
    }
    return variance > 0.0 ? std::sqrt(variance) : 0.0;
  }

 private:
  int64_t count_ = 0;
  Sum sum_ = 0;
  Squares squares_ = 0;
  T max_ = 0;
};

// The sum and the sum of squares of samples whose count is kept by the
// holder: where several kinds of sample always come together (a completion
// gives one cycle, queue and process time), they share one count, and a
// record that many events write keeps fewer bytes than a SampleAggregate
// per kind. What the rows read is had as a SampleAggregate, so the mean and
// the spread come out exactly as from samples added one by one.
template <typename T>
struct SampleSums {
  using Sum = typename SampleAggregate<T>::Sum;
  using Squares = typename SampleAggregate<T>::Squares;

  void Add(T sample) {
    sum += static_cast<Sum>(sample);
    squares += static_cast<Squares>(sample) * static_cast<Squares>(sample);
  }
  // The figures of count samples whose largest was max (0 when not kept).
  SampleAggregate<T> With(int64_t count, T max = 0) const {
    return SampleAggregate<T>::FromFigures(count, sum, squares, max);
  }

  Sum sum = 0;
  Squares squares = 0;
};

// N kinds of samples that always come together, one of each (a completed
// lot's cycle, queue and process time), for rows that show the count, the
// total, the mean and the spread of each kind but never the largest: one
// count for all of them and each kind's sums, so a record that adds a set
// writes fewer cache lines than N SampleAggregates would.
template <typename T, size_t N>
class SampleSumSet {
 public:
  using Aggregate = SampleAggregate<T>;

  void Add(const std::array<T, N>& samples) {
    for (size_t k = 0; k < N; ++k) sums_[k].Add(samples[k]);
    ++count_;
  }
  void Clear() { *this = SampleSumSet(); }
  int64_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  // The samples of kind k as one aggregate, whose largest was max (not
  // kept here: 0 unless the holder kept it).
  Aggregate Of(size_t k, T max = 0) const { return sums_[k].With(count_, max); }

 private:
  int64_t count_ = 0;
  SampleSums<T> sums_[N] = {};
};

// A SampleSumSet that keeps each kind's maximum as well.
template <typename T, size_t N>
class SampleAggregateSet {
 public:
  using Aggregate = SampleAggregate<T>;

  void Add(const std::array<T, N>& samples) {
    for (size_t k = 0; k < N; ++k) {
      if (sums_.Empty() || samples[k] > max_[k]) max_[k] = samples[k];
    }
    sums_.Add(samples);
  }
  void Clear() { *this = SampleAggregateSet(); }
  int64_t Count() const { return sums_.Count(); }
  bool Empty() const { return sums_.Empty(); }
  // The samples of kind k as one aggregate.
  Aggregate Of(size_t k) const { return sums_.Of(k, max_[k]); }

 private:
  SampleSumSet<T, N> sums_;
  T max_[N] = {};
};
