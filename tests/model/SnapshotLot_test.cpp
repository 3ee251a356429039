// The snapshot lot and the names of its move states.
#include "model/SnapshotLot.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/SnapshotEvent.h"

namespace snapshot_lot_test {

namespace {

class SnapshotLotTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }
};

// The constructor takes no event, yet the lot already has one: an arrival at time 0. Code reading
// the event of a new lot therefore needs no case for a missing one.
TEST_F(SnapshotLotTest, NewLot_ReadsAsArrivalAtTimeZero) {
  SnapshotLot lot("L1", nullptr, nullptr, nullptr, 100, 900, 25, 3, "PROD");
  EXPECT_EQ(lot.GetId(), 0);
  EXPECT_EQ(lot.GetName(), "L1");
  EXPECT_EQ(lot.GetLotType(), "PROD");
  EXPECT_EQ(lot.GetFabStartDate(), 100);
  EXPECT_EQ(lot.GetFabDueDate(), 900);
  EXPECT_EQ(lot.GetLotSize(), 25);
  EXPECT_EQ(lot.GetPriority(), 3);
  EXPECT_EQ(lot.GetEquipment(), nullptr);
  EXPECT_EQ(lot.GetEvent(), SnapshotEvent::ARRIVAL);
  EXPECT_EQ(lot.GetEventTime(), 0);

  Equipment equipment("E1");
  lot.SetEquipment(&equipment);
  // The step entry time and the event time are separate values: setting the event at 500 leaves
  // the entry time at 400.
  lot.SetStepEntryTime(400);
  lot.SetEvent(SnapshotEvent::START_UNLOAD, 500);
  EXPECT_EQ(lot.GetEquipment(), &equipment);
  EXPECT_EQ(lot.GetStepEntryTime(), 400);
  EXPECT_EQ(lot.GetEventAndTime(), std::make_pair(SnapshotEvent::START_UNLOAD, int64_t{500}));
}

// The position of a name in the list is the numeric code of its event, so reordering the enum
// breaks this test.
TEST(SnapshotEventTest, NamesInCodeOrderAndBack) {
  const std::vector<std::string> names = {"START_TRAVEL", "ARRIVAL", "START_LOAD", "START_PROCESS",
                                          "START_UNLOAD"};
  for (int code = 0; code < static_cast<int>(names.size()); ++code) {
    const auto event = static_cast<SnapshotEvent>(code);
    EXPECT_EQ(SnapshotEventName(event), names[code]);
    EXPECT_EQ(SnapshotEventFromName(names[code]), event) << names[code];
  }
  // Anything else reads as an arrival; a code outside the five has no name.
  for (const char* text : {"", "start_load", "START_LOAD ", "UNKNOWN"}) {
    EXPECT_EQ(SnapshotEventFromName(text), SnapshotEvent::ARRIVAL) << text;
  }
  // The result is an empty string and not null; EXPECT_STREQ would fail on a null pointer here.
  EXPECT_STREQ(SnapshotEventName(static_cast<SnapshotEvent>(5)), "");
  EXPECT_STREQ(SnapshotEventName(static_cast<SnapshotEvent>(-1)), "");
}

}  // namespace

}  // namespace snapshot_lot_test
