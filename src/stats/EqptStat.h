#pragma once
// Equipment and chamber statistics: one EqptStatInfo per registered
// equipment, "stat_eqpt.csv", "stat_eqpt_chmbr.csv", the equipment KPI
// records and the equipment state log ("trace_equipment_N.csv").
//
// Lot-flow updates (queue end, load, process, intervals, unload, partial
// completion, scrap, dispatch decisions, reticle waits) move the counters
// and samples; downs, shifts and setups keep the open intervals; at a shift
// end and at a period end GetUtilisation turns the seconds gathered since
// the last utilisation point into state minutes for the equipment groups and
// the period totals of the rows.
//
// State-time model: production accrues while the production interval is
// open, weighted by its capacity factor; down time accrues while the down
// interval is open, weighted by one minus its factor, and is split among the
// down kinds in proportion to the time each kind was open; idle is what is
// left of the elapsed time. Chambers keep a plain state machine whose time
// goes to one state at a time.
//
// Statistics thread during the run; simulation thread while the model is
// built and in the end report. No lock. Every update runs once per lot or
// equipment event: none allocates once the pools and maps are warm, none
// looks a name up.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ipc/EqKpi.h"
#include "stats/EqptStateSeconds.h"
#include "stats/IdIndex.h"
#include "stats/PrefetchLines.h"
#include "stats/RecyclingPool.h"
#include "stats/SampleAggregate.h"
#include "stats/SmallIdMap.h"
#include "stats/StatOutputFile.h"
#include "stats/StatPeriod.h"

class EqptGroupStat;

// State codes of equipment and chambers.
enum EqptState : int32_t {
  EQPT_STATE_BUSY = 1,
  EQPT_STATE_UD = 2,  // also any down kind not listed
  EQPT_STATE_SD = 3,
  EQPT_STATE_IDLE = 4,
  EQPT_STATE_ENG = 6,
  EQPT_STATE_NST = 7,
  EQPT_STATE_CR = 8,
  EQPT_STATE_RELEASED = 9,  // a StateInterval back in its pool
};

// An open stretch of one state: the production interval, a down, or what a
// chamber is doing since when.
struct StateInterval {
  int32_t down_id = 0;
  int64_t start = 0;
  int32_t state = 0;
  // The share of the equipment's capacity that keeps producing meanwhile.
  double factor = 0.0;
  std::string remark;  // the down's remark, for the state log

  bool pool_in_use = false;
  size_t pool_slot = 0;
  void Reset() {
    down_id = 0;
    start = 0;
    factor = 0.0;
    remark.clear();
    state = EQPT_STATE_RELEASED;
  }
};

// One open batch on an equipment.
struct BatchStatInfo {
  static constexpr int32_t BASIS_LOTS = 0;
  static constexpr int32_t BASIS_WAFERS = 1;
  static constexpr int32_t BASIS_FREE = 2;

  int32_t lots = 0;
  int32_t wafers = 0;
  int32_t max_size = 0;
  int32_t basis = BASIS_FREE;

  bool pool_in_use = false;
  size_t pool_slot = 0;
  void Reset() {
    lots = 0;
    wafers = 0;
    max_size = 0;
    basis = BASIS_FREE;
  }
};

// One chamber of a registered equipment.
struct ChamberStatInfo {
  std::string name;
  int32_t started_lots = 0;
  int32_t started_wafers = 0;
  int32_t completed_lots = 0;
  int32_t completed_wafers = 0;
  // Lots processing on the chamber now, from their process start: one
  // still loading does not keep the chamber productive. Never below 0.
  int32_t lots_on = 0;
  // Seconds per state: 1, 2, 3, 4, 6, 7 and 8.
  EqptStateSeconds state_seconds{EQPT_STATE_BUSY, EQPT_STATE_UD,  EQPT_STATE_SD, EQPT_STATE_IDLE,
                                 EQPT_STATE_ENG,  EQPT_STATE_NST, EQPT_STATE_CR};
  StateInterval* current = nullptr;  // never null after registration
  std::vector<int32_t> active_downs;  // most recent last
};

// The record of one equipment; it starts on a cache line, so that the
// fields read together share lines.
class alignas(64) EqptStatInfo {
 public:
  EqptStatInfo(int32_t id, std::string name, std::string fabName);

  int32_t GetId() const { return id_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetFabName() const { return fab_name_; }

  // Null for a chamber the equipment does not have.
  ChamberStatInfo* FindChamber(int32_t chamberId);
  const std::map<int32_t, std::unique_ptr<ChamberStatInfo>>& GetChambers() const {
    return chambers_;
  }

  // The setup interval: opens only when none is open; closing adds its
  // positive length to the setup total.
  void OpenWaitInterval(int64_t time);
  void CloseWaitInterval(int64_t time);
  bool IsWaitIntervalOpen() const { return wait_open_; }
  int64_t GetWaitTotal() const { return wait_total_; }

  // A recipe change ends the running train: its size becomes a sample when
  // the period has seen lots on the equipment.
  void CloseTrain();
  // What a period end with statistics reset clears; open intervals and
  // starts, lots on the equipment and the running train carry over.
  void ResetPeriod();

  // How many lots a chamber count moves by for a record of lotId: the lot
  // that stands for an open batch (its id is the batch id) takes and gives
  // up chambers once for the whole batch, while each lot of the batch starts
  // and completes on them by itself. Any other lot counts once.
  int32_t LotsHeldBy(int32_t lotId) const;

  // Loading and unloading: the batch id, or the lot id of a lot handled
  // alone, keys the start.
  static int32_t HandlingKey(int32_t lotId, int32_t batchId) {
    return batchId != -1 ? batchId : lotId;
  }
  void OpenHandling(int32_t key, int64_t time) { handling_start_times_.Put(key, time); }
  // Adds the positive time since the key's start to the handling total and
  // forgets the start, so the map holds only what is being loaded or
  // unloaded now.
  void CloseHandling(int32_t key, int64_t time);

  // The fields come in the order the lot events read them: a record is
  // looked up for nearly every lot event of its equipment, and by the next
  // event of a lot its lines have left the cache, so each kind of event
  // reads two or three neighbouring lines of the first ten, and the record
  // drain asks for just those (EqptStat::PrefetchLotEvent). Line numbers
  // below count from the record's start; an aggregate that crosses a line
  // is read by one kind of event whose lines both are.

  // Read by the process start, the interval end and the process end: line
  // 0 holds the production figures and the first lot's process start.
  StateInterval* production_ = nullptr;  // while lots are processing
  // Start of the open stretch of available production lost to a finished
  // interval; 0 when none is open.
  int64_t prod_loss_start_ = 0;
  int64_t production_seconds_ = 0;  // weighted by the capacity factor
  int64_t prod_loss_seconds_ = 0;    // available production lost, weighted
  int32_t last_recipe_ = -1;
  int32_t current_train_size_ = 0;
  SmallIdMap<int64_t> process_start_times_;  // by lot id
  // What production_ points at while lots are processing; its start, state
  // and factor lie on line 2.
  StateInterval open_production_;
  // Samples in seconds: line 3 (process end) and line 4 (interval end).
  SampleAggregate<int64_t> process_times_;
  SampleAggregate<int64_t> interval_times_;
  // Line 4 on: every process start asks whether the batch is open, an
  // unload of a batch closes it.
  SmallIdMap<BatchStatInfo*> open_batches_;  // by batch id; records of the pool

  // Read by the queue end and the dispatch decision it carries: lines 6
  // and 7. On a line of its own the dispatch tally missed the cache at
  // every decision.
  SampleAggregate<int64_t> queue_times_;
  int32_t dispatched_lots_ = 0;
  int32_t dispatch_count_ = 0;
  int64_t wait_reticle_start_time_ = 0;  // open no-reticle idle wait; 0 = none
  // Queue lengths seen by the dispatch decisions; 64 bits, as a long run of
  // long queues passes the range of 32.
  int64_t dispatch_queue_sum_ = 0;
  // Read by the queue end and the unload.
  SmallIdMap<int64_t> queue_arrivals_;  // by lot id

  // Read by the load and the unload: lines 8 and 9.
  int32_t started_lots_ = 0;
  int32_t started_wafers_ = 0;
  int32_t completed_lots_ = 0;
  int32_t completed_wafers_ = 0;
  int64_t handling_time_total_ = 0;  // seconds of loading and unloading
  SampleAggregate<int64_t> cycle_times_;
  SmallIdMap<int64_t> handling_start_times_;  // by HandlingKey

  // Batches closed since the last utilisation point, handed to the groups
  // with the state minutes; cleared (keeping their capacity) at each point.
  std::vector<int32_t> batch_sizes_;
  std::vector<double> batch_efficiencies_;
  SampleAggregate<int32_t> train_sizes_;

  int32_t scrapped_lots_ = 0;
  int32_t scrapped_wafers_ = 0;
  int32_t partial_lots_ = 0;
  int32_t partial_wafers_ = 0;
  int32_t start_wip_lots_ = 0;  // on the equipment at the period start
  int32_t start_wip_wafers_ = 0;
  int32_t end_wip_lots_ = 0;
  int32_t end_wip_wafers_ = 0;
  // Created by the first down start and kept: each down end hands it the
  // end record's factor, so after a full recovery it accrues nothing.
  StateInterval* down_ = nullptr;
  // Every down open on the equipment or one of its chambers, by down id;
  // records of the interval pool.
  SmallIdMap<StateInterval*> open_downs_;
  // Unweighted seconds each down state (2, 3, 6, 7 and 8) was open since
  // the last utilisation point.
  EqptStateSeconds state_seconds_{EQPT_STATE_SD, EQPT_STATE_UD, EQPT_STATE_ENG, EQPT_STATE_NST,
                                  EQPT_STATE_CR};

  // Since the last utilisation point.
  int64_t down_seconds_ = 0;

  // Period totals in seconds, fed by GetUtilisation. The down kinds get
  // their share of the weighted down time, truncated to whole seconds.
  int64_t idle_total_ = 0;
  int64_t production_total_ = 0;
  int64_t sd_total_ = 0;
  int64_t ud_total_ = 0;
  int64_t eng_total_ = 0;
  int64_t prod_loss_total_ = 0;
  int64_t nst_total_ = 0;
  int64_t handling_period_total_ = 0;
  int64_t cr_total_ = 0;
  SampleAggregate<int32_t> period_batch_sizes_;
  SampleAggregate<double> period_batch_efficiencies_;

  int64_t no_operator_idle_seconds_ = 0;
  int64_t no_reticle_idle_seconds_ = 0;
  int64_t last_utilisation_point_ = 0;

  // Start of the equipment's current shift in each group, by group id.
  SmallIdMap<int64_t> shift_start_times_;
  // The memberships holding each of those shifts open, by group id: a group
  // can hold several chambers of the equipment, and its shift lasts from the
  // first of them to join to the last to leave.
  SmallIdMap<int32_t> shift_memberships_;

 private:
  friend class EqptStat;

  int32_t id_;
  std::string name_;
  std::string fab_name_;
  std::map<int32_t, std::unique_ptr<ChamberStatInfo>> chambers_;
  bool wait_open_ = false;
  int64_t wait_start_ = 0;
  int64_t wait_total_ = 0;
};

class EqptStat {
 public:
  // The state minutes of one utilisation point, with the batches closed
  // since the previous one. The lists stay valid until the next call.
  struct Utilisation {
    double production = 0.0;
    double sd = 0.0;
    double ud = 0.0;
    double eng = 0.0;
    double idle = 0.0;
    double nst = 0.0;
    double handling = 0.0;  // load and unload
    double prod_loss = 0.0;  // available production lost
    double cr = 0.0;
    std::span<const int32_t> batch_sizes;
    std::span<const double> batch_efficiencies;
  };

  static constexpr int32_t STATE_LOG_ROW_LIMIT = 5000;
  static constexpr int32_t STATE_LOG_FLUSHES_PER_FILE = 200;
  static constexpr size_t STATE_LOG_FLUSH_BYTES = 3435973833u;
  // Free batch records kept for reuse; more are deleted.
  static constexpr size_t MAX_FREE_BATCHES = 1000;
  static constexpr size_t COLUMN_COUNT = 56;
  static constexpr size_t CHAMBER_COLUMN_COUNT = 24;

  explicit EqptStat(const std::string& outputFolder);
  EqptStat(const EqptStat&) = delete;
  EqptStat& operator=(const EqptStat&) = delete;

  // Creates the equipment's record and the records of its chambers, idle
  // since statStartTime. A second registration of the same id keeps the
  // first record.
  void AddEquipment(int32_t eqptId, const std::string& eqptName, const std::string& fabName,
                    const std::map<int32_t, std::string>& chamberNames, int64_t statStartTime);
  // Null for an equipment that was never registered. Inline: nearly every
  // lot record asks, and the index answers in a read.
  [[gnu::always_inline]] EqptStatInfo* GetEqptStatInfo(int32_t eqptId) const {
    if (EqptStatInfo* found = equipment_by_id_.Find(eqptId)) return found;
    // Lot records without an equipment ask with -1: no walk of the table
    // unless an id outside the index was ever registered.
    return has_unindexed_ ? FindUnindexed(eqptId) : nullptr;
  }

  // What one kind of lot event reads of its equipment's record.
  enum class LotEventReads : uint8_t {
    NONE,
    QUEUE_END,
    LOAD_START,
    HANDLING,  // the load's end, the unload's start
    PROCESS_START,
    INTERVAL_END,
    PROCESS_END,
    UNLOAD_END,
    ALL,  // rare events that read most of the lot-flow lines
  };
  // Asks the cache for the lines of the equipment's record that the kind of
  // lot event reads, for a record soon after; a hint only. Each line asked
  // for and not read takes a slot of the core's queue of misses from one
  // that is. The unload of a batch's lot reads the open batches as well,
  // which are not asked for: the batch id lies on a line of the record
  // that the hint would have to read first. Inline: the record drain asks
  // for nearly every record, and as a call the hint cost more than its
  // prefetches.
  void PrefetchLotEvent(int32_t eqptId, LotEventReads reads) const;

  // "stat_eqpt.csv" and "stat_eqpt_chmbr.csv" share one switch. The header
  // of the first (truncating the file) is written only while it is on; the
  // chamber file gets no header and is only ever appended to.
  void SetOutput(bool on) {
    eqpt_file_.SetOutput(on);
    chamber_file_.SetOutput(on);
  }
  bool IsOutputOn() const { return eqpt_file_.IsOutputOn(); }
  void WriteHeader();
  // Replaces the chamber file with its header line; the run never calls it.
  void WriteChamberHeader();

  // The state log. On: the header starts the buffer, the counters restart
  // and "trace_equipment_0.csv" is created holding the header. Off: the
  // counters restart and the buffer is emptied; nothing is written.
  void SetEqptTrace(bool on);
  bool IsEqptTraceOn() const { return state_log_on_; }
  // One row of the log while it is on: the state's short name ("UD", "SD",
  // "ENG", "NST", "CR"; empty for any other code) and both times as dates.
  void AddStateLog(const std::string& eqptName, const std::string& chamberName, int32_t state,
                   int64_t start, int64_t end, const std::string& remark);
  // Puts the header row into the state-log buffer (it counts as a row).
  void WriteStateLogHeader();
  void AppendStateLogRow(const std::string& cells);
  void AppendStateLogToFile();
  int32_t GetStateLogRows() const { return state_log_rows_; }
  int32_t GetStateLogFlushes() const { return state_log_flushes_; }
  int32_t GetStateLogFileNumber() const { return state_log_file_number_; }
  const std::string& GetStateLogBuffer() const { return state_log_buffer_; }

  // For every equipment in ascending id: closes its open intervals at the
  // period end, writes its chamber rows, hands its state minutes to every
  // group whose shift is open on it, and gives one row and one KPI record.
  // statStart and simEnd decide the shown bounds as for the group rows.
  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber, EqptGroupStat* groupStat,
                        int64_t statStart, int64_t simEnd);
  // The KPI records of the last period end, one per equipment in ascending id.
  const std::vector<EqKpi>& GetLastKpis() const { return kpis_; }

  // ---- Lot flow. Each changes nothing for an equipment never registered.
  // Chambers the equipment does not have are skipped (with a line where
  // the update says so).

  // The lot leaves the queue for this equipment.
  void SetEndLotQueueForMachTime(int32_t eqptId, int32_t lotId, int32_t batchId,
                                 int64_t queueStart, int64_t time);
  // beforeStart: the lot was loading when the statistics started, so it
  // counts as WIP at the period start and its queue time runs from time.
  void SetStartLoadTime(int32_t eqptId, int32_t lotId, int32_t batchId, int32_t waferQty,
                        std::span<const int32_t> chambers, int64_t time, int32_t recipeId,
                        bool beforeStart);
  // The load ends: its handling interval closes.
  void SetCompleteLoadTime(int32_t eqptId, int32_t lotId, int32_t batchId, int64_t time);
  // extraChamber: a further chamber taken by a lot already processing, or
  // by the lot of a batch for every lot of the batch. Either way the lot
  // counts on the chambers from here until its completion, its partial
  // completion or their release.
  void SetStartProcessLotInfo(int32_t eqptId, int32_t lotId, int32_t batchId, int32_t recipeId,
                              std::span<const int32_t> chambers, int64_t time,
                              bool extraChamber, double thp, int32_t waferQty,
                              int32_t batchWlType, int32_t maxLotInBatch);
  void SetCompleteIntervalTime(int32_t eqptId, int32_t lotId, int64_t time);
  void SetCompleteProcessLotInfo(int32_t eqptId, int32_t lotId,
                                 std::span<const int32_t> chambers, int64_t time, double thp,
                                 int32_t waferQty);
  void SetPartialCompleteLot(int32_t eqptId, int32_t lotId, int32_t batchId, int32_t waferQty,
                             std::span<const int32_t> chambers, int64_t time, double thp);
  // A processing lot no longer holds the chambers (it was re-timed onto
  // fewer): each busy one books its busy time so far, holds the lot no more
  // (every lot of a batch, when lotId is the batch's lot) and goes idle when
  // none is left. The lot's completion will list only the chambers it kept,
  // so nothing else would ever free these. Neither a completion nor the
  // equipment's own figures change: the lot still runs. lotId -1: one lot.
  void SetReleaseChambers(int32_t eqptId, std::span<const int32_t> chambers, int64_t time,
                          int32_t lotId = -1);
  // The unload opens a new handling interval.
  void SetStartUnloadTime(int32_t eqptId, int32_t lotId, int32_t batchId, int64_t time);
  void SetEndMachBusyTime(int32_t eqptId, int32_t lotId, int32_t batchId, int32_t waferQty,
                          int64_t time);
  void AddScrappedLot(int32_t eqptId, int32_t waferQty);
  // Counted whether or not the equipment outputs are on.
  void AddDispatch(int32_t eqptId, int32_t queueSize);
  void SetNoReticleIdleStart(int32_t eqptId, int64_t time);

  // ---- Downs, shifts and state time.

  // "SD" 3, "UD" 2, "ENG" 6, "NST" 7, "CR" 8, any other name 2 (exact
  // comparison).
  static int32_t GetDownStateCode(const std::string& downKindName);
  // chamberId -1: a down of the whole equipment. thp is the share of the
  // capacity that keeps producing; a record without one (below 0) keeps
  // nothing producing, and one above 1 counts as 1.
  void SetStartMachDownTime(int32_t eqptId, int32_t chamberId, int32_t downId, int64_t time,
                            const std::string& downKindName, double thp,
                            const std::string& downText);
  void SetEndMachDownTime(int32_t eqptId, int32_t chamberId, int32_t downId, int64_t time,
                          const std::string& downKindName, double thp);
  // A membership of the equipment, or of one of its chambers, in the group
  // starts, or ends. The first to start opens the equipment's shift in the
  // group and the last to end closes it, handing the state minutes since the
  // last utilisation point to that group. A chamber membership that opens a
  // shift first hands the minutes so far to the groups already open, so the
  // new group's share starts with it.
  void SetEqptShiftTime(int32_t eqptId, int32_t eqptGroupId, int64_t time,
                        EqptGroupStat* groupStat = nullptr, bool chamberMembership = false);
  void SetEqptShiftEndTime(int32_t eqptId, int32_t eqptGroupId, int64_t time,
                           EqptGroupStat* groupStat);

  // Books every open interval of the equipment up to time and restarts it
  // there, without ending it.
  void AddEqptEndShiftTime(EqptStatInfo& eqpt, int64_t time);
  // The same at a period end; open downs also give a state-log row each,
  // and the end WIP follows from the period's flow.
  void ClosePeriodIntervals(EqptStatInfo& eqpt, int64_t end);
  // Converts the seconds gathered since the last utilisation point into
  // minutes, adds them to the period totals and starts the next stretch.
  Utilisation GetUtilisation(EqptStatInfo& eqpt, int64_t time);
  // The rows of the equipment's chambers, shares of each chamber's own
  // accounted time.
  void ProcessEqptChamberRecord(EqptStatInfo& eqpt, int64_t periodStart, int64_t periodEnd,
                                bool statisticsReset, int32_t periodNumber);

  // The pools, for the tests that watch records come and go.
  StateInterval* AcquireInterval() { return intervals_.Acquire(); }
  void ReleaseInterval(StateInterval* interval) { intervals_.Release(interval); }
  BatchStatInfo* AcquireBatch() { return batches_.Acquire(); }
  void ReleaseBatch(BatchStatInfo* batch) { batches_.Release(batch); }
  const RecyclingPool<StateInterval>& GetIntervalPool() const { return intervals_; }
  const RecyclingPool<BatchStatInfo>& GetBatchPool() const { return batches_; }

  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }

  // Seconds weighted by a capacity share, truncated toward zero.
  static int64_t Weighted(int64_t seconds, double factor);

 private:
  // An id outside the index, in the table.
  EqptStatInfo* FindUnindexed(int32_t eqptId) const;
  // The first record of the table whose id is not below eqptId.
  std::vector<std::unique_ptr<EqptStatInfo>>::const_iterator LowerBound(int32_t eqptId) const;
  // The production interval's seconds up to time, weighted by its factor,
  // go to the production total, and an open production-loss stretch to the
  // loss total; keepLossOpen restarts that stretch at time.
  static void AccrueProduction(EqptStatInfo& eqpt, int64_t time, bool keepLossOpen);
  // After a lot stops processing: the interval runs on at time with the new
  // factor while other lots still process, else it is given back.
  void CloseProduction(EqptStatInfo& eqpt, int64_t time, double thp);
  void CloseBatch(BatchStatInfo* batch) { batches_.Release(batch); }
  // Books every open interval up to time; atPeriodEnd adds the state-log
  // rows of the open downs and closes the no-reticle wait.
  void CloseOpenIntervals(EqptStatInfo& eqpt, int64_t time, bool atPeriodEnd);
  // The chamber's current state up to time goes to that state's seconds.
  static bool BookChamberState(ChamberStatInfo& chamber, int64_t time);
  // The texts every row and KPI record of a period end shares.
  struct PeriodTexts {
    std::string number;
    std::string start;  // shown bounds
    std::string end;
    std::string start_utc;
    std::string end_utc;
  };
  void AppendEqptRow(const EqptStatInfo& eqpt, const StatPeriod& period,
                     const PeriodTexts& texts);

  std::string output_folder_;
  // In ascending id, the order of the rows: the period end walks it.
  std::vector<std::unique_ptr<EqptStatInfo>> equipment_;
  IdIndex<EqptStatInfo> equipment_by_id_;
  bool has_unindexed_ = false;  // an equipment only the table finds
  StatOutputFile eqpt_file_;
  StatOutputFile chamber_file_;
  RecyclingPool<StateInterval> intervals_;
  RecyclingPool<BatchStatInfo> batches_{MAX_FREE_BATCHES};

  bool state_log_on_ = false;
  std::string state_log_buffer_;
  int32_t state_log_rows_ = 0;
  int32_t state_log_flushes_ = 0;
  int32_t state_log_file_number_ = 0;

  // The batch lists that the last GetUtilisation returned.
  std::vector<int32_t> utilisation_sizes_;
  std::vector<double> utilisation_efficiencies_;
  std::vector<EqKpi> kpis_;
  size_t kpi_count_ = 0;  // records of the period end being written
  std::string row_text_;  // the row being written; its room is kept
  int64_t stat_start_ = 0;  // of the period end being written
  int64_t sim_end_ = 0;
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
};

inline void EqptStat::PrefetchLotEvent(int32_t eqptId, LotEventReads reads) const {
  const EqptStatInfo* e = GetEqptStatInfo(eqptId);
  if (e == nullptr) return;
  // One address per line: the record's order puts what each kind reads on
  // neighbouring lines (EqptStatInfo).
  switch (reads) {
    case LotEventReads::NONE:
      return;
    case LotEventReads::QUEUE_END:
      PrefetchLine(&e->queue_times_);
      PrefetchLine(&e->queue_arrivals_);
      return;
    case LotEventReads::LOAD_START:
      PrefetchLine(&e->last_recipe_);
      [[fallthrough]];
    case LotEventReads::HANDLING:
      PrefetchLine(&e->started_lots_);
      PrefetchLine(&e->handling_start_times_);
      return;
    case LotEventReads::PROCESS_START:
      PrefetchLine(e);
      PrefetchLine(&e->open_production_.start);
      PrefetchLine(&e->open_batches_);
      return;
    case LotEventReads::INTERVAL_END:
      PrefetchLine(e);
      PrefetchLine(&e->interval_times_);
      return;
    case LotEventReads::PROCESS_END:
      PrefetchLine(e);
      PrefetchLine(&e->open_production_.start);
      PrefetchLine(&e->process_times_);
      return;
    case LotEventReads::UNLOAD_END:
      PrefetchLine(&e->queue_arrivals_);
      PrefetchLine(&e->started_lots_);
      PrefetchLine(&e->handling_start_times_);
      return;
    case LotEventReads::ALL:
      PrefetchObject(e, 10);
      return;
  }
}
