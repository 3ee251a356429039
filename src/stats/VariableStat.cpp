#include "stats/VariableStat.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "ipc/IpcChannel.h"
#include "platform/TimeText.h"
#include "stats/FlowRowCells.h"
#include "stats/SplitPartLists.h"
#include "stats/StatOutputFile.h"
#include "stats/StatUtil.h"

namespace {

// The pieces of a name between its "|" separators; a "|" at the very end
// opens no further piece. True with the two pieces when there are exactly
// two.
bool SplitProductGroup(std::string_view name, std::string_view& product,
                       std::string_view& group) {
  std::array<std::string_view, 2> pieces;
  size_t count = 0;
  size_t start = 0;
  while (start < name.size()) {
    size_t bar = name.find('|', start);
    if (bar == std::string_view::npos) bar = name.size();
    if (count == pieces.size()) return false;
    pieces[count++] = name.substr(start, bar - start);
    start = bar + 1;
  }
  if (count != 2) return false;
  product = pieces[0];
  group = pieces[1];
  return true;
}

}  // namespace

// ---- Records

void VariableStatInfo::ResetPeriod() {
  start_wip_lots_ = end_wip_lots_;
  start_wip_wafers_ = end_wip_wafers_;
  started_lots_ = started_wafers_ = completed_wafers_ = 0;
  end_wip_lots_ = end_wip_wafers_ = left_lots_ = left_wafers_ = 0;
  scrapped_lots_ = scrapped_wafers_ = scrap_count_ = skipped_lots_ = skipped_wafers_ = 0;
  arrival_lots_ = arrival_wafers_ = split_wo_merge_lots_ = partial_count_ = merge_count_ = 0;
  main_process_wafers_ = 0;
  wip_lot_seconds_ = wip_wafer_seconds_ = 0;
  completions_.Clear();
  touched_ = false;
}

// ---- Collector

VariableStat::VariableStat(const std::string& outputFolder, int32_t index, bool outputOn)
    : index_(index), folder_(outputFolder), output_on_(outputOn) {}

void VariableStat::AddVariableValue(int32_t valueId, const std::string& name,
                                    const std::string& secondName) {
  VariableStatInfo*& value = values_[valueId];
  if (value != nullptr) return;
  if (IdIndex<VariableStatInfo>::Indexable(valueId)) {
    const auto slot = static_cast<size_t>(valueId);
    if (slot / SLAB_VALUES >= by_id_.size()) by_id_.resize(slot / SLAB_VALUES + 1);
    IdSlab& slab = by_id_[slot / SLAB_VALUES];
    if (slab.values == nullptr) slab.values = std::make_unique<Slab>();
    slab.registered |= uint64_t{1} << (slot % SLAB_VALUES);
    value = &(*slab.values)[slot % SLAB_VALUES];
    if (slot >= skips_.size()) skips_.resize(slot + 1);
  } else {
    value = &unindexed_.Add();
  }
  value->Name(valueId, name, secondName);
  // The lists never allocate during the run: room for every value.
  if (listed_.capacity() < values_.size()) {
    listed_.reserve(2 * values_.size());
    fresh_.reserve(2 * values_.size());
    skipped_ids_.reserve(2 * values_.size());
  }
}

VariableStatInfo* VariableStat::FindUnindexed(int32_t valueId) const {
  const auto it = values_.find(valueId);
  return it == values_.end() ? nullptr : it->second;
}

std::string VariableStat::GetPath(int32_t fileNumber) const {
  return folder_ + "/stat_variable_" + std::to_string(index_ + 1) + "_" +
         std::to_string(fileNumber) + ".csv";
}

bool VariableStat::HoldsLot(int32_t valueId, int32_t lotId) const {
  return FindLotRecord(valueId, lotId) != nullptr;
}

const VariableLotInfo* VariableStat::FindLotRecord(int32_t valueId, int32_t lotId) const {
  const VariableStatInfo* value = GetVariableStatInfo(valueId);
  return value != nullptr ? FindAt(*value, lotId) : nullptr;
}

VariableLotInfo* VariableStat::AcquireLot(int32_t wafers, int64_t lastUpdateTime,
                                          int64_t entryTime) {
  VariableLotInfo* lot = lot_pool_.Acquire();
  lot->wafers = wafers;
  lot->last_update_time = lastUpdateTime;
  lot->entry_time = entryTime;
  return lot;
}

// ---- Lot records

void VariableStat::InsertLot(int32_t valueId, int32_t lotId, int32_t wafers,
                             int64_t lastUpdateTime, int64_t entryTime, bool startedBefore) {
  VariableStatInfo* value = GetVariableStatInfo(valueId);
  if (value == nullptr || FindAt(*value, lotId) != nullptr) return;
  MarkArrival(*NewLotAt(*value, lotId, wafers, lastUpdateTime, entryTime), wafers,
              lastUpdateTime, entryTime, startedBefore);
}

void VariableStat::SetStartedLot(int32_t valueId, int32_t lotId) {
  VariableStatInfo* value = nullptr;
  VariableLotInfo* lot = FindLot(valueId, lotId, value);
  if (lot == nullptr) return;
  // The start only marks the lot's record, with the wafers it starts with;
  // the step end counts it. A start already waiting, or a coming that
  // waits with other wafers, is counted first.
  if (lot->start_waits ||
      (lot->arrival != VariableLotInfo::COUNTED && lot->arrival_wafers != lot->wafers))
    value->CountWaiting(*lot);
  lot->start_waits = true;
  lot->arrival_wafers = lot->wafers;
}

void VariableStat::SetCompleteProcessInfo(int32_t valueId, int32_t lotId, int64_t time,
                                          int64_t queueTime, int64_t processTime,
                                          bool mainProcess) {
  VariableStatInfo* value = nullptr;
  VariableLotInfo* lot = FindLot(valueId, lotId, value);
  if (lot == nullptr) return;
  value->CountWaiting(*lot);
  if (lot->wafers > 0) value->Book(*lot, time, false);
  lot->queue_time += queueTime;
  lot->process_time += processTime;
  lot->last_update_time = time;
  if (mainProcess) value->main_process_wafers_ += lot->wafers;
}

void VariableStat::SetCompletedLot(int32_t valueId, int32_t lotId, int64_t time) {
  VariableStatInfo* value = nullptr;
  VariableLotInfo* lot = FindLot(valueId, lotId, value);
  if (lot == nullptr) return;
  AddCompletion(*value, *lot, time);
  RemoveLotAt(*value, lotId, lot);
}

void VariableStat::MoveLot(int32_t fromValueId, int32_t toValueId, int32_t lotId, int64_t time,
                           int32_t wafers, int64_t lastUpdateTime, int64_t entryTime,
                           bool startedBefore) {
  VariableStatInfo* value = nullptr;
  VariableLotInfo* lot = fromValueId != -1 ? FindLot(fromValueId, lotId, value) : nullptr;
  if (lot != nullptr) {
    AddCompletion(*value, *lot, time);
    value->CountWaiting(*lot);
    // Every move of a lot leaves one value for another: handing the place
    // over spares giving it up and taking it again, and the second lookup.
    VariableStatInfo* next = toValueId != -1 ? GetVariableStatInfo(toValueId) : nullptr;
    if (next != nullptr && (held_pool_records_ == 0 || next->lots_.Find(lotId) == nullptr)) {
      if (VariableLotInfo* moved = places_.Pass(*value, *next, lotId)) {
        MarkArrival(*moved, wafers, lastUpdateTime, entryTime, startedBefore);
        return;
      }
    }
    RemoveLotAt(*value, lotId, lot);
  }
  if (toValueId != -1)
    InsertLot(toValueId, lotId, wafers, lastUpdateTime, entryTime, startedBefore);
}

void VariableStat::SetPartialLot(int32_t valueId, int32_t lotId, int32_t keptWafers,
                                 int64_t time) {
  VariableStatInfo* value = nullptr;
  VariableLotInfo* lot = FindLot(valueId, lotId, value);
  if (lot == nullptr) return;
  const int64_t previousUpdate = lot->last_update_time;
  if (time != previousUpdate) value->Book(*lot, time, false);
  const int32_t splitOff = lot->wafers - keptWafers;
  if (splitOff > 0) {
    value->Pending()[lotId].push_back(AcquireLot(splitOff, previousUpdate, lot->entry_time));
    ++value->pending_parts_;
  }
  lot->last_update_time = time;
  lot->wafers = keptWafers;
  ++value->partial_count_;
}

VariableLotInfo* VariableStat::TakePendingPart(VariableStatInfo& value, int32_t lotId) {
  if (value.pending_parts_ == 0) return nullptr;
  VariableLotInfo* part = TakeLastSplitPart(value.Pending(), lotId);
  if (part != nullptr) --value.pending_parts_;
  return part;
}

void VariableStat::SetMergeLot(int32_t valueId, int32_t lotId, int32_t mergedWafers,
                               int64_t time) {
  VariableStatInfo* value = GetVariableStatInfo(valueId);
  if (value == nullptr) return;
  VariableLotInfo* part = TakePendingPart(*value, lotId);
  if (part == nullptr) return;
  // What the merge brings beyond the wafers the part was parked with
  // arrives now.
  const int32_t merged = mergedWafers > 0 ? mergedWafers : part->wafers;
  value->arrival_wafers_ += merged - part->wafers;
  VariableLotInfo* found = FindAt(*value, lotId);
  if (found == nullptr) {
    // The lot left meanwhile: the returning wafers go on as the lot, their
    // stay so far booked with the count they were parked with.
    value->Book(*part, time, true);
    VariableLotInfo* lot = NewLotAt(*value, lotId, merged,
                                    std::max(part->last_update_time, time), part->entry_time);
    lot->queue_time = part->queue_time;
    lot->process_time = part->process_time;
    lot_pool_.Release(part);
    return;
  }
  VariableLotInfo& lot = *found;
  value->Book(lot, time, false);
  lot.wafers += merged;
  // The returning wafers may have been here longer than the lot's own stay.
  lot.entry_time = part->entry_time;
  lot.last_update_time = time;
  ++value->merge_count_;
  lot_pool_.Release(part);
}

void VariableStat::SendSplitPart(int32_t splitValueId, int32_t valueId, int32_t lotId,
                                 int32_t mergedWafers, int64_t time) {
  if (splitValueId == valueId) {
    if (valueId != -1) SetMergeLot(valueId, lotId, mergedWafers, time);
    return;
  }
  VariableStatInfo* from = splitValueId != -1 ? GetVariableStatInfo(splitValueId) : nullptr;
  if (from == nullptr) return;
  VariableLotInfo* part = TakePendingPart(*from, lotId);
  if (part == nullptr) return;
  // The split counted the wafers as one more lot here; they leave with
  // their stay so far, as a lot taken elsewhere does.
  from->Book(*part, time, true);
  ++from->left_lots_;
  from->left_wafers_ += part->wafers;
  from->touched_ = true;
  List(*from);

  VariableStatInfo* value = valueId != -1 ? GetVariableStatInfo(valueId) : nullptr;
  if (value != nullptr) {
    const int32_t merged = mergedWafers > 0 ? mergedWafers : part->wafers;
    if (VariableLotInfo* found = FindAt(*value, lotId)) {
      // The lot is counted here already: it books its stay so far and takes
      // the wafers, which arrive.
      VariableLotInfo& lot = *found;
      value->Book(lot, time, false);
      lot.wafers += merged;
      lot.last_update_time = time;
      value->arrival_wafers_ += merged;
    } else {
      // An arrival here: its cycle time runs from now.
      MarkArrival(*NewLotAt(*value, lotId, merged, time, time), merged, time, time, false);
    }
  }
  lot_pool_.Release(part);
}

void VariableStat::SetSplitLot(int32_t valueId, int32_t childLotId, int32_t parentLotId,
                               int32_t childWafers, int64_t time) {
  VariableStatInfo* value = nullptr;
  VariableLotInfo* parent = FindLot(valueId, parentLotId, value);
  if (parent == nullptr) return;
  if (time != parent->last_update_time) value->Book(*parent, time, false);
  if (parent->wafers - childWafers > 0 && FindAt(*value, childLotId) == nullptr)
    NewLotAt(*value, childLotId, childWafers, time, parent->entry_time);
  parent->wafers -= childWafers;
  parent->last_update_time = time;
  ++value->split_wo_merge_lots_;
}

void VariableStat::RemoveLot(int32_t valueId, int32_t lotId, int64_t time) {
  VariableStatInfo* value = GetVariableStatInfo(valueId);
  if (value == nullptr) return;
  value->touched_ = true;
  List(*value);
  VariableLotInfo* lot = FindAt(*value, lotId);
  if (lot == nullptr) return;
  value->Book(*lot, time, true);
  ++value->left_lots_;
  value->left_wafers_ += lot->wafers;
  RemoveLotAt(*value, lotId, lot);
}

void VariableStat::SetScrappedLotInfo(int32_t valueId, int32_t lotId, int32_t scrappedWafers,
                                      int64_t time, bool lotEmptied) {
  // A step end with nothing scrapped writes its scrap record too.
  if (scrappedWafers <= 0) return;
  VariableStatInfo* value = nullptr;
  VariableLotInfo* lot = FindLot(valueId, lotId, value);
  if (lot == nullptr || lot->wafers <= 0) return;
  // Which of the lot's wafers went is not known, only how many: the value
  // loses no more than it holds, and all it holds once the lot has none.
  const int32_t taken = lotEmptied ? lot->wafers : std::min(scrappedWafers, lot->wafers);
  const int32_t remaining = lot->wafers - taken;
  value->Book(*lot, time, false);
  value->scrapped_wafers_ += taken;
  lot->wafers = remaining;
  lot->last_update_time = time;
  ++value->scrap_count_;
  // The value shows the scrap in its period's row even once it holds no lot.
  value->touched_ = true;
  List(*value);
  if (remaining > 0) return;
  // Nothing of the lot is left here: kept, it would count as a lot in the
  // WIP for ever.
  ++value->scrapped_lots_;
  RemoveLotAt(*value, lotId, lot);
}

void VariableStat::AddUnindexedSkip(int32_t valueId, int32_t wafers) {
  VariableStatInfo* value = GetVariableStatInfo(valueId);
  if (value == nullptr) return;
  ++value->skipped_lots_;
  value->skipped_wafers_ += wafers;
  value->touched_ = true;
  List(*value);
}

void VariableStat::CountSkips() {
  for (const int32_t id : skipped_ids_) {
    WaitingSkips& skips = skips_[static_cast<size_t>(id)];
    VariableStatInfo& value = *GetVariableStatInfo(id);
    value.skipped_lots_ += skips.lots;
    value.skipped_wafers_ += skips.wafers;
    value.touched_ = true;
    List(value);
    skips.lots = skips.wafers = 0;
  }
  skipped_ids_.clear();
}

// ---- Period end

void VariableStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                                    bool statisticsReset, int32_t periodNumber, int64_t statStart,
                                    int64_t simEnd) {
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
  const int64_t shownStart = periodStart == statStart ? periodStart : periodStart + 1;
  const int64_t shownEnd = periodEnd == simEnd ? periodEnd : periodEnd + 1;
  kpis_.clear();
  CountSkips();
  // A lot booked ahead of its arrival (a start-of-run lot arriving after
  // the run started) books nothing and keeps its arrival.
  auto close = [periodEnd](VariableStatInfo& value, VariableLotInfo& lot) {
    value.Book(lot, periodEnd, true);
    lot.last_update_time = std::max(lot.last_update_time, periodEnd);
  };
  // Every value that holds a lot writes a row: the lots found by lot id
  // are closed first, each at its value (whole seconds: the order cannot
  // show), and mark their values as holding lots.
  places_.ForEachFirstPlace([this, &close](VariableStatInfo& value, VariableLotInfo& lot) {
    value.holds_lots_ = true;
    List(value);
    value.CountWaiting(lot);
    close(value, lot);
  });
  // The rows go in ascending id, the order of values_.
  MergeFresh();
  size_t kept = 0;
  for (const Listed& entry : listed_) {
    VariableStatInfo& value = *entry.second;
    // Only records of the pool go into a value's own map.
    const bool holdsLots = value.holds_lots_ || (held_pool_records_ != 0 && !value.lots_.Empty());
    value.holds_lots_ = false;
    if (holdsLots || value.touched_ || !value.completions_.Empty()) {
      for (const auto& [lotId, lot] : value.lots_) {
        value.CountWaiting(*lot);
        close(value, *lot);
      }
      // The split-off wafers are kept apart: asked for only when some wait.
      if (value.pending_parts_ != 0) {
        for (auto& [lotId, parts] : value.Pending()) {
          for (VariableLotInfo* part : parts) close(value, *part);
        }
      }
      value.end_wip_lots_ = value.partial_count_ + value.split_wo_merge_lots_ +
                            value.arrival_lots_ + value.start_wip_lots_ - value.merge_count_ -
                            value.scrapped_lots_ - value.left_lots_ -
                            static_cast<int32_t>(value.completions_.Count());
      value.end_wip_wafers_ = value.arrival_wafers_ + value.start_wip_wafers_ -
                              value.scrapped_wafers_ - value.left_wafers_ -
                              value.completed_wafers_;
      AddRow(value, last_period_, shownStart, shownEnd);
      if (statisticsReset) value.ResetPeriod();
    }
    if (holdsLots || value.touched_ || !value.completions_.Empty()) {
      listed_[kept++] = entry;
    } else {
      value.listed_ = false;
    }
  }
  listed_.resize(kept);
  if (index_ == 3) IpcChannel::Instance().PushProductEquipmentGroupKPI(kpis_);
}

void VariableStat::MergeFresh() {
  // A backward merge within the room reserved for every value: no copy of
  // the list, no allocation.
  std::sort(fresh_.begin(), fresh_.end());
  size_t older = listed_.size();
  size_t newer = fresh_.size();
  listed_.resize(older + newer);
  for (size_t out = older + newer; newer > 0;) {
    if (older > 0 && listed_[older - 1].first > fresh_[newer - 1].first) {
      listed_[--out] = listed_[--older];
    } else {
      listed_[--out] = fresh_[--newer];
    }
  }
  fresh_.clear();
}

void VariableStat::AddRow(const VariableStatInfo& v, const StatPeriod& period, int64_t shownStart,
                          int64_t shownEnd) {
  FlowRowFigures f;
  f.period_number = period.number;
  f.period_length = period.length;
  f.shown_start = shownStart;
  f.shown_end = shownEnd;
  f.name = &v.GetName();
  f.started_lots = v.started_lots_;
  f.started_wafers = v.started_wafers_;
  f.completed_lots = static_cast<int32_t>(v.completions_.Count());
  f.completed_wafers = v.completed_wafers_;
  const SampleAggregate<int64_t> cycleTimes = v.completions_.Of(VariableStatInfo::CYCLE);
  const SampleAggregate<int64_t> queueTimes = v.completions_.Of(VariableStatInfo::QUEUE);
  const SampleAggregate<int64_t> processTimes = v.completions_.Of(VariableStatInfo::PROCESS);
  f.cycle_times = &cycleTimes;
  f.queue_times = &queueTimes;
  f.process_times = &processTimes;
  f.wip_lot_seconds = v.wip_lot_seconds_;
  f.wip_wafer_seconds = v.wip_wafer_seconds_;
  f.start_wip_lots = v.start_wip_lots_;
  f.start_wip_wafers = v.start_wip_wafers_;
  f.end_wip_lots = v.end_wip_lots_;
  f.end_wip_wafers = v.end_wip_wafers_;
  f.scrapped_lots = v.scrapped_lots_;
  f.scrapped_wafers = v.scrapped_wafers_;
  f.scrap_count = v.scrap_count_;
  f.arrival_lots = v.arrival_lots_;
  f.arrival_wafers = v.arrival_wafers_;
  f.skipped_lots = v.skipped_lots_;
  f.skipped_wafers = v.skipped_wafers_;
  f.split_wo_merge_lots = v.split_wo_merge_lots_;
  f.main_process_wafers = v.main_process_wafers_;
  // The row goes straight into the buffer; the KPI record below reads its
  // cells there before the buffer may be written out.
  StatRowCells<COLUMN_COUNT> cells(buffer_);
  FlowRowCells::Fill(f, cells);
  cells.End();

  if (index_ == 3) {
    std::string_view product;
    std::string_view group;
    if (SplitProductGroup(v.GetName(), product, group)) {
      ProductEgKpi& kpi = kpis_.emplace_back();
      kpi.stat_var_name_ = v.GetName();
      kpi.product_ = product;
      kpi.eq_group_ = group;
      kpi.period_start_time_ = FormatTimeUtc(shownStart);
      kpi.period_end_time_ = FormatTimeUtc(shownEnd);
      FlowRowCells::CopyKpiCells(cells, kpi);
    }
  }

  RowBuffered();
}

// ---- The files

void VariableStat::WriteHeader() {
  std::string line;
  for (std::string_view column : FlowRowCells::COLUMNS) {
    if (!line.empty()) line += ',';
    line += column;
  }
  BufferLine(line, false);
  if (output_on_ && append_count_ == 0) {
    StatOutputFile::WriteText(GetPath(file_number_), buffer_, false);
    buffer_.clear();
    buffered_rows_ = 0;
  }
}

void VariableStat::BufferLine(const std::string& line, bool isRow) {
  buffer_ += line;
  buffer_ += '\n';
  if (isRow)
    RowBuffered();
  else
    ++buffered_rows_;
}

void VariableStat::RowBuffered() {
  ++buffered_rows_;
  // A file's appends come by rows, a week or more of them; the buffer goes
  // out early in small parts, so that the rows land in lines still in the
  // cache and the system copies them out from there.
  if (buffered_rows_ >= APPEND_ROWS) {
    AppendToFile();
  } else if (buffer_.size() >= StatOutputFile::WRITE_BYTES) {
    WriteEarly();
  }
}

void VariableStat::AppendToFile() {
  ++append_count_;
  if (output_on_) {
    if (append_count_ % APPENDS_PER_FILE == 0) {
      ++file_number_;
      // A new file starts afresh, unless an early write has begun it.
      StatOutputFile::WriteText(GetPath(file_number_), buffer_, written_early_);
    } else if (!buffer_.empty()) {
      StatOutputFile::WriteText(GetPath(file_number_), buffer_, true);
    }
  }
  buffer_.clear();
  buffered_rows_ = 0;
  written_early_ = false;
  // The next file's header waits in the buffer for the append that opens it.
  if (output_on_ && (append_count_ + 1) % APPENDS_PER_FILE == 0) WriteHeader();
}

void VariableStat::WriteEarly() {
  if (output_on_) {
    const bool opensFile = (append_count_ + 1) % APPENDS_PER_FILE == 0;
    const int32_t target = opensFile ? file_number_ + 1 : file_number_;
    StatOutputFile::WriteText(GetPath(target), buffer_, !opensFile || written_early_);
    written_early_ = true;
  }
  // The rows stay counted: the append that closes the buffer comes when it
  // would have come without this write.
  buffer_.clear();
}
