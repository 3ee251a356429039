// The processing events of a cluster tool: interval and process ends open
// and give back chambers and re-time the other lots, cancelled events change
// nothing, lots sent back to their queue, and the unload end that moves a
// lot on or out of the factory.
#include <string>
#include <vector>

#include "ClusterTestSupport.h"

namespace cluster_tool_process_events_test {

namespace {

class ClusterToolEventsTest : public ClusterPhaseTest {
 protected:
  // Hands the tool an event of the type for the lot with the mask at time.
  void Deliver(int type, Lot* lot, const char* mask, int64_t time, bool cancelled,
               uint8_t flag = 0) {
    ClusterTool& tool = Tool();
    SimEvent* ev = tool.createEvent(type, time, &tool);
    if (type == LOT_REJOIN_QUEUE_EVENT) {
      ev->SetRejoinData(lot, flag, mask);
    } else if (type == MACH_INTERVAL_COMPLETE_EVENT) {
      ev->SetIntervalData(lot, nullptr, 1.0, mask);
    } else {
      ev->SetLotProcessData(lot, nullptr, 1.0, mask);
    }
    if (cancelled) ev->cancel();
    tool.setSimTime(time);
    tool.handleEvent(ev);
  }
  std::vector<bool> OpenFlags() {
    std::vector<bool> open;
    for (Chamber* chamber : chambers_) open.push_back(Tool().IsChamberOpen(chamber));
    return open;
  }
};

TEST_F(ClusterToolEventsTest, AnIntervalEndOpensOnlyTheChambersOfItsMask) {
  ClusterTool& tool = BuildTool();
  Lot* lot = LoadedLot("L1", kFirstTwo);
  tool.ConsumeCapacity();
  tool.OccupyChambers(ChamberMask::FromText("001"));  // another lot holds C3
  EndInstantAt(kStart);
  EXPECT_FALSE(tool.IsIdle());
  EXPECT_EQ(OpenFlags(), (std::vector<bool>{false, false, false}));

  // Factor 0.8: the interval ends after 3750 s, the processing after 4500 s.
  RunMachineUntil(kStart + 3750, kStart + 3750);
  EXPECT_TRUE(tool.IsIdle());
  EXPECT_EQ(OpenFlags(), (std::vector<bool>{true, true, false}));
  const std::vector<const StatRecord*> ends =
      RecordsOfType(StatEventType::MACH_INTERVAL_COMPLETE_EVENT);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]->lot_id_, lot->GetId());
  EXPECT_EQ(tool.GetChamberUseCount(chambers_[0]), 1);  // still processing
}

TEST_F(ClusterToolEventsTest, CancelledIntervalAndProcessEndsChangeNothing) {
  for (int type : {MACH_INTERVAL_COMPLETE_EVENT, LOT_COMPLETE_PROCESS_EVENT}) {
    SCOPED_TRACE(type);
    TearDown();
    SetUp();
    ClusterTool& tool = BuildTool();
    Lot* lot = StartedLot("L1", kFirstTwo);
    const size_t records = Records().size();
    const int32_t free = tool.GetFreeCapacity();
    Deliver(type, lot, kFirstTwo, kStart + 10, true);
    EXPECT_EQ(Records().size(), records);
    EXPECT_EQ(tool.GetFreeCapacity(), free);
    EXPECT_FALSE(tool.IsIdle());
    EXPECT_EQ(OpenFlags(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(tool.GetChamberUseCount(chambers_[0]), 1);
  }
}

// The type 7 record carries the factor of the chambers still occupied once
// the lot's own are back: "*" has no mode, so the share of the chambers.
TEST_F(ClusterToolEventsTest, AProcessEndRecordsTheFactorOfWhatStaysOccupied) {
  struct Case {
    const char* name;
    const char* other;  // held by another lot, or null
    double factor;
  };
  const Case cases[] = {
      {"alone on the tool", nullptr, 0.0},
      {"beside a lot on C3", "001", 1.0 / 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ClusterTool& tool = BuildTool();
    Lot* lot = StartedLot("L1", kFirstTwo);
    if (c.other != nullptr) {
      tool.ConsumeCapacity();
      tool.OccupyChambers(ChamberMask::FromText(c.other));
    }
    Deliver(LOT_COMPLETE_PROCESS_EVENT, lot, kFirstTwo, kStart + 10, false);
    const std::vector<const StatRecord*> ends =
        RecordsOfType(StatEventType::LOT_COMPLETE_PROCESS_EVENT);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_DOUBLE_EQ(ends[0]->thp_, c.factor);
    EXPECT_EQ(tool.GetChamberUseCount(chambers_[0]), 0);
    EXPECT_EQ(tool.CountPendingUnloadLots(), 1);
    EXPECT_EQ(tool.GetUnloadChamberMask(lot), kFirstTwo);
  }
}

// Lot B runs on C1 and C2 at 0.8 from the start (end at +4500 s). When the
// lot on C3 ends at +900 s, B can run on all three at 1.0: re-timed, its
// remaining 3600 s become 2880 s, unless the tool waits for the full mode.
TEST_F(ClusterToolEventsTest, AProcessEndReTimesTheOtherLotsUnlessWaitingForTheFullMode) {
  for (bool wait : {false, true}) {
    SCOPED_TRACE(wait);
    TearDown();
    SetUp();
    equipment_->SetWaitForFullOperatingMode(wait);
    ClusterTool& tool = BuildTool();
    Lot* first = StartedLot("A", "001");
    tool.RemovePendingLoadLot(first);
    LoadedLot("B", kFirstTwo);
    EndInstantAt(kStart);
    ASSERT_EQ(EventTimes(LOT_COMPLETE_PROCESS_EVENT), std::vector<int64_t>{kStart + 4500});
    Deliver(LOT_COMPLETE_PROCESS_EVENT, first, "001000000000000000", kStart + 900, false);
    EXPECT_EQ(EventTimes(LOT_COMPLETE_PROCESS_EVENT),
              std::vector<int64_t>{wait ? kStart + 4500 : kStart + 3780});
  }
}

TEST_F(ClusterToolEventsTest, ALotSentBackIsRecordedAndQueuedAgain) {
  struct Case {
    uint8_t partial;
    std::vector<StatEventType> records;
  };
  const Case cases[] = {
      {1, {StatEventType::LOT_PARTIAL_COMPLETE_PROCESS_EVENT, StatEventType::LOT_REJOIN_QUEUE}},
      {0, {StatEventType::LOT_REJOIN_QUEUE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.partial));
    TearDown();
    SetUp();
    ClusterTool& tool = BuildTool();
    Lot* lot = StartedLot("L1", kFirstTwo);
    tool.RemovePendingLoadLot(lot);
    const size_t before = Records().size();
    Deliver(LOT_REJOIN_QUEUE_EVENT, lot, kFirstTwo, kStart + 10, false, c.partial);
    std::vector<StatEventType> written;
    for (size_t i = before; i < Records().size(); ++i) {
      const StatEventType type = Records()[i]->type_;
      if (type == StatEventType::LOT_PARTIAL_COMPLETE_PROCESS_EVENT ||
          type == StatEventType::LOT_REJOIN_QUEUE) {
        written.push_back(type);
      }
    }
    EXPECT_EQ(written, c.records);
    EXPECT_EQ(tool.GetFreeCapacity(), equipment_->GetCapacity());
    EXPECT_TRUE(tool.GetOccupiedChamberMask().IsEmpty());
    EXPECT_EQ(FactoryState::Get()->CountLotQueue(equipment_), 1);
  }
}

// The unload end of a lot at its route's last step takes it out of the
// factory; at another step it moves on and queues there.
TEST_F(ClusterToolEventsTest, AnUnloadEndMovesTheLotOnOrOut) {
  for (bool last : {false, true}) {
    SCOPED_TRACE(last);
    TearDown();
    SetUp();
    SetStepTimes(step2_, 3600, 3000);
    BuildTool();
    Lot* lot = StartedLot("L1", kAll);
    if (last) {
      lot->SetPosition(route_->GetId(), step2_->GetId(), recipe_->GetId(), group_->GetId());
    }
    // The unload ends at +3600 s; a lot at step 2 is started again at once.
    RunMachineUntil(kStart, kStart + 3600);
    if (last) {
      EXPECT_FALSE(FactoryState::Get()->OwnsLot(lot));  // destroyed: not read any more
      EXPECT_EQ(Tool().GetFreeCapacity(), equipment_->GetCapacity());
      EXPECT_TRUE(Tool().GetOccupiedChamberMask().IsEmpty());
    } else {
      EXPECT_EQ(lot->GetStepId(), step2_->GetId());
    }
  }
}

}  // namespace

}  // namespace cluster_tool_process_events_test
