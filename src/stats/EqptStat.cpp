/*
 * Turns the events of a lot's way through an equipment into counts, times and samples for the
 * equipment and its chambers. A lot's events are expected in order: queue end, load, process start
 * and completion, then unload. Each event looks up its equipment by id and does nothing if there
 * is none. What one event must hand to a later one, such as arrival times, process starts, open
 * batches and handling starts, waits in maps on the equipment until that event takes it out.
 * Production time is settled on each change of load, at the factor valid until then. The state log
 * is separate: rows gather in a buffer and go to numbered trace files.
 */
#include "stats/EqptStat.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "kernel/Console.h"
#include "platform/FilePath.h"
#include "stats/StatUtil.h"

namespace {

constexpr const char* kStateLogHeader = "Equipment,Chamber,State,StartTime,EndTime,Remark";

// A state without a case here gives an empty cell, so the row keeps its six columns.
const char* StateLogName(int32_t state) {
  switch (state) {
    case EQPT_STATE_UD:
      return "UD";
    case EQPT_STATE_SD:
      return "SD";
    case EQPT_STATE_ENG:
      return "ENG";
    case EQPT_STATE_NST:
      return "NST";
    case EQPT_STATE_CR:
      return "CR";
    default:
      return "";
  }
}

}  // namespace

// Truncates toward zero on each call, so splitting an interval can lose seconds: 6 s at 0.5 give
// 3, but two parts of 3 s give 1 + 1 = 2.
int64_t EqptStat::Weighted(int64_t seconds, double factor) {
  return static_cast<int64_t>(std::trunc(static_cast<double>(seconds) * factor));
}

// ---- EqptStatInfo

EqptStatInfo::EqptStatInfo(int32_t id, std::string name, std::string fabName)
    : id_(id),
      name_(std::move(name)),
      fab_name_(std::move(fabName)) {}

// The chamber stays owned by chambers_. Null means an unknown id, which the lot events report and
// skip.
ChamberStatInfo* EqptStatInfo::FindChamber(int32_t chamberId) {
  const auto it = chambers_.find(chamberId);
  return it == chambers_.end() ? nullptr : it->second.get();
}

// Opening an interval that is already open keeps the first start: opened at 100 and again at 130,
// then closed at 160, it adds 60.
void EqptStatInfo::OpenWaitInterval(int64_t time) {
  if (wait_open_) return;
  wait_open_ = true;
  wait_start_ = time;
}

void EqptStatInfo::CloseWaitInterval(int64_t time) {
  if (!wait_open_) return;
  wait_open_ = false;
  // A close at or before the start adds nothing, yet the interval is closed all the same.
  if (time > wait_start_) wait_total_ += time - wait_start_;
}

// A key with no open interval is ignored. This lets several lots report the end of handling they
// share, with the time added just once.
void EqptStatInfo::CloseHandling(int32_t key, int64_t time) {
  int64_t start = 0;
  if (!handling_start_times_.Take(key, start)) return;
  const int64_t span = TimeDiff(time, start);
  if (span > 0) handling_time_total_ += span;
}

// The id is looked up among the open batches, so a batch id gives the number of lots in that
// batch, for example 3. An id of -1, or one with no open batch, counts as a single lot.
int32_t EqptStatInfo::LotsHeldBy(int32_t lotId) const {
  if (lotId == -1) return 1;
  BatchStatInfo* const* batch = open_batches_.Find(lotId);
  return batch != nullptr && (*batch)->lots > 0 ? (*batch)->lots : 1;
}

// Without started lots or start WIP in the period the running size is left as it is and goes on
// growing. A size of 0 is never added as a sample.
void EqptStatInfo::CloseTrain() {
  if (started_lots_ <= 0 && start_wip_lots_ <= 0) return;
  if (current_train_size_ != 0) train_sizes_.Add(current_train_size_);
  current_train_size_ = 0;
}

// Clears the period's figures only. Arrivals, process starts, open batches, open handling and the
// running train size stay, so a lot in progress across the boundary still finds its earlier
// events.
void EqptStatInfo::ResetPeriod() {
  cycle_times_.Clear();
  queue_times_.Clear();
  process_times_.Clear();
  interval_times_.Clear();
  train_sizes_.Clear();
  last_recipe_ = -1;
  // The end WIP of the old period is the start WIP of the new one, so it must be copied before it
  // is zeroed below.
  start_wip_lots_ = end_wip_lots_;
  start_wip_wafers_ = end_wip_wafers_;
  end_wip_lots_ = 0;
  end_wip_wafers_ = 0;
  dispatched_lots_ = 0;
  started_lots_ = 0;
  completed_lots_ = 0;
  started_wafers_ = 0;
  completed_wafers_ = 0;
  scrapped_lots_ = 0;
  scrapped_wafers_ = 0;
  partial_lots_ = 0;
  partial_wafers_ = 0;
  dispatch_count_ = 0;
  dispatch_queue_sum_ = 0;
  wait_total_ = 0;
  no_operator_idle_seconds_ = 0;
  no_reticle_idle_seconds_ = 0;
  idle_total_ = 0;
  production_total_ = 0;
  sd_total_ = 0;
  ud_total_ = 0;
  eng_total_ = 0;
  prod_loss_total_ = 0;
  nst_total_ = 0;
  handling_period_total_ = 0;
  cr_total_ = 0;
  period_batch_sizes_.Clear();
  period_batch_efficiencies_.Clear();
}

// ---- Registration and outputs

EqptStat::EqptStat(const std::string& outputFolder)
    : output_folder_(outputFolder),
      eqpt_file_(outputFolder, "stat_eqpt.csv"),
      chamber_file_(outputFolder, "stat_eqpt_chmbr.csv") {}

void EqptStat::AddEquipment(int32_t eqptId, const std::string& eqptName,
                            const std::string& fabName,
                            const std::map<int32_t, std::string>& chamberNames,
                            int64_t statStartTime) {
  const auto at = LowerBound(eqptId);
  // Registering an id a second time changes nothing, not even the names or chambers of the first
  // registration.
  if (at != equipment_.end() && (*at)->GetId() == eqptId) return;
  // Inserting at the lower bound keeps equipment_ sorted by id, which the binary search in
  // LowerBound relies on.
  const auto slot =
      equipment_.insert(at, std::make_unique<EqptStatInfo>(eqptId, eqptName, fabName));
  // The index holds plain pointers. They stay valid when a later insert shifts the vector, since
  // only the unique_ptr moves and not the object it owns.
  equipment_by_id_.Set(eqptId, slot->get());
  if (!IdIndex<EqptStatInfo>::Indexable(eqptId)) has_unindexed_ = true;
  for (const auto& [chamberId, chamberName] : chamberNames) {
    auto chamber = std::make_unique<ChamberStatInfo>();
    chamber->name = chamberName;
    chamber->current = AcquireInterval();
    // Each chamber begins idle at the start of statistics, so the time up to its first process
    // start is counted as idle.
    chamber->current->state = EQPT_STATE_IDLE;
    chamber->current->start = statStartTime;
    (*slot)->chambers_.emplace(chamberId, std::move(chamber));
  }
  (*slot)->last_utilisation_point_ = statStartTime;
}

// Serves just the ids that the index cannot hold. An indexable id gives null at once, because the
// index already answers for it.
EqptStatInfo* EqptStat::FindUnindexed(int32_t eqptId) const {
  if (IdIndex<EqptStatInfo>::Indexable(eqptId)) return nullptr;
  const auto at = LowerBound(eqptId);
  return at != equipment_.end() && (*at)->GetId() == eqptId ? at->get() : nullptr;
}

std::vector<std::unique_ptr<EqptStatInfo>>::const_iterator EqptStat::LowerBound(
    int32_t eqptId) const {
  return std::lower_bound(equipment_.begin(), equipment_.end(), eqptId,
                          [](const std::unique_ptr<EqptStatInfo>& e, int32_t id) {
                            return e->GetId() < id;
                          });
}

// ---- State log

void EqptStat::SetEqptTrace(bool on) {
  state_log_on_ = on;
  WriteStateLogHeader();
  // The header was counted as a row, so the counters go back to zero after it. Numbering starts
  // again with file 0, which is written here with its header, and later flushes append to it.
  state_log_rows_ = 0;
  state_log_flushes_ = 0;
  state_log_file_number_ = 0;
  if (on) {
    StatOutputFile::WriteText(platform::joinPath(output_folder_, "trace_equipment_0.csv"),
                              state_log_buffer_, false);
  }
  state_log_buffer_.clear();
}

void EqptStat::AddStateLog(const std::string& eqptName, const std::string& chamberName,
                           int32_t state, int64_t start, int64_t end, const std::string& remark) {
  if (!state_log_on_) return;
  std::string cells;
  cells.reserve(eqptName.size() + chamberName.size() + remark.size() + 48);
  cells += eqptName;
  cells += ',';
  cells += chamberName;
  cells += ',';
  cells += StateLogName(state);
  cells += ',';
  cells += TimeToString(start);
  cells += ',';
  cells += TimeToString(end);
  cells += ',';
  cells += remark;
  AppendStateLogRow(cells);
}

void EqptStat::WriteStateLogHeader() { AppendStateLogRow(kStateLogHeader); }

void EqptStat::AppendStateLogRow(const std::string& cells) {
  state_log_buffer_ += cells;
  state_log_buffer_ += '\n';
  ++state_log_rows_;
  // Either limit triggers the flush: many short rows reach the row limit first, a few long remarks
  // the byte limit.
  if (state_log_rows_ >= STATE_LOG_ROW_LIMIT || state_log_buffer_.size() >= STATE_LOG_FLUSH_BYTES)
    AppendStateLogToFile();
}

void EqptStat::AppendStateLogToFile() {
  if (state_log_on_) {
    ++state_log_flushes_;
    // With a limit of 4, flushes 1 to 3 append to file 0, flush 4 starts file 1, flushes 5 to 7
    // append to it and flush 8 starts file 2.
    const bool newFile = state_log_flushes_ % STATE_LOG_FLUSHES_PER_FILE == 0;
    if (newFile) ++state_log_file_number_;
    const std::string path = platform::joinPath(
        output_folder_, "trace_equipment_" + std::to_string(state_log_file_number_) + ".csv");
    StatOutputFile::WriteText(path, state_log_buffer_, !newFile);
  }
  // Both must be reset before the header is added below. It goes through AppendStateLogRow, which
  // would otherwise find the old limit still reached and flush again.
  state_log_rows_ = 0;
  state_log_buffer_.clear();
  // The next file starts with the header.
  if (state_log_on_ && (state_log_flushes_ + 1) % STATE_LOG_FLUSHES_PER_FILE == 0)
    WriteStateLogHeader();
}

// ---- Lot flow

void EqptStat::SetEndLotQueueForMachTime(int32_t eqptId, int32_t lotId, int32_t /*batchId*/,
                                         int64_t queueStart, int64_t time) {
  EqptStatInfo* eqpt = GetEqptStatInfo(eqptId);
  if (eqpt == nullptr) return;
  // The arrival is kept until the lot leaves: SetEndMachBusyTime derives the cycle time from it,
  // and SetPartialCompleteLot uses it to tell whether the lot is known here.
  eqpt->queue_arrivals_.Put(lotId, queueStart);
  const int64_t queueTime = TimeDiff(time, queueStart);
  // A negative queue time is reported and left out of the samples, but the lot still counts as
  // dispatched. A queue time of 0 is a valid sample.
  if (queueTime < 0) {
    consoleWrite("[Eqpt STat]: SetEndLotQueueForMachTime: QT is < 0, Curr Time:" +
                 TimeToString(time) + ", Arrival Time " + TimeToString(queueStart) + "\n");
  } else {
    eqpt->queue_times_.Add(queueTime);
  }
  ++eqpt->dispatched_lots_;
  // A start of 0 means that no reticle wait is running. A dispatch ends the wait: begun at 100 and
  // ended at 160, it adds 60 s of idle time.
  if (eqpt->wait_reticle_start_time_ != 0) {
    eqpt->no_reticle_idle_seconds_ += TimeDiff(time, eqpt->wait_reticle_start_time_);
    eqpt->wait_reticle_start_time_ = 0;
  }
}

void EqptStat::SetStartLoadTime(int32_t eqptId, int32_t lotId, int32_t batchId,
                                int32_t waferQty, std::span<const int32_t> /*chambers*/,
                                int64_t time, int32_t recipeId, bool beforeStart) {
  EqptStatInfo* eqpt = GetEqptStatInfo(eqptId);
  if (eqpt == nullptr) return;
  eqpt->OpenHandling(EqptStatInfo::HandlingKey(lotId, batchId), time);
  // A lot loaded before the start belongs to the start WIP, not to the started lots. Its load time
  // stands in as its arrival, so its cycle time runs from here.
  if (beforeStart) {
    ++eqpt->start_wip_lots_;
    eqpt->start_wip_wafers_ += waferQty;
    eqpt->queue_arrivals_.Put(lotId, time);
  } else {
    ++eqpt->started_lots_;
    eqpt->started_wafers_ += waferQty;
  }
  eqpt->last_recipe_ = recipeId;
  // The lot is not counted on its chambers yet: a chamber produces from the
  // process start, as the equipment does, so its load is idle time there
  // even while another lot still processes on it.
}

// Needs the same lot and batch ids as the load start, because both calls build the handling key
// from them.
void EqptStat::SetCompleteLoadTime(int32_t eqptId, int32_t lotId, int32_t batchId,
                                   int64_t time) {
  if (EqptStatInfo* eqpt = GetEqptStatInfo(eqptId))
    eqpt->CloseHandling(EqptStatInfo::HandlingKey(lotId, batchId), time);
}

// Requires production_ to be set. It does not move production.start, so the caller must do that or
// drop the interval, or the same time is counted again. Started at 100 with factor 0.5 and a loss
// from 160, a call at 200 adds 50 to production and 20 to the loss; the loss is not taken off
// production.
void EqptStat::AccrueProduction(EqptStatInfo& eqpt, int64_t time, bool keepLossOpen) {
  StateInterval& production = *eqpt.production_;
  const int64_t produced = Weighted(TimeDiff(time, production.start), production.factor);
  if (produced > 0) eqpt.production_seconds_ += produced;
  if (eqpt.prod_loss_start_ != 0) {
    const int64_t lost = Weighted(TimeDiff(time, eqpt.prod_loss_start_), production.factor);
    if (lost > 0) eqpt.prod_loss_seconds_ += lost;
    // With the loss kept open, it restarts at the present time, so the next call counts only what
    // follows. Otherwise 0 marks that no loss is running.
    eqpt.prod_loss_start_ = keepLossOpen ? time : 0;
  }
}

void EqptStat::SetStartProcessLotInfo(int32_t eqptId, int32_t lotId, int32_t batchId,
                                      int32_t recipeId, std::span<const int32_t> chambers,
                                      int64_t time, bool extraChamber, double thp,
                                      int32_t waferQty, int32_t batchWlType,
                                      int32_t maxLotInBatch) {
  EqptStatInfo* eqpt = GetEqptStatInfo(eqptId);
  if (eqpt == nullptr) return;
  // A train and a batch count lots: a lot taking an extra chamber is already
  // in both. A lot joining an open batch continues its train.
  if (!extraChamber && !eqpt->open_batches_.Contains(batchId)) {
    if (recipeId != eqpt->last_recipe_ && eqpt->last_recipe_ != -1) eqpt->CloseTrain();
    ++eqpt->current_train_size_;
  }
  if (!extraChamber && batchId != -1) {
    if (BatchStatInfo** open = eqpt->open_batches_.Find(batchId)) {
      ++(*open)->lots;
      (*open)->wafers += waferQty;
    } else {
      // The first lot fixes the maximum size and the basis for the whole batch; the values passed
      // with later lots are not looked at. Any type other than wafers is measured in lots.
      BatchStatInfo* batch = AcquireBatch();
      batch->lots = 1;
      batch->wafers = waferQty;
      batch->max_size = maxLotInBatch;
      batch->basis = batchWlType == BatchStatInfo::BASIS_WAFERS ? BatchStatInfo::BASIS_WAFERS
                                                                 : BatchStatInfo::BASIS_LOTS;
      eqpt->open_batches_.Put(batchId, batch);
    }
  }
  // An extra chamber must not overwrite the start time, or the process time would lose the part
  // already run.
  if (!extraChamber) eqpt->process_start_times_.Put(lotId, time);

  // The time so far is settled with the old factor, so this must come before the new start and
  // factor are stored. Passing false ends any running loss, since a new lot is now processing.
  if (eqpt->production_ != nullptr) {
    AccrueProduction(*eqpt, time, false);
  } else {
    eqpt->production_ = &eqpt->open_production_;
    eqpt->production_->state = EQPT_STATE_BUSY;
  }
  eqpt->production_->start = time;
  eqpt->production_->factor = thp;

  // Each lot of a batch completes on the chambers by itself, so a chamber
  // the batch takes on the way counts all of them.
  const int32_t lots = extraChamber ? eqpt->LotsHeldBy(lotId) : 1;
  for (int32_t chamberId : chambers) {
    ChamberStatInfo* chamber = eqpt->FindChamber(chamberId);
    if (chamber == nullptr) {
      consolePrintf(" EqptStat::SetStartProcessLotInfo. Chamber ID cannot be found: %d\n",
                    chamberId);
      continue;
    }
    // The lot starts on the chamber whatever state the chamber is in, just
    // as its completion is counted there whatever the state.
    chamber->started_lots += lots;
    chamber->started_wafers += waferQty;
    StateInterval& current = *chamber->current;
    if (current.state == EQPT_STATE_BUSY || current.state == EQPT_STATE_IDLE) {
      // The elapsed time goes to the state held until now. Idle since 0, with one lot starting at
      // 50 and another at 80, a chamber gets 50 s idle and then 30 s busy.
      chamber->state_seconds.at(current.state) += TimeDiff(time, current.start);
      current.state = EQPT_STATE_BUSY;
      current.start = time;
    } else {
      consolePrintf(" EqptStat::SetStartProcessLotInfo. Chamber state is neither busy nor idle: "
                    "%s,%d,%lld,%d\n",
                    chamber->name.c_str(), lotId, static_cast<long long>(time), current.state);
    }
    // Counted whatever the state, as the completion uncounts it.
    chamber->lots_on += lots;
  }
}

// The lot's start time is read but not removed, because its process goes on. From here the
// production time also counts as loss: started at 100, with this call at 160 and completion at
// 200, a lone lot at factor 1 gives an interval of 60, a process time of 100 and a loss of 40.
void EqptStat::SetCompleteIntervalTime(int32_t eqptId, int32_t lotId, int64_t time) {
  EqptStatInfo* eqpt = GetEqptStatInfo(eqptId);
  if (eqpt == nullptr) return;
  if (const int64_t* start = eqpt->process_start_times_.Find(lotId))
    eqpt->interval_times_.Add(TimeDiff(time, *start));
  eqpt->prod_loss_start_ = time;
}

// The caller must already have removed the leaving lot from process_start_times_. Whether that map
// is empty decides if production goes on with the new factor or ends.
void EqptStat::CloseProduction(EqptStatInfo& eqpt, int64_t time, double thp) {
  const bool stillProcessing = !eqpt.process_start_times_.Empty();
  AccrueProduction(eqpt, time, stillProcessing);
  if (stillProcessing) {
    eqpt.production_->start = time;
    eqpt.production_->factor = thp;
  } else {
    eqpt.production_ = nullptr;
    eqpt.prod_loss_start_ = 0;
  }
}

void EqptStat::SetCompleteProcessLotInfo(int32_t eqptId, int32_t lotId,
                                         std::span<const int32_t> chambers, int64_t time,
                                         double thp, int32_t waferQty) {
  EqptStatInfo* eqpt = GetEqptStatInfo(eqptId);
  if (eqpt == nullptr) return;
  // The start time is taken out before CloseProduction runs, so that the last lot leaves the map
  // empty and ends production. A lot without a start time adds no sample.
  if (int64_t start = 0; eqpt->process_start_times_.Take(lotId, start))
    eqpt->process_times_.Add(TimeDiff(time, start));
  if (eqpt->production_ != nullptr) {
    CloseProduction(*eqpt, time, thp);
  } else {
    consoleWrite(" [SET COMPLETE PROCESS]. Current Prod Time is null for equipment: " +
                 eqpt->GetName() + "\n");
  }
  for (int32_t chamberId : chambers) {
    ChamberStatInfo* chamber = eqpt->FindChamber(chamberId);
    if (chamber == nullptr) {
      consolePrintf(" EqptStat::SetCompleteProcessLotInfo. Chamber ID cannot be found: %d\n",
                    chamberId);
      continue;
    }
    // A down drops the chamber's lots: one may still complete there.
    if (chamber->lots_on > 0) --chamber->lots_on;
    ++chamber->completed_lots;
    chamber->completed_wafers += waferQty;
    StateInterval& current = *chamber->current;
    if (current.state == EQPT_STATE_BUSY) {
      chamber->state_seconds.at(EQPT_STATE_BUSY) += TimeDiff(time, current.start);
      // The chamber stays busy until its last lot is done, but the interval restarts either way.
      // With lots ending at 100 and 140, the second adds just 40 s.
      if (chamber->lots_on == 0) current.state = EQPT_STATE_IDLE;
      current.start = time;
    }
  }
}

void EqptStat::SetPartialCompleteLot(int32_t eqptId, int32_t lotId, int32_t batchId,
                                     int32_t waferQty, std::span<const int32_t> chambers,
                                     int64_t time, double thp) {
  EqptStatInfo* eqpt = GetEqptStatInfo(eqptId);
  if (eqpt == nullptr) return;
  // Only a lot that started processing is counted on its chambers: one
  // stopped while loading or waiting to start leaves a chamber that another
  // lot keeps busy as it is.
  const bool processing = eqpt->process_start_times_.Contains(lotId);
  if (!eqpt->queue_arrivals_.Erase(lotId)) {
    consolePrintf(" [SET PARTIAL COMPLETE LOT]. Lot id cannot be found: %dfor equipment:%s\n",
                  lotId, eqpt->GetName().c_str());
  } else {
    eqpt->process_start_times_.Erase(lotId);
    ++eqpt->partial_lots_;
    eqpt->partial_wafers_ += waferQty;
    if (eqpt->production_ != nullptr) CloseProduction(*eqpt, time, thp);
    // The first lot stopped takes the whole batch out, with no size or efficiency sample. Later
    // lots of that batch find nothing to take.
    if (BatchStatInfo* open = nullptr; batchId != -1 && eqpt->open_batches_.Take(batchId, open))
      CloseBatch(open);
    eqpt->CloseHandling(EqptStatInfo::HandlingKey(lotId, batchId), time);
  }
  for (int32_t chamberId : chambers) {
    ChamberStatInfo* chamber = eqpt->FindChamber(chamberId);
    if (chamber == nullptr) {
      consolePrintf(" EqptStat::SetPartialCompleteLot. Chamber ID cannot be found: %d\n",
                    chamberId);
      continue;
    }
    StateInterval& current = *chamber->current;
    if (!processing || current.state != EQPT_STATE_BUSY) continue;
    chamber->state_seconds.at(EQPT_STATE_BUSY) += TimeDiff(time, current.start);
    if (chamber->lots_on > 0) --chamber->lots_on;
    if (chamber->lots_on == 0) current.state = EQPT_STATE_IDLE;
    current.start = time;
  }
}

// Frees chambers while the lot or batch is still in process elsewhere, so no completion is
// counted. It must come before the batch is closed, as LotsHeldBy would then return 1.
void EqptStat::SetReleaseChambers(int32_t eqptId, std::span<const int32_t> chambers,
                                  int64_t time, int32_t lotId) {
  EqptStatInfo* eqpt = GetEqptStatInfo(eqptId);
  if (eqpt == nullptr) return;
  const int32_t lots = eqpt->LotsHeldBy(lotId);
  for (int32_t chamberId : chambers) {
    ChamberStatInfo* chamber = eqpt->FindChamber(chamberId);
    if (chamber == nullptr) {
      consolePrintf(" EqptStat::SetReleaseChambers. Chamber ID cannot be found: %d\n", chamberId);
      continue;
    }
    // A chamber lost to a down already left BUSY with no lots on it.
    StateInterval& current = *chamber->current;
    if (current.state != EQPT_STATE_BUSY) continue;
    chamber->state_seconds.at(EQPT_STATE_BUSY) += TimeDiff(time, current.start);
    // Clamped at 0, because a down may have removed lots in between. Releasing a batch of 3 from 5
    // lots leaves 2 and a busy chamber; from 2 lots it leaves 0 and an idle one.
    chamber->lots_on = chamber->lots_on > lots ? chamber->lots_on - lots : 0;
    if (chamber->lots_on == 0) current.state = EQPT_STATE_IDLE;
    current.start = time;
  }
}

// Load and unload build their key in the same way, so their intervals are kept apart only by
// following one another.
void EqptStat::SetStartUnloadTime(int32_t eqptId, int32_t lotId, int32_t batchId, int64_t time) {
  if (EqptStatInfo* eqpt = GetEqptStatInfo(eqptId))
    eqpt->OpenHandling(EqptStatInfo::HandlingKey(lotId, batchId), time);
}

// The unload opened its handling interval at its start; a batch's first lot
// closes it for the batch.
void EqptStat::SetEndMachBusyTime(int32_t eqptId, int32_t lotId, int32_t batchId,
                                  int32_t waferQty, int64_t time) {
  EqptStatInfo* eqpt = GetEqptStatInfo(eqptId);
  if (eqpt == nullptr) return;
  ++eqpt->completed_lots_;
  eqpt->completed_wafers_ += waferQty;
  // The cycle time runs from the stored arrival to the end of unloading. Taking the arrival out
  // also means that a repeated call adds no second sample.
  if (int64_t arrival = 0; eqpt->queue_arrivals_.Take(lotId, arrival))
    eqpt->cycle_times_.Add(TimeDiff(time, arrival));
  if (batchId != -1) {
    // The first lot to finish takes the batch, so it gives one set of samples however many lots it
    // has. All lots must have joined by then.
    if (BatchStatInfo* open = nullptr; eqpt->open_batches_.Take(batchId, open)) {
      const BatchStatInfo& batch = *open;
      if (batch.basis == BatchStatInfo::BASIS_LOTS) {
        // Without a positive maximum there is no efficiency to compute, but the size is still
        // recorded. With it, 3 lots of at most 4 give 0.75.
        if (batch.max_size > 0) {
          const double efficiency =
              static_cast<double>(batch.lots) / static_cast<double>(batch.max_size);
          eqpt->batch_efficiencies_.push_back(efficiency > 1.0 ? 1.0 : efficiency);
        }
        eqpt->batch_sizes_.push_back(batch.lots);
      } else if (batch.basis == BatchStatInfo::BASIS_WAFERS) {
        if (batch.max_size > 0) {
          double efficiency =
              static_cast<double>(batch.wafers) / static_cast<double>(batch.max_size);
          // The efficiency is capped at 1.0 while the size recorded below is not: 50 wafers with a
          // maximum of 40 give 1.0 and a size of 50.
          if (efficiency > 1.0) {
            consolePrintf(
                "EqptStat [SetEndMachBusyTime]. Batch Lot Size is greater than max batch size: "
                "%s,Batch size:%d,maxbatchsize: %d\n",
                eqpt->GetName().c_str(), batch.lots, batch.max_size);
            efficiency = 1.0;
          }
          eqpt->batch_efficiencies_.push_back(efficiency);
        }
        eqpt->batch_sizes_.push_back(batch.wafers);
      }
      CloseBatch(open);
    }
  }
  eqpt->CloseHandling(EqptStatInfo::HandlingKey(lotId, batchId), time);
}

// Only counts. The lot's open arrival, process start and handling entries are left alone.
void EqptStat::AddScrappedLot(int32_t eqptId, int32_t waferQty) {
  if (EqptStatInfo* eqpt = GetEqptStatInfo(eqptId)) {
    ++eqpt->scrapped_lots_;
    eqpt->scrapped_wafers_ += waferQty;
  }
}

void EqptStat::AddDispatch(int32_t eqptId, int32_t queueSize) {
  if (EqptStatInfo* eqpt = GetEqptStatInfo(eqptId)) {
    ++eqpt->dispatch_count_;
    // Sum and count together give the mean queue length: queues of 4 and 6 make 10 over 2
    // dispatches, a mean of 5. The count can be 0 in a period without dispatches.
    eqpt->dispatch_queue_sum_ += queueSize;
  }
}

// The wait runs until the next SetEndLotQueueForMachTime for this equipment. A second call before
// that moves the start to the later time.
void EqptStat::SetNoReticleIdleStart(int32_t eqptId, int64_t time) {
  if (EqptStatInfo* eqpt = GetEqptStatInfo(eqptId)) eqpt->wait_reticle_start_time_ = time;
}
