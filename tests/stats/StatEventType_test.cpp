/*
 * Checks the numbering and the names of the statistics event types. One test pins nine chosen
 * enumerators to their number and to the exact text StatEventTypeName returns for them; the other
 * walks the values from 0 up to STAT_EVENT_TYPE_COUNT and collects the part after the dot in a
 * set, whose size shows whether a name occurs twice.
 */
#include "stats/StatEventType.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace stat_event_type_test {

TEST(StatEventTypeTest, NamesAreCodePointNameAtTheirValue) {
  struct Case {
    StatEventType type;
    int value;
    const char* name;
  };
  const Case cases[] = {
      {StatEventType::LOT_TO_MACHSET_EVENT, 0, "001.LOT_TO_MACHSET_EVENT"},
      {StatEventType::LOT_REJOIN_QUEUE, 12, "013.LOT_REJOIN_QUEUE"},
      {StatEventType::LOT_COMPLETE_ROUTE_EVENT, 44, "601.LOT_COMPLETE_ROUTE_EVENT"},
      {StatEventType::REPORT_INTERVAL_END_EVENT, 45, "700.REPORT_INTERVAL_END_EVENT"},
      {StatEventType::CONSUME_KANBAN_EVENT, 53, "404.CONSUME_KANBAN_EVENT"},
      {StatEventType::START_PRODUCT_CHAIN, 65, "602.START_PRODUCT_CHAIN"},
      {StatEventType::REPORT_INTERVAL_FAB_END_EVENT, 72, "701.REPORT_INTERVAL_FAB_END_EVENT"},
      {StatEventType::IPC_CALLBACK_EVENT, 83, "702.IPC_CALLBACK_EVENT"},
      {StatEventType::ROLLING_STAT_FREQ_EVENT, 87, "703.ROLLING_STAT_FREQ_EVENT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(c.type), c.value) << c.name;
    EXPECT_EQ(StatEventTypeName(c.type), c.name);
  }
}

TEST(StatEventTypeTest, EveryValueHasItsOwnWellFormedName) {
  // Codes repeat ("308" three times), names do not.
  std::set<std::string> names;
  for (int v = 0; v < STAT_EVENT_TYPE_COUNT; ++v) {
    const std::string_view text = StatEventTypeName(static_cast<StatEventType>(v));
    // More than 4 characters means a name follows the dot; being fatal, this check also keeps
    // text[3] and substr(4) below in range.
    ASSERT_GT(text.size(), 4u) << v;
    EXPECT_EQ(text[3], '.') << text;
    names.insert(std::string(text.substr(4)));
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(STAT_EVENT_TYPE_COUNT));
}

}  // namespace stat_event_type_test
