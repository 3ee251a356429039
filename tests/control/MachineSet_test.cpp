// The equipment group's simulation object: lots arriving and held, the
// events it prepares for the group's batch tools, the plug-in calls, the
// daily toggle check and the event-time failures.
#include "control/MachineSet.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../equipment/MachineTestSupport.h"
#include "factory/EquipmentState.h"
#include "kernel/RunStop.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/RandomVariable.h"
#include "model/RecipeGroup.h"
#include "model/Setup.h"
#include "model/WipLot.h"
#include "platform/DynamicLibrary.h"

namespace machine_set_test {

namespace {

// The path is used twice in the plug-in test: once as the configured plug-in and once when the
// test opens the library itself, so both must name the same file.
const std::string kFullPlugin =
    std::string(ZELMORIA_TEST_PLUGIN_DIR) + "/libzm_test_full_plugin.so";

class MachineSetTest : public MachineTest {
 protected:
  // Looks the group's object up on each call instead of keeping a pointer, because some tests tear
  // the model down and build it again per case. Call it after Build().
  MachineSet& Set() { return *manager_->GetMachineSet(group_->GetId()); }

  // Hands a group arrival to the group as the run loop would.
  // chain_start: the lot arrives as the first step of its chain's next
  // product.
  void Arrive(Lot* lot, int64_t time, int64_t hold, bool cancelled = false,
              bool chain_start = false) {
    // The event is handed straight to handleEvent and does not pass through the event queue, so a
    // test sees the effect of this one arrival without other events running in between.
    MachineSet& set = Set();
    SimEvent* ev = set.createEvent("MachineSet", LOT_TO_MACHSET_EVENT, time, set.getId());
    ev->SetLotToMachSetData(lot, hold);
    if (chain_start) ev->as<LotToMachSetData>().marker = 1;
    // The cancel comes before the event is registered and handled, so the group meets it as an
    // arrival that was called off on the way.
    if (cancelled) ev->cancel();
    // The arrival is registered as pending for the lot first, so the handler finds the same
    // bookkeeping a scheduled arrival would have.
    manager_->RegisterLotEvent(lot, ev, LOT_TO_MACHSET_EVENT);
    set.setSimTime(time);
    set.handleEvent(ev);
  }
  static std::vector<StatEventType> RecordTypes() {
    std::vector<StatEventType> types;
    for (const StatRecord* record : Records()) types.push_back(record->type_);
    return types;
  }
  // Compares pointers in the factory state's queue of the group, so it asks for this very lot and
  // not for one with the same name or step.
  bool IsQueued(const Lot* lot) const {
    const auto& queue = FactoryState::Get()->ViewGroupQueue(group_);
    return std::find(queue.begin(), queue.end(), lot) != queue.end();
  }
};

// Follows both ways into the queue: with a hold of 0 the lot is queued while its arrival is
// handled; with a positive hold it is queued only when the hold-end event is handled.
TEST_F(MachineSetTest, ArrivalQueuesTheLotAndAHeldLotJoinsAtItsHoldEnd) {
  Build();
  Lot* queued = NewLot("L1", step1_);
  Arrive(queued, kStart + 10, 0);
  EXPECT_TRUE(IsQueued(queued));
  EXPECT_EQ(queued->GetArrivalTime(), kStart + 10);
  EXPECT_EQ(RecordTypes(), std::vector<StatEventType>{StatEventType::LOT_TO_MACHSET_EVENT});

  Lot* held = NewLot("L2", step1_);
  Arrive(held, kStart + 20, 300);
  EXPECT_FALSE(IsQueued(held));
  EXPECT_TRUE(held->IsOnHold());
  EXPECT_EQ(Records().back()->type_, StatEventType::LOT_START_HOLD_EVENT);
  // TakeEvents removes the matching events from the event queue, so the test has to deliver the
  // hold end itself below. The due time is arrival plus hold: 20 + 300 = 320 seconds after the
  // start.
  std::vector<SimEvent*> ends = TakeEvents(LOT_END_HOLD_EVENT);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]->time, kStart + 320);

  Set().setSimTime(kStart + 320);
  Set().handleEvent(ends[0]);
  EXPECT_TRUE(IsQueued(held));
  EXPECT_FALSE(held->IsOnHold());
  EXPECT_EQ(Records().back()->type_, StatEventType::LOT_END_HOLD_EVENT);
  // A held lot counts as an arrival when it arrives, not when it joins the queue: two arrivals
  // were handled, and the one hold end is counted under its own type.
  EXPECT_EQ(Set().GetEventCounts().Get(LOT_TO_MACHSET_EVENT), 2);
  EXPECT_EQ(Set().GetEventCounts().Get(LOT_END_HOLD_EVENT), 1);
}

TEST_F(MachineSetTest, ArrivalsOfLotsOfOneProductAndStepCarryEachLotsOwnFields) {
  // The group keeps the step part of its records; each record still names
  // its own lot, in turn and after the lot has moved on a step.
  Build();
  // Only L1's name is registered, so its records carry name number 0 while L2's carry -1. That
  // difference shows a name left over from the other lot's record.
  Model().RegisterLotName("L1", LOT_NAME);
  Lot* first = NewLot("L1", step1_);
  Lot* second = NewLot("L2", step1_);
  second->SetQuantity(7);
  second->SetDueDate(kStart + kDay);
  const struct {
    Lot* lot;
    const Step* step;
  } arrivals[] = {{first, step1_}, {second, step1_}, {first, step2_}, {second, step1_}};
  // The order matters: the second arrival repeats the step with another lot, the third changes the
  // step, and the fourth returns to the first step. A lot or step field left over from the
  // previous record would show in one of them. The times run from kStart + 10 to kStart + 40.
  int64_t time = kStart;
  for (const auto& a : arrivals) {
    a.lot->SetStepId(a.step->GetId());
    Arrive(a.lot, time += 10, 0);
    const StatRecord& r = *Records().back();
    EXPECT_EQ(r.lot_id_, a.lot->GetId());
    EXPECT_EQ(r.lot_name_id_, a.lot == first ? 0 : -1);
    EXPECT_EQ(r.wafer_qty_, a.lot->GetQuantity());
    EXPECT_EQ(r.fab_due_date_, a.lot->GetDueDate());
    EXPECT_EQ(r.step_id_, a.step->GetId());
    EXPECT_EQ(r.stage_id_, a.step->GetStage()->GetId());
    EXPECT_EQ(r.eqpt_group_id_, group_->GetId());
    EXPECT_EQ(r.time_, time);
  }
}

TEST_F(MachineSetTest, GroupRecordsCarryTheStepsCycleTimeButNotItsSetupWhicheverRecordCameFirst) {
  // The group's and the equipment's records of a step share one kept part;
  // only the equipment's carry the step's setup, only the group's the
  // remaining cycle time kept with the step, in either order. The group's
  // carry the product's mask layers (a chain start registers the lot under
  // them).
  step1_->SetSetup(Model().FindOrAddSetup("SU1"));
  step2_->SetSetup(Model().FindOrAddSetup("SU2"));
  step1_->SetOdd(1440.5);
  step2_->SetOdd(720.0);
  Product* product = Model().GetProduct(0);
  ASSERT_NE(product, nullptr);
  product->SetTotalMaskLayers(7);
  Build();
  // Writes one equipment record for the lot and returns it. Records() holds pointers, so the
  // returned record can still be read after later records are appended.
  const auto equipment_record = [&](Lot* lot) {
    BuiltMachine().RecordLotEvent(-1, -1, lot, -1, equipment_, nullptr, Machine::kNoChamberMask,
                                  nullptr, nullptr, 0, StatEventType::LOT_START_LOAD_EVENT,
                                  kStart + 500, nullptr);
    return Records().back();
  };
  const struct {
    Step* step;
    bool equipment_first;
    bool chain_start;
  } cases[] = {{step1_, true, false}, {step2_, false, true}};
  // Each case uses its own step, so the first record of that step is written by the equipment in
  // one case and by the group in the other.
  for (const auto& c : cases) {
    Lot* lot = NewLot("L_" + c.step->GetName(), c.step);
    const StatRecord* first = c.equipment_first ? equipment_record(lot) : nullptr;
    Arrive(lot, kStart + 100, 0, false, c.chain_start);
    const std::vector<StatRecord*>& records = Records();
    if (c.chain_start) {
      ASSERT_GE(records.size(), 3u);
      // A chain start leaves its record two places before the arrival record, which is the last
      // one. The index holds only while no further record has been written for the lot.
      const StatRecord* start = records[records.size() - 3];
      EXPECT_EQ(start->type_, StatEventType::START_PRODUCT_CHAIN);
      EXPECT_EQ(start->total_mask_layers_, 7);
      EXPECT_EQ(start->step_target_mins_, c.step->GetOdd());
    }
    // Read the group's record before the next line: when the group goes first, equipment_record
    // appends a record and back() would then be the equipment's.
    const StatRecord* group = records.back();
    const StatRecord* equipment = c.equipment_first ? first : equipment_record(lot);
    EXPECT_EQ(group->type_, StatEventType::LOT_TO_MACHSET_EVENT);
    EXPECT_EQ(group->setup_id_, -1) << c.step->GetName();
    EXPECT_EQ(group->eqpt_group_id_, group_->GetId());
    EXPECT_EQ(group->step_id_, c.step->GetId());
    EXPECT_EQ(equipment->setup_id_, c.step->GetSetup()->GetId()) << c.step->GetName();
    EXPECT_EQ(equipment->step_id_, c.step->GetId());
    EXPECT_EQ(group->step_target_mins_, c.step->GetOdd()) << c.step->GetName();
    EXPECT_EQ(group->total_mask_layers_, 7);
    EXPECT_EQ(equipment->step_target_mins_, 0.0) << c.step->GetName();
  }
}

TEST_F(MachineSetTest, ChainStartCarriesTheNextProductsGroups) {
  // The lot is registered under the product it has become, with its groups.
  auto* logic = new ProductGroup("LOGIC", 0);
  auto* fast = new ProductGroup("FAST", 1);
  Model().AddProductGroup(logic);
  Model().AddProductGroup(fast);
  auto* next = new Product("NEXT", logic, fast, 0);
  Model().AddProduct(next);
  Build();
  Lot* lot = NewLot("L", step1_);
  // The lot already has the next product's id when it arrives. The group reads product and product
  // groups from the lot, so the caller must switch the product before sending a chain-start
  // arrival.
  lot->SetProductId(next->GetId());
  // The step runs a sample of the lot: the chain starts with all its wafers.
  const int wafers = lot->GetQuantity();
  // From here the lot's current quantity differs from the full count kept in wafers, so a chain
  // start recorded with the sampled quantity would fail the check below.
  lot->ReduceQuantity(wafers - 1);
  Arrive(lot, kStart + 100, 0, false, true);
  // Searches by type because a chain-start arrival writes several records, and this test does not
  // depend on their order.
  const StatRecord* start = nullptr;
  for (const StatRecord* record : Records()) {
    if (record->type_ == StatEventType::START_PRODUCT_CHAIN) start = record;
  }
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->wafer_qty_, wafers);
  EXPECT_EQ(start->product_id_, next->GetId());
  EXPECT_EQ(start->product_group_id_, logic->GetId());
  EXPECT_EQ(start->product_group_2_id_, fast->GetId());
}

TEST_F(MachineSetTest, CancelledArrivalAndMergeReturnChangeOnlyWhatTheyShould) {
  Build();
  Lot* cancelled = NewLot("L1", step1_);
  Arrive(cancelled, kStart, 0, true);
  EXPECT_FALSE(IsQueued(cancelled));
  EXPECT_TRUE(Records().empty());
  EXPECT_TRUE(Set().inEndOfStep());  // the group's equipment are still woken

  Lot* merging = NewLot("L2", step1_);
  // The marker makes the group queue the lot without writing an arrival record. Handling the
  // arrival resets it to 0, so the lot's next arrival is an ordinary one.
  merging->SetMergeMarker(1);
  Arrive(merging, kStart, 0);
  EXPECT_TRUE(IsQueued(merging));
  EXPECT_TRUE(Records().empty());  // the held-aside wafers are no new arrival
  EXPECT_EQ(merging->GetMergeMarker(), 0);
}

// The delay is drawn only if 0 < draw <= rate. A draw of 0.5 against a rate of 0.5 holds, so the
// upper bound is inclusive; 0.6 against 0.5 does not, and a draw of 0 does not hold even though it
// is below the rate. The hold time is drawn in minutes and returned in seconds: 2.5 * 60 = 150.
TEST_F(MachineSetTest, HoldDrawNeedsAPositiveDrawWithinTheHoldRate) {
  struct Case {
    const char* name;
    double draw;
    double rate;
    int64_t expected;
  };
  const Case cases[] = {
      {"holds", 0.5, 0.5, 150},
      {"HOLD_RATE 0 never holds", 0.5, 0.0, 0},
      {"draw above the rate", 0.6, 0.5, 0},
      {"draw of 0", 0.0, 0.5, 0},
  };
  Build();
  for (const Case& c : cases) {
    step1_->SetHold(Model().MakeDistribution("0", c.draw, c.rate),
                    Model().MakeDistribution("0", 2.5, 0));
    EXPECT_EQ(Set().DrawStepDelay(NewLot("L", step1_)), c.expected) << c.name;
  }
  // A step without hold distributions gives a delay of 0, so callers need not check for them
  // first.
  step1_->SetHold(nullptr, nullptr);
  EXPECT_EQ(Set().DrawStepDelay(NewLot("L", step1_)), 0);
}

// The lot reached the step at kStart - 1000 and is held for 400 seconds, which would end at kStart
// - 600. That is before the run begins, so the end is moved up to kStart; an event in the past
// would run against the clock.
TEST_F(MachineSetTest, StartOfRunHoldEndsNoEarlierThanTheStart) {
  Build();
  WipLot row(fab_, "L", Model().GetProduct(0), kStart, kStart + kDay, kStart - 1000, 25, step1_,
             WipLotState::OnHold);
  row.SetHoldDuration(400);
  Lot* lot = NewLot("L", step1_);
  Set().HoldInitialWipLot(&row, lot);
  EXPECT_EQ(RecordTypes(), (std::vector<StatEventType>{StatEventType::LOT_TO_MACHSET_EVENT,
                                                       StatEventType::LOT_START_HOLD_EVENT}));
  std::vector<SimEvent*> ends = TakeEvents(LOT_END_HOLD_EVENT);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]->time, kStart);
  // The hold end must also be registered for the lot, as for a hold that begins during the run, so
  // that it can be found among the lot's pending events.
  EXPECT_TRUE(manager_->HasPendingLotEvents(lot, LOT_END_HOLD_EVENT));
}

TEST_F(MachineSetTest, ArrivalGivesBatchToolsTheirTwoExpiries) {
  Equipment* batch = AddEquipment("B1", 3);
  Model().AddEquipmentToGroup(group_, batch);
  Build();
  Lot* lot = NewLot("L", step1_);
  Arrive(lot, kStart + 5, 0);
  std::vector<SimEvent*> expiries = TakeEvents(BATCH_SIZE_EXPIRE_EVENT);
  // The group also contains the fixture's own tool. Exactly two events, both aimed at B1, show
  // that the other tool gets none.
  ASSERT_EQ(expiries.size(), 2u);
  std::vector<int64_t> due;
  for (SimEvent* ev : expiries) {
    EXPECT_EQ(ev->targetId, manager_->GetMachine(batch->GetId())->getId());
    EXPECT_EQ(ev->as<BatchSizeExpireData>().lot, lot);
    EXPECT_EQ(ev->as<BatchSizeExpireData>().expiry, ev->time);
    due.push_back(ev->time);
  }
  // One expiry is for the wait for a full batch and one for the wait for a minimum batch, both
  // counted from the arrival at kStart + 5. The expected values are sorted because either wait may
  // be the shorter one; the taken events are compared in the order they came.
  std::vector<int64_t> waits = {kStart + 5 + batch->GetMaxWaitMaxBatch(Model(), nullptr),
                                kStart + 5 + batch->GetMaxWaitMinBatch(Model(), nullptr)};
  std::sort(waits.begin(), waits.end());
  EXPECT_EQ(due, waits);
  EXPECT_TRUE(manager_->HasPendingLotEvents(lot, BATCH_SIZE_EXPIRE_EVENT));
}

TEST_F(MachineSetTest, ANegativeBatchWaitExpiresAtTheArrival) {
  Equipment* batch = AddEquipment("B1", 3);
  Model().AddEquipmentToGroup(group_, batch);
  // The two waits are -60 and 120 seconds. The negative one is treated as 0, so the expiries fall
  // at kStart + 5 and kStart + 5 + 120 = kStart + 125 and none lies before the arrival.
  batch->SetBatchParams(Model().GetDefaultBatchSetup(), 1, 2, -60, 120, 600);
  Build();
  Lot* lot = NewLot("L", step1_);
  Arrive(lot, kStart + 5, 0);
  std::vector<int64_t> due;
  for (SimEvent* ev : TakeEvents(BATCH_SIZE_EXPIRE_EVENT)) due.push_back(ev->time);
  std::sort(due.begin(), due.end());
  EXPECT_EQ(due, (std::vector<int64_t>{kStart + 5, kStart + 125}));
}

TEST_F(MachineSetTest, PluginSeesTheArrivalThroughClearBatchValueAndTheGroupHook) {
  SetConfig(kFullPlugin);
  Build();
  // Opening a library that the process has already loaded gives access to the same instance, so
  // the functions found here read the log that the group's own plug-in calls write to.
  platform::DynamicLibrary library;
  ASSERT_TRUE(library.Open(kFullPlugin));
  auto read = reinterpret_cast<const char* (*)()>(library.Find("zm_test_call_log"));
  auto clear = reinterpret_cast<void (*)()>(library.Find("zm_test_clear_call_log"));
  ASSERT_TRUE(read && clear);
  // Drops whatever calls were logged while the model was being built, so the log read below holds
  // only those of this arrival.
  clear();
  Lot* lot = NewLot("L", step1_);
  Arrive(lot, kStart, 0);
  const std::string id = std::to_string(lot->GetId());
  // The order is part of the check: the batch value is cleared before the group hook runs. The
  // first call is logged without the API and the second with it; both receive the lot's id.
  EXPECT_EQ(std::string(read()),
            "ClearBatchValue:no-api:" + id + ":-\nHookLotToEquipmentGroup:api:" + id + ":-\n");
}

TEST_F(MachineSetTest, ToggleCheckRunsAtSixOfTheNextDayOnlyForGroupsWithRecipeGroups) {
  Build();
  // Discards any toggle check already scheduled by Build(), so that the next look at the event
  // queue shows only what ScheduleToggleCheck adds.
  TakeEvents(MACHSET_CHECK_TOGGLE);
  Set().ScheduleToggleCheck();
  EXPECT_TRUE(TakeEvents(MACHSET_CHECK_TOGGLE).empty());  // no recipe group

  group_->AddRecipe(Model().GetDefaultRecipeGroup());
  // 86399 is the last second of a day. The next day starts at 86400 and six hours are 21600
  // seconds, so the check is due at 108000, only a little over six hours later.
  Set().SetSimTime(86399);
  Set().ScheduleToggleCheck();
  std::vector<SimEvent*> checks = TakeEvents(MACHSET_CHECK_TOGGLE);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0]->time, 86400 + 21600);
}

// A tool that could not work when the group last woke it is passed by
// until something gives it work again; each way back must wake it, or the
// tool would stay idle beside a queued lot.
TEST_F(MachineSetTest, WakeUpSkipsAToolOnlyUntilItCanWorkAgain) {
  struct Case {
    const char* name;
    std::function<void(ManufManager&, Machine&)> stop_work;
    std::function<void(ManufManager&, Machine&, Lot*)> give_work;
  };
  // Taking the tool's capacity is what makes it unable to work. The first two cases share this and
  // differ only in how work comes back.
  const auto busy = [](ManufManager&, Machine& machine) { machine.ConsumeCapacity(); };
  const std::vector<Case> cases = {
      {"capacity given back", busy,
       [](ManufManager&, Machine& machine, Lot*) { machine.ReleaseCapacity(); }},
      {"lot to unload", busy,
       [](ManufManager&, Machine& machine, Lot* lot) {
         // The capacity is not given back here, so a waiting unload alone must be enough to wake a
         // tool that is still busy.
         machine.AddPendingUnloadLot(lot, Machine::kNoChamberMask);
       }},
      {"up after a down",
       [this](ManufManager& manager, Machine&) {
         // The lambdas capture the fixture and read equipment_ when they run. The cases are built
         // before the loop's SetUp() replaces the model, so a pointer copied here would be stale.
         manager.SetEquipmentState(equipment_, EQUIPMENT_UD);
       },
       [this](ManufManager& manager, Machine&, Lot*) {
         manager.SetEquipmentState(equipment_, EQUIPMENT_IDLE);
       }},
  };
  const int64_t time = kStart + 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ManufManager& manager = Build();
    Machine& machine = BuiltMachine();
    // The lot is queued before the tool is stopped and stays queued throughout, so a missing lot
    // cannot be the reason the tool is passed by.
    Lot* lot = QueueLot("L1", step1_, time);
    // Runs the group's end-of-step work directly. A tool the group wakes is then marked for its
    // own end of step, which is what inEndOfStep() reports. The time stays the same for each wake,
    // so only the tool's state can change the outcome.
    const auto wake_group = [&] {
      Set().SetSimTime(time);
      Set().endOfStep();
    };

    c.stop_work(manager, machine);
    wake_group();
    EXPECT_FALSE(machine.inEndOfStep());
    wake_group();  // passed by now
    EXPECT_FALSE(machine.inEndOfStep());

    c.give_work(manager, machine, lot);
    wake_group();
    EXPECT_TRUE(machine.inEndOfStep());
  }
}

// An idle tool that shares an empty group queue is passed by from then on,
// until a lot joins the queue or comes onto one of its pending lists.
TEST_F(MachineSetTest, AnIdleToolOfAnEmptySharedQueueWakesForAQueuedOrPendingLot) {
  struct Case {
    const char* name;
    std::function<void(Machine&, Lot*)> give_work;
  };
  const int64_t time = kStart + 10;
  const std::vector<Case> cases = {
      {"lot queued",
       [this, time](Machine&, Lot* lot) {
         // The lot's position is set and made known to the factory state before it is queued, so
         // that the queue entry and the lot agree on step and group.
         lot->SetPosition(route_->GetId(), step1_->GetId(), -1, group_->GetId());
         lot->SetArrivalTime(time);
         FactoryState::Get()->SetLotPosition(lot, false);
         FactoryState::Get()->EnqueueLot(lot, group_, nullptr);
       }},
      {"lot to unload",
       [](Machine& machine, Lot* lot) {
         machine.AddPendingUnloadLot(lot, Machine::kNoChamberMask);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Makes the tool share the group's queue, the condition for passing by an idle tool when that
    // queue is empty.
    equipment_->SetHomogeneous(true);
    Build();
    Machine& machine = BuiltMachine();
    const auto wake_group = [&] {
      Set().SetSimTime(time);
      Set().endOfStep();
    };
    wake_group();
    EXPECT_FALSE(machine.inEndOfStep());
    wake_group();  // passed by now
    EXPECT_FALSE(machine.inEndOfStep());

    // The lot is created but not queued here; the case decides whether it enters the group queue
    // or only the tool's unload list, so each way of waking is tested alone.
    c.give_work(machine, NewLot("L1", step1_));
    wake_group();
    EXPECT_TRUE(machine.inEndOfStep());
  }
}

// Idle tools that share the group's queue take its lots in object-id
// order, one lot each, whether the queue holds fewer lots than idle tools
// or more; a tool already busy is passed by, and a lot queued later goes to
// the next idle tool.
TEST_F(MachineSetTest, IdleToolsOfASharedQueueTakeTheQueuedLotsInIdOrder) {
  std::vector<Equipment*> tools = {equipment_};
  for (int i = 2; i <= 5; ++i) {
    Equipment* tool = AddEquipment("E" + std::to_string(i));
    Model().AddEquipmentToGroup(group_, tool);
    tools.push_back(tool);
  }
  // A constant 3600 seconds serves as the time for every tool. Tools started at kStart are
  // therefore still busy at kStart + 100, when the second set of lots is queued.
  variables_.push_back(
      std::make_unique<RandomVariable>(std::make_shared<ConstantVariable>(3600.0)));
  variables_.back()->SetNominalValue(3600.0);
  RandomVariable* hour = variables_.back().get();
  time_entries_.push_back(std::make_unique<EquipmentTime>(nullptr, nullptr, nullptr, nullptr,
                                                          nullptr, hour, hour, nullptr, nullptr));
  auto table = std::make_shared<EquipmentTimeTable>();
  for (Equipment* tool : tools) {
    tool->SetEquipmentType(2);
    tool->SetHomogeneous(true);
    (*table)[tool->GetId()][Model().GetDefaultProduct()->GetId()]
            [Model().GetDefaultStage()->GetId()] = time_entries_.back().get();
  }
  step1_->SetEquipmentTimeTable(table, nullptr);
  ManufManager& manager = Build();
  for (Equipment* tool : tools) FactoryState::Get()->AddEquipmentToGroup(nullptr, tool, group_);
  // The first tool has the lowest id but no capacity left, so the first queued lot has to go to
  // E2.
  manager.GetMachine(tools[0]->GetId())->ConsumeCapacity();

  const auto wake_group_at = [&](int64_t time) {
    SimEvent* ev = Set().createEvent("MachineSet", SIGNAL_SIMOBJ_EVENT, time, Set().getId());
    ev->SetValueData(time);
    SimObj::schedule(ev);
    // The run ends 60 seconds after the wake, well within the hour of processing, so no tool
    // finishes and takes a second lot.
    LPManager::setEndTime(time + 60);
    LPManager::run();
  };
  // Collects every process start since the test began, so the second expectation repeats the first
  // two pairs. Records hold only ids, which are turned back into names to make a failure readable.
  const auto started = [&] {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const StatRecord* r : RecordsOfType(StatEventType::LOT_START_PROCESS_EVENT)) {
      std::string lot;
      for (const auto& owned : lots_) {
        if (owned->GetId() == r->lot_id_) lot = owned->GetName();
      }
      pairs.emplace_back(lot, Model().GetEquipment(r->eqpt_id_)->GetName());
    }
    return pairs;
  };
  using Starts = std::vector<std::pair<std::string, std::string>>;

  for (const char* name : {"L1", "L2"}) QueueLot(name, step1_, kStart);
  wake_group_at(kStart);
  EXPECT_EQ(started(), (Starts{{"L1", "E2"}, {"L2", "E3"}}));

  // Only E4 and E5 are still idle, so L3 and L4 start and L5 stays behind. That is the one lot
  // left in the queue at the end.
  for (const char* name : {"L3", "L4", "L5"}) QueueLot(name, step1_, kStart + 100);
  wake_group_at(kStart + 100);
  EXPECT_EQ(started(),
            (Starts{{"L1", "E2"}, {"L2", "E3"}, {"L3", "E4"}, {"L4", "E5"}}));
  EXPECT_EQ(FactoryState::Get()->GetGroupQueueSize(group_), 1);
}

TEST_F(MachineSetTest, EventEarlierThanTheGroupsTimeStopsTheRun) {
  Build();
  // SetSimTime and setSimTime are two different methods. This one puts the group's own time at
  // kStart + 100; the lower-case one below passes in the event's time, kStart + 50. Handling the
  // event compares the two and ends the run with RunStop, because time would go backward.
  Set().SetSimTime(kStart + 100);
  SimEvent* ev = Set().createEvent("MachineSet", SIGNAL_SIMOBJ_EVENT, kStart + 50, Set().getId());
  ev->SetValueData(kStart + 50);
  Set().setSimTime(kStart + 50);
  // Capturing starts before the throwing call because the message is printed on the way out.
  // EXPECT_THROW catches the exception, so the output can still be read afterwards.
  testing::internal::CaptureStdout();
  EXPECT_THROW(Set().handleEvent(ev), RunStop);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(", equipment group: G1, etype: 80;event flow backward "), std::string::npos);
}

}  // namespace

}  // namespace machine_set_test
