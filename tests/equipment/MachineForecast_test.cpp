// Forecast arrivals of schedule dispatching on a machine: the build-time
// events, one per load bin, and their handler.
#include <memory>
#include <vector>

#include "MachineTestSupport.h"
#include "model/RuleAttribute.h"

namespace machine_forecast_test {

namespace {

class MachineForecastTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Model().SetOption(OPTION_SCHEDULE_DISPATCH, true);
  }
};

TEST_F(MachineForecastTest, OneEventPerBinAndOneAtTheStartForEveryEarlierBin) {
  // Two bins begin before the run: both are forecast at its start, by one
  // event (two events of one machine at one instant could not be ordered).
  equipment_->SetTimeWindowLoad({{kStart - 7200, kStart - 3600},
                                 {kStart - 3600, kStart},
                                 {kStart, kStart + 3600},
                                 {kStart + 3600, kStart + 7200}},
                                3600);
  Build();
  std::vector<SimEvent*> events = TakeEvents(FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]->time, kStart);
  EXPECT_EQ(events[1]->time, kStart + 3600);
  EXPECT_EQ(events[0]->targetId, BuiltMachine().getId());
  const ForecastArrivalData& later = events[1]->as<ForecastArrivalData>();
  EXPECT_EQ(later.equipment, equipment_);
  EXPECT_EQ(later.binStart, kStart + 3600);
  EXPECT_EQ(later.binValue, kStart + 7200);
}

TEST_F(MachineForecastTest, NoEventsWithoutScheduleDispatchOrBins) {
  Build();  // no bins
  EXPECT_TRUE(TakeEvents(FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT).empty());
  Model().SetOption(OPTION_SCHEDULE_DISPATCH, false);
  equipment_->SetTimeWindowLoad({{kStart, kStart + 3600}}, 3600);
  BuiltMachine().ScheduleForecastLotArrivals();
  EXPECT_TRUE(TakeEvents(FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT).empty());
}

TEST_F(MachineForecastTest, TheEventForecastsTheLotsScheduledOnTheEquipment) {
  equipment_->SetTimeWindowLoad({{kStart, kStart + 3600}, {kStart + 3600, kStart + 7200}}, 3600);
  Build();
  TakeEvents(FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT);
  Lot* lot = NewLot("L1", step1_);
  RuleAttribute row("R", equipment_, nullptr, nullptr, nullptr, step1_, nullptr, "L1", 0, 0, 1,
                    1, 0, false);
  FactoryState& factory = *FactoryState::Get();
  factory.RegisterLotTimeWindows(equipment_, lot, &row);
  ASSERT_EQ(factory.GetLotForecastArrival(lot, equipment_), 0);

  testing::internal::CaptureStdout();
  Deliver(&BuiltMachine(), FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT, kStart + 3700);
  const std::string out = testing::internal::GetCapturedStdout();
  // The lot waits at the step E1 runs: it arrives now, in the second bin,
  // which is the first one still running.
  EXPECT_EQ(factory.GetLotForecastArrival(lot, equipment_), kStart + 3700);
  EXPECT_EQ(factory.GetLotTimeWindowBin(lot, equipment_), 0);
  EXPECT_NE(out.find("===FUTURE_LOT==="), std::string::npos) << out;

  // Without schedule dispatching the event changes nothing.
  Model().SetOption(OPTION_SCHEDULE_DISPATCH, false);
  factory.DropForecastLot(lot, equipment_);
  factory.RegisterLotTimeWindows(equipment_, lot, &row);
  Deliver(&BuiltMachine(), FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT, kStart + 3800);
  EXPECT_EQ(factory.GetLotForecastArrival(lot, equipment_), 0);
}

}  // namespace

}  // namespace machine_forecast_test
