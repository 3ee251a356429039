#pragma once
// Rolling statistics: every simulated hour a look back over the last day,
// one row per product into "stat_rolling_product.csv" and one for the fab
// into "stat_rolling_fab.csv", then the same figures as the rolling fab and
// product KPI for the agent.
//
// What it keeps: the lots in the fab (each with the step it is at, from its
// arrival to its process end), the steps whose processing ended and the
// lots that left the fab. The last two are pruned to the window at every
// tick, and a lot's open step leaves with the lot, so nothing grows with
// the length of the run.
//
// A day holds tens of thousands of moves and the window rolls every hour,
// so the move counts of each product are kept as moves come in and leave
// the window, not summed up again at each tick (whole numbers only, so the
// order of the sums cannot show). The moves come in time order, as the
// records do; one that came out of order would be put in its place.
//
// Lot key: the family lot id when the record has one, else the lot id (for
// a permanent split the new lot's id). The process start and end find the
// open step by the record's lot id alone.
//
// Statistics thread during the run; the simulation thread registers the
// products and the fab and writes the headers while the model is built. No
// lock.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ipc/FabKpi.h"
#include "ipc/ProductKpi.h"
#include "stats/IdIndex.h"
#include "stats/RollingStatWip.h"
#include "stats/StatRowCells.h"
#include "stats/StatOutputFile.h"
#include "stats/StatRecord.h"

class StatManager;

class RollingStat {
 public:
  static constexpr int32_t WINDOW_HOURS = 24;

  // A lot in the fab.
  struct LotRecord {
    int64_t release_time = 0;
    int64_t due_date = 0;
    int64_t remaining_raw_process_time = 0;  // seconds
    int64_t remaining_cycle_time = 0;        // seconds
    int64_t process_start = 0;               // of the current or last processing
    int32_t product_group_id = -1;
    int32_t wafers = 0;
    bool in_process = false;
    int32_t product_id = -1;
    int64_t end_time = 0;  // when it left the fab; 0 while it is in
  };
  // A lot's open step, from its arrival to the end of its processing.
  struct StepRecord {
    int64_t process_start = 0;
    int32_t product_id = -1;
    int32_t product_group_id = -1;
    int32_t wafers = 0;
    bool in_process = false;
    // Optional or off the main process: its wafers are no non-optional
    // main-process moves.
    bool excluded = false;
  };
  // A closed step in the window: what its leaving takes off the counts.
  // Four to a cache line: tens of thousands are written a day.
  struct Move {
    Move() = default;
    Move(int64_t endTime, int32_t productId, int32_t wafers, bool excluded)
        : end_time(endTime),
          product_id(productId),
          wafers_excluded((static_cast<uint32_t>(wafers) << 1) | (excluded ? 1u : 0u)) {}
    // A step's wafers fit in 30 bits and a sign.
    int32_t Wafers() const { return static_cast<int32_t>(wafers_excluded) >> 1; }
    // Optional or off the main process: its wafers are no non-optional
    // main-process moves.
    bool Excluded() const { return (wafers_excluded & 1u) != 0; }

    int64_t end_time = 0;  // end of processing
    int32_t product_id = -1;
    // The wafers above the exclusion bit, in a plain word rather than bit
    // fields, so that a move is written with whole stores: a bit field's
    // store reads its word first, a miss on the list's fresh tail line.
    uint32_t wafers_excluded = 0;
  };
  static_assert(sizeof(Move) == 16, "four moves to a cache line");
  struct ProductEntry {
    int32_t product_group_id = -1;
    double raw_process_time = 0.0;  // days
    int32_t non_optional_steps = 0;
    bool return_product = false;
  };

  RollingStat(const StatManager* manager, const std::string& outputFolder);
  RollingStat(const RollingStat&) = delete;
  RollingStat& operator=(const RollingStat&) = delete;

  void SetOutput(bool on) {
    output_on_ = on;
    product_file_.SetOutput(on);
    fab_file_.SetOutput(on);
  }
  bool IsOutputOn() const { return output_on_; }
  // Both headers, truncating both files.
  void WriteHeader();

  // A second call for a product replaces its entry. Whatever the switch.
  void AddProduct(int32_t productId, int32_t productGroupId, double rawProcessTime,
                  int32_t nonOptionalSteps, bool returnProduct);
  const std::map<int32_t, ProductEntry>& GetProducts() const { return products_; }
  // The fab the fab KPI names; with several fabs the last one set.
  void SetFabId(int32_t fabId) { fab_id_ = fabId; }
  int32_t GetFabId() const { return fab_id_; }

  // Record operations; each does nothing while the output is off, and
  // records about lots not held are ignored.
  // Release (43, 65) and permanent split (64, which also takes the new lot's
  // wafers from its parent). A lot already held stays as it is.
  void InsertLot(const StatRecord& record);
  // Arrival at a step, split, merge (0, 27, 28): opens the lot's step.
  void UpdateLot(const StatRecord& record);
  void SetStartProcessLot(const StatRecord& record);
  // Closes the open step into the move list.
  void SetCompleteProcessLot(const StatRecord& record);
  // Ask the cache for the lot entry that UpdateLot (PrefetchArrival) or
  // SetStartProcessLot and SetCompleteProcessLot (PrefetchProcess) read, for
  // a caller with other lookups of the record to make first: the entry was
  // last touched at the lot's previous step and misses. Hints only.
  void PrefetchArrival(const StatRecord& record) const {
    if (output_on_) lots_.Prefetch(record.GetRootLotId());
  }
  void PrefetchProcess(const StatRecord& record) const {
    if (output_on_) lots_.Prefetch(record.lot_id_);
  }
  // The lot leaves the fab (44; 66 without counting as completed).
  void SetCompletedLot(const StatRecord& record);
  // Scrap (34): the lot, and its open step, lose the record's wafers; a
  // lot left with none leaves the fab without counting as completed (no
  // completion record follows it). Every step end writes a scrap record,
  // nearly always of 0 wafers: those, and all while the output is off,
  // stop here before any lookup.
  void SetScrappedLot(const StatRecord& record) {
    if (output_on_ && record.wafer_qty_ > 0) ScrapWafers(record);
  }

  // The hourly tick at time t: rows, files and KPI of the window before t.
  void ProcessPeriodEnd(int64_t time);

  // -1 before the first tick.
  int32_t GetPeriodNumber() const { return period_number_; }
  // Nothing when the key is not held.
  std::optional<LotRecord> FindLot(int32_t key) const;
  // The open step of a lot: nothing when the lot has none.
  std::optional<StepRecord> FindOpenStep(int32_t key) const;
  size_t GetLotCount() const { return lots_.Size(); }
  size_t GetOpenStepCount() const;
  // The moves of the window of the last tick and those since, oldest first.
  std::span<const Move> GetMoves() const {
    return std::span<const Move>(moves_).subspan(moves_head_);
  }
  const std::vector<LotRecord>& GetCompleted() const { return completed_; }

  // Sees the two KPI records of every tick before they are pushed.
  void SetKpiObserver(std::function<void(const FabKpi&, const ProductKpi&)> observer) {
    kpi_observer_ = std::move(observer);
  }

 private:
  // Two WIP lists side by side, one in each lane. A lane's figures take
  // the same values in the same order as a list of its own would.
  using Lanes = double __attribute__((vector_size(16)));
  using LaneMask = int64_t __attribute__((vector_size(16)));
  static constexpr double INF = std::numeric_limits<double>::infinity();

  // The figures of one list as the rows show them: its sum, mean, standard
  // deviation, minimum and maximum.
  struct ListFigures {
    int64_t count = 0;
    double sum = 0.0;
    double squares = 0.0;  // of the distances from the mean
    double min = 0.0;      // of the samples; unused without any
    double max = 0.0;
  };

  // The WIP samples of one product, or of the fab, at a tick: seven lists,
  // the remaining due and process time, the tardy and slack gaps to the
  // due date, the remaining due to the operation's due date and its tardy
  // and slack gaps. All but the deviation are taken as the lots come, in
  // ascending key; the deviation needs the mean first, so a second pass
  // over the tick's lots (TickLot) adds the squared distances, in that same
  // order.
  //
  // Every lot adds to each list of its product and of the fab, so nothing
  // here branches: a lot adds its gap to its side's lane and an exact 0.0
  // to the other (gaps are never negative, so the other sum stays as it
  // was), and +inf to the other's minimum; the extremes start beyond any
  // sample (the samples are finite, never -0.0, so the order of the
  // comparisons cannot show). A side's largest gap is the due figure
  // farthest from 0 on that side, so only the due figures keep maxima.
  struct WipSamples {
    int64_t lots = 0;  // the samples of each due and process-time list
    int64_t tardy_lots = 0;
    int64_t op_tardy_lots = 0;
    // Lanes: remaining due, remaining process time.
    Lanes due_sum = {0.0, 0.0};
    Lanes due_min = {INF, INF};
    Lanes due_max = {-INF, -INF};
    // Lanes: tardy gap, slack gap.
    Lanes gap_sum = {0.0, 0.0};
    Lanes gap_min = {INF, INF};
    Lanes op_gap_sum = {0.0, 0.0};
    Lanes op_gap_min = {INF, INF};
    double op_due_sum = 0.0;
    double op_due_min = INF;
    double op_due_max = -INF;
    // The second pass: the means, then the squared distances from them.
    Lanes due_mean = {0.0, 0.0};
    Lanes gap_mean = {0.0, 0.0};
    Lanes op_gap_mean = {0.0, 0.0};
    double op_due_mean = 0.0;
    Lanes due_squares = {0.0, 0.0};
    Lanes gap_squares = {0.0, 0.0};
    Lanes op_gap_squares = {0.0, 0.0};
    double op_due_squares = 0.0;
    void StartSpread();
    // The lists in the order the rows show them.
    ListFigures RemainingDue() const;
    ListFigures RemainingPtime() const;
    ListFigures Tardy() const;
    ListFigures Slack() const;
    ListFigures OpRemainingDue() const;
    ListFigures OpTardy() const;
    ListFigures OpSlack() const;
  };
  // The moves of one product (or of the fab) in the window.
  struct MoveWindow {
    int64_t lots = 0;
    int64_t wafers = 0;
    int64_t non_opt_wafers = 0;
    int32_t last_group = -1;  // of the latest move
  };
  // The figures of one product, or of the fab, in one window.
  struct Figures {
    bool seen = false;
    int32_t group_id = -1;
    int64_t wip_lots = 0;
    int64_t wip_wafers = 0;
    int64_t move_lots = 0;
    int64_t move_wafers = 0;
    int64_t non_opt_wafers = 0;
    int64_t completed_lots = 0;
    int64_t completed_wafers = 0;
    int64_t tardy_lots = 0;
    int64_t tardy_wafers = 0;
    // The rest of the WIP wafers are slack.
    int64_t wip_tardy_wafers = 0;
    int64_t op_tardy_wafers = 0;
    double total_tardiness = 0.0;
    double total_wafer_tardiness = 0.0;
    double total_cycle_time = 0.0;
    WipSamples wip;
    // Runs on from tick to tick; the rest starts again at each.
    MoveWindow moves;
    void Reset();
  };
  // The WIP samples one lot gave at a tick, kept for the second pass: a
  // dense list in lot-key order instead of a list per figure, half a cache
  // line a lot. The rest follows from these: a due figure is negative
  // exactly when the lot is late (a difference of whole seconds over a
  // positive day), and its slack or tardiness is its magnitude.
  struct TickLot {
    double due = 0.0;
    double ptime = 0.0;
    double op_due = 0.0;
    Figures* product = nullptr;
    // All ones in the lane of the figure's side (tardy, slack), zero in the
    // other. Masks come from comparing doubles and go into bitwise
    // operations only: the base instruction set has no compare of 64-bit
    // integers, and a select by one would turn into branches.
    static LaneMask Side(double figure) {
      return (Lanes{figure, figure} < Lanes{0.0, 0.0}) ^ LaneMask{0, -1};
    }
    // value in the lanes of mask, 0.0 elsewhere.
    static Lanes Keep(LaneMask mask, Lanes value) {
      return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(value) & mask);
    }
    // kept (0.0 outside mask) with +inf outside mask.
    static Lanes Beyond(LaneMask mask, Lanes kept) {
      const Lanes inf = {INF, INF};
      return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(kept) |
                                     (reinterpret_cast<LaneMask>(inf) & ~mask));
    }
  };
  static_assert(sizeof(TickLot) == 32, "a tick lot is half a cache line");
  // A lot in the fab and its open step, on one cache line: the records of
  // its steps and the hourly walk read and write nothing else. The open
  // step shares the lot's product, group, process start and process flag
  // (they are set together), so it adds only its wafers and its exclusion.
  // The end of a processing goes straight into its move, and the end of the
  // lot into its completion record: no entry keeps it.
  struct alignas(64) LotEntry {
    int64_t release_time = 0;
    int64_t due_date = 0;
    int64_t remaining_raw_process_time = 0;  // seconds
    int64_t remaining_cycle_time = 0;        // seconds
    int64_t process_start = 0;  // of the current or last processing
    int32_t product_group_id = -1;
    int32_t wafers = 0;
    int32_t product_id = -1;
    // Kept by the lot table.
    int32_t wip_key = -1;
    int32_t step_wafers = 0;
    bool in_process = false;
    bool has_step = false;
    bool step_excluded = false;
    void Reset() { *this = LotEntry(); }
    LotRecord Lot(int64_t endTime) const {
      return {release_time, due_date, remaining_raw_process_time, remaining_cycle_time,
              process_start, product_group_id, wafers, in_process, product_id, endTime};
    }
    StepRecord Step() const {
      return {process_start, product_id, product_group_id, step_wafers, in_process,
              step_excluded};
    }
  };
  static_assert(sizeof(LotEntry) == 64, "a lot entry is one cache line");

  // SetScrappedLot for a positive number of wafers.
  void ScrapWafers(const StatRecord& record);
  // The lot's WIP samples of the tick at time, to its product's figures
  // and to the fab's.
  void AddWip(const LotEntry& lot, int64_t time, Figures& product, Figures& fab);
  // The second pass: the squared distances of every tick lot's samples.
  void AddSpreads(Figures& fab);
  Figures& FiguresOf(int32_t productId);
  // The figures of a lot's product, which has them since the lot came in.
  Figures& LotFigures(int32_t productId) {
    if (Figures* f = figures_by_product_.Find(productId)) return *f;
    return product_figures_[productId];
  }
  // The lot's step, just closed at endTime, joins the window as a move.
  void AddMove(const LotEntry& lot, int64_t endTime, Figures& f);
  // Drops the moves that ended before windowStart from the list and the counts.
  void PruneMoves(int64_t windowStart);
  // The product row's cells, the longer row's.
  static constexpr size_t MAX_ROW_CELLS = 67;
  using RowCells = StatRowCells<MAX_ROW_CELLS>;
  void AppendStatCells(const Figures& f, RowCells& cells) const;
  // Null when no lot is in under key.
  LotEntry* FindEntry(int32_t key) const { return lots_.Find(key); }

  const StatManager* manager_;
  // Both stay open from one tick to the next: a tick writes a few
  // kilobytes, and opening and closing each file cost more than writing it.
  StatOutputFile product_file_;
  StatOutputFile fab_file_;
  std::map<int32_t, ProductEntry> products_;
  int32_t fab_id_ = -1;
  bool output_on_ = false;
  int32_t period_number_ = -1;
  // The lots in the fab by lot key. Thousands are in at once, and every
  // lot move looks its lot up while lots leave from anywhere among them.
  RollingStatWip<LotEntry> lots_;
  // In the order their processing ended; those before moves_head_ have left
  // the window and go when they are half the list.
  std::vector<Move> moves_;
  size_t moves_head_ = 0;
  int64_t last_move_end_ = 0;  // of the list's last move, while it holds one past the head
  MoveWindow fab_moves_;
  std::vector<LotRecord> completed_;            // in the order the lots left
  // By product id; entries stay, so lots may point at theirs.
  std::map<int32_t, Figures> product_figures_;
  IdIndex<Figures> figures_by_product_;  // the same, for the lots' records
  Figures fab_figures_;
  std::vector<TickLot> tick_lots_;  // kept between ticks so that its room is reused
  std::string rows_;
  std::function<void(const FabKpi&, const ProductKpi&)> kpi_observer_;
};
