/*
 * Feeds the same samples to the running aggregates and to a second calculation, then compares the
 * figures. The first test uses the list helpers from StatUtil as its reference, the second uses
 * figures known in advance, and the third holds the per-kind sets against an array of single
 * aggregates. Means and deviations mostly go through DoubleToString, so a difference too small to
 * change the printed text passes. Integer totals, counts and maxima must be equal.
 */
#include "stats/SampleAggregate.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "stats/StatUtil.h"

namespace sample_aggregate_test {

// The running figures give what the list helpers give for the same samples.
TEST(SampleAggregateTest, FiguresMatchTheListHelpers) {
  // The empty list pins what both sides return with no samples. In the last list each square is
  // about 2.89e18, where neighbouring doubles lie 512 apart, so squares held as doubles would lose
  // a spread of 3.
  const std::vector<std::vector<int64_t>> seconds = {
      {},
      {42},
      {3600, 7200, 5400, 86400 * 40},
      {-5, 0, 17, 17, 1},
      {1700000000, 1700000001, 1700000003},  // large values, tiny spread
  };
  for (const std::vector<int64_t>& list : seconds) {
    SCOPED_TRACE(testing::PrintToString(list));
    SampleAggregate<int64_t> s;
    for (int64_t v : list) s.Add(v);
    EXPECT_EQ(s.Count(), static_cast<int64_t>(list.size()));
    EXPECT_EQ(s.Total(), CalcSumInt64(list));
    EXPECT_EQ(s.Max(), CalcMaxInt64(list));
    EXPECT_EQ(DoubleToString(s.Mean()), DoubleToString(CalcMeanInt64(list)));
    EXPECT_EQ(DoubleToString(s.StdDev()), DoubleToString(CalcStdDevInt64(list)));
  }
  // The all-negative list has maximum -1, so a maximum that started at 0 and never gave way would
  // fail here.
  const std::vector<std::vector<int32_t>> sizes = {{}, {3}, {1, 4, 4, 2}, {-3, -1}};
  for (const std::vector<int32_t>& list : sizes) {
    SCOPED_TRACE(testing::PrintToString(list));
    SampleAggregate<int32_t> s;
    for (int32_t v : list) s.Add(v);
    EXPECT_EQ(s.Total(), CalcSumInt(list));
    EXPECT_EQ(s.Max(), CalcMaxInt(list));
    EXPECT_EQ(DoubleToString(s.Mean()), DoubleToString(CalcMeanInt(list)));
    EXPECT_EQ(DoubleToString(s.StdDev()), DoubleToString(CalcStdDevInt(list)));
  }
  const std::vector<std::vector<double>> shares = {{}, {0.5}, {0.25, 1.0, 0.75, 0.5, 0.125}};
  for (const std::vector<double>& list : shares) {
    SCOPED_TRACE(testing::PrintToString(list));
    SampleAggregate<double> s;
    for (double v : list) s.Add(v);
    EXPECT_EQ(DoubleToString(s.Total()), DoubleToString(CalcSumDouble(list)));
    EXPECT_EQ(DoubleToString(s.Max()), DoubleToString(CalcMaxDouble(list)));
    EXPECT_EQ(DoubleToString(s.Mean()), DoubleToString(CalcMeanDouble(list)));
    EXPECT_EQ(DoubleToString(s.StdDev()), DoubleToString(CalcStdDevDouble(list)));
  }
}

// A year of one-second-apart samples near ten years of seconds would wrap a
// 64-bit sum of squares; the 128-bit one keeps the spread exact.
TEST(SampleAggregateTest, SquaresOfLongRunsDoNotWrap) {
  SampleAggregate<int64_t> s;
  SampleAggregate<int64_t> half;
  // One square is about 9.9e16, so a signed 64-bit sum would overflow at the 93rd sample.
  const int64_t base = int64_t{315360000};
  for (int64_t i = 0; i < 200000; ++i) {
    s.Add(base + (i % 2));
    if (i % 2 == 0) half.Add(base);
  }
  // Half the samples lie 0.5 below the mean and half 0.5 above. The tolerance accepts a divisor of
  // n or n - 1, as the latter gives about 0.50000125.
  EXPECT_NEAR(s.StdDev(), 0.5, 1e-5);
  EXPECT_DOUBLE_EQ(s.Mean(), static_cast<double>(base) + 0.5);
  SampleAggregate<int64_t> merged;
  merged.Merge(half);
  // Merging an empty aggregate must leave the count, maximum and deviation as they were.
  merged.Merge(SampleAggregate<int64_t>());
  EXPECT_EQ(merged.Count(), 100000);
  EXPECT_EQ(merged.Max(), base);
  EXPECT_EQ(merged.StdDev(), 0.0);
}

// A set gives each kind the figures its own aggregate would have, whatever
// the signs and order of the samples, and starts again when cleared.
TEST(SampleAggregateTest, ASetMatchesOneAggregatePerKind) {
  using Samples = std::array<int64_t, 3>;
  // In the third run the middle kind is 60, -60, 0: its total is 0 but its squares add up to 7200,
  // so the two sums can't stand in for each other.
  const std::vector<std::vector<Samples>> runs = {
      {},
      {{-7, 0, 5}},  // a first sample is the maximum even when negative
      {{3600, 60, 1200}, {7200, -60, 1200}, {5400, 0, 86400 * 40}},
      {{1700000000, 1, 2}, {1700000003, 1, -2}, {1700000001, 0, 2}},
  };
  for (const std::vector<Samples>& run : runs) {
    SCOPED_TRACE(testing::PrintToString(run));
    SampleAggregateSet<int64_t, 3> set;
    SampleSumSet<int64_t, 3> sums;  // the same without the maxima
    // Samples left over after Clear would show: a kept maximum of 1 would beat the -7 of the
    // second run.
    set.Add({1, 2, 3});
    set.Clear();
    sums.Add({1, 2, 3});
    sums.Clear();
    std::array<SampleAggregate<int64_t>, 3> each;
    for (const Samples& samples : run) {
      set.Add(samples);
      sums.Add(samples);
      for (size_t k = 0; k < 3; ++k) each[k].Add(samples[k]);
    }
    EXPECT_EQ(set.Count(), static_cast<int64_t>(run.size()));
    EXPECT_EQ(set.Empty(), run.empty());
    EXPECT_EQ(sums.Count(), static_cast<int64_t>(run.size()));
    EXPECT_EQ(sums.Empty(), run.empty());
    for (size_t k = 0; k < 3; ++k) {
      const SampleAggregate<int64_t> kind = set.Of(k);
      EXPECT_EQ(kind.Count(), each[k].Count()) << k;
      EXPECT_EQ(kind.Total(), each[k].Total()) << k;
      EXPECT_TRUE(kind.SumOfSquares() == each[k].SumOfSquares()) << k;
      EXPECT_EQ(kind.Max(), each[k].Max()) << k;
      EXPECT_EQ(DoubleToString(kind.StdDev()), DoubleToString(each[k].StdDev())) << k;
      // Max is left out here because the sums carry no maxima.
      const SampleAggregate<int64_t> summed = sums.Of(k);
      EXPECT_EQ(summed.Count(), each[k].Count()) << k;
      EXPECT_EQ(summed.Total(), each[k].Total()) << k;
      EXPECT_TRUE(summed.SumOfSquares() == each[k].SumOfSquares()) << k;
      EXPECT_EQ(DoubleToString(summed.StdDev()), DoubleToString(each[k].StdDev())) << k;
    }
  }
}

}  // namespace sample_aggregate_test
