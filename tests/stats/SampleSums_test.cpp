/*
 * Checks that SampleSums, which is given its count and maximum only when read, yields the same
 * figures as a SampleAggregate fed the same samples. With builds an aggregate from the sums and
 * those two values, and the caller must pass the ones that belong to the samples added.
 */
#include "stats/SampleAggregate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "stats/StatUtil.h"

namespace sample_sums_test {

// Sums with a count kept apart read exactly as an aggregate of the same
// samples: the rows print them to the last digit.
TEST(SampleSumsTest, ReadAsTheAggregateOfTheSameSamples) {
  const std::vector<std::vector<int64_t>> seconds = {
      {},
      {42},
      {3600, 7200, 5400, 86400 * 40},
      {-5, 0, 17, 17, 1},
      {1700000000, 1700000001, 1700000003},  // squares past 64 bits
  };
  for (const std::vector<int64_t>& list : seconds) {
    SCOPED_TRACE(testing::PrintToString(list));
    SampleSums<int64_t> sums;
    SampleAggregate<int64_t> each;
    for (int64_t v : list) {
      sums.Add(v);
      each.Add(v);
    }
    const SampleAggregate<int64_t> read = sums.With(static_cast<int64_t>(list.size()), each.Max());
    EXPECT_EQ(read.Count(), each.Count());
    EXPECT_EQ(read.Total(), each.Total());
    EXPECT_EQ(read.Max(), each.Max());
    EXPECT_EQ(DoubleToString(read.Mean()), DoubleToString(each.Mean()));
    EXPECT_EQ(DoubleToString(read.StdDev()), DoubleToString(each.StdDev()));
    // Merging into a fresh aggregate shows that the result of With carries its sums along, not
    // just finished figures.
    SampleAggregate<int64_t> merged;
    merged.Merge(read);
    EXPECT_EQ(DoubleToString(merged.StdDev()), DoubleToString(each.StdDev()));
  }
  SampleSums<int32_t> sizes;
  SampleAggregate<int32_t> each;
  for (int32_t v : {1, 4, 4, 2}) {
    sizes.Add(v);
    each.Add(v);
  }
  // The first 4 is the count, the second the maximum of 1, 4, 4, 2; the total is 11.
  EXPECT_EQ(DoubleToString(sizes.With(4, 4).StdDev()), DoubleToString(each.StdDev()));
  EXPECT_EQ(sizes.With(4, 4).Total(), each.Total());
}

}  // namespace sample_sums_test
