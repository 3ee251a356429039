#pragma once
// The product collector: per fab, lot type and product, the lots and wafers
// started, completed, scrapped and split off, the layers, the holds, the
// tardy lots and the time-weighted work in process (WIP) of each report
// period, with running figures of cycle time and tardiness. Its period end
// writes "stat_product_lottype.csv" (one row per fab, lot type and product)
// and "stat_product.csv" (one row per fab and product, summed over the lot
// types), feeds the fab and lot-type statistics and pushes the product KPI.
//
// Records live in an ordered map keyed by the text "<fab id>@<lot type id>"
// and then by product id. Keys compare byte by byte, so "10@1" comes before
// "2@1": every walk, and so the order of the lot-type rows, follows that.
//
// Statistics thread during the run; simulation thread while the model is
// built and in the end report, after the statistics thread has been joined.
// No lock.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ipc/ProductKpi.h"
#include "stats/ProductStatInfo.h"
#include "stats/StatOutputFile.h"
#include "stats/StatPeriod.h"

class LotTypeStat;
class ProductStat;
struct LotStatInfo;

// The cells of one row of either product file, in record order. The header
// is a row whose cells hold the column names. Each file takes the cells in
// its own column order, which is not the record order.
struct ProductRow {
  enum Cell : int {
    PERIOD_NUMBER,
    PERIOD_START_TIME,
    PERIOD_END_TIME,
    PRODUCT_NAME,
    STARTED_LOTS,
    STARTED_WAFERS,
    COMPLETED_LOTS,
    COMPLETED_WAFERS,
    AVG_FAB_CYCLE_TIME,
    TOTAL_FAB_CYCLE_TIME,
    STD_DEV_FAB_CYCLE_TIME,
    AVG_PROC_TIME,
    AVG_QUEUE_TIME,
    AVG_WIP_LOTS,
    AVG_WIP_WAFERS,
    START_WIP_LOTS,
    START_WIP_WAFERS,
    END_WIP_LOTS,
    END_WIP_WAFERS,
    SCRAPPED_LOTS,
    SCRAPPED_WAFERS,
    FAB,
    AVG_DPML,
    SPLIT_WO_MERGE_LOTS,
    PRODUCT_GROUP,
    STARTED_LAYERS,
    COMPLETED_LAYERS,
    DYNAMIC_FLOW_FACTOR,
    DYNAMIC_CYCLE_TIME,
    IS_RETURN_PRODUCT,
    DAILY_GOING_RATE,
    RAW_PROCESS_TIME,
    AVG_WIP_WAFERS_HOLD,
    HOLD_COUNT,
    COMPLETED_WAFER_LAYERS,
    COMPLETED_MAIN_PROCESS_WAFERS_NON_OPT,
    LOT_TYPE,
    STARTED_CHAIN_LOTS,
    STARTED_CHAIN_WAFERS,
    COMPLETED_CHAIN_LOTS,
    COMPLETED_CHAIN_WAFERS,
    PRODUCT_GROUP2,
    TOTAL_TARDY_LOT,
    TOTAL_TARDY_WAFER,
    TOTAL_TARDINESS,
    AVG_TARDINESS,
    STD_TARDINESS,
    TOTAL_WAFER_TARDINESS,
    AVG_WAFER_TARDINESS,
    STD_WAFER_TARDINESS,
    CELL_COUNT
  };
  static constexpr int PRODUCT_COLUMN_COUNT = 49;
  static constexpr int LOTTYPE_COLUMN_COUNT = 42;

  // The cells of "stat_product.csv" and "stat_product_lottype.csv", in file order.
  static const std::array<Cell, PRODUCT_COLUMN_COUNT>& ProductColumns();
  static const std::array<Cell, LOTTYPE_COLUMN_COUNT>& LotTypeColumns();
  // The row whose cells are the column names.
  static ProductRow Header();

  std::array<std::string, CELL_COUNT> cells_;
};

class ProductInfo {
 public:
  // Rows of "stat_product_lottype.csv" pending before an append to the file.
  static constexpr int32_t LOTTYPE_ROW_LIMIT = 5000;

  // Fab-and-lot-type key -> product id -> record. The key's order is its
  // text's byte order (std::less<> so that a key can be looked up without
  // building a string).
  using ProductMap = std::map<int32_t, ProductStatInfo>;
  using RecordMap = std::map<std::string, ProductMap, std::less<>>;

  explicit ProductInfo(const std::string& outputFolder);
  ProductInfo(const ProductInfo&) = delete;
  ProductInfo& operator=(const ProductInfo&) = delete;

  // ---- Output switches and headers

  void SetProductOutput(bool on) { product_file_.SetOutput(on); }
  void SetLotTypeOutput(bool on) { lottype_file_.SetOutput(on); }
  bool IsProductOutputOn() const { return product_file_.IsOutputOn(); }
  bool IsLotTypeOutputOn() const { return lottype_file_.IsOutputOn(); }
  // Each header (truncating its file) is written only while its switch is on.
  void WriteProductHeader();
  void WriteProductLotTypeHeader();

  // ---- Updates, from the statistics manager's lot record handlers

  // A lot enters WIP under (fab, lot type, product), creating the record on
  // first use. wipStart is the later of the statistics start and the release.
  // A lot released before the statistics start counts only as start WIP.
  void InsertLot(int32_t productId, int32_t fabId, int32_t lotTypeId, std::string_view productName,
                 std::string_view fabName, std::string_view productGroupName,
                 std::string_view productGroup2Name, std::string_view lotTypeName, int32_t lotId,
                 int32_t wafers, int64_t wipStart, bool releasedBeforeStart,
                 int32_t totalMaskLayers, bool returnProduct, int32_t nonOptStepCount,
                 double rawProcessTime, bool chainStart);
  // The lot leaves the fab at time (as a product-chain end when chainEnd).
  void InsertLotCompletedInfo(int32_t fabId, int32_t productId, int32_t lotTypeId,
                              const LotStatInfo& lot, int64_t time, bool chainEnd);
  // childWafers split for good off the parent into the child at time.
  void InsertLotParmanentSplitInfo(int32_t productId, int32_t fabId, int32_t lotTypeId,
                                   int32_t parentLotId, int32_t childLotId, int32_t childWafers,
                                   int64_t time);
  // notMainProcess: the step is optional or not on the main flow.
  void InsertLotCompletedStep(int32_t fabId, int32_t productId, int32_t lotTypeId, int32_t wafers,
                              bool notMainProcess, bool lithoStep);
  // A hold start while the lot is already on hold is ignored.
  void InsertStartHoldInfo(int32_t fabId, int32_t productId, int32_t lotTypeId, int32_t lotId,
                           int64_t time);
  void InsertEndHoldInfo(int32_t fabId, int32_t productId, int32_t lotTypeId, int32_t lotId,
                         int64_t time);
  // scrappedWafers of the lot scrapped at time; all of them ends its WIP.
  void SetScrappedLotInfo(int32_t fabId, int32_t productId, int32_t lotTypeId, int32_t lotId,
                          int32_t scrappedWafers, int64_t time);

  // ---- Period end

  // endReport: a report period end (lot-type rows and lot-type statistics,
  // product rows and fab statistics, the product KPI); otherwise a
  // fab-report period end, which only takes the counts in and feeds the
  // interim fab statistics. fabReport is passed on as that feed's WIP flag;
  // the interim feed runs only once fabPeriodSeen. Either fab statistics
  // may be null (skipped). Both files are flushed at the end.
  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber, ProductStat* interFabStat,
                        ProductStat* fabStat, LotTypeStat* lotTypeStat, bool endReport,
                        bool fabReport, bool fabPeriodSeen);

  // Closes every open WIP and hold interval of the record's lots at time and
  // reopens it there, so each period gets exactly its share.
  void AccumulateWipTime(ProductStatInfo& record, int64_t time);
  // The period's counters with the end WIP computed; the running counters
  // restart with that end WIP as their start WIP.
  ProductPeriodInfo TakePeriodCounts(ProductStatInfo& record);
  // Clears the period results, the closed period's end WIP becoming the
  // start WIP. Identity, lots and running counters are left alone.
  void ResetPeriodStat(ProductStatInfo& record);

  // ---- Files

  void AddProductRow(const ProductRow& row);
  void AddProductLotTypeRow(const ProductRow& row);
  void FlushProduct() { product_file_.Flush(); }
  void FlushProductLotType() { lottype_file_.Flush(); }

  // ---- Lot record pool

  // A record with every field 0, marked in use; the one given back last first.
  ProductLotRecord* AllocLotRecord();
  // Back to 0; onto the free list only when it was in use.
  void FreeLotRecord(ProductLotRecord* record);
  size_t GetLotRecordCount() const { return lot_records_.size(); }
  size_t GetLotRecordsInUse() const { return lot_records_.size() - free_lot_records_.size(); }

  // ---- State

  const RecordMap& GetProductStats() const { return product_stats_; }
  // Null when the fab, lot type and product have no record.
  const ProductStatInfo* GetProductStatInfo(int32_t fabId, int32_t lotTypeId,
                                            int32_t productId) const;
  ProductStatInfo* GetProductStatInfo(int32_t fabId, int32_t lotTypeId, int32_t productId) {
    return Find(fabId, lotTypeId, productId).record;
  }
  bool IsStartWipTaken() const { return start_wip_taken_; }
  // Sees every product KPI just before it is pushed.
  void SetKpiObserver(std::function<void(const ProductKpi&)> observer) {
    kpi_observer_ = std::move(observer);
  }

  int32_t GetPeriodEndCount() const { return period_end_count_; }
  int32_t GetEndReportCount() const { return end_report_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }

 private:
  // Where an update's record stands: products null when the key has no
  // record, record null when the product has none under the key.
  struct Lookup {
    ProductMap* products = nullptr;
    ProductStatInfo* record = nullptr;
  };
  Lookup Find(int32_t fabId, int32_t lotTypeId, int32_t productId);
  // The products under the (fab, lot type) key, or null. Nearly every lot
  // record asks for one of a handful of keys: the keys found so far are
  // kept by their ids, so the text key is formatted and compared only the
  // first time.
  ProductMap* FindKey(int32_t fabId, int32_t lotTypeId);
  // The record, or null: silent when the key is missing, one line naming the
  // operation and the product when only the product is.
  ProductStatInfo* FindOrSayProduct(int32_t fabId, int32_t lotTypeId, int32_t productId,
                                    const char* operation);
  // Enters the record under lotId in the lots, giving back one it displaces.
  void PutLot(ProductStatInfo& stat, int32_t lotId, ProductLotRecord* lot);
  // Gives the lot's record back and forgets it; nothing when not in WIP.
  void RemoveLot(ProductStatInfo& stat, int32_t lotId);

  StatOutputFile product_file_;
  StatOutputFile lottype_file_;
  RecordMap product_stats_;
  // Keys of product_stats_ by id; entries are never erased, so the
  // pointers stay valid.
  struct KeyEntry {
    int32_t fab_id;
    int32_t lot_type_id;
    ProductMap* products;
  };
  std::vector<KeyEntry> key_index_;
  // Records found so far by their three ids, up to RECORD_INDEX_SIZE. A lot
  // step's completion looks one of a handful of records up, and the way
  // through the key, the map's header and its nodes is a chain of lines that
  // the reads between two completions have mostly evicted; the entries lie
  // side by side and are read at once. Records are never erased, so the
  // pointers stay valid.
  struct RecordEntry {
    int32_t fab_id;
    int32_t lot_type_id;
    int32_t product_id;
    ProductMap* products;
    ProductStatInfo* record;
  };
  static constexpr size_t RECORD_INDEX_SIZE = 16;
  std::vector<RecordEntry> record_index_;
  // Lot records are never freed before the collector: lots point at them.
  std::deque<ProductLotRecord> lot_records_;
  std::vector<ProductLotRecord*> free_lot_records_;  // reused last-in first-out
  // The first period end took each record's start WIP into its results.
  bool start_wip_taken_ = false;
  std::function<void(const ProductKpi&)> kpi_observer_;

  int32_t period_end_count_ = 0;
  int32_t end_report_count_ = 0;
  StatPeriod last_period_;
};
