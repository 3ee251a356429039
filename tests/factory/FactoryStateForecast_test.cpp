#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../kernel/KernelTestSupport.h"
#include "FactoryStateTestAccess.h"
#include "factory/FactoryState.h"
#include "model/BranchOption.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "model/Route.h"
#include "model/RuleAttribute.h"
#include "model/Step.h"

namespace factory_state_forecast_test {

namespace {

constexpr int64_t kNow = 4000;

// Route R1: S0 on GA (EA), S1 on GB (EB), S2 on GE (E, with load bins
// [0, 3600), [3600, 7200), [7200, 10800)), S3 on GA. Without process-time
// entries a step takes 1800 s divided by the equipment's efficiency. Every
// lot is scheduled on E at S2, which gives it a forecast entry there.
class FactoryStateForecastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    Model().SetOption(OPTION_SCHEDULE_DISPATCH, true);
    ga_ = AddGroup("GA");
    gb_ = AddGroup("GB");
    ge_ = AddGroup("GE");
    ea_ = AddEquipment("EA");
    eb_ = AddEquipment("EB");
    e_ = AddEquipment("E");
    e_->SetTimeWindowLoad({{0, 3600}, {3600, 7200}, {7200, 10800}}, 3600);
    route_ = AddRoute("R1");
    steps_ = {AddStep(route_, "S0", ga_), AddStep(route_, "S1", gb_), AddStep(route_, "S2", ge_),
              AddStep(route_, "S3", ga_)};
    extra_route_ = AddRoute("R2");  // filled by the tests that need it
    state_.SetModelData(&Model());
    state_.Init(8, 8, extra_route_->GetId() + 1);  // room for the equipment tests add
    state_.AddEquipmentToGroup(nullptr, ea_, ga_);
    state_.AddEquipmentToGroup(nullptr, eb_, gb_);
    state_.AddEquipmentToGroup(nullptr, e_, ge_);
    state_.AdvanceTime(kNow, "test");
  }
  void TearDown() override { ModelData::ResetForTests(); }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  static EquipmentGroup* AddGroup(const std::string& name) {
    auto* group = new EquipmentGroup(nullptr, nullptr, name);
    Model().AddEquipmentGroup(group);
    return group;
  }
  static Equipment* AddEquipment(const std::string& name) {
    auto* equipment = new Equipment(name);
    equipment->SetEquipmentType(2);
    Model().AddEquipment(equipment);
    return equipment;
  }
  static Route* AddRoute(const std::string& name) {
    auto* route = new Route(name, nullptr);
    Model().AddRoute(route);
    return route;
  }
  // A step of the route; with `listed` it is appended to the route's list
  // (and linked after its last step).
  static Step* AddStep(Route* route, const std::string& name, EquipmentGroup* group,
                       bool listed = true) {
    auto* step = new Step(name, route);
    step->SetStepType(Step::kInRoute);
    step->SetEquipmentGroup(group);
    step->SetRecipe(Model().GetDefaultRecipe());
    Model().AddStep(step);
    if (listed) route->AddStep(step);
    return step;
  }

  Lot* AddLot(const std::string& name, const Step* at, int route_id = -1) {
    lots_.push_back(std::make_unique<Lot>(0, route_id >= 0 ? route_id : at->GetRoute()->GetId(),
                                          at->GetId(), 0, 25, 0, 0, name, "P"));
    return lots_.back().get();
  }
  // The lot is scheduled on the equipment at the step.
  void Schedule(Lot* lot, Equipment* equipment, Step* step, int batch = 1) {
    rows_.push_back(std::make_unique<RuleAttribute>("R", equipment, nullptr, nullptr, nullptr,
                                                    step, nullptr, lot->GetName(), 0, 0, 1, batch,
                                                    0, false));
    state_.RegisterLotTimeWindows(equipment, lot, rows_.back().get());
  }
  // The forecast with the dump switched off, its output returned.
  std::string Forecast() {
    testing::internal::CaptureStdout();
    state_.ForecastLotArrivals(e_);
    return testing::internal::GetCapturedStdout();
  }
  void SwitchDumpOff() {
    auto switches = std::make_unique<OutputSwitches>();
    switches->SetOff(SWITCH_DISPATCH_TRACE);
    Model().SetOutputSwitches(std::move(switches));
  }

  FactoryState state_;
  FactoryStateTestAccess access_{state_};
  EquipmentGroup* ga_ = nullptr;
  EquipmentGroup* gb_ = nullptr;
  EquipmentGroup* ge_ = nullptr;
  Equipment* ea_ = nullptr;
  Equipment* eb_ = nullptr;
  Equipment* e_ = nullptr;
  Route* route_ = nullptr;
  Route* extra_route_ = nullptr;
  std::vector<Step*> steps_;
  std::vector<std::unique_ptr<Lot>> lots_;
  std::vector<std::unique_ptr<RuleAttribute>> rows_;
};

TEST_F(FactoryStateForecastTest, ArrivalAddsTheExpectedTimesOfTheStepsBeforeTheEquipment) {
  struct Case {
    const char* what;
    int step;
    double efficiency_a;  // S0 takes 1800 / efficiency_a
    double efficiency_b;  // S1 takes 1800 / efficiency_b
    int64_t arrival;
    int bin;
  };
  // Bin [0, 3600) has ended at 4000: [3600, 7200) is bin 0, [7200, 10800)
  // bin 1, and an arrival outside both falls in bin 0.
  const Case cases[] = {
      {"at the equipment's step", 2, 1.0, 1.0, kNow, 0},
      {"one step before", 1, 1.0, 2.0, kNow + 900, 0},
      {"600 s and 900 s before", 0, 3.0, 2.0, kNow + 1500, 0},
      {"into the second bin", 0, 0.5, 2.0, kNow + 3600 + 900, 1},
      {"beyond every bin", 0, 0.25, 2.0, kNow + 7200 + 900, 0},
  };
  SwitchDumpOff();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_.SetEquipmentEfficiency(ea_, c.efficiency_a);
    state_.SetEquipmentEfficiency(eb_, c.efficiency_b);
    Lot* lot = AddLot(c.what, steps_[c.step]);
    Schedule(lot, e_, steps_[2]);
    EXPECT_EQ(state_.GetLotForecastArrival(lot, e_), 0);  // the entry before any forecast
    EXPECT_EQ(Forecast(), "");
    EXPECT_EQ(state_.GetLotForecastArrival(lot, e_), c.arrival);
    EXPECT_EQ(state_.GetLotTimeWindowBin(lot, e_), c.bin);
    state_.DropForecastLot(lot, e_);
  }
  EXPECT_EQ(state_.CountEquipmentTimeWindowBins(e_), 2);
  EXPECT_EQ(state_.GetTimeWindowBinStart(0, e_), 3600);
  EXPECT_EQ(state_.GetTimeWindowBinStart(1, e_), 7200);
  EXPECT_EQ(state_.GetTimeWindowBinStart(2, e_), -1);
}

TEST_F(FactoryStateForecastTest, BinsThatEndedDropOutOfTheNumberingAtTheNextForecast) {
  SwitchDumpOff();
  Lot* lot = AddLot("L", steps_[2]);
  Schedule(lot, e_, steps_[2]);
  Forecast();
  ASSERT_EQ(state_.CountEquipmentTimeWindowBins(e_), 2);
  state_.AdvanceTime(7300, "test");
  Forecast();
  EXPECT_EQ(state_.CountEquipmentTimeWindowBins(e_), 1);  // no stale second number
  EXPECT_EQ(state_.GetTimeWindowBinStart(0, e_), 7200);
  EXPECT_EQ(state_.GetLotForecastArrival(lot, e_), 7300);
  EXPECT_EQ(state_.GetLotTimeWindowBin(lot, e_), 0);
}

TEST_F(FactoryStateForecastTest, AWalkThatNeverReachesTheEquipmentKeepsThePreviousForecast) {
  SwitchDumpOff();
  Lot* lot = AddLot("L", steps_[1]);
  Schedule(lot, e_, steps_[2]);
  Forecast();
  ASSERT_EQ(state_.GetLotForecastArrival(lot, e_), kNow + 1800);
  // Past the equipment's step: the route ends without meeting it.
  lot->SetPosition(route_->GetId(), steps_[3]->GetId(), -1, ga_->GetId());
  state_.AdvanceTime(kNow + 100, "test");
  Forecast();
  EXPECT_EQ(state_.GetLotForecastArrival(lot, e_), kNow + 1800);
  EXPECT_EQ(state_.GetLotTimeWindowBin(lot, e_), 0);

  // Never forecast: the entry keeps 0 and no bin is recorded.
  Lot* late = AddLot("LATE", steps_[3]);
  Schedule(late, e_, steps_[2]);
  Forecast();
  EXPECT_EQ(state_.GetLotForecastArrival(late, e_), 0);
  EXPECT_EQ(state_.GetLotTimeWindowBin(late, e_), -1);
}

TEST_F(FactoryStateForecastTest, TheScheduledEquipmentOfAStepComesBeforeItsGroup) {
  SwitchDumpOff();
  // The lot is scheduled on E at S1 (whose group holds only EB): the walk
  // meets E there, after S0.
  state_.SetEquipmentEfficiency(ea_, 3.0);
  Lot* lot = AddLot("L", steps_[0]);
  Schedule(lot, e_, steps_[1]);
  Forecast();
  EXPECT_EQ(state_.GetLotForecastArrival(lot, e_), kNow + 600);

  // A step whose group has no equipment now and that has no scheduled
  // equipment counts 1800 s.
  state_.RemoveEquipmentFromGroup(nullptr, ea_, ga_);
  Lot* other = AddLot("OTHER", steps_[0]);
  Schedule(other, e_, steps_[2]);
  Forecast();
  EXPECT_EQ(state_.GetLotForecastArrival(other, e_), kNow + 1800 + 1800);
}

TEST_F(FactoryStateForecastTest, BranchGroupsPassThroughTheirFirstOptionAndCyclesEndTheWalk) {
  SwitchDumpOff();
  state_.SetEquipmentEfficiency(ea_, 0.5);  // 3600 s on GA
  // R2: B (branch group, no group) then W1 on GE; option O1 = Z1 (no group)
  // -> Z2 (on GA) -> Z3 (on GE), option O2 = W1. Walking B as an ordinary
  // step would give 1800 s, taking O2 0 s; O1 gives 1800 + 3600 s.
  Step* branch = AddStep(extra_route_, "B", nullptr);
  branch->SetStepType(Step::kBranchGroup);
  Step* w1 = AddStep(extra_route_, "W1", ge_);
  Step* z1 = AddStep(extra_route_, "Z1", nullptr, false);
  Step* z2 = AddStep(extra_route_, "Z2", ga_, false);
  Step* z3 = AddStep(extra_route_, "Z3", ge_, false);
  z1->SetNextStep(z2);
  z2->SetNextStep(z3);
  BranchOption first("O1", extra_route_);
  first.SetFirstStep(z1);
  BranchOption second("O2", extra_route_);
  second.SetFirstStep(w1);
  branch->AddBranchGroup(&first);
  branch->AddBranchGroup(&second);

  Lot* lot = AddLot("L", branch);
  Schedule(lot, e_, z3);
  Forecast();
  EXPECT_EQ(state_.GetLotForecastArrival(lot, e_), kNow + 1800 + 3600);

  // Links that lead back to a step already passed end the walk; the lot
  // keeps what it had.
  z2->SetNextStep(z1);
  Lot* looping = AddLot("LOOP", branch);
  Schedule(looping, e_, z3);
  Forecast();
  EXPECT_EQ(state_.GetLotForecastArrival(looping, e_), 0);
  EXPECT_EQ(state_.GetLotForecastArrival(lot, e_), kNow + 1800 + 3600);
}

TEST_F(FactoryStateForecastTest, AnUnknownRouteIsNamedAndOnlyAStepOfTheEquipmentIsForecast) {
  SwitchDumpOff();
  Lot* at_equipment = AddLot("AT", steps_[2], 99);
  Schedule(at_equipment, e_, steps_[2]);
  Lot* before = AddLot("BEFORE", steps_[1], 98);
  Schedule(before, e_, steps_[2]);
  const std::string out = Forecast();
  EXPECT_NE(out.find("Not able to find route :99\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Not able to find route :98\n"), std::string::npos) << out;
  EXPECT_EQ(state_.GetLotForecastArrival(at_equipment, e_), kNow);
  EXPECT_EQ(state_.GetLotForecastArrival(before, e_), 0);
}

TEST_F(FactoryStateForecastTest, ARouteWithoutStepsEndsTheRun) {
  SwitchDumpOff();
  Step* unlisted = AddStep(extra_route_, "N0", ga_, false);
  Lot* lot = AddLot("L", unlisted);
  Schedule(lot, e_, steps_[2]);
  const StopResult stop = runExpectingStop([&] { state_.ForecastLotArrivals(e_); });
  EXPECT_TRUE(stop.stopped);
  EXPECT_EQ(stop.code, EXIT_CODE_FAILURE);
  EXPECT_NE(stop.output.find("R2 has no steps \n"), std::string::npos) << stop.output;
}

TEST_F(FactoryStateForecastTest, DropForgetsOneEquipmentAndTheLotWithItsLast) {
  SwitchDumpOff();
  Equipment* second = AddEquipment("E2");
  second->SetTimeWindowLoad({{0, 3600}}, 3600);
  Lot* lot = AddLot("L", steps_[2]);
  Schedule(lot, e_, steps_[2]);
  Schedule(lot, second, steps_[3], 2);
  Forecast();

  state_.DropForecastLot(lot, e_);
  EXPECT_FALSE(access_.HasForecastArrival(lot, e_));
  EXPECT_TRUE(access_.HasForecastArrival(lot, second));
  EXPECT_EQ(state_.GetLotTimeWindowBin(lot, e_), 0);  // bins stay
  state_.DropForecastLot(lot, second);
  EXPECT_EQ(state_.GetLotForecastArrival(lot, second), -1);
  state_.DropForecastLot(lot, second);  // absent: nothing
  state_.DropForecastLot(nullptr, e_);
}

TEST_F(FactoryStateForecastTest, TheFutureLotDumpFollowsEachForecastWhenTraced) {
  // No output switches read: the dump is printed.
  Lot* due = AddLot("DUE", steps_[2]);
  Schedule(due, e_, steps_[2], 1);
  state_.TimeWindowLotArrived(due, steps_[2]);
  Lot* waiting = AddLot("WAITING", steps_[1]);
  Schedule(waiting, e_, steps_[2], 2);
  state_.SetEquipmentEfficiency(eb_, 1.0 / 3.0);  // S1 takes 5400 s: arrival in bin 1

  const std::string out = Forecast();
  // DUE is counted in bin 0 with its 1800 s interval; bin 1 holds no load.
  EXPECT_EQ(out,
            "===FUTURE_LOT===\n"
            "SETWB,NOW,LOT,EQ,FUTURE_ARRIVAL,BIN,BIN_LOAD,TOTAL_LOAD\n"
            "SETWB,1970-01-01 01:06:40,DUE,E,1970-01-01 01:06:40,0,1800,1800\n"
            "SETWB,1970-01-01 01:06:40,WAITING,E,BIN_EQ_WARNING,1\n");
  SwitchDumpOff();
  EXPECT_EQ(Forecast(), "");
}

}  // namespace

}  // namespace factory_state_forecast_test
