/*
 * Exercises the product statistics from a lot's entry to the written rows. Lots enter through
 * Insert, are changed by splits, holds, scraps and completions, and a period end then turns the
 * gathered counts into CSV rows, a KPI object and feeds for the fab and lot-type collectors. Some
 * tests read the period record directly, others parse the files with Csv or compare the trace text
 * caught by Printed. Most events sit at whole hours after kStart so that expected figures can be
 * worked out by hand. The shared StatManager and ModelData are reset around each test.
 */
#include "stats/ProductInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ScratchFolder.h"
#include "ipc/IpcChannel.h"
#include "model/ModelData.h"
#include "stats/LotStatInfo.h"
#include "stats/LotTypeStat.h"
#include "stats/ProductStat.h"
#include "stats/StatManager.h"

namespace product_info_test {

namespace {

// Midnight at the start of a day, so an offset of n times DAY falls on a date boundary and the
// expected date texts stay easy to derive.
constexpr int64_t kStart = 1704067200;  // 01/01/2024 00:00:00 UTC
constexpr int64_t kEnd = kStart + 30 * 86400;
constexpr int64_t HOUR = 3600;
constexpr int64_t DAY = 86400;
constexpr int32_t kFab = 1;
constexpr int32_t kLotType = 3;
constexpr int32_t kProduct = 7;

// Written out in full rather than taken from the collector, so a renamed, moved or dropped column
// fails the header test instead of changing both sides at once.
const char* const PRODUCT_HEADER =
    "PeriodNumber,PeriodStartTime,PeriodEndTime,ProductName,StartedLots,StartedWafers,"
    "CompletedLots,CompletedWafers,ScrappedLots,ScrappedWafers,TotalFabCycleTime,"
    "AvgFabCycleTime,StdDevFabCycleTime,AvgQueueTime,AvgProcTime,AvgWIPLots,AvgWIPWafers,"
    "StartWIPLots,StartWIPWafers,EndWIPLots,EndWIPWafers,Fab,AvgDPML,SplitWOMergeLots,"
    "StartedLayers,CompletedLayers,DynamicFlowFactor,DynamicCycleTime,ProductGroup,"
    "IsReturnProduct,DailyGoingRate,RawProcessTime,AvgWIPWafersHold,HoldCount,"
    "CompletedWaferLayers,CompletedMainProcessWafersNonOpt,StartedChainLots,StartedChainWafers,"
    "CompletedChainLots,CompletedChainWafers,ProductGroup2,TotalTardyLot,TotalTardyWafer,"
    "TotalTardiness,AvgTardiness,StdTardiness,TotalWaferTardiness,AvgWaferTardiness,"
    "StdWaferTardiness\n";
const char* const LOTTYPE_HEADER =
    "PeriodNumber,PeriodStartTime,PeriodEndTime,ProductName,StartedLots,StartedWafers,"
    "CompletedLots,CompletedWafers,ScrappedLots,ScrappedWafers,TotalFabCycleTime,"
    "AvgFabCycleTime,StdDevFabCycleTime,AvgQueueTime,AvgProcTime,AvgWIPLots,AvgWIPWafers,"
    "StartWIPLots,StartWIPWafers,EndWIPLots,EndWIPWafers,Fab,AvgDPML,SplitWOMergeLots,"
    "StartedLayers,CompletedLayers,DynamicFlowFactor,DynamicCycleTime,ProductGroup,"
    "IsReturnProduct,DailyGoingRate,RawProcessTime,AvgWIPWafersHold,HoldCount,"
    "CompletedWaferLayers,CompletedMainProcessWafersNonOpt,LotType,StartedChainLots,"
    "StartedChainWafers,CompletedChainLots,CompletedChainWafers,ProductGroup2\n";

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    pieces.push_back(text.substr(start, at - start));
  // Whatever follows the last separator is a piece as well, even when empty. That keeps an empty
  // cell such as AvgDPML in its place, and makes the piece count equal to the column count.
  pieces.push_back(text.substr(start));
  return pieces;
}

// A CSV file read back: its header names and its data rows.
class Csv {
 public:
  explicit Csv(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    // getline drops the newline, so the last name compares equal without special care. The first
    // line is taken as names whatever it holds: a file without a header would lose its first data
    // row here.
    if (std::getline(in, line)) names_ = Split(line, ',');
    while (std::getline(in, line)) rows_.push_back(Split(line, ','));
  }
  size_t Rows() const { return rows_.size(); }
  const std::vector<std::string>& Row(size_t row) const { return rows_.at(row); }
  // The cell of the named column; fails the test when there is none.
  std::string Cell(size_t row, const std::string& name) const {
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return rows_.at(row).at(i);
    ADD_FAILURE() << "no column " << name;
    return {};
  }

 private:
  std::vector<std::string> names_;
  std::vector<std::vector<std::string>> rows_;
};

std::string Printed(const std::function<void()>& action) {
  // GoogleTest permits one stdout capture at a time, so an action passed in here must not call
  // Printed, EndReport or FabReport itself.
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  // The search resumes one character after each hit, so overlapping matches would count too. The
  // trace texts looked for here do not overlap themselves.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// What a lot brings to InsertLot; the defaults are a 25-wafer lot of product
// 7 (30 mask layers, 10 non-optional steps) released an hour into the run.
struct LotArgs {
  // Designated initializers have to name these fields in this order. The default 25 wafers with 30
  // mask layers give the 750 layers that several tests expect.
  int32_t lot_id = 1;
  int32_t wafers = 25;
  // Start of the lot's WIP interval only. The cycle time of a completion is taken from
  // fab_start_time_, which Lot() sets on its own, so changing this value leaves cycle times as
  // they are.
  int64_t wip_start = kStart + HOUR;
  bool before_start = false;
  bool chain_start = false;
  int32_t fab = kFab;
  int32_t lot_type = kLotType;
  int32_t product = kProduct;
  std::string lot_type_name = "Production";
  int32_t nonopt_steps = 10;
  double raw_process_time = 2.5;
};

// The statistics manager gives the statistics window (START_TIME to
// END_TIME) that the period end compares its bounds with; the collector
// itself and the fab and lot-type statistics are the test's own.
class ProductInfoTest : public testing::Test {
 protected:
  // The collectors take the path of out_ while they are constructed, so out_ must remain the first
  // member declared.
  ProductInfoTest()
      : info_(out_.Path()),
        fab_(out_.Path(), "stat_fab.csv"),
        inter_fab_(out_.Path(), "stat_inter_fab_report.csv"),
        lot_types_(out_.Path()) {}

  void SetUp() override {
    ModelData::ResetForTests();
    StatManager::ResetForTests(out_.Path());
    // Sets the 30-day window. Its two edges are shown as they are and period bounds inside it a
    // second later, so the expected time texts depend on this call.
    StatManager::GetInstance().Initialize(kStart, kEnd, false, false);
    // Keeps a copy of each KPI, so a test can count the pushes as well as read them. Collectors
    // that a test creates itself have no observer and add nothing here.
    info_.SetKpiObserver([this](const ProductKpi& kpi) { kpis_.push_back(kpi); });
  }
  void TearDown() override {
    StatManager::ResetForTests("");
    ModelData::ResetForTests();
  }

  // Both files on with their headers; fab 1, lot types 3 and 4 known to
  // the fab and lot-type statistics.
  void SwitchOn() {
    // The output has to be on before its header is written: with it off the header call creates no
    // file. The registrations below stop the fab and lot-type feeds from printing "not found"
    // lines.
    info_.SetProductOutput(true);
    info_.WriteProductHeader();
    info_.SetLotTypeOutput(true);
    info_.WriteProductLotTypeHeader();
    fab_.AddFab(kFab, "FAB1");
    inter_fab_.AddFab(kFab, "FAB1");
    lot_types_.AddLotType(3, "Production");
    lot_types_.AddLotType(4, "");
  }

  void Insert(ProductInfo& info, const LotArgs& a) {
    // Product comes before fab here, while a completion takes fab before product. The ids are
    // plain integers, so swapping them still compiles and only shows as a missing or wrong record.
    info.InsertLot(a.product, a.fab, a.lot_type, "P" + std::to_string(a.product),
                   "FAB" + std::to_string(a.fab), "PG", "PG2", a.lot_type_name, a.lot_id, a.wafers,
                   a.wip_start, a.before_start, 30, false, a.nonopt_steps, a.raw_process_time,
                   a.chain_start);
  }
  void Insert(const LotArgs& a) { Insert(info_, a); }

  // The lot's statistics as the lot collector hands them over at completion.
  static LotStatInfo Lot(int32_t lotId, int32_t wafers, int64_t dueDate) {
    LotStatInfo lot;
    lot.lot_id_ = lotId;
    lot.curr_wafer_qty_ = wafers;
    // Fixed at an hour into the run, whatever wip_start the lot was inserted with. A completion at
    // kStart + DAY therefore has a cycle time of 23 hours.
    lot.fab_start_time_ = kStart + HOUR;
    lot.due_date_ = dueDate;
    return lot;
  }
  void Complete(int32_t lotId, int64_t time, int64_t dueDate, int32_t wafers = 25,
                bool chainEnd = false, int32_t lotType = kLotType) {
    info_.InsertLotCompletedInfo(kFab, kProduct, lotType, Lot(lotId, wafers, dueDate), time,
                                 chainEnd);
  }

  // Needs a lot of this lot type to have been inserted, since an insert is what creates the
  // record.
  const ProductStatInfo& Stat(int32_t lotType = kLotType) const {
    const ProductStatInfo* stat = info_.GetProductStatInfo(kFab, lotType, kProduct);
    EXPECT_NE(stat, nullptr);
    return *stat;
  }
  const ProductPeriodInfo& Period(int32_t lotType = kLotType) const {
    return Stat(lotType).period_;
  }
  const ProductLotRecord* LotRecord(int32_t lotId, int32_t lotType = kLotType) const {
    const auto& lots = Stat(lotType).lots_;
    const auto at = lots.find(lotId);
    // Null means that the lot is not in WIP: it never entered, completed, or was scrapped to the
    // last wafer. Tests use it to check removal.
    return at == lots.end() ? nullptr : at->second;
  }

  // A report period end as the statistics manager runs it.
  std::string EndReport(int64_t start, int64_t end, int32_t number = 0, bool reset = false,
                        bool fabPeriodSeen = false) {
    // Returns the trace text, so a test can require silence. The flags select the end report, not
    // the fab report; fabPeriodSeen additionally lets the interim fab figures be fed for each
    // entry.
    return Printed([&] {
      info_.ProcessPeriodEnd(start, end, end - start, reset, number, &inter_fab_, &fab_,
                             &lot_types_, true, false, fabPeriodSeen);
    });
  }
  // A fab-report period end as the record dispatch runs it.
  std::string FabReport(int64_t start, int64_t end, int32_t number) {
    // The two report flags are the other way round from EndReport, and there is no reset. Such an
    // end writes no rows and pushes no KPI.
    return Printed([&] {
      info_.ProcessPeriodEnd(start, end, end - start, false, number, &inter_fab_, &fab_,
                             &lot_types_, false, true, true);
    });
  }

  Csv ProductFile() const { return Csv(out_.Read("stat_product.csv")); }
  Csv LotTypeFile() const { return Csv(out_.Read("stat_product_lottype.csv")); }

  ScratchFolder out_;
  ProductInfo info_;
  ProductStat fab_;
  ProductStat inter_fab_;
  LotTypeStat lot_types_;
  std::vector<ProductKpi> kpis_;
};

}  // namespace

// ---- Files

TEST_F(ProductInfoTest, SwitchingAnOutputOnWritesItsHeaderAlone) {
  // Both outputs are still off, so neither call may leave a file behind, not even an empty one.
  info_.WriteProductHeader();
  info_.WriteProductLotTypeHeader();
  EXPECT_FALSE(out_.Exists("stat_product.csv"));
  EXPECT_FALSE(out_.Exists("stat_product_lottype.csv"));

  SwitchOn();
  EXPECT_EQ(out_.Read("stat_product.csv"), PRODUCT_HEADER);
  EXPECT_EQ(out_.Read("stat_product_lottype.csv"), LOTTYPE_HEADER);
  // The headers end in a newline but hold no comma after the last name, so the piece count is the
  // column count.
  EXPECT_EQ(Split(PRODUCT_HEADER, ',').size(), 49u);
  EXPECT_EQ(Split(LOTTYPE_HEADER, ',').size(), 42u);
}

TEST_F(ProductInfoTest, EveryDataRowHasTheCellsOfItsHeader) {
  SwitchOn();
  // One product under two lot types: two rows in the lot-type file, one summed row in the product
  // file. The empty lot-type name checks that a missing name still fills its cell.
  Insert({.lot_id = 1});
  Insert({.lot_id = 2, .lot_type = 4, .lot_type_name = ""});
  EndReport(kStart, kStart + DAY);
  for (const char* file : {"stat_product.csv", "stat_product_lottype.csv"}) {
    SCOPED_TRACE(file);
    const std::string text = out_.Read(file);
    // The final newline is cut off before splitting; otherwise an empty last line would be
    // compared with the header and fail.
    const std::vector<std::string> lines = Split(text.substr(0, text.size() - 1), '\n');
    ASSERT_GE(lines.size(), 2u);
    for (const std::string& line : lines)
      EXPECT_EQ(Split(line, ',').size(), Split(lines[0], ',').size()) << line;
  }
  // AvgDPML is empty: two commas side by side after the fab's name.
  EXPECT_NE(out_.Read("stat_product.csv").find(",FAB1,,"), std::string::npos);
}

TEST_F(ProductInfoTest, ManyLotTypeRowsAreAppendedInSeveralWritesAndEachOnce) {
  SwitchOn();
  // All these products share one fab and lot type, so they sit under a single key and their rows
  // come out in the order of the product ids.
  constexpr int32_t kProducts = 5003;
  for (int32_t product = 1; product <= kProducts; ++product)
    Insert({.lot_id = product, .product = product});
  EndReport(kStart, kStart + DAY);
  const Csv rows = LotTypeFile();
  ASSERT_EQ(rows.Rows(), static_cast<size_t>(kProducts));
  // Row n has to hold product n + 1. A lost or repeated batch shifts every later name, which a
  // plain row count could miss if both happened. ASSERT stops at the first mismatch instead of
  // reporting thousands.
  for (int32_t product = 1; product <= kProducts; ++product)
    ASSERT_EQ(rows.Cell(product - 1, "ProductName"), "P" + std::to_string(product));
  EXPECT_EQ(ProductFile().Rows(), static_cast<size_t>(kProducts));
}

// ---- Records and their updates

TEST_F(ProductInfoTest, ALotCountsAsStartedOrStartWipByItsRelease) {
  struct Case {
    const char* name;
    bool before_start, chain_start;
    int32_t started, start_wip, chain, layers;
  };
  // The three ways into a record exclude one another: a lot adds to started, start WIP or chain
  // counts, never to two of them. Layers count for a normal and a chain start, but not for a lot
  // released before the window.
  const std::vector<Case> cases = {
      {"released in the window", false, false, 1, 0, 0, 750},
      {"released before the window", true, false, 0, 1, 0, 0},
      {"product-chain start", false, true, 0, 0, 1, 750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProductInfo info(out_.Path());
    Insert(info, {.before_start = c.before_start, .chain_start = c.chain_start});
    const ProductPeriodInfo& p = info.GetProductStatInfo(kFab, kLotType, kProduct)->period_;
    EXPECT_EQ(p.started_lots_, c.started);
    EXPECT_EQ(p.started_wafers_, 25 * c.started);
    EXPECT_EQ(p.start_wip_lots_, c.start_wip);
    EXPECT_EQ(p.start_wip_wafers_, 25 * c.start_wip);
    EXPECT_EQ(p.started_chain_lots_, c.chain);
    EXPECT_EQ(p.started_chain_wafers_, 25 * c.chain);
    EXPECT_EQ(p.started_layers_, c.layers);  // 25 wafers x 30 layers
  }
}

TEST_F(ProductInfoTest, TheFirstLotNamesTheRecordAndLaterLotsKeepIt) {
  Insert({.lot_id = 1, .nonopt_steps = 10, .raw_process_time = 2.5});
  // Every descriptive value differs from the first lot's. The expectations below keep the first
  // ones, so a product whose lots disagree is described by whichever lot came first.
  Insert({.lot_id = 2, .lot_type_name = "Other", .nonopt_steps = 99, .raw_process_time = 9.0});
  const ProductStatInfo& stat = Stat();
  EXPECT_EQ(stat.product_name_, "P7");
  EXPECT_EQ(stat.fab_name_, "FAB1");
  EXPECT_EQ(stat.lot_type_name_, "Production");
  EXPECT_EQ(stat.nonopt_step_count_, 10);
  EXPECT_DOUBLE_EQ(stat.raw_process_time_, 2.5);
  EXPECT_EQ(stat.total_mask_layers_, 30);
  EXPECT_EQ(stat.fab_id_, kFab);
  EXPECT_EQ(stat.lots_.size(), 2u);
}

TEST_F(ProductInfoTest, ACompletionRecordsCycleTimeTardinessAndWip) {
  struct Case {
    const char* name;
    // The offset 0 is reserved for "no due date" and is turned into a due time of 0 below, so a
    // lot due exactly at its completion cannot be expressed in this table.
    int64_t due;  // relative to the completion; 0: no due date
    bool chain_end;
    int32_t tardy;
    int64_t tardiness;
    int invalid_lines;
  };
  // With the release an hour into the run, the cycle time and the WIP interval are both DAY -
  // HOUR, or 82800 seconds.
  const int64_t done = kStart + DAY;
  const std::vector<Case> cases = {
      {"two hours late", -2 * HOUR, false, 1, 7200, 0},
      {"an hour early", HOUR, false, 0, 0, 0},
      {"no due date", 0, false, 0, 0, 2},
      {"chain end an hour early", HOUR, true, 0, -3600, 0},
      {"chain end two hours late", -2 * HOUR, true, 0, 7200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProductInfo info(out_.Path());
    Insert(info, {});
    LotStatInfo lot = Lot(1, 25, c.due == 0 ? 0 : done + c.due);
    // Two queue samples total 1800 seconds or 30 minutes, and two process samples total 600
    // seconds or 10 minutes. Weighted by the 2 steps they become the 60 and 20 checked at the end
    // of the loop.
    lot.queue_samples_.Add(600);
    lot.queue_samples_.Add(1200);
    lot.process_samples_.Add(300);
    lot.process_samples_.Add(300);
    const std::string printed = Printed(
        [&] { info.InsertLotCompletedInfo(kFab, kProduct, kLotType, lot, done, c.chain_end); });
    EXPECT_EQ(Count(printed, "Trace Management: Invalid Time:"), c.invalid_lines);

    const ProductStatInfo& stat = *info.GetProductStatInfo(kFab, kLotType, kProduct);
    const ProductPeriodInfo& p = stat.period_;
    EXPECT_EQ(p.completed_lots_, c.chain_end ? 0 : 1);
    EXPECT_EQ(p.completed_wafers_, c.chain_end ? 0 : 25);
    EXPECT_EQ(p.completed_chain_lots_, c.chain_end ? 1 : 0);
    EXPECT_EQ(p.completed_chain_wafers_, c.chain_end ? 25 : 0);
    // A chain end never counts as tardy, even two hours late, but its tardiness sample keeps its
    // sign: an hour early gives -3600. An ordinary early lot gives 0 instead.
    EXPECT_EQ(p.tardy_lots_, c.tardy);
    EXPECT_EQ(p.tardy_wafers_, 25 * c.tardy);
    // One sample of each.
    const std::pair<const SampleAggregate<int64_t>*, int64_t> samples[] = {
        {&p.tardiness_, c.tardiness},
        {&p.wafer_tardiness_, c.tardiness * 25},
        {&p.cycle_times_, DAY - HOUR},
    };
    // Each aggregate must have received exactly one sample, also for the early lot and the lot
    // with no due date. Those zeros matter, because they lower the averages.
    for (const auto& [aggregate, sample] : samples) {
      EXPECT_EQ(aggregate->Count(), 1);
      EXPECT_EQ(aggregate->Total(), sample);
    }
    // 25 wafers times 30 layers. The chain-end cases expect the same 750, so layers are credited
    // whichever completion counter goes up.
    EXPECT_EQ(p.completed_wafer_layers_, 750);
    EXPECT_EQ(p.wip_lot_seconds_, DAY - HOUR);
    EXPECT_EQ(p.wip_wafer_seconds_, (DAY - HOUR) * 25);
    // 30 queue minutes and 10 process minutes, each times 2 steps.
    EXPECT_DOUBLE_EQ(stat.queue_minutes_weighted_, 60.0);
    EXPECT_DOUBLE_EQ(stat.process_minutes_weighted_, 20.0);
    EXPECT_DOUBLE_EQ(stat.completed_step_count_, 2.0);
    // Completion ends the lot's WIP record and gives it back to the pool, so a later period end
    // has no open interval left for it.
    EXPECT_TRUE(stat.lots_.empty());
    EXPECT_EQ(info.GetLotRecordsInUse(), 0u);
  }
}

TEST_F(ProductInfoTest, ALotCompletingWithoutAWipRecordSkipsOnlyItsWipTime) {
  Insert({.lot_id = 1});
  // The cycle time comes from the statistics handed over, so it can still be sampled. The WIP time
  // needs the start held in the lot record, and without one it stays at 0.
  Complete(2, kStart + DAY, kStart + 2 * DAY);  // lot 2 never entered
  const ProductPeriodInfo& p = Period();
  EXPECT_EQ(p.completed_lots_, 1);
  EXPECT_EQ(p.cycle_times_.Count(), 1);
  EXPECT_EQ(p.wip_lot_seconds_, 0);
  EXPECT_EQ(p.wip_wafer_seconds_, 0);
  ASSERT_NE(LotRecord(1), nullptr);  // the other lot is untouched
  EXPECT_EQ(info_.GetLotRecordsInUse(), 1u);
}

TEST_F(ProductInfoTest, APermanentSplitMovesWafersToTheChild) {
  Insert({.lot_id = 1, .wafers = 25});
  // The arguments are product, fab, lot type, parent, child, wafers, time. Product leads here,
  // unlike in the completion, scrap and hold calls.
  info_.InsertLotParmanentSplitInfo(kProduct, kFab, kLotType, 1, 2, 5, kStart + 2 * HOUR);
  EXPECT_EQ(LotRecord(1)->wafers_, 20);
  // The parent's interval is closed and restarted at the split. Keeping the old start would count
  // its first hour again, with 20 wafers on top of the 25 already booked.
  EXPECT_EQ(LotRecord(1)->wip_start_, kStart + 2 * HOUR);
  EXPECT_EQ(LotRecord(2)->wafers_, 5);
  EXPECT_EQ(LotRecord(2)->wip_start_, kStart + 2 * HOUR);
  EXPECT_EQ(Period().split_lots_, 1);
  EXPECT_EQ(Period().split_wafers_, 5);
  // The parent's hour so far counts with its 25 wafers.
  EXPECT_EQ(Period().wip_lot_seconds_, HOUR);
  EXPECT_EQ(Period().wip_wafer_seconds_, HOUR * 25);

  // Splitting more than the parent holds keeps the parent, records the child.
  const std::string printed = Printed([&] {
    info_.InsertLotParmanentSplitInfo(kProduct, kFab, kLotType, 1, 3, 30, kStart + 3 * HOUR);
  });
  EXPECT_EQ(printed,
            "Trace Management [Product Info] InsertLotParmanentSplitInfo : Wafer quantity < 0 "
            "for parent lot id: 1\n");
  // 30 wafers cannot come out of 20, so the parent keeps its quantity. The child is still recorded
  // with its 30 and counted as a second split.
  EXPECT_EQ(LotRecord(1)->wafers_, 20);
  EXPECT_EQ(LotRecord(3)->wafers_, 30);
  EXPECT_EQ(Period().split_lots_, 2);
}

TEST_F(ProductInfoTest, ScrapEndsTheLotOnlyWhenEveryWaferGoes) {
  Insert({.lot_id = 1, .wafers = 25});
  // One wafer more than the lot has. The scrap is refused before anything is booked, so neither
  // the wafer count nor the WIP time moves, and the next call still finds the whole lot.
  const std::string tooMany = Printed(
      [&] { info_.SetScrappedLotInfo(kFab, kProduct, kLotType, 1, 26, kStart + 2 * HOUR); });
  EXPECT_EQ(tooMany,
            "Trace Management [Product Info] SetScrappedLotInfo : Quantity is less than 0 for lot "
            "id: 1\n");
  EXPECT_EQ(Period().scrapped_wafers_, 0);
  EXPECT_EQ(Period().wip_lot_seconds_, 0);

  // A partial scrap first books the hour so far with all 25 wafers and then restarts the interval
  // with 20. Without the restart the next scrap would count that hour twice.
  info_.SetScrappedLotInfo(kFab, kProduct, kLotType, 1, 5, kStart + 2 * HOUR);
  EXPECT_EQ(Period().scrapped_wafers_, 5);
  EXPECT_EQ(Period().scrapped_lots_, 0);
  EXPECT_EQ(LotRecord(1)->wafers_, 20);
  EXPECT_EQ(LotRecord(1)->wip_start_, kStart + 2 * HOUR);
  EXPECT_EQ(Period().wip_wafer_seconds_, HOUR * 25);

  // The rest goes, so the lot counts as scrapped once and its record is released. Its last hour is
  // booked with the 20 wafers it still had, giving 45 wafer-hours in total.
  info_.SetScrappedLotInfo(kFab, kProduct, kLotType, 1, 20, kStart + 3 * HOUR);
  EXPECT_EQ(Period().scrapped_wafers_, 25);
  EXPECT_EQ(Period().scrapped_lots_, 1);
  EXPECT_EQ(LotRecord(1), nullptr);
  EXPECT_EQ(Period().wip_wafer_seconds_, HOUR * 25 + HOUR * 20);
  EXPECT_EQ(info_.GetLotRecordsInUse(), 0u);
}

TEST_F(ProductInfoTest, AHoldIsMeasuredFromItsFirstStart) {
  Insert({.lot_id = 1});
  info_.InsertStartHoldInfo(kFab, kProduct, kLotType, 1, kStart + 2 * HOUR);
  info_.InsertStartHoldInfo(kFab, kProduct, kLotType, 1, kStart + 3 * HOUR);  // ignored
  info_.InsertEndHoldInfo(kFab, kProduct, kLotType, 1, kStart + 5 * HOUR);
  // The repeated start neither counts as another hold nor moves the start: from hour 2 to hour 5
  // is 3 hours, or 75 wafer-hours for 25 wafers.
  EXPECT_EQ(Period().hold_count_, 1);
  EXPECT_EQ(Period().hold_lot_seconds_, 3 * HOUR);
  EXPECT_EQ(Period().hold_wafer_seconds_, 3 * HOUR * 25);
  // Zero marks that no hold is open. This is what makes the second hold end below do nothing.
  EXPECT_EQ(LotRecord(1)->hold_start_, 0);
  // A hold end without a start changes nothing.
  info_.InsertEndHoldInfo(kFab, kProduct, kLotType, 1, kStart + 6 * HOUR);
  EXPECT_EQ(Period().hold_lot_seconds_, 3 * HOUR);
}

TEST_F(ProductInfoTest, APeriodEndSplitsOpenWipAndHoldIntervals) {
  Insert({.lot_id = 1, .wafers = 10});
  info_.InsertStartHoldInfo(kFab, kProduct, kLotType, 1, kStart + DAY - HOUR);
  ProductStatInfo& stat = *info_.GetProductStatInfo(kFab, kLotType, kProduct);
  // This must come before TakePeriodCounts. It books the open intervals up to the period end and
  // restarts them there; otherwise the time would be missing from the counts taken and fall into
  // the next period.
  info_.AccumulateWipTime(stat, kStart + DAY);
  const ProductPeriodInfo first = info_.TakePeriodCounts(stat);
  EXPECT_EQ(first.wip_lot_seconds_, DAY - HOUR);
  EXPECT_EQ(first.hold_lot_seconds_, HOUR);
  EXPECT_EQ(first.hold_wafer_seconds_, HOUR * 10);

  // Two hours of hold and three of WIP lie after the cut. With the first period's 1 and 23 hours
  // they make the full 3-hour hold and 26-hour stay, with nothing lost or counted twice.
  info_.InsertEndHoldInfo(kFab, kProduct, kLotType, 1, kStart + DAY + 2 * HOUR);
  Complete(1, kStart + DAY + 3 * HOUR, kStart + 2 * DAY, 10);
  EXPECT_EQ(Period().hold_lot_seconds_, 2 * HOUR);
  EXPECT_EQ(Period().wip_lot_seconds_, 3 * HOUR);
}

TEST_F(ProductInfoTest, EndWipIsWhatEnteredMinusWhatLeftAndStartsTheNextPeriod) {
  // The four lots cover each way in: start WIP, two normal starts and a chain start. The split,
  // completion and full scrap that follow cover a further way in and both ways out.
  Insert({.lot_id = 1, .wafers = 10, .wip_start = kStart, .before_start = true});
  Insert({.lot_id = 2, .wafers = 25});
  Insert({.lot_id = 3, .wafers = 20});
  Insert({.lot_id = 4, .wafers = 15, .chain_start = true});
  info_.InsertLotParmanentSplitInfo(kProduct, kFab, kLotType, 2, 5, 5, kStart + 2 * HOUR);
  Complete(3, kStart + 3 * HOUR, kStart + DAY, 20);
  info_.SetScrappedLotInfo(kFab, kProduct, kLotType, 1, 10, kStart + 4 * HOUR);

  ProductStatInfo& stat = *info_.GetProductStatInfo(kFab, kLotType, kProduct);
  const ProductPeriodInfo taken = info_.TakePeriodCounts(stat);
  // 1 start WIP + 2 started + 1 split child + 1 chain start - 1 completed - 1 scrapped.
  EXPECT_EQ(taken.end_wip_lots_, 3);
  // The same sum in wafers: 10 start WIP + 45 started + 15 chain - 20 completed - 10 scrapped. The
  // split adds a lot but no wafers, because its 5 only move from the parent.
  EXPECT_EQ(taken.end_wip_wafers_, 40);  // lots 2 (20), 5 (5) and 4 (15)
  EXPECT_EQ(taken.started_lots_, 2);
  EXPECT_EQ(taken.split_wafers_, 5);
  // The end WIP is carried over as the next start WIP while the flow counts return to zero. The
  // lot records stay, as the lots themselves are still in the line.
  EXPECT_EQ(stat.period_.start_wip_lots_, 3);
  EXPECT_EQ(stat.period_.start_wip_wafers_, 40);
  EXPECT_EQ(stat.period_.started_lots_, 0);
  EXPECT_EQ(stat.period_.completed_lots_, 0);
  EXPECT_TRUE(stat.period_.cycle_times_.Empty());
  EXPECT_EQ(stat.lots_.size(), 3u);
}

TEST_F(ProductInfoTest, UpdatesOfUnknownRecordsSayWhatIsMissing) {
  Insert({.lot_id = 1});
  // Lot type 9 has no record, so the lookup fails at the fab and lot-type key; product 8 fails one
  // level deeper, under an existing key. The two levels answer differently from call to call.
  const int32_t otherLotType = 9;
  const int32_t otherProduct = 8;
  struct Case {
    const char* name;
    std::function<void()> call;
    // Compared as the whole output: an empty text demands that the call skips silently, so adding
    // a trace line to one of those paths fails the case.
    const char* printed;
  };
  const std::vector<Case> cases = {
      {"completion, key missing",
       [&] {
         info_.InsertLotCompletedInfo(kFab, kProduct, otherLotType, Lot(1, 25, kStart + DAY),
                                      kStart + DAY, false);
       },
       "Trace Management [Product Info] InsertLotCompletedInfo : Fab Id, LotType id, Product Id "
       "cannot be found: 1,9,7\n"},
      {"completion, product missing",
       [&] {
         info_.InsertLotCompletedInfo(kFab, otherProduct, kLotType, Lot(1, 25, kStart + DAY),
                                      kStart + DAY, false);
       },
       ""},
      {"split, key missing",
       [&] {
         info_.InsertLotParmanentSplitInfo(kProduct, kFab, otherLotType, 1, 2, 5, kStart + DAY);
       },
       ""},
      {"split, product missing",
       [&] {
         info_.InsertLotParmanentSplitInfo(otherProduct, kFab, kLotType, 1, 2, 5, kStart + DAY);
       },
       "Trace Management [Product Info] InsertLotParmanentSplitInfo : Product Id cannot be "
       "found: 8\n"},
      {"split, parent missing",
       [&] { info_.InsertLotParmanentSplitInfo(kProduct, kFab, kLotType, 6, 2, 5, kStart + DAY); },
       "Trace Management [Product Info] InsertLotParmanentSplitInfo : Parentlotid cannot be "
       "found: 6\n"},
      {"completed step, key missing",
       [&] { info_.InsertLotCompletedStep(10, kProduct, otherLotType, 25, false, true); },
       "Trace Management [Product Info] InsertLotCompletedStep : Key cannot be found: 10@9\n"},
      {"completed step, product missing",
       [&] { info_.InsertLotCompletedStep(kFab, otherProduct, kLotType, 25, false, true); },
       "Trace Management [Product Info] InsertLotCompletedStep : Product Id cannot be found: "
       "8\n"},
      {"hold start, key missing",
       [&] { info_.InsertStartHoldInfo(kFab, kProduct, otherLotType, 1, kStart + DAY); }, ""},
      {"hold start, product missing",
       [&] { info_.InsertStartHoldInfo(kFab, otherProduct, kLotType, 1, kStart + DAY); },
       "Trace Management [Product Info] InsertStartHoldInfo : Product Id cannot be found: 8\n"},
      {"hold start, lot missing",
       [&] { info_.InsertStartHoldInfo(kFab, kProduct, kLotType, 6, kStart + DAY); }, ""},
      {"hold end, product missing",
       [&] { info_.InsertEndHoldInfo(kFab, otherProduct, kLotType, 1, kStart + DAY); },
       "Trace Management [Product Info] InsertEndHoldInfo : Product Id cannot be found: 8\n"},
      {"scrap, product missing",
       [&] { info_.SetScrappedLotInfo(kFab, otherProduct, kLotType, 1, 5, kStart + DAY); }, ""},
      {"scrap, lot missing",
       [&] { info_.SetScrappedLotInfo(kFab, kProduct, kLotType, 6, 5, kStart + DAY); },
       "Trace Management [Product Info] SetScrappedLotInfo : lot id cannot be found: 6\n"},
  };
  // The cases run in order against the same collector, so the checks after the loop see the
  // combined effect of all of them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Printed(c.call), c.printed);
  }
  // None of them created a record or touched the one there is.
  EXPECT_EQ(info_.GetProductStats().size(), 1u);
  EXPECT_EQ(info_.GetProductStats().begin()->second.size(), 1u);
  EXPECT_EQ(Period().completed_lots_, 0);
  EXPECT_EQ(Period().split_lots_, 1);  // the child of the missing parent stays recorded
  EXPECT_EQ(Period().hold_count_, 0);
}

TEST_F(ProductInfoTest, CompletedStepsCountMainProcessAndLithographyPasses) {
  Insert({.lot_id = 1});
  // The first flag marks an optional step, the second a lithography step. Non-optional passes are
  // 25 + 15 = 40, and lithography passes, optional ones included, are 25 + 20 = 45.
  info_.InsertLotCompletedStep(kFab, kProduct, kLotType, 25, false, true);
  info_.InsertLotCompletedStep(kFab, kProduct, kLotType, 20, true, true);
  info_.InsertLotCompletedStep(kFab, kProduct, kLotType, 15, false, false);
  EXPECT_EQ(Period().completed_mainprocess_wafers_nonopt_, 40);
  EXPECT_EQ(Period().completed_layers_, 45);
}

// A lookup tries the records found before first. More records than it
// keeps there, and ids that share two of their three with another record,
// must each still reach their own record.
TEST_F(ProductInfoTest, EachCompletedStepReachesTheRecordOfItsOwnIds) {
  struct Ids {
    int32_t fab;
    int32_t lot_type;
    int32_t product;
  };
  std::vector<Ids> ids;
  // Twenty records differ in the product alone; the two added below differ from product 7's record
  // in the lot type alone and in the fab alone. A lookup that compared just two of the ids would
  // mix them up.
  for (int32_t product = 1; product <= 20; ++product) ids.push_back({kFab, kLotType, product});
  ids.push_back({kFab, 4, kProduct});
  ids.push_back({2, kLotType, kProduct});
  int32_t lotId = 0;
  for (const Ids& i : ids)
    Insert({.lot_id = ++lotId, .fab = i.fab, .lot_type = i.lot_type, .product = i.product});
  // Twice round: the second finds the records the first kept.
  for (int round = 0; round < 2; ++round) {
    for (size_t n = 0; n < ids.size(); ++n) {
      // Each record gets its own wafer count, n + 1, so a step booked on a neighbour shows in both
      // sums. After two rounds the first record holds 2 and the last of the 22 holds 44.
      info_.InsertLotCompletedStep(ids[n].fab, ids[n].product, ids[n].lot_type,
                                   static_cast<int32_t>(n + 1), false, true);
    }
  }
  for (size_t n = 0; n < ids.size(); ++n) {
    // as_const selects the const lookup, so the result of the updates is read back through a
    // different overload from the one that a non-const collector would use.
    const ProductStatInfo* stat =
        std::as_const(info_).GetProductStatInfo(ids[n].fab, ids[n].lot_type, ids[n].product);
    ASSERT_NE(stat, nullptr) << "record " << n;
    EXPECT_EQ(stat->period_.completed_layers_, 2 * static_cast<int32_t>(n + 1)) << "record " << n;
  }
}

TEST_F(ProductInfoTest, LotRecordsAreReusedLastReleasedFirst) {
  Insert({.lot_id = 1});
  Insert({.lot_id = 2});
  const ProductLotRecord* second = LotRecord(2);
  // Releases the record that lot 3 must receive next. The total stays at 2 afterwards, which shows
  // that the pool was used instead of a new allocation.
  Complete(2, kStart + DAY, kStart + 2 * DAY);
  EXPECT_EQ(info_.GetLotRecordsInUse(), 1u);
  Insert({.lot_id = 3});
  EXPECT_EQ(LotRecord(3), second);
  EXPECT_EQ(info_.GetLotRecordCount(), 2u);

  // A lot entered again keeps one record; the one it replaces is reusable.
  Insert({.lot_id = 3, .wafers = 5});
  EXPECT_EQ(LotRecord(3)->wafers_, 5);
  EXPECT_EQ(info_.GetLotRecordsInUse(), 2u);
  // A record given back twice is pooled once.
  ProductLotRecord* record = info_.AllocLotRecord();
  info_.FreeLotRecord(record);
  info_.FreeLotRecord(record);
  // Were the record pooled twice, both calls would hand out the same pointer and two lots would
  // then overwrite each other's wafers and times.
  EXPECT_EQ(info_.AllocLotRecord(), record);
  EXPECT_NE(info_.AllocLotRecord(), record);
}

TEST_F(ProductInfoTest, RecordsAreVisitedInTheTextOrderOfTheirKeys) {
  SwitchOn();
  Insert({.lot_id = 1, .fab = 2, .lot_type = 1});
  Insert({.lot_id = 2, .fab = 10, .lot_type = 1});
  std::vector<std::string> keys;
  for (const auto& entry : info_.GetProductStats()) keys.push_back(entry.first);
  // The keys are text, fab id then lot type id, so "10@1" sorts before "2@1" because '1' comes
  // before '2'. The order of the lot-type rows rests on this.
  EXPECT_EQ(keys, (std::vector<std::string>{"10@1", "2@1"}));

  fab_.AddFab(2, "FAB2");
  fab_.AddFab(10, "FAB10");
  lot_types_.AddLotType(1, "L1");
  EndReport(kStart, kStart + DAY);
  // Lot-type rows follow the keys; product rows the fab ids.
  EXPECT_EQ(LotTypeFile().Cell(0, "Fab"), "FAB10");
  EXPECT_EQ(LotTypeFile().Cell(1, "Fab"), "FAB2");
  // Product rows are summed over lot types and ordered by the numeric fab id, so fab 2 precedes
  // fab 10: the reverse of the lot-type file for the same data.
  EXPECT_EQ(ProductFile().Cell(0, "Fab"), "FAB2");
  EXPECT_EQ(ProductFile().Cell(1, "Fab"), "FAB10");
}

// ---- Period end

TEST_F(ProductInfoTest, OneProductUnderTwoLotTypesGivesTwoLotTypeRowsAndOneSummedProductRow) {
  SwitchOn();
  Insert({.lot_id = 1, .wafers = 25});
  Insert({.lot_id = 2, .wafers = 20, .lot_type = 4, .lot_type_name = ""});
  // Lot 3 was in the line before the window, so it adds to start WIP and not to the started
  // counts. It shares the lot-type 3 record with lot 1.
  Insert({.lot_id = 3, .wafers = 10, .wip_start = kStart, .before_start = true});
  Complete(1, kStart + DAY, kStart + DAY - 2 * HOUR);
  const std::string printed = EndReport(kStart, kStart + 2 * DAY);
  EXPECT_EQ(printed, "");  // fab 1 and both lot types are known

  const Csv lotTypes = LotTypeFile();
  ASSERT_EQ(lotTypes.Rows(), 2u);
  EXPECT_EQ(lotTypes.Cell(0, "LotType"), "Production");
  EXPECT_EQ(lotTypes.Cell(0, "StartedLots"), "1");
  EXPECT_EQ(lotTypes.Cell(0, "CompletedLots"), "1");
  EXPECT_EQ(lotTypes.Cell(0, "StartWIPWafers"), "10");
  EXPECT_EQ(lotTypes.Cell(0, "EndWIPWafers"), "10");
  EXPECT_EQ(lotTypes.Cell(1, "LotType"), "N/A");
  EXPECT_EQ(lotTypes.Cell(1, "StartedWafers"), "20");
  EXPECT_EQ(lotTypes.Cell(1, "EndWIPWafers"), "20");

  const Csv products = ProductFile();
  ASSERT_EQ(products.Rows(), 1u);
  // The sums join both lot types: 45 started wafers times 30 layers are 1350. Lot 1 is 120 minutes
  // late, which times 25 wafers gives 3000.00. The WIP averages are 118 / 48 = 2.46 lots and 1995
  // / 48 = 41.56 wafers.
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"PeriodNumber", "0"},
      {"PeriodStartTime", "01/01/2024 00:00:00"},
      {"PeriodEndTime", "03/01/2024 00:00:01"},
      {"ProductName", "P7"},
      {"Fab", "FAB1"},
      {"StartedLots", "2"},
      {"StartedWafers", "45"},
      {"CompletedLots", "1"},
      {"CompletedWafers", "25"},
      {"StartWIPLots", "1"},
      {"StartWIPWafers", "10"},
      {"EndWIPLots", "2"},
      {"EndWIPWafers", "30"},
      {"StartedLayers", "1350"},
      {"CompletedWaferLayers", "750"},
      {"TotalFabCycleTime", "1380.00"},  // 23 hours
      {"AvgFabCycleTime", "1380.00"},
      {"StdDevFabCycleTime", "0.00"},
      {"TotalTardyLot", "1"},
      {"TotalTardyWafer", "25"},
      {"TotalTardiness", "120.00"},
      {"TotalWaferTardiness", "3000.00"},
      // 23 h + 47 h + 48 h of lots, over 48 h; with 25, 20 and 10 wafers.
      {"AvgWIPLots", "2.46"},
      {"AvgWIPWafers", "41.56"},
      {"AvgQueueTime", "0.00"},
      {"AvgDPML", ""},
      {"IsReturnProduct", "0"},
      {"RawProcessTime", "2.50"},
      {"ProductGroup", "PG"},
      {"ProductGroup2", "PG2"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(products.Cell(0, name), value) << name;
}

TEST_F(ProductInfoTest, AnEndReportFeedsEachEntryToTheLotTypesAndEachSumToTheFab) {
  struct Case {
    bool fab_period_seen;
    int fab_lines;  // the interim feed runs per entry once a fab period was seen
  };
  // Both fab collectors print the same line. The sum over the lot types gives one line for the
  // single product; once a fab period was seen, the two entries add one each, making 3.
  for (const Case& c : {Case{false, 1}, Case{true, 3}}) {
    SCOPED_TRACE(c.fab_period_seen);
    ProductInfo info(out_.Path());
    ProductStat fab(out_.Path(), "stat_fab.csv");
    ProductStat interFab(out_.Path(), "stat_inter_fab_report.csv");
    LotTypeStat lotTypes(out_.Path());
    Insert(info, {.lot_id = 1});
    Insert(info, {.lot_id = 2, .lot_type = 4});
    // Nothing is registered, so every feed says so.
    const std::string printed = Printed([&] {
      info.ProcessPeriodEnd(kStart, kStart + DAY, DAY, false, 0, &interFab, &fab, &lotTypes, true,
                            false, c.fab_period_seen);
    });
    EXPECT_EQ(Count(printed, "[LotTypeStat]: InsertProductInfo: Lot Type ID not found: 3\n"), 1);
    EXPECT_EQ(Count(printed, "[LotTypeStat]: InsertProductInfo: Lot Type ID not found: 4\n"), 1);
    EXPECT_EQ(Count(printed, "[ProductStat]: InsertProductInfo: Fab ID not found: 1\n"),
              c.fab_lines);
  }
}

TEST_F(ProductInfoTest, TheProductKpiCarriesOneEntryPerProductInEveryArray) {
  SwitchOn();
  Insert({.lot_id = 1, .wafers = 25});
  Insert({.lot_id = 2, .wafers = 20, .lot_type = 4});
  info_.InsertLotCompletedStep(kFab, kProduct, kLotType, 25, false, false);
  // The period starts a day into the window, so both bounds are inner ones and both are shown a
  // second late.
  EndReport(kStart + DAY, kStart + 3 * DAY, 1);
  ASSERT_EQ(kpis_.size(), 1u);
  const ProductKpi& kpi = kpis_[0];
  int unfilled = 0;
  for (const ProductKpiArray& array : PRODUCT_KPI_ARRAYS) {
    SCOPED_TRACE(array.key);
    // The arrays run in parallel, with one index standing for one product in all of them. An array
    // left without an entry would shift the later products, so figures that are not computed carry
    // "-1" as a filler.
    ASSERT_EQ((kpi.*array.values).size(), 1u);
    if ((kpi.*array.values)[0] == "-1") ++unfilled;
  }
  // Pins how many arrays hold the filler. Filling one more, or dropping one by mistake, changes
  // this number and has to be matched here.
  EXPECT_EQ(unfilled, 38);
  EXPECT_EQ(kpi.total_wip_remaininingdue_[0], "-1");
  EXPECT_EQ(kpi.total_slack_wip_op_wafer_[0], "-1");
  EXPECT_EQ(kpi.product_[0], "P7");
  EXPECT_EQ(kpi.period_number_[0], "1");
  EXPECT_EQ(kpi.period_start_time_[0], "2024-01-02T00:00:01");
  EXPECT_EQ(kpi.period_end_time_[0], "2024-01-04T00:00:01");
  EXPECT_EQ(kpi.started_lot_count_[0], "2");
  EXPECT_EQ(kpi.end_wip_wafers_[0], "45");
  // The KPI gives a number where the CSV leaves the AvgDPML cell empty, so the two outputs cannot
  // be compared cell by cell throughout.
  EXPECT_EQ(kpi.avg_dpml_[0], "0");
  EXPECT_EQ(kpi.std_queue_time_[0], "0");
  EXPECT_EQ(kpi.overdue_lot_count_[0], "0");
  EXPECT_EQ(kpi.product_group_[0], "PG");
  EXPECT_EQ(kpi.completed_main_process_wafer_non_opt_[0], "25");
  EXPECT_EQ(kpi.daily_going_rate_[0], ProductFile().Cell(0, "DailyGoingRate"));

  // With the pipe interface off the push sends nothing and says so.
  EXPECT_FALSE(IpcChannel::Instance().PushProductKPI(kpi));
}

TEST_F(ProductInfoTest, AnEndReportWithoutEntriesPushesAnEmptyKpi) {
  SwitchOn();
  EndReport(kStart, kStart + DAY);
  // A period with no products still pushes one KPI, with each array empty rather than holding a
  // filler entry. The files keep just their headers.
  ASSERT_EQ(kpis_.size(), 1u);
  for (const ProductKpiArray& array : PRODUCT_KPI_ARRAYS)
    EXPECT_TRUE((kpis_[0].*array.values).empty()) << array.key;
  EXPECT_EQ(out_.Read("stat_product.csv"), PRODUCT_HEADER);
  EXPECT_EQ(out_.Read("stat_product_lottype.csv"), LOTTYPE_HEADER);
}

TEST_F(ProductInfoTest, WithTheProductFileOffTheKpiIsStillBuilt) {
  Insert({.lot_id = 1});
  // SwitchOn was not called, so no file may appear, yet the observer still gets the product:
  // building the KPI does not depend on the file switch.
  EndReport(kStart, kStart + DAY);
  EXPECT_FALSE(out_.Exists("stat_product.csv"));
  EXPECT_FALSE(out_.Exists("stat_product_lottype.csv"));
  ASSERT_EQ(kpis_.size(), 1u);
  EXPECT_EQ(kpis_[0].product_, std::vector<std::string>{"P7"});
}

TEST_F(ProductInfoTest, AFabReportEndOnlyTakesTheCountsInAndFeedsTheInterimFabFigures) {
  SwitchOn();
  Insert({.lot_id = 1, .wafers = 25});
  EXPECT_EQ(FabReport(kStart, kStart + DAY, 0), "");
  EXPECT_EQ(FabReport(kStart + DAY, kStart + 2 * DAY, 1), "");
  EXPECT_TRUE(kpis_.empty());
  EXPECT_EQ(out_.Read("stat_product.csv"), PRODUCT_HEADER);
  EXPECT_EQ(out_.Read("stat_product_lottype.csv"), LOTTYPE_HEADER);
  // Each fab-report end adds the wafers then in WIP, 25 + 25, so this is a sum over period ends
  // and not a current quantity.
  EXPECT_EQ(Stat().dynamic_wip_wafers_, 50);  // 25 WIP wafers at each end
  // The first end moves the start out of the period counts into the totals. The second must not
  // add it again, so one lot stays one lot.
  EXPECT_EQ(Stat().totals_.started_lots_, 1);
  // The lot stays open across both ends. Its 23 hours on the first day and 24 on the second join
  // without a gap or overlap.
  EXPECT_EQ(Stat().totals_.wip_lot_seconds_, 2 * DAY - HOUR);
  EXPECT_TRUE(info_.IsStartWipTaken());

  // The interim feed names the fab of the entry.
  ProductStat unknown(out_.Path(), "stat_inter_fab_report.csv");
  // Of the collectors passed in, just the new one has no fab registered, so the single line shows
  // that the interim feed reached it.
  const std::string printed = Printed([&] {
    info_.ProcessPeriodEnd(kStart, kStart + 3 * DAY, DAY, false, 2, &unknown, &fab_, &lot_types_,
                           false, true, true);
  });
  EXPECT_EQ(printed, "Trace Management [ProductStat]: InsertProductInfo: Fab ID not found: 1\n");
}

TEST_F(ProductInfoTest, GoingRateAndDynamicFiguresNeedStepsPassesAndRawTime) {
  struct Case {
    const char* name;
    int32_t nonopt_steps;
    double raw;
    const char *rate, *cycle, *flow;
  };
  // 100 main-process passes over 10 steps in 2 days; 25 wafers in WIP.
  const std::vector<Case> cases = {
      {"no non-optional steps", 0, 2.5, "0.00", "0.00", "0.00"},
      {"no raw process time", 10, 0.0, "5.00", "0.00", "0.00"},
      {"all figures", 10, 2.5, "5.00", "2.50", "1.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    ProductInfo info(folder.Path());
    info.SetProductOutput(true);
    info.WriteProductHeader();
    Insert(info, {.lot_id = 1, .nonopt_steps = c.nonopt_steps, .raw_process_time = c.raw});
    // Four non-optional passes of 25 wafers make the 100. Divided by 10 steps and 2 days they give
    // the rate of 5.00; with 0 steps the expected rate is 0.00 instead of a division by zero.
    for (int i = 0; i < 4; ++i)
      info.InsertLotCompletedStep(kFab, kProduct, kLotType, 25, false, false);
    Printed([&] {
      // The three receiving collectors may be null: the product rows are still computed and
      // written without them.
      info.ProcessPeriodEnd(kStart, kStart + 2 * DAY, 2 * DAY, false, 0, nullptr, nullptr, nullptr,
                            true, false, false);
    });
    const Csv rows(folder.Read("stat_product.csv"));
    EXPECT_EQ(rows.Cell(0, "DailyGoingRate"), c.rate);
    EXPECT_EQ(rows.Cell(0, "DynamicCycleTime"), c.cycle);
    // The flow factor is the dynamic cycle time relative to the raw process time: 2.50 over 2.5
    // gives 1.00. With a raw time of 0 both figures are expected as 0.00, though the rate is still
    // there.
    EXPECT_EQ(rows.Cell(0, "DynamicFlowFactor"), c.flow);
  }
}

TEST_F(ProductInfoTest, TheShownBoundsMoveASecondPastInnerPeriodEdges) {
  struct Case {
    int64_t start, end;
    const char *shown_start, *shown_end;
  };
  // The first case spans the whole window, whose two edges stay unshifted. The second lies inside
  // it, so a report's start reads the same as the end of the one before.
  const std::vector<Case> cases = {
      {kStart, kEnd, "01/01/2024 00:00:00", "31/01/2024 00:00:00"},
      {kStart + DAY, kStart + 2 * DAY, "02/01/2024 00:00:01", "03/01/2024 00:00:01"},
  };
  SwitchOn();
  Insert({.lot_id = 1});
  for (size_t i = 0; i < cases.size(); ++i) {
    EndReport(cases[i].start, cases[i].end, static_cast<int32_t>(i));
    EXPECT_EQ(ProductFile().Cell(i, "PeriodStartTime"), cases[i].shown_start);
    EXPECT_EQ(ProductFile().Cell(i, "PeriodEndTime"), cases[i].shown_end);
  }
}

TEST_F(ProductInfoTest, StatisticsResetDecidesWhatTheSecondPeriodCovers) {
  struct Case {
    bool reset;
    const char *started, *start_wip, *start_wip_wafers, *completed, *end_wip_wafers;
  };
  // Lot 1 (25 wafers) starts in the first period and leaves in the second,
  // where lot 2 (10 wafers) starts.
  for (const Case& c :
       {Case{true, "1", "1", "25", "1", "10"}, Case{false, "2", "0", "0", "1", "10"}}) {
    SCOPED_TRACE(c.reset);
    ScratchFolder folder;
    ProductInfo info(folder.Path());
    info.SetProductOutput(true);
    info.WriteProductHeader();
    // Enters with the default release an hour into the run, so it is a start of the first period
    // and still in WIP when that period ends.
    Insert(info, {.lot_id = 1, .wafers = 25});
    Printed([&] {
      info.ProcessPeriodEnd(kStart, kStart + DAY, DAY, c.reset, 0, nullptr, nullptr, nullptr, true,
                            false, false);
    });
    Insert(info, {.lot_id = 2, .wafers = 10, .wip_start = kStart + DAY + HOUR});
    info.InsertLotCompletedInfo(kFab, kProduct, kLotType, Lot(1, 25, kStart + 3 * DAY),
                                kStart + DAY + 2 * HOUR, false);
    // With a reset the second report begins where the first ended; without one it covers the run
    // from its start again. The length passed on follows from this start.
    const int64_t second = c.reset ? kStart + DAY : kStart;
    Printed([&] {
      info.ProcessPeriodEnd(second, kStart + 2 * DAY, kStart + 2 * DAY - second, c.reset, 1,
                            nullptr, nullptr, nullptr, true, false, false);
    });
    const Csv rows(folder.Read("stat_product.csv"));
    ASSERT_EQ(rows.Rows(), 2u);
    EXPECT_EQ(rows.Cell(0, "EndWIPWafers"), "25");
    EXPECT_EQ(rows.Cell(1, "StartedLots"), c.started);
    // After a reset lot 1 returns as start WIP: 25 + 10 - 25 leaves 10 wafers. Without one the
    // report has two starts and no start WIP, and 35 - 25 leaves the same 10.
    EXPECT_EQ(rows.Cell(1, "StartWIPLots"), c.start_wip);
    EXPECT_EQ(rows.Cell(1, "StartWIPWafers"), c.start_wip_wafers);
    EXPECT_EQ(rows.Cell(1, "CompletedLots"), c.completed);
    EXPECT_EQ(rows.Cell(1, "EndWIPWafers"), c.end_wip_wafers);
  }
}

TEST_F(ProductInfoTest, TheCollectorsShowTheCycleAndTardinessFiguresOfEveryCompletionCovered) {
  // A record holds running figures of a fixed size: nothing in it grows with
  // the lots completed, so neither does the work of a period end.
  EXPECT_TRUE(std::is_trivially_copyable_v<ProductPeriodInfo>);

  // Product 7 under lot types 3 and 4, every lot started an hour into the run.
  struct Completion {
    int32_t lot_id, lot_type, wafers;
    int64_t done, due;
    bool chain_end;
  };
  // Cycle times 9 h and 19 h on day 0; 28 h, 25 h and 35 h on day 1.
  // Tardiness 12000 s and none (early) on day 0; on day 1 5 h, a chain end's
  // signed -4 h and none: a wafer tardiness of 300000, 0, 450000, -144000, 0.
  const Completion completions[] = {
      {1, 3, 25, kStart + 10 * HOUR, kStart + 10 * HOUR - 12000, false},
      {2, 4, 20, kStart + 20 * HOUR, kStart + 22 * HOUR, false},
      {3, 3, 25, kStart + DAY + 5 * HOUR, kStart + DAY, false},
      {4, 4, 10, kStart + DAY + 2 * HOUR, kStart + DAY + 6 * HOUR, true},
      {5, 3, 25, kStart + DAY + 12 * HOUR, kStart + DAY + 13 * HOUR, false},
  };
  // The column lists are kept apart from the values because the files name the same figures
  // differently: TotalFabCycleTime in the product file is TotalCycleTime in the fab file.
  const std::vector<const char*> productFigures = {
      "TotalFabCycleTime", "AvgFabCycleTime",     "StdDevFabCycleTime",
      "TotalTardiness",    "AvgTardiness",        "StdTardiness",
      "TotalWaferTardiness", "AvgWaferTardiness", "StdWaferTardiness"};
  const std::vector<const char*> fabFigures = {
      "TotalCycleTime",    "AvgCycleTime",        "StdDevCycleTime",
      "TotalTardiness",    "AvgTardiness",        "StdTardiness",
      "TotalWaferTardiness", "AvgWaferTardiness", "StdWaferTardiness"};
  const std::vector<const char*> counts = {"CompletedLots", "CompletedChainLots", "TotalTardyLot"};
  const std::vector<const char*> lotTypeCycle = {"AvgFabCycleTime", "StdDevFabCycleTime"};
  const std::vector<const char*> lotTypeStatCycle = {"AvgCycleTime", "StdDevCycleTime"};
  struct Expected {
    const char* file;
    size_t row;
    const std::vector<const char*>* columns;
    std::vector<const char*> values;
  };
  // Each day of the inter-fab report shows its own completions, reset or not.
  const std::vector<Expected> interFabDays = {
      {"stat_inter_fab_report.csv", 0, &fabFigures,
       {"1.17", "0.58", "0.29", "0.14", "0.07", "0.10", "3.47", "1.74", "2.46"}},
      {"stat_inter_fab_report.csv", 1, &fabFigures,
       {"3.67", "1.22", "0.21", "0.04", "0.01", "0.19", "3.54", "1.18", "3.59"}},
  };
  struct Case {
    bool reset;
    // For example, the five cycle times add up to 116 hours, which the product file shows as
    // 6960.00 minutes and the fab file as 4.83 days. Day 1 alone has 88 hours: 5280.00 and 3.67.
    std::vector<Expected> second_period;  // product rows in minutes, the others in days
  };
  const Case cases[] = {
      // Both days: the five completions, lot type 3 with 9, 28 and 35 h,
      // lot type 4 with 19 and 25 h.
      {false,
       {{"stat_product.csv", 1, &counts, {"4", "1", "2"}},
        {"stat_product.csv", 1, &productFigures,
         {"6960.00", "1392.00", "588.49", "260.00", "52.00", "208.61", "10100.00", "2020.00",
          "4080.69"}},
        {"stat_product_lottype.csv", 2, &lotTypeCycle, {"1440.00", "807.22"}},
        {"stat_product_lottype.csv", 3, &lotTypeCycle, {"1320.00", "254.56"}},
        {"stat_fab.csv", 1, &fabFigures,
         {"4.83", "0.97", "0.41", "0.18", "0.04", "0.14", "7.01", "1.40", "2.83"}},
        {"stat_lottype.csv", 2, &lotTypeStatCycle, {"1.00", "0.56"}},
        {"stat_lottype.csv", 3, &lotTypeStatCycle, {"0.92", "0.18"}}}},
      // Day 1 alone: lot type 3 with 28 and 35 h, lot type 4 with 25 h.
      {true,
       {{"stat_product.csv", 1, &counts, {"2", "1", "1"}},
        {"stat_product.csv", 1, &productFigures,
         {"5280.00", "1760.00", "307.90", "60.00", "20.00", "270.55", "5100.00", "1700.00",
          "5164.30"}},
        {"stat_product_lottype.csv", 2, &lotTypeCycle, {"1890.00", "296.98"}},
        {"stat_product_lottype.csv", 3, &lotTypeCycle, {"1500.00", "0.00"}},
        {"stat_fab.csv", 1, &fabFigures,
         {"3.67", "1.22", "0.21", "0.04", "0.01", "0.19", "3.54", "1.18", "3.59"}},
        {"stat_lottype.csv", 2, &lotTypeStatCycle, {"1.31", "0.21"}},
        {"stat_lottype.csv", 3, &lotTypeStatCycle, {"1.04", "0.00"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reset ? "statistics reset" : "no reset");
    ScratchFolder folder;
    ProductInfo info(folder.Path());
    ProductStat fab(folder.Path(), "stat_fab.csv");
    ProductStat interFab(folder.Path(), "stat_inter_fab_report.csv");
    LotTypeStat lotTypes(folder.Path());
    info.SetProductOutput(true);
    info.WriteProductHeader();
    info.SetLotTypeOutput(true);
    info.WriteProductLotTypeHeader();
    lotTypes.SetOutput(true);
    lotTypes.WriteHeader();
    lotTypes.AddLotType(3, "Production");
    lotTypes.AddLotType(4, "Engineering");
    for (ProductStat* stat : {&fab, &interFab}) {
      stat->WriteHeader();
      stat->AddFab(kFab, "FAB1");
    }
    // All five lots enter before the first period end, so the ones completing on day 1 are carried
    // over it as open WIP.
    for (const Completion& lot : completions) {
      Insert(info, {.lot_id = lot.lot_id, .wafers = lot.wafers, .lot_type = lot.lot_type});
    }
    for (int32_t day = 0; day < 2; ++day) {
      const int64_t end = kStart + (day + 1) * DAY;
      for (const Completion& lot : completions) {
        // Open at the start and closed at the end of the day, so a completion exactly on an edge
        // belongs to the day that ends there and is handed over once.
        if (lot.done > end - DAY && lot.done <= end) {
          info.InsertLotCompletedInfo(kFab, kProduct, lot.lot_type,
                                      Lot(lot.lot_id, lot.wafers, lot.due), lot.done,
                                      lot.chain_end);
        }
      }
      // Without a reset each report covers the run from its start.
      const int64_t start = c.reset ? end - DAY : kStart;
      Printed([&] {
        // This has to run first: it feeds the fab, inter-fab and lot-type collectors, whose own
        // period ends below write what they were fed. In the other order their rows would lack
        // this period.
        info.ProcessPeriodEnd(start, end, end - start, c.reset, day, &interFab, &fab, &lotTypes,
                              true, false, true);
        fab.ProcessPeriodEnd(start, end, end - start, c.reset, day);
        lotTypes.ProcessPeriodEnd(start, end, end - start, c.reset, day);
        // Gets the last day alone in both cases, so its rows do not depend on the reset. That is
        // why interFabDays is checked for either one.
        interFab.ProcessPeriodEnd(end - DAY, end, DAY, false, day);
      });
    }
    std::vector<Expected> expected = c.second_period;
    // Two reports give two rows per lot-type file and period, so rows 2 and 3 there belong to the
    // second period, while the product and fab files have row 1 for it.
    expected.insert(expected.end(), interFabDays.begin(), interFabDays.end());
    for (const Expected& e : expected) {
      const Csv file(folder.Read(e.file));
      ASSERT_EQ(e.columns->size(), e.values.size());
      for (size_t i = 0; i < e.values.size(); ++i) {
        EXPECT_EQ(file.Cell(e.row, (*e.columns)[i]), e.values[i])
            << e.file << " row " << e.row << " " << (*e.columns)[i];
      }
    }
  }
}

// ---- Through the statistics manager

TEST_F(ProductInfoTest, TheManagersReportPeriodEndWritesTheProductRows) {
  StatManager& stats = StatManager::GetInstance();
  stats.EnableOutput(5);   // STAT_PRODUCT
  stats.EnableOutput(19);  // STAT_PRODUCT_LOTTYPE
  stats.RegisterFab(kFab, "FAB1");
  stats.RegisterLotType(kLotType, "Production");
  // This is the manager's own collector, not info_, and it has no KPI observer from the fixture.
  // Its files still land in out_, because the manager was reset to that path.
  ProductInfo& info = *stats.GetProductInfo();
  Insert(info, {.lot_id = 1});
  // One call on the manager stands for the whole chain of period ends. The trace output is caught
  // and dropped, since the files are what is checked.
  Printed([&] { stats.GenerateEndReport(kStart + DAY); });
  // Csv takes the first line as the names, so one data row also shows that enabling the output
  // wrote the header.
  EXPECT_EQ(ProductFile().Rows(), 1u);
  EXPECT_EQ(LotTypeFile().Rows(), 1u);
  EXPECT_EQ(ProductFile().Cell(0, "EndWIPWafers"), "25");
  EXPECT_EQ(info.GetEndReportCount(), 1);
}

}  // namespace product_info_test
