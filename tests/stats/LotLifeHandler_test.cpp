/*
 * Drives the lot life handler with hand-built records and checks what reaches the lot, product,
 * equipment, work-centre, recipe, variable, time-window and kanban collectors. The fixture
 * rebuilds the shared manager with known names and outputs, and the tests then feed records either
 * straight to the handler or through the manager's ProcessStatRecord. Most checks read the
 * collectors in memory; those on files first flush the lot rows or events, or write a snapshot,
 * and then read the scratch folder. Order matters throughout: a lot has to be registered, or put
 * into a collector, before later records about it can count.
 */
#include "stats/LotLifeHandler.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "StatTestObjects.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "stats/EqptGroupStat.h"
#include "stats/EqptStat.h"
#include "stats/KanbanStat.h"
#include "stats/LotInfo.h"
#include "stats/ProductInfo.h"
#include "stats/RecipeStat.h"
#include "stats/StatManager.h"
#include "stats/StatNameKind.h"
#include "stats/TimeWindowStat.h"
#include "stats/VariableStat.h"
#include "stats/WorkcenterStat.h"

namespace lot_life_handler_test {

namespace {

using namespace stat_test_objects;
// Thirty days after the start; the records fed below lie at most one day after kStart, so they
// fall well before the end.
constexpr int64_t kEnd = kStart + 30 * 86400;
constexpr int32_t kLotName = 3;  // the lot's number in the lot-name dictionary
constexpr int32_t kProductGroup = 4;

// The process-wide manager, rebuilt for every test with an empty output
// folder, the names of the lot's product, fab, lot type and groups, one
// equipment and group, and the statistic-variable, product and work-centre
// outputs on.
class LotLifeHandlerTest : public testing::Test {
 protected:
  // Has to work on a manager that is already set up, because the scrap test calls it again for
  // each of its cases on top of the framework's own call.
  void SetUp() override {
    ModelData::ResetForTests();
    // A reset followed by Initialize leaves the period outputs off, so the EnableOutput calls
    // further down have to come after both. One test repeats just these two steps to get a manager
    // with those outputs off.
    StatManager::ResetForTests(out_.Path());
    stats_.Initialize(kStart, kEnd, false, false);
    stats_.SetName(STAT_NAME_LOT, kLotName, "LOT12");
    stats_.SetName(STAT_NAME_PRODUCT_GROUP, kProductGroup, "PG");
    NameAndRegister(stats_);
    // Values 51, 61, 62 and 71 become V51, V61 and so on. The move tests use 51 for variable 1, 61
    // and 62 for variable 2, and 71 for variable 3.
    for (int32_t value : {51, 61, 62, 71})
      stats_.RegisterStatVariableValue(value, "V" + std::to_string(value), "");
    for (uint32_t number : {SWITCH_STAT_LOT, SWITCH_STAT_PRODUCT, SWITCH_STAT_EQPT,
                            SWITCH_STAT_WORKCENTER, SWITCH_STAT_VARIABLE_1, SWITCH_STAT_VARIABLE_2,
                            SWITCH_STAT_VARIABLE_3, SWITCH_STAT_TIMEWINDOW})
      stats_.EnableOutput(number);
  }
  // Runs before the fixture's members are destroyed, so the manager lets go of this test's state
  // while out_ still exists. It must also tolerate running twice in a row, which happens at the
  // end of the scrap test.
  void TearDown() override {
    StatManager::ResetForTests("");
    ModelData::ResetForTests();
  }

  // A record of lot kLot at time, with the lot's identity and its current
  // step's group, equipment and work centre.
  static StatRecord Record(StatEventType type, int64_t time) {
    // Starts from the shared lot record and fills in the fields the lot and product statistics
    // read. Tests overwrite single fields afterwards, so a new default set here reaches nearly
    // every test in the suite.
    StatRecord r = RecordOfLot(type, time);
    r.lot_name_id_ = kLotName;
    r.product_group_id_ = kProductGroup;
    r.work_center_id_ = kWorkCenter;
    r.wafer_qty_ = kWafers;
    r.mask_layer_ = 2;
    r.total_mask_layers_ = 10;
    r.fab_due_date_ = kStart + 20 * 86400;
    r.product_non_option_step_count_ = 40;
    r.total_raw_process_time_ = 3.5;
    return r;
  }
  // The default time is 60 s after the statistics start, so the lot counts as started in the
  // period. A time before kStart makes it start WIP instead. The false argument selects an
  // ordinary start, not a product-chain start.
  void Register(int64_t time = kStart + 60) {
    Handler().RegisterLot(Record(StatEventType::START_LOT_EVENT, time), false);
  }

  LotLifeHandler& Handler() const { return stats_.GetLotLifeHandler(); }
  LotInfo& Lots() const { return *stats_.GetLotInfo(); }
  // Looked up anew on each call, so it turns null once the lot has left the lot statistics. Tests
  // that dereference it need the lot registered and not yet completed.
  LotStatInfo* Lot() const { return Lots().GetLotStatInfo(kLot); }
  // Product statistics are kept per fab, lot type and product together, and the pointer is null
  // until a lot of that combination has been counted.
  ProductStatInfo* Product() const {
    return stats_.GetProductInfo()->GetProductStatInfo(kFab, kLotType, kProduct);
  }
  // The index is zero-based: Variable(0) holds the values that records carry in stat_var_1_id_,
  // Variable(1) those of stat_var_2_id_, and so on.
  VariableStat& Variable(int i) const { return *stats_.GetVariableStat(i); }
  // Dereferences without a check, so kWindow has to be registered already, which the fixture's
  // setup takes care of before any test body runs.
  TimeWindowStatInfo& Window() const {
    return *stats_.GetTimeWindowStat()->GetTimeWindowStatInfo(kWindow);
  }

  ScratchFolder out_;
  // Bound once, when the fixture is constructed and before SetUp resets the manager. The tests
  // therefore depend on a reset renewing the state behind this same instance and not replacing the
  // object.
  StatManager& stats_ = StatManager::GetInstance();
};

// ---- Registration

TEST_F(LotLifeHandlerTest, ALotStartEntersTheLotAndProductStatisticsUnderItsNames) {
  Register();
  ASSERT_NE(Lot(), nullptr);
  EXPECT_EQ(Lot()->lot_name_, "LOT12");
  EXPECT_EQ(Lot()->fab_name_.Str(), "FAB1");
  EXPECT_EQ(Lot()->product_name_.Str(), "P1");
  EXPECT_EQ(Lot()->lot_type_name_.Str(), "Production");
  EXPECT_EQ(Lot()->product_group_name_.Str(), "PG");
  EXPECT_EQ(Lot()->fab_start_time_, kStart + 60);
  EXPECT_EQ(Lot()->due_date_, kStart + 20 * 86400);
  EXPECT_EQ(Lot()->lot_type_id_, kLotType);

  ASSERT_NE(Product(), nullptr);
  EXPECT_EQ(Product()->product_name_, "P1");
  EXPECT_EQ(Product()->period_.started_lots_, 1);
  EXPECT_EQ(Product()->period_.started_wafers_, kWafers);
  // Layers are wafers times the lot's total mask layers: 25 wafers with 10 layers each give 250.
  EXPECT_EQ(Product()->period_.started_layers_, kWafers * 10);
  EXPECT_EQ(Product()->period_.start_wip_lots_, 0);
  EXPECT_EQ(Product()->lots_.count(kLot), 1u);
}

TEST_F(LotLifeHandlerTest, ALotReleasedBeforeTheStatisticsStartIsStartWipFromTheStart) {
  Register(kStart - 3600);
  ASSERT_NE(Lot(), nullptr);
  // The lot keeps its true release time, an hour before the statistics start, while the times that
  // statistics are measured from are moved up to kStart. Otherwise that hour would count as time
  // within the period.
  EXPECT_EQ(Lot()->fab_start_time_, kStart - 3600);
  EXPECT_EQ(Lot()->stat_start_time_, kStart);
  EXPECT_EQ(Product()->period_.started_lots_, 0);
  EXPECT_EQ(Product()->period_.start_wip_lots_, 1);
  EXPECT_EQ(Product()->lots_.at(kLot)->wip_start_, kStart);
}

TEST_F(LotLifeHandlerTest, TheStartOfASplitOffPartRegistersNothing) {
  // Both kinds of start are tried, since the parent lot id alone must be enough for RegisterLot to
  // ignore the record.
  for (bool chain : {false, true}) {
    StatRecord r = Record(StatEventType::START_LOT_EVENT, kStart + 60);
    r.parent_lot_id_ = 11;
    Handler().RegisterLot(r, chain);
  }
  EXPECT_EQ(Lots().GetLotCount(), 0u);
  EXPECT_TRUE(stats_.GetProductInfo()->GetProductStats().empty());
}

TEST_F(LotLifeHandlerTest, AProductChainStartCountsAsAChainStart) {
  // The chain flag moves the lot from the ordinary start counters to the chain ones. The ordinary
  // count staying at 0 shows that the lot is not counted in both places.
  Handler().RegisterLot(Record(StatEventType::START_PRODUCT_CHAIN, kStart + 60), true);
  ASSERT_NE(Lot(), nullptr);
  EXPECT_EQ(Product()->period_.started_lots_, 0);
  EXPECT_EQ(Product()->period_.started_chain_lots_, 1);
  EXPECT_EQ(Product()->period_.started_chain_wafers_, kWafers);
}

TEST_F(LotLifeHandlerTest, WithThePeriodOutputsOffOnlyTheLotStatisticsHearOfALot) {
  // Repeats the first steps of SetUp but enables no output afterwards. The lot is still entered in
  // the lot statistics, while the product collector gets no entry at all.
  StatManager::ResetForTests(out_.Path());
  stats_.Initialize(kStart, kEnd, false, false);
  Register();
  EXPECT_NE(Lot(), nullptr);
  EXPECT_TRUE(stats_.GetProductInfo()->GetProductStats().empty());
}

// ---- Moves and statistic-variable values

TEST_F(LotLifeHandlerTest, AMoveCountsTheLotOnlyAtValuesItDidNotHaveAlready) {
  Register();
  // The lot is at values 51 (variable 1) and 61 (variable 2), but no
  // collector holds it there any more.
  Lot()->stat_var_value_ids_ = {51, 61, -1, -1};
  StatRecord move = Record(StatEventType::START_TRAVELLING_EVENT, kStart + 600);
  // The step the lot is sent to is looked up again under this id in the lot's pending steps at the
  // end of the test.
  move.alt_step_id_ = 40;
  move.stat_var_1_id_ = 51;  // kept: neither closed nor counted again
  move.stat_var_2_id_ = 62;  // changed: counted at the new value
  move.stat_var_3_id_ = 71;  // new
  Handler().SetNextEqptGroupInfo(move);
  // Value 51 was written straight into the lot's own ids and never into the collector. Finding the
  // lot here would mean that the move had counted an unchanged value a second time.
  EXPECT_FALSE(Variable(0).HoldsLot(51, kLot));
  EXPECT_TRUE(Variable(1).HoldsLot(62, kLot));
  EXPECT_TRUE(Variable(2).HoldsLot(71, kLot));
  EXPECT_NE(Lot()->pending_steps_.Find(40), nullptr);
}

TEST_F(LotLifeHandlerTest, APartsMoveIsCountedUnderItsRootLot) {
  Register();
  StatRecord move = Record(StatEventType::START_TRAVELLING_EVENT, kStart + 600);
  // Lot 30 is a part of kLot and is not registered itself. The move has to follow the parent id,
  // so that the variable holds the root lot and has no entry for the part.
  move.lot_id_ = 30;
  move.parent_lot_id_ = kLot;
  move.stat_var_1_id_ = 51;
  Handler().SetNextEqptGroupInfo(move);
  EXPECT_TRUE(Variable(0).HoldsLot(51, kLot));
  EXPECT_FALSE(Variable(0).HoldsLot(51, 30));
}

// ---- Completion

TEST_F(LotLifeHandlerTest, ACompletedLotGetsItsRowAndLeavesTheStatistics) {
  Register();
  Handler().SetLotCompleteInfo(Record(StatEventType::LOT_COMPLETE_ROUTE_EVENT, kStart + 86400),
                               false);
  // Completion removes the lot from the lot statistics and from the product's lots, so from here
  // on Lot() is null and must not be dereferenced.
  EXPECT_EQ(Lot(), nullptr);
  EXPECT_EQ(Product()->period_.completed_lots_, 1);
  EXPECT_EQ(Product()->period_.completed_wafers_, kWafers);
  EXPECT_EQ(Product()->lots_.count(kLot), 0u);
  // The row has to be flushed before the file is read. The leading line break in the search text
  // makes LOT12 match at the start of a row, in the first column below the header.
  Lots().FlushLotStat();
  EXPECT_NE(out_.Read("stat_lot.csv").find("\nLOT12,"), std::string::npos);
}

TEST_F(LotLifeHandlerTest, AProductChainEndWritesTheRowAndKeepsTheLotForItsNextProduct) {
  Register();
  // A value other than zero, so that the check for 0 below proves that the chain end cleared the
  // counter for the lot's next product.
  Lot()->skipped_steps_ = 3;
  Handler().SetLotCompleteInfo(Record(StatEventType::END_PRODUCT_CHAIN, kStart + 86400), true);
  ASSERT_NE(Lot(), nullptr);
  EXPECT_TRUE(Lot()->written_);
  EXPECT_EQ(Lot()->skipped_steps_, 0);
  EXPECT_FALSE(Lot()->completed_);
  // The product sees a chain completion, not an ordinary one, just as a chain start is kept apart
  // from an ordinary start.
  EXPECT_EQ(Product()->period_.completed_lots_, 0);
  EXPECT_EQ(Product()->period_.completed_chain_lots_, 1);
  Lots().FlushLotStat();
  EXPECT_NE(out_.Read("stat_lot.csv").find("\nLOT12,"), std::string::npos);
}

TEST_F(LotLifeHandlerTest, CompletingAnUnknownLotChangesNothing) {
  Register();
  StatRecord r = Record(StatEventType::LOT_COMPLETE_ROUTE_EVENT, kStart + 86400);
  // Everything but the lot id matches the registered lot, product included. The unchanged
  // completion count thus shows that an unknown lot stops the record before the product is
  // touched.
  r.lot_id_ = 99;
  Handler().SetLotCompleteInfo(r, false);
  EXPECT_NE(Lot(), nullptr);
  EXPECT_EQ(Product()->period_.completed_lots_, 0);
}

// ---- Holds

TEST_F(LotLifeHandlerTest, AHoldIsCountedForTheProductFromItsStartToItsEnd) {
  Register();
  Handler().SetStartHoldInfo(Record(StatEventType::LOT_START_HOLD_EVENT, kStart + 600));
  Handler().SetEndHoldInfo(Record(StatEventType::LOT_END_HOLD_EVENT, kStart + 4200));
  EXPECT_EQ(Product()->period_.hold_count_, 1);
  // Held from 600 s to 4200 s after the start, which is 3600 lot seconds. Weighted with the lot's
  // 25 wafers, that gives 90000 wafer seconds.
  EXPECT_EQ(Product()->period_.hold_lot_seconds_, 3600);
  EXPECT_EQ(Product()->period_.hold_wafer_seconds_, 3600 * kWafers);
}

// ---- Scrap

TEST_F(LotLifeHandlerTest, ScrapAtAWorkCentreCountsOnlyWafersItHolds) {
  struct Case {
    int32_t scrapped;
    int32_t scrapCount;
    int32_t scrappedLots;
    int32_t wafersLeft;
  };
  const Case cases[] = {
      {10, 1, 0, 15},       // part of the lot
      {kWafers, 1, 1, 0},   // the whole lot
      {30, 0, 0, kWafers},  // more than it holds: nothing
  };
  for (const Case& c : cases) {
    // Gives each case fresh counters. In the first round this runs on top of the framework's own
    // SetUp; later rounds follow the TearDown at the end of the loop.
    SetUp();
    Register();
    // Puts the lot into the work centre directly, at kStart and with all its wafers, since
    // registering a lot does not bring it there. The scrap is checked against this entry.
    stats_.GetWorkcenterStat()->InsertLot(kWorkCenter, kLot, kWafers, kStart, kStart, false,
                                          "WC");
    StatRecord scrap = Record(StatEventType::LOT_SCRAP_EVENT, kStart + 100);
    scrap.wafer_qty_ = c.scrapped;
    Handler().SetScrappedLotInfo(scrap);
    const WorkcenterStatInfo& center =
        *stats_.GetWorkcenterStat()->GetWorkcenterStatInfo(kWorkCenter);
    EXPECT_EQ(center.scrapped_count_, c.scrapCount) << c.scrapped;
    // A lot counts as scrapped at the work centre when none of its wafers remain: 10 of 25 leaves
    // 15 and no scrapped lot, 25 of 25 leaves 0 and one scrapped lot.
    EXPECT_EQ(center.scrapped_lots_, c.scrappedLots) << c.scrapped;
    EXPECT_EQ(center.scrapped_wafers_, c.scrapCount == 0 ? 0 : c.scrapped) << c.scrapped;
    // The entry is dereferenced in the whole-lot case too, so it has to stay in the work centre
    // with 0 wafers after everything has been scrapped.
    EXPECT_EQ(stats_.GetWorkcenterStat()->FindLotEntry(kWorkCenter, kLot)->wafers, c.wafersLeft)
        << c.scrapped;
    // An accepted scrap first books the time since the lot arrived, one lot for 100 s. The refused
    // scrap of 30 wafers leaves even this untouched, hence 0.
    EXPECT_EQ(center.lot_seconds_, c.scrapCount == 0 ? 0 : 100) << c.scrapped;
    // The equipment and its group count every scrap.
    EXPECT_EQ(stats_.GetEqptStat()->GetEqptStatInfo(kEqpt)->scrapped_wafers_, c.scrapped);
    // The group counts one scrapped lot for each record, even when just 10 of the 25 wafers are
    // lost, unlike the work centre above.
    EXPECT_EQ(stats_.GetEqptGroupStat()->GetEqptGroupStatInfo(kGroup)->scrapped_lots_, 1);
    TearDown();
  }
}

TEST_F(LotLifeHandlerTest, ANegativeScrapChangesNothing) {
  Register();
  StatRecord scrap = Record(StatEventType::LOT_SCRAP_EVENT, kStart + 100);
  scrap.wafer_qty_ = -1;
  Handler().SetScrappedLotInfo(scrap);
  // A negative quantity must be refused before any collector is reached: the lot, its wafer count,
  // the equipment and the product are all checked for this.
  EXPECT_FALSE(Lot()->scrapped_);
  EXPECT_EQ(Lot()->curr_wafer_qty_, kWafers);
  EXPECT_EQ(stats_.GetEqptStat()->GetEqptStatInfo(kEqpt)->scrapped_lots_, 0);
  EXPECT_EQ(Product()->period_.scrapped_wafers_, 0);
}

// ---- Splits and merges

TEST_F(LotLifeHandlerTest, APermanentSplitRegistersTheNewLotAsASplitOfItsSource) {
  Register();
  StatRecord split = Record(StatEventType::PERMANENT_LOT_SPLIT_EVENT, kStart + 600);
  // The record is about the new lot, 40, and names its source as the parent. The quantity is what
  // the new lot gets, here 5 wafers.
  split.lot_id_ = 40;
  split.parent_lot_id_ = kLot;
  split.wafer_qty_ = 5;
  Handler().SetPermanentSplitInfo(split);
  const LotStatInfo* child = Lots().GetLotStatInfo(40);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->curr_wafer_qty_, 5);
  EXPECT_EQ(Product()->period_.split_lots_, 1);
  EXPECT_EQ(Product()->period_.split_wafers_, 5);
}

// A temporary split: some wafers run on from the split step while the rest
// are held aside there; when the first reach the merge step, the held-aside
// wafers run on from there as the lot (the trigger record, at the merge step,
// with neither a move nor an arrival record of its own), and the lot's other
// wafers wait for them to merge back.
TEST_F(LotLifeHandlerTest, HeldAsideWafersOfATemporarySplitRunTheMergeStepAsAStepOfTheLot) {
  constexpr int32_t kMergeGroup = 18;
  // The merge step belongs to a group of its own, so the event row checked at the end can tell the
  // merge step's group from that of the split step.
  stats_.RegisterEqptGroup(kMergeGroup, "EG18", "FAB1");
  stats_.SetName(STAT_NAME_EQPT_GROUP, kMergeGroup, "EG18");
  stats_.EnableOutput(SWITCH_STAT_LOTEVENT);
  stats_.EnableOutput(SWITCH_STAT_WIP);
  // Each step named at three levels, the step the lot is sent to lowest.
  struct StepIds {
    int32_t top, middle, lowest;
    const char* name;
  };
  const StepIds split{31, 32, 33, "S10"};
  // The lowest id of -1 means that the trigger record carries no third level, so the lot has to be
  // placed at the merge step by its upper two ids alone.
  const StepIds merge{37, 38, -1, "S30"};  // the merge step: its route step, two levels
  for (const StepIds& ids : {split, merge}) {
    stats_.SetName(STAT_NAME_STEP, ids.top, ids.name);
    stats_.SetName(STAT_NAME_STEP, ids.middle, "DEFAULT");
  }
  auto at = [&](const StepIds& ids, StatEventType type, int64_t time, int32_t wafers) {
    StatRecord r = Record(type, time);
    r.step_id_ = ids.top;
    r.alt_step_id_ = ids.middle;
    r.sub_step_id_ = ids.lowest;
    // Compares addresses, not contents, so the step has to be passed on by reference. With a copy
    // of merge the test would fail and the record would get the group of the split step.
    r.eqpt_group_id_ = &ids == &merge ? kMergeGroup : kGroup;
    r.wafer_qty_ = wafers;
    return r;
  };
  auto work = [&](const StepIds& ids, int64_t from, int32_t wafers) {
    // One full visit: loading takes 60 s, processing 1800 s and unloading 60 s, so it ends 1920 s
    // after it began. The first pair is spelled out as std::pair so that the element type of the
    // list can be deduced for the plain braces after it.
    for (auto [type, offset] : {std::pair{StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT, 0},
                                {StatEventType::LOT_START_LOAD_EVENT, 0},
                                {StatEventType::LOT_COMPLETE_LOAD_EVENT, 60},
                                {StatEventType::LOT_START_PROCESS_EVENT, 60},
                                {StatEventType::LOT_COMPLETE_PROCESS_EVENT, 1860},
                                {StatEventType::LOT_START_UNLOAD_EVENT, 1860},
                                {StatEventType::LOT_COMPLETE_UNLOAD_EVENT, 1920}})
      stats_.ProcessStatRecord(at(ids, type, from + offset, wafers));
  };
  // Stays open until GetCapturedStdout below. GoogleTest allows one stdout capture at a time, so
  // the two calls must remain paired.
  testing::internal::CaptureStdout();
  stats_.ProcessStatRecord(at(split, StatEventType::START_LOT_EVENT, kStart, kWafers));
  stats_.ProcessStatRecord(at(split, StatEventType::START_TRAVELLING_EVENT, kStart, kWafers));
  stats_.ProcessStatRecord(at(split, StatEventType::LOT_TO_MACHSET_EVENT, kStart, kWafers));
  // The quantity is the 5 wafers that run on; the other 20 of the 25 are held aside and come back
  // with the trigger record. From here on records go through the manager, so its dispatching is
  // tested along with the handler.
  stats_.ProcessStatRecord(at(split, StatEventType::LOT_SPLIT_EVENT, kStart, 5));
  const LotStatInfo& lot = *Lot();
  EXPECT_EQ(lot.split_off_parts_, 1);
  EXPECT_EQ(lot.split_off_steps_.Size(), 1u);
  work(split, kStart, 5);
  // Arrives exactly when the first 5 wafers finish unloading, 1920 s after the start, and carries
  // the 20 wafers that were held aside.
  stats_.ProcessStatRecord(at(merge, StatEventType::LOT_TRIGGER_EVENT, kStart + 1920, 20));

  // The held-aside wafers are the lot now, sent to the merge step.
  EXPECT_TRUE(lot.split_off_steps_.Empty());
  EXPECT_EQ(lot.split_off_parts_, 0);
  // Has to be written before the merge step's work is fed, so that the row shows the lot as sent
  // to S30 with 20 wafers and not yet worked on there.
  Lots().WriteWipSnapshot(kStart + 1950, 0);
  const std::string wip = out_.Read("stat_wip.csv");
  EXPECT_EQ(wip.substr(wip.find('\n') + 1),
            "0,01/01/2024 00:32:31,0,LOT12,P1,,S30,,DEFAULT,20,,,,,,0,,\n");

  work(merge, kStart + 1920, 20);
  // Nothing the lot statistics miss. (The group does not hold the lot there:
  // no arrival record brought it.)
  const std::string printed = testing::internal::GetCapturedStdout();
  // Both prefixes mark complaints of the lot statistics. The whole output is not required to be
  // empty, because the equipment group may report a lot it does not hold.
  EXPECT_EQ(printed.find("[Lot Info]"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("[Lot Stat]"), std::string::npos) << printed;
  // Both visits count as steps of the one lot, the first worked by 5 wafers and the second by 20.
  // Waiting and loading start at the same second in each visit, so there are two queue samples
  // that add up to 0.
  EXPECT_EQ(lot.completed_step_count_, 2);
  EXPECT_EQ(lot.queue_samples_.Count(), 2);
  EXPECT_EQ(lot.queue_samples_.Sum(), 0);
  EXPECT_EQ(lot.step_cycle_samples_.Last(), 1920);
  Lots().FlushLotEvents();
  const std::string rows = out_.Read("stat_lotevent.csv");
  const size_t mergeRow = rows.find(",S30,");
  ASSERT_NE(mergeRow, std::string::npos) << rows;
  // Goes back from the step name to the start of its row and compares the first column.
  EXPECT_EQ(rows.substr(rows.rfind('\n', mergeRow) + 1, 2), "0,");  // the lot's Id is back to 0
  EXPECT_NE(rows.find(",EG18,EQ7,", mergeRow), std::string::npos) << rows;
}

// Two temporary splits of the lot, at steps of different recipes and work
// centres, and their parts sent on from a merge step of a third: each part
// leaves where it was split off, the newer first, and arrives at the merge
// step's recipe and work centre.
TEST_F(LotLifeHandlerTest, EachPartSentOnLeavesTheRecipeAndWorkCentreWhereItWasSplitOff) {
  stats_.EnableOutput(SWITCH_STAT_RECIPE);
  struct Place {
    int32_t recipe;
    int32_t center;
  };
  const Place first{41, 51};
  const Place second{42, 52};
  const Place merge{43, 53};
  for (const Place& p : {first, second, merge}) {
    stats_.SetName(STAT_NAME_RECIPE, p.recipe, "RC" + std::to_string(p.recipe));
    stats_.SetName(STAT_NAME_WORK_CENTER, p.center, "WC" + std::to_string(p.center));
  }
  RecipeStat& recipes = *stats_.GetRecipeStat();
  WorkcenterStat& centers = *stats_.GetWorkcenterStat();
  auto at = [](const Place& p, StatEventType type, int64_t time, int32_t wafers) {
    StatRecord r = Record(type, time);
    r.recipe_id_ = p.recipe;
    r.work_center_id_ = p.center;
    r.wafer_qty_ = wafers;
    return r;
  };
  // Puts the lot straight into the two collectors. The lot is never registered in this test, so
  // the flows below come from the recipes and work centres alone.
  auto arrive = [&](const Place& p, int64_t time, int32_t wafers) {
    recipes.InsertLot(p.recipe, kFab, "RC", "FAB1", "WC", kLot, time, wafers, false);
    centers.InsertLot(p.center, kLot, wafers, time, time, false, "WC");
  };
  // "recipe arrived withdrawn | centre arrived withdrawn", lots/wafers.
  auto flow = [&](const Place& p) {
    const RecipeStatInfo* recipe = recipes.GetRecipeStatInfo(p.recipe);
    const WorkcenterStatInfo* center = centers.GetWorkcenterStatInfo(p.center);
    // A place the lot has not reached yet has no entry, and "none" then fails the comparison
    // instead of dereferencing null.
    if (recipe == nullptr || center == nullptr) return std::string("none");
    const RecipeFabStatInfo& f = *recipe->FindFab(kFab);
    const WorkcenterStatInfo& c = *center;
    return std::to_string(f.arrival_lots_) + "/" + std::to_string(f.arrival_wafers_) + " " +
           std::to_string(f.withdrawn_lots_) + "/" + std::to_string(f.withdrawn_wafers_) +
           " | " + std::to_string(c.arrival_lots_) + "/" + std::to_string(c.arrival_wafers_) +
           " " + std::to_string(c.withdrawn_lots_) + "/" + std::to_string(c.withdrawn_wafers_);
  };

  arrive(first, kStart, 25);
  // The quantity is again what runs on: 20 of 25 wafers leaves 5 held at the first place, and 17
  // of 20 at the next split leaves 3 held at the second.
  Handler().SetSplitLotInfo(at(first, StatEventType::LOT_SPLIT_EVENT, kStart + 10, 20));
  arrive(second, kStart + 100, 20);
  Handler().SetSplitLotInfo(at(second, StatEventType::LOT_SPLIT_EVENT, kStart + 110, 17));

  Handler().SetMergeLotInfo(at(merge, StatEventType::LOT_TRIGGER_EVENT, kStart + 200, 3));
  // The newer part, 3 wafers, is withdrawn from the second place. The first place still shows no
  // withdrawal, as its 5 wafers wait for the next trigger.
  EXPECT_EQ(flow(second), "1/20 1/3 | 1/20 1/3");
  EXPECT_EQ(flow(first), "1/25 0/0 | 1/25 0/0");
  // An ASSERT, because the lines after it dereference the merge place's recipe and work centre,
  // which would be null if nothing had arrived.
  ASSERT_EQ(flow(merge), "1/3 0/0 | 1/3 0/0");
  // The name comes from the dictionary entry made above. The helper that brings lots in passes a
  // plain "WC", so WC53 shows that the handler itself created this entry.
  EXPECT_EQ(centers.GetWorkcenterStatInfo(merge.center)->GetName(), "WC53");
  EXPECT_EQ(recipes.GetRecipeStatInfo(merge.recipe)->work_center_, "WC53");

  // The older part joins the lot, which waits at the merge step.
  Handler().SetMergeLotInfo(at(merge, StatEventType::LOT_TRIGGER_EVENT, kStart + 300, 5));
  EXPECT_EQ(flow(first), "1/25 1/5 | 1/25 1/5");
  EXPECT_EQ(flow(second), "1/20 1/3 | 1/20 1/3");
  // The lot is already waiting here, so the second part adds its wafers, 3 + 5 = 8, while the
  // number of arrived lots stays at 1.
  EXPECT_EQ(flow(merge), "1/8 0/0 | 1/8 0/0");
  const WorkcenterLotEntry* joined = centers.FindLotEntry(merge.center, kLot);
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(joined->wafers, 8);

  // Nothing is left to send on.
  Handler().SetMergeLotInfo(at(merge, StatEventType::LOT_TRIGGER_EVENT, kStart + 400, 5));
  EXPECT_EQ(flow(merge), "1/8 0/0 | 1/8 0/0");
}

// ---- Time windows

TEST_F(LotLifeHandlerTest, ALotExceedsAWindowOnceAndIsNotCountedAsTriggeredAfterwards) {
  stats_.GetTimeWindowStat()->SetStartTimeWindowLot(kWindow, kLot, kWafers, kStart, kStart,
                                                    false);
  StatRecord critical = Record(StatEventType::TIME_WINDOW_CRITICAL_EVENT, kStart + 1800);
  critical.time_window_id_ = kWindow;
  StatRecord exceed = Record(StatEventType::TIME_WINDOW_CONSTRAINT_EXCEED_EVENT, kStart + 3600);
  exceed.time_window_id_ = kWindow;

  // Triggered first (twice: each critical record counts), then exceeded.
  Handler().SetTriggerLotTime(critical);
  Handler().SetTriggerLotTime(critical);
  // The first exceed marks the lot's entry in the window. That mark stops the second exceed and
  // the later critical record from counting; what decides is the order in which records are fed,
  // not the earlier time of the critical one.
  Handler().SetExceedTimeLot(exceed);
  Handler().SetExceedTimeLot(exceed);
  Handler().SetTriggerLotTime(critical);
  EXPECT_EQ(Window().triggered_lots_, 2);
  EXPECT_EQ(Window().triggered_wafers_, 2 * kWafers);
  EXPECT_EQ(Window().exceeded_lots_, 1);
  EXPECT_EQ(Window().exceeded_wafers_, kWafers);
  // The lot stays in the window after exceeding it, since its entry is what carries the mark.
  EXPECT_TRUE((*Window().lots_.Find(kLot))->exceeded);
}

TEST_F(LotLifeHandlerTest, ALotTheWindowDoesNotHoldIsReportedAndNotCounted) {
  StatRecord exceed = Record(StatEventType::TIME_WINDOW_CONSTRAINT_EXCEED_EVENT, kStart + 3600);
  exceed.time_window_id_ = kWindow;
  StatRecord critical = Record(StatEventType::TIME_WINDOW_CRITICAL_EVENT, kStart + 1800);
  critical.time_window_id_ = kWindow;
  testing::internal::CaptureStdout();
  // The lot was never put into the window, though the window itself exists. Each call then prints
  // one line and counts nothing, and the exact comparison fixes both wording and order.
  Handler().SetExceedTimeLot(exceed);
  Handler().SetTriggerLotTime(critical);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Trace Management [TimeWindowStat]: Set Exceed Time Lot: Lot id cannot be found: "
            "12,TW5\n"
            "Trace Management [TimeWindowStat]: SetTriggerLotTime: Lot id cannot be found: "
            "12,TW5\n");
  EXPECT_EQ(Window().exceeded_lots_, 0);
  EXPECT_EQ(Window().triggered_lots_, 0);
}

TEST_F(LotLifeHandlerTest, WindowRecordsWithoutAWindowOrForAnUnknownWindowChangeNothing) {
  Register();
  // -1 stands for a record without a window and 77 for a window that was never registered; both
  // have to stay silent, unlike a lot missing from a known window.
  for (int32_t window : {-1, 77}) {
    for (StatEventType type :
         {StatEventType::TIME_WINDOW_START_MVOUT, StatEventType::TIME_WINDOW_END_MVIN,
          StatEventType::TIME_WINDOW_CONSTRAINT_EXCEED_EVENT,
          StatEventType::TIME_WINDOW_CRITICAL_EVENT}) {
      StatRecord r = Record(type, kStart + 60);
      r.time_window_id_ = window;
      testing::internal::CaptureStdout();
      // Start comes before end in the list, so window 77 is opened and closed again on the lot
      // before the exceed and critical records arrive.
      stats_.ProcessStatRecord(r);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
  }
  // Only the records with a window reached the lot: window 77 opened and
  // closed again, and nothing is left open.
  EXPECT_EQ(Lot()->tw_expiry_count_, 0);
  EXPECT_TRUE(Lot()->window_closed_);
  EXPECT_EQ(Window().exceeded_lots_ + Window().triggered_lots_, 0);
}

TEST_F(LotLifeHandlerTest, AWindowStartAndEndMarkTheLot) {
  Register();
  StatRecord start = Record(StatEventType::TIME_WINDOW_START_MVOUT, kStart + 60);
  start.time_window_id_ = kWindow;
  start.tw_constraint_ = 3600;
  Handler().SetStartTimeWindowInfo(start);
  // The expiry is the start time plus the constraint in seconds: 60 + 3600 puts it 3660 s after
  // kStart. The end at 600 s therefore comes well before it.
  EXPECT_EQ(Lot()->tw_expiry_time_, kStart + 60 + 3600);
  StatRecord end = Record(StatEventType::TIME_WINDOW_END_MVIN, kStart + 600);
  end.time_window_id_ = kWindow;
  Handler().SetEndTimeWindowInfo(end);
  EXPECT_TRUE(Lot()->window_closed_);
}

// ---- Kanbans

TEST_F(LotLifeHandlerTest, KanbansAreCountedOnlyWhileTheirStatisticsAreOn) {
  Register();
  StatRecord consume = Record(StatEventType::CONSUME_KANBAN_EVENT, kStart + 60);
  consume.kanban_id_ = kKanban;
  StatRecord release = Record(StatEventType::RELEASE_KANBAN_EVENT, kStart + 600);
  release.kanban_id_ = kKanban;

  // Off (as in every run): the lot holds the kanban, the collector stays empty.
  Handler().SetConsumeKanban(consume);
  // The lot keeps track of its kanbans whatever the output switch says; the switch decides just
  // whether the kanban collector hears of them.
  EXPECT_EQ(Lot()->kanban_names_.size(), 1u);
  Handler().SetReleaseKanban(release);
  EXPECT_TRUE(Lot()->kanban_names_.empty());
  EXPECT_TRUE(stats_.GetKanbanStat()->GetKanbans().empty());

  stats_.SetKanbanOutput(true);
  // A kanban the collector has not seen is created by its consumption...
  Handler().SetConsumeKanban(consume);
  Handler().SetConsumeKanban(consume);
  Handler().SetReleaseKanban(release);
  const KanbanStatInfo& record = stats_.GetKanbanStat()->GetKanbans().at(kKanban);
  EXPECT_EQ(record.name, "KB6");
  // Each consumption counts, even when the same lot takes the same kanban twice, so two
  // consumptions and one release give 2 started and 1 completed.
  EXPECT_EQ(record.started_lots, 2);
  EXPECT_EQ(record.completed_lots, 1);

  // ... but not by its release, which is reported (of a lot the lot
  // statistics do not know, which is silent there).
  release.kanban_id_ = 44;
  release.lot_id_ = 99;
  testing::internal::CaptureStdout();
  Handler().SetReleaseKanban(release);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Trace Management [KanbanStat]: SetReleaseKanban: Kanban cannot be found, id: 44\n");
  // A release must not leave an empty entry behind for the unknown kanban; it is reported and then
  // dropped.
  EXPECT_EQ(stats_.GetKanbanStat()->GetKanbanStatInfo(44), nullptr);

  // A record without a kanban does nothing at all.
  consume.kanban_id_ = -1;
  Handler().SetConsumeKanban(consume);
  // Still the single entry made for kKanban: neither the failed release nor the record with id -1
  // added one.
  EXPECT_EQ(stats_.GetKanbanStat()->GetKanbans().size(), 1u);
}

}  // namespace

}  // namespace lot_life_handler_test
