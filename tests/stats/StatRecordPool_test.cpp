/*
 * Allocates and frees StatRecord through plain new and delete, and checks what the pool behind
 * them does with the slots. One test frees a batch on a second thread and allocates the same
 * number again on the first, using the slot counter to tell reuse from growth. Another compares
 * the addresses of live records, and a build with AddressSanitizer also expects a freed record's
 * misuse to end the process.
 */
#include "stats/StatRecordPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "stats/StatRecord.h"

namespace stat_record_pool_test {

namespace {

std::vector<StatRecord*> NewRecords(size_t count) {
  std::vector<StatRecord*> records;
  for (size_t i = 0; i < count; ++i) records.push_back(new StatRecord);
  return records;
}

}  // namespace

TEST(StatRecordPoolTest, RecordsFreedOnTheStatisticsThreadAreReusedByTheProducer) {
  const size_t count = 3 * StatRecordPool::SLOTS_PER_CHAIN;
  std::vector<StatRecord*> first = NewRecords(count);
  // Read once the first batch exists, so an equal count later means the second batch added no
  // slot.
  const size_t created = StatRecordPool::SlotsCreated();

  std::thread consumer([&first] {
    for (StatRecord* r : first) delete r;
  });
  // The second batch must wait for this join, or slots not yet freed would force new ones.
  consumer.join();

  std::vector<StatRecord*> second = NewRecords(count);
  EXPECT_EQ(StatRecordPool::SlotsCreated(), created);
  for (StatRecord* r : second) {
    EXPECT_EQ(r->lot_id_, -1);  // a reused slot is constructed afresh
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % alignof(StatRecord), 0u);
    delete r;
  }
}

TEST(StatRecordPoolTest, RecordsAliveTogetherNeverShareBytes) {
  // Across a chain's end, so that slots of two slabs are among them.
  std::vector<StatRecord*> records = NewRecords(StatRecordPool::SLOTS_PER_CHAIN + 3);
  std::vector<uintptr_t> starts;
  for (StatRecord* r : records) starts.push_back(reinterpret_cast<uintptr_t>(r));
  std::sort(starts.begin(), starts.end());
  // Sorted neighbours suffice: when each start lies a full record past the one before, no pair
  // overlaps.
  for (size_t i = 1; i < starts.size(); ++i)
    EXPECT_GE(starts[i] - starts[i - 1], sizeof(StatRecord)) << i;
  for (StatRecord* r : records) delete r;
}

#if defined(__SANITIZE_ADDRESS__)
TEST(StatRecordPoolDeathTest, MisuseOfAFreedRecordIsStillCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto* r = new StatRecord;
        delete r;
        r->lot_id_ = 1;
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        auto* r = new StatRecord;
        delete r;
        delete r;
      },
      "");
}
#endif

}  // namespace stat_record_pool_test
