#include "stats/RecipeStat.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "kernel/Console.h"
#include "stats/PrefetchLines.h"
#include "stats/StatRowWriter.h"
#include "stats/StatUtil.h"

namespace {

constexpr std::array<std::string_view, RecipeStat::RECIPE_COLUMN_COUNT> kRecipeColumns = {
    "PeriodNumber",    "PeriodStartTime",   "PeriodEndTime",     "RecipeName",
    "CompletedLots",   "CompletedWafers",   "TotalCycleTime",    "AvgCycleTime",
    "StdDevCycleTime", "TotalQueueTime",    "AvgQueueTime",      "StdDevQueueTime",
    "TotalProcTime",   "AvgProcTime",       "StdDevProcessTime", "AvgBatchSize",
    "StdDevBatchSize", "MaxBatchSize",      "NoOfBatchFormed",   "UPH",
    "Fab",             "ArrivalLots",       "ArrivalWafers",     "StartWIPLots",
    "StartWIPWafers",  "EndWIPLots",        "EndWIPWafers",      "AvgWIPLots",
    "AvgWIPWafers",    "WorkCenter"};

// The equipment and group files differ in their fifth column only.
constexpr std::array<std::string_view, RecipeStat::EQPT_RECIPE_COLUMN_COUNT> kEqptRecipeColumns = {
    "PeriodNumber",    "PeriodStartTime", "PeriodEndTime",     "RecipeName",
    "Equipment",       "CompletedLots",   "CompletedWafers",   "TotalCycleTime",
    "AvgCycleTime",    "StdDevCycleTime", "TotalQueueTime",    "AvgQueueTime",
    "StdDevQueueTime", "TotalProcTime",   "AvgProcTime",       "StdDevProcessTime",
    "AvgBatchSize",    "StdDevBatchSize", "MaxBatchSize",      "NoOfBatchFormed",
    "UPH",             "Fab"};
constexpr size_t kRecipeRecordNameColumn = 4;
// How many rows ahead the period end asks for a record's row state.
constexpr size_t kRecipeRowsAhead = 8;

constexpr std::string_view kRecipeTrace = "Trace Management [RecipeStat]: ";
constexpr std::string_view kRecipeUnloadTrace = "RECIPE STAT: Set Lot Complete Unlaod Time: ";

template <size_t N>
std::string JoinRecipeColumns(const std::array<std::string_view, N>& columns) {
  std::string line;
  for (std::string_view column : columns) {
    if (!line.empty()) line += ',';
    line += column;
  }
  return line;
}

// Each row is formatted in the writer's own buffer and goes to the file in
// one piece: the equipment file has a row per recipe, tool and period, the
// largest file of a run after the lot events.

// Total, mean and standard deviation of second samples, in minutes.
void AddRecipeTimeCells(StatRowWriter& row, const SampleAggregate<int64_t>& samples) {
  row.Fixed2(static_cast<double>(samples.Total()) / 60.0);
  row.Fixed2(samples.Mean() / 60.0);
  row.Fixed2(samples.StdDev() / 60.0);
}

// Batch sizes, then the wafers an hour (hourUnit: seconds of the mean
// interval time taken as an hour) of a full lot per interval, times the
// largest batch.
void AddRecipeBatchAndUphCells(StatRowWriter& row, const SampleAggregate<int32_t>& batchSizes,
                               const SampleAggregate<int64_t>& intervalTimes, double hourUnit) {
  if (batchSizes.Empty()) {
    // Nearly every tool forms no batch: its mean, spread, largest and count
    // always read the same.
    row.Text(std::string_view("0.00,0.00,0,0"));
  } else {
    row.Fixed2(batchSizes.Mean());
    row.Fixed2(batchSizes.StdDev());
    row.Int(batchSizes.Max());
    row.Int(batchSizes.Count());
  }
  const double hours = intervalTimes.Mean() / hourUnit;
  const double lotsPerInterval = batchSizes.Max() >= 1 ? batchSizes.Max() : 1.0;
  const double wafers = RecipeEqptStatInfo::FULL_LOT_WAFERS * lotsPerInterval;
  row.Fixed2(hours > 0.0 ? wafers / hours : 0.0);
}

// How many waiting completions ahead the records are asked for.
constexpr size_t kCompletionsAhead = 8;

// A kept row text, all its lines.
void PrefetchText(const std::string& text) { PrefetchLines(text.data(), text.size() + 1); }

}  // namespace

RecipeStat::RecipeStat(const std::string& outputFolder)
    : eqpt_recipe_file_(outputFolder, "stat_eqpt_recipe.csv", ROWS_BUFFERED + 1),
      eqptgroup_recipe_file_(outputFolder, "stat_eqptgroup_recipe.csv", ROWS_BUFFERED + 1),
      recipe_file_(outputFolder, "stat_recipe.csv", ROWS_BUFFERED + 1) {
  pending_.reserve(PENDING_COMPLETIONS);
}

std::vector<RecipeStat::RecipeEntry>::iterator RecipeStat::RecipePlace(int32_t recipeId) {
  return std::lower_bound(recipes_.begin(), recipes_.end(), recipeId,
                          [](const RecipeEntry& e, int32_t id) { return e.id < id; });
}

RecipeStatInfo* RecipeStat::FindUnindexedRecipe(int32_t recipeId) {
  const auto it = RecipePlace(recipeId);
  return it == recipes_.end() || it->id != recipeId ? nullptr : it->recipe;
}

const RecipeStatInfo* RecipeStat::GetRecipeStatInfo(int32_t recipeId) const {
  AddPendingCompletions();
  return const_cast<RecipeStat*>(this)->FindRecipe(recipeId);
}

bool RecipeStat::HoldsLot(int32_t recipeId, int32_t lotId) const {
  const RecipeStatInfo* recipe = GetRecipeStatInfo(recipeId);
  if (recipe == nullptr) return false;
  for (const RecipeFabStatInfo* fab : recipe->Fabs()) {
    if (lot_places_.Find(*fab, lotId) != nullptr) return true;
  }
  return false;
}

RecipeStatInfo& RecipeStat::CreateRecipe(int32_t recipeId, int32_t fabId,
                                         const std::string& recipeName) {
  RecipeStatInfo& made = recipe_records_.Add();
  made.name_ = recipeName;
  made.FabFigures(fabId);
  recipes_.insert(RecipePlace(recipeId), RecipeEntry{recipeId, &made});
  recipes_by_id_.Set(recipeId, &made);
  return made;
}

void RecipeStat::EqptRecipeIndex::Note(int32_t recipeId, int32_t eqptId, int32_t fabId,
                                       int32_t groupId, RecipeEqptStatInfo* record) {
  const uint64_t key = KeyOf(recipeId, eqptId, fabId);
  if (key == 0) return;
  if ((size_ + 1) * 2 > slots_.size()) {
    std::vector<Slot> old(slots_.empty() ? 1024 : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.key == 0) continue;
      size_t at = Home(slot.key & kIdBits);
      while (slots_[at].key != 0) at = Next(at);
      slots_[at] = slot;
    }
  }
  size_t at = Home(key);
  while (slots_[at].key != 0 && (slots_[at].key & kIdBits) != key) at = Next(at);
  if (slots_[at].key == 0) ++size_;
  slots_[at] = Slot{GroupBitsOf(groupId) << kGroupShift | key, record};
}

// ---- The entry pool

RecipeLotEntry* RecipeStat::AcquireLotEntry() {
  RecipeLotEntry* entry;
  if (free_entries_.empty()) {
    entry = &entries_.emplace_back();
  } else {
    entry = free_entries_.back();
    free_entries_.pop_back();
  }
  entry->in_use = true;
  ++entries_in_use_;
  return entry;
}

void RecipeStat::ReleaseLotEntry(RecipeLotEntry* entry) {
  if (entry == nullptr) return;
  const bool inUse = entry->in_use;
  *entry = RecipeLotEntry{};
  if (!inUse) {
    // It may already wait on the free stack: stacking (or freeing) it again
    // would hand one entry to two lots.
    consoleWrite("reset: " + std::to_string(GetEntriesInUse()) + "\n");
    return;
  }
  --entries_in_use_;
  free_entries_.push_back(entry);
}

// ---- Lot events

void RecipeStat::InsertLot(int32_t recipeId, int32_t fabId, const std::string& recipeName,
                           const std::string& fabName, const std::string& workCenterName,
                           int32_t lotId, int64_t arrival, int32_t waferQty, bool beforeStart) {
  bool created = false;
  RecipeStatInfo& recipe = FindOrCreateRecipe(recipeId, fabId, recipeName, fabName, &created);
  if (created) recipe.work_center_ = workCenterName;
  RecipeFabStatInfo& fab = recipe.FabFigures(fabId);
  if (lot_places_.Find(fab, lotId) != nullptr) return;  // counted once per stay
  // Kept in the lot's place when that is free, else an entry of the pool.
  RecipeLotEntry* entry = lot_places_.Claim(fab, lotId);
  if (entry == nullptr) {
    entry = AcquireLotEntry();
    lot_places_.Put(fab, lotId, entry);
  }
  entry->clock_start = arrival;
  entry->wafers = waferQty;
  if (beforeStart) {
    ++fab.start_wip_lots_;
    fab.start_wip_wafers_ += waferQty;
  } else {
    ++fab.arrival_lots_;
    fab.arrival_wafers_ += waferQty;
  }
}

void RecipeStat::StartRecord(int32_t recipeId, int32_t eqptId, int32_t eqptGroupId,
                             int32_t fabId, const std::string& recipeName,
                             const std::string& eqptName, const std::string& eqptGroupName,
                             const std::string& fabName, int32_t batchId) {
  bool created = false;
  RecipeStatInfo& recipe = FindOrCreateRecipe(recipeId, fabId, recipeName, fabName, &created);
  recipe.GroupRecord(eqptGroupId, fabId, eqptGroupName, fabName);
  RecipeEqptStatInfo* record = eqpt_record_index_.Find(recipeId, eqptId, fabId);
  if (record == nullptr) {
    const size_t records = recipe.EqptRecords().size();
    record = &recipe.EqptRecord(eqptId, fabId, eqptName, fabName);
    if (recipe.EqptRecords().size() != records) period_records_stale_ = true;
  }
  eqpt_record_index_.Note(recipeId, eqptId, fabId, eqptGroupId, record);
  if (batchId != -1) {
    if (int32_t* started = recipe.batch_starts_.Find(batchId))
      ++*started;
    else
      recipe.batch_starts_.Put(batchId, 1);
  }
}

void RecipeStat::SetLotCompleteUnloadTime(int32_t recipeId, int32_t eqptId, int32_t eqptGroupId,
                                          int32_t batchId, int32_t fabId, int64_t queueTime,
                                          int64_t processTime, int64_t stepCycleTime,
                                          int64_t intervalTime, int32_t waferQty, int32_t lotId,
                                          int64_t time) {
  RecipeStatInfo* recipe = FindRecipe(recipeId);
  if (recipe == nullptr) [[unlikely]] {
    consoleWrite(std::string(kRecipeUnloadTrace) + "Recipe id cannot be found: " +
                 std::to_string(recipeId) + "\n");
    return;
  }
  RecipeEqptStatInfo* record = eqpt_record_index_.Find(recipeId, eqptId, fabId);
  if (record == nullptr) record = recipe->FindEqpt(eqptId, fabId);
  RecipeEqptStatInfo* group = recipe->FindGroup(eqptGroupId);

  // The first lot of a batch to unload samples the batch's size.
  int32_t batchSize = 0;
  if (batchId != -1) {
    if (const int32_t* started = recipe->batch_starts_.Find(batchId)) {
      batchSize = *started;
      recipe->batch_starts_.Erase(batchId);
    }
  }

  RecipeFabStatInfo& fab = recipe->FabFigures(fabId);
  if (RecipeLotEntry* entry = lot_places_.Find(fab, lotId)) {
    fab.Book(*entry, time);
    if (waferQty > 0 && waferQty != entry->wafers) [[unlikely]]
      fab.arrival_wafers_ += waferQty - entry->wafers;
    if (!lot_places_.Erase(fab, lotId)) ReleaseLotEntry(entry);
  }

  if (record != nullptr || group != nullptr) {
    pending_.push_back(PendingCompletion{record, group, queueTime, processTime, stepCycleTime,
                                         intervalTime, waferQty, batchSize});
    if (pending_.size() == PENDING_COMPLETIONS) AddPendingCompletions();
  }
  if (record == nullptr || group == nullptr) [[unlikely]]
    ReportUnloadMisses(*recipe, record != nullptr, eqptId, group != nullptr, eqptGroupId);
}

void RecipeStat::ReportUnloadMisses(const RecipeStatInfo& recipe, bool eqptFound, int32_t eqptId,
                                    bool groupFound, int32_t eqptGroupId) {
  if (!eqptFound) {
    if (!recipe.HasEqpt(eqptId)) {
      consoleWrite(std::string(kRecipeUnloadTrace) + "Eqpt ID cannot be found: " +
                   std::to_string(eqptId) + "\n");
    } else {
      consoleWrite(std::string(kRecipeUnloadTrace) +
                   "Fab ID cannot be found: " + std::to_string(eqptId) + "\n");
    }
  }
  if (!groupFound) {
    consoleWrite(std::string(kRecipeUnloadTrace) + "Eqpt Group Id cannot be found: " +
                 std::to_string(eqptGroupId) + "\n");
  }
}

void RecipeStat::AddPendingCompletions() const {
  const size_t count = pending_.size();
  // The line of figures nearly every completion writes, the record's first.
  auto ask = [this](size_t i) {
    PrefetchLines(pending_[i].record, 1);
    PrefetchLines(pending_[i].group, 1);
  };
  for (size_t i = 0; i < kCompletionsAhead && i < count; ++i) ask(i);
  for (size_t i = 0; i < count; ++i) {
    if (i + kCompletionsAhead < count) ask(i + kCompletionsAhead);
    const PendingCompletion& c = pending_[i];
    if (c.record != nullptr) {
      c.record->AddCompletion(c.wafers, c.queue_time, c.process_time, c.cycle_time,
                              c.interval_time, c.batch_size);
    }
    if (c.group != nullptr) {
      c.group->AddCompletion(c.wafers, c.queue_time, c.process_time, c.cycle_time,
                             c.interval_time, c.batch_size);
    }
  }
  pending_.clear();
}

void RecipeStat::RemoveAltLotInfo(int32_t recipeId, int32_t fabId, int32_t lotId, int64_t time) {
  RecipeStatInfo* recipe = FindRecipe(recipeId);
  if (recipe == nullptr) {
    consoleWrite(std::string(kRecipeTrace) +
                 "RecipeID cannot be found: " + std::to_string(recipeId) +
                 " lotid: " + std::to_string(lotId) + " Time: " + TimeToString(time) + "\n");
    return;
  }
  RecipeFabStatInfo& fab = recipe->FabFigures(fabId);
  RecipeLotEntry* entry = lot_places_.Find(fab, lotId);
  if (entry == nullptr) {
    consoleWrite(std::string(kRecipeTrace) + "Remove Alt Lot Info : Lot id cannot be found: " +
                 std::to_string(lotId) + "\n");
    return;
  }
  fab.Book(*entry, time);
  ++fab.withdrawn_lots_;
  fab.withdrawn_wafers_ += entry->wafers;
  if (!lot_places_.Erase(fab, lotId)) ReleaseLotEntry(entry);
}

void RecipeStat::UpdateSplitLotInfo(int32_t recipeId, int32_t fabId, int32_t lotId,
                                    int32_t keptQty, int64_t time) {
  RecipeStatInfo* recipe = FindRecipe(recipeId);
  if (recipe == nullptr) {
    consoleWrite(std::string(kRecipeTrace) + "Update Split Lot Info : Recipe id cannot be found: " +
                 std::to_string(recipeId) + "\n");
    return;
  }
  RecipeFabStatInfo& fab = recipe->FabFigures(fabId);
  RecipeLotEntry* found = lot_places_.Find(fab, lotId);
  if (found == nullptr) return;
  RecipeLotEntry& entry = *found;
  fab.Book(entry, time);  // with the wafers it had until now
  const int32_t splitOff = entry.wafers - keptQty;
  if (splitOff <= 0) {
    consoleWrite(std::string(kRecipeTrace) +
                 "Update Split Lot Info : Split quantity is larger than original lot size: " +
                 std::to_string(lotId) + "\n");
    return;
  }
  RecipeLotEntry* part = AcquireLotEntry();
  part->clock_start = time;
  part->wafers = splitOff;
  RecipeLotEntry** newest = fab.split_parts_.Find(lotId);
  part->older_part = newest != nullptr ? *newest : nullptr;
  fab.split_parts_.Put(lotId, part);
  ++fab.split_count_;
  entry.wafers = keptQty;
}

void RecipeStat::SplitOffWafers(int32_t recipeId, int32_t fabId, int32_t lotId, int32_t wafers,
                                int64_t time, bool beforeStart) {
  RecipeStatInfo* recipe = FindRecipe(recipeId);
  if (recipe == nullptr) return;
  RecipeFabStatInfo* fab = recipe->FindFab(fabId);
  if (fab == nullptr) return;
  RecipeLotEntry* entry = lot_places_.Find(*fab, lotId);
  if (entry == nullptr || wafers <= 0 || wafers > entry->wafers) return;
  fab->Book(*entry, time);  // with the wafers it had until now
  entry->wafers -= wafers;
  if (beforeStart)
    fab->start_wip_wafers_ -= wafers;
  else
    fab->arrival_wafers_ -= wafers;
}

RecipeLotEntry* RecipeStat::TakeSplitPart(RecipeFabStatInfo& fab, int32_t lotId, int64_t time) {
  RecipeLotEntry** newest = fab.split_parts_.Find(lotId);
  if (newest == nullptr) return nullptr;
  RecipeLotEntry* part = *newest;  // the newest comes back first
  if (part->older_part != nullptr)
    *newest = part->older_part;
  else
    fab.split_parts_.Erase(lotId);
  part->older_part = nullptr;
  fab.Book(*part, time);
  return part;
}

void RecipeStat::UpdateTriggerParentLotInfo(int32_t recipeId, int32_t fabId, int32_t lotId,
                                            int32_t mergedWafers, int64_t time) {
  RecipeStatInfo* recipe = FindRecipe(recipeId);
  if (recipe == nullptr) {
    consoleWrite(std::string(kRecipeTrace) +
                 "UpdateTriggerParentLotInfo: Recipe id cannot be found: " +
                 std::to_string(recipeId) + "\n");
    return;
  }
  RecipeFabStatInfo& fab = recipe->FabFigures(fabId);
  RecipeLotEntry* part = TakeSplitPart(fab, lotId, time);
  if (part == nullptr) return;
  // The part booked its time with the wafers it was parked with; what the
  // merge brings beyond them arrives now.
  const int32_t merged = mergedWafers > 0 ? mergedWafers : part->wafers;
  fab.arrival_wafers_ += merged - part->wafers;
  if (RecipeLotEntry* found = lot_places_.Find(fab, lotId)) {
    // The lot books its own time before it takes the wafers back.
    RecipeLotEntry& entry = *found;
    fab.Book(entry, time);
    entry.wafers += merged;
    ReleaseLotEntry(part);
  } else {
    part->wafers = merged;
    lot_places_.Put(fab, lotId, part);
  }
}

void RecipeStat::SendSplitPart(int32_t splitRecipeId, int32_t splitFabId, int32_t recipeId,
                               int32_t fabId, const std::string& recipeName,
                               const std::string& fabName, const std::string& workCenterName,
                               int32_t lotId, int32_t mergedWafers, int64_t time) {
  if (splitRecipeId == recipeId && splitFabId == fabId) {
    UpdateTriggerParentLotInfo(recipeId, fabId, lotId, mergedWafers, time);
    return;
  }
  RecipeStatInfo* parked = FindRecipe(splitRecipeId);
  if (parked == nullptr) {
    consoleWrite(std::string(kRecipeTrace) +
                 "UpdateTriggerParentLotInfo: Recipe id cannot be found: " +
                 std::to_string(splitRecipeId) + "\n");
    return;
  }
  RecipeFabStatInfo& from = parked->FabFigures(splitFabId);
  RecipeLotEntry* part = TakeSplitPart(from, lotId, time);
  if (part == nullptr) return;
  // The split counted the part as one more lot here; it leaves as a lot
  // taken elsewhere does.
  ++from.withdrawn_lots_;
  from.withdrawn_wafers_ += part->wafers;

  bool created = false;
  RecipeStatInfo& recipe = FindOrCreateRecipe(recipeId, fabId, recipeName, fabName, &created);
  if (created) recipe.work_center_ = workCenterName;
  RecipeFabStatInfo& to = recipe.FabFigures(fabId);
  const int32_t merged = mergedWafers > 0 ? mergedWafers : part->wafers;
  to.arrival_wafers_ += merged;
  if (RecipeLotEntry* found = lot_places_.Find(to, lotId)) {
    // The lot is counted here already: it books its own time and takes the
    // wafers.
    RecipeLotEntry& entry = *found;
    to.Book(entry, time);
    entry.wafers += merged;
    ReleaseLotEntry(part);
  } else {
    // An arrival: kept in the lot's place when that is free.
    ++to.arrival_lots_;
    if (RecipeLotEntry* entry = lot_places_.Claim(to, lotId)) {
      entry->clock_start = time;
      entry->wafers = merged;
      ReleaseLotEntry(part);
    } else {
      part->wafers = merged;
      lot_places_.Put(to, lotId, part);
    }
  }
}

// ---- Period end and the files

void RecipeStat::WriteRecipeHeader() {
  recipe_file_.WriteHeader(JoinRecipeColumns(kRecipeColumns), true);
}

void RecipeStat::WriteEqptRecipeHeader() {
  eqpt_recipe_file_.WriteHeader(JoinRecipeColumns(kEqptRecipeColumns), true);
}

void RecipeStat::WriteEqptGroupRecipeHeader() {
  std::array<std::string_view, EQPT_RECIPE_COLUMN_COUNT> columns = kEqptRecipeColumns;
  columns[kRecipeRecordNameColumn] = "EquipmentGroup";
  eqptgroup_recipe_file_.WriteHeader(JoinRecipeColumns(columns), true);
}

void RecipeStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                                  bool statisticsReset, int32_t periodNumber, int64_t statStart,
                                  int64_t simEnd) {
  AddPendingCompletions();
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
  shown_start_ = TimeToString(periodStart == statStart ? periodStart : periodStart + 1);
  shown_end_ = TimeToString(periodEnd == simEnd ? periodEnd : periodEnd + 1);
  // Every row starts with the same three cells; the recipe's name follows.
  char digits[24];
  row_prefix_.assign(digits, std::to_chars(digits, digits + sizeof digits,
                                           static_cast<int64_t>(periodNumber)).ptr);
  row_prefix_ += ',';
  row_prefix_ += shown_start_;
  row_prefix_ += ',';
  row_prefix_ += shown_end_;
  row_prefix_ += ',';
  const size_t periodCells = row_prefix_.size();

  // Every fab that holds a lot writes a row and books its lots up to the
  // period end: the lots found by lot id are booked here at once, each at
  // its fab, the rest with their fab (whole seconds: the order cannot show).
  lot_places_.ForEachFirstPlace(
      [periodEnd](RecipeFabStatInfo& fab, RecipeLotEntry& entry) { fab.Book(entry, periodEnd); });

  // The equipment rows first, every recipe's in one run: the rows ahead are
  // asked for across the ends of recipes, where a recipe's first rows would
  // otherwise find their records cold. The other two files follow recipe by
  // recipe; each file's rows keep their order.
  WriteEqptRecipeRows(periodCells, statisticsReset);

  // The recipes' fab figures and group records were last read a day
  // before: the lines of a recipe that point at them are asked for four
  // recipes ahead, the lists they point into two ahead, and the figures
  // and records themselves at the recipe before.
  const size_t recipeCount = recipes_.size();
  for (size_t k = 0; k < recipeCount; ++k) {
    if (k + 4 < recipeCount) {
      const RecipeStatInfo& ahead = *recipes_[k + 4].recipe;
      PrefetchLine(&ahead.Fabs());
      PrefetchLine(&ahead.GroupRecords());
    }
    if (k + 2 < recipeCount) {
      const RecipeStatInfo& ahead = *recipes_[k + 2].recipe;
      PrefetchLines(ahead.Fabs().data(), 1);
      PrefetchLines(ahead.GroupRecords().data(), 1);
    }
    if (k + 1 < recipeCount) {
      const RecipeStatInfo& ahead = *recipes_[k + 1].recipe;
      for (const RecipeFabStatInfo* fab : ahead.Fabs()) PrefetchLine(fab);
      for (const auto& group : ahead.GroupRecords()) PrefetchObject(group.get());
    }
    RecipeStatInfo& recipe = *recipes_[k].recipe;
    row_prefix_.resize(periodCells);
    row_prefix_ += recipe.name_;
    fab_samples_.clear();
    for (const RecipeFabStatInfo* fab : recipe.Fabs()) {
      if (fab->named_) fab_samples_.emplace_back().fab_id = fab->fab_id_;
    }

    // The group records hold the recipe's completions: without the reset
    // they hold the whole run's, so the fab figures are set from them, never
    // added to.
    for (RecipeFabStatInfo* fab : recipe.Fabs()) fab->completed_lots_ = fab->completed_wafers_ = 0;
    for (const auto& record : recipe.GroupRecords()) {
      RecipeEqptStatInfo& group = *record;
      RecipeFabStatInfo& fab = recipe.FabFigures(group.fab_id_);
      fab.completed_lots_ += group.completed_lots_;
      fab.completed_wafers_ += group.completed_wafers_;
      for (FabSamples& samples : fab_samples_) {
        if (samples.fab_id != group.fab_id_) continue;
        samples.cycle_times.Merge(group.CycleTimes());
        samples.process_times.Merge(group.ProcessTimes());
        samples.queue_times.Merge(group.QueueTimes());
        samples.interval_times.Merge(group.IntervalTimes());
        samples.batch_sizes.Merge(group.BatchSizes());
      }
      ProcessEqptRecipe(group, true);
      if (statisticsReset) group.Reset();
    }

    for (const FabSamples& samples : fab_samples_) {
      RecipeFabStatInfo* fab = recipe.FindFab(samples.fab_id);
      if (fab == nullptr) continue;
      AddPeriodEndTime(recipe, *fab, periodEnd);
      AddRecipeRowOf(recipe, *fab, samples);
    }
    if (statisticsReset) ResetFabStat(recipe);
  }
  eqpt_recipe_file_.Flush();
  recipe_file_.Flush();
  eqptgroup_recipe_file_.Flush();
}

void RecipeStat::WriteEqptRecipeRows(size_t periodCells, bool statisticsReset) {
  if (!eqpt_recipe_file_.IsOutputOn()) {
    // No row to write: only the reset reads the records.
    if (!statisticsReset) return;
    for (const RecipeEntry& entry : recipes_) {
      for (const auto& record : entry.recipe->EqptRecords()) record->Reset();
    }
    return;
  }
  // Every record in row order, and where each recipe's rows end.
  if (period_records_stale_) {
    period_records_stale_ = false;
    period_records_.clear();
    period_recipes_.clear();
    for (const RecipeEntry& entry : recipes_) {
      const auto& records = entry.recipe->EqptRecords();
      if (records.empty()) continue;
      for (const auto& record : records) period_records_.push_back(record.get());
      period_recipes_.push_back({entry.recipe, period_records_.size()});
    }
  }

  // The records lie apart in the heap. A row of an idle tool is little
  // more than reading its kept text, the row of a tool that finished lots
  // reads its figures and names: ask for the coming records' row state (the
  // count on the first line, the text's on the third) well ahead, then,
  // once it is known, for their whole record or their kept text.
  const size_t rows = period_records_.size();
  size_t recipeEnd = 0;
  size_t nextRecipe = 0;
  for (size_t i = 0; i < rows; ++i) {
    if (i == recipeEnd) {
      const RecipeStatInfo& recipe = *period_recipes_[nextRecipe].recipe;
      recipeEnd = period_recipes_[nextRecipe].rows_end;
      ++nextRecipe;
      if (nextRecipe < period_recipes_.size())
        PrefetchObject(&period_recipes_[nextRecipe].recipe->name_);
      row_prefix_.resize(periodCells);
      row_prefix_ += recipe.name_;
    }
    if (i + 2 * kRecipeRowsAhead < rows) {
      const RecipeEqptStatInfo* ahead = period_records_[i + 2 * kRecipeRowsAhead];
      PrefetchLine(&ahead->completed_lots_);
      PrefetchLine(&ahead->row_tail_lots_);
    }
    if (i + kRecipeRowsAhead < rows) {
      const RecipeEqptStatInfo* ahead = period_records_[i + kRecipeRowsAhead];
      if (ahead->RowTailCurrent())
        PrefetchText(ahead->row_tail_);
      else
        PrefetchObject(ahead);
    }
    RecipeEqptStatInfo& record = *period_records_[i];
    ProcessEqptRecipe(record, false);
    if (statisticsReset) record.Reset();
  }
}

void RecipeStat::AddPeriodEndTime(const RecipeStatInfo& recipe, RecipeFabStatInfo& fab,
                                  int64_t periodEnd) {
  fab.BookAll(periodEnd);
  fab.end_wip_lots_ = fab.start_wip_lots_ + fab.arrival_lots_ + fab.split_count_ -
                      fab.withdrawn_lots_ - fab.completed_lots_;
  if (fab.end_wip_lots_ < 0) {
    fab.end_wip_lots_ = 0;
    consoleWrite(std::string(kRecipeTrace) + "AddPeriodEndTime : End WIP Lot is less than 0: " +
                 recipe.name_ + " + " + fab.name_ + "\n");
  }
  fab.end_wip_wafers_ = fab.start_wip_wafers_ + fab.arrival_wafers_ - fab.withdrawn_wafers_ -
                        fab.completed_wafers_;
  if (fab.end_wip_wafers_ < 0) {
    fab.end_wip_wafers_ = 0;
    consoleWrite(std::string(kRecipeTrace) + "AddPeriodEndTime : End WIP Wafer is less than 0: " +
                 recipe.name_ + " + " + fab.name_ + "\n");
  }
}

void RecipeStat::ResetFabStat(RecipeStatInfo& recipe) {
  for (RecipeFabStatInfo* fabPtr : recipe.Fabs()) {
    RecipeFabStatInfo& fab = *fabPtr;
    fab.start_wip_lots_ = fab.end_wip_lots_;
    fab.start_wip_wafers_ = fab.end_wip_wafers_;
    fab.end_wip_lots_ = fab.end_wip_wafers_ = 0;
    fab.arrival_lots_ = fab.arrival_wafers_ = 0;
    fab.withdrawn_lots_ = fab.withdrawn_wafers_ = 0;
    fab.completed_lots_ = fab.completed_wafers_ = 0;
    fab.split_count_ = 0;
    fab.lot_seconds_ = fab.wafer_seconds_ = 0;
  }
}

void RecipeStat::ProcessEqptRecipe(RecipeEqptStatInfo& record, bool groupFile) {
  StatOutputFile& file = groupFile ? eqptgroup_recipe_file_ : eqpt_recipe_file_;
  if (!file.IsOutputOn()) return;
  // A kept row goes to the file's buffer as it is.
  if (record.RowTailCurrent()) {
    file.AddCell(row_prefix_);
    file.AddCell(record.row_tail_);
    file.EndRow();
    return;
  }
  StatRowWriter row(file);
  row.Text(row_prefix_);
  // The cells go on from past the comma the next one starts with.
  const size_t tailStart = row.Held().size() + 1;
  row.Text(record.name_);
  row.Int(record.completed_lots_);
  row.Int(record.completed_wafers_);
  AddRecipeTimeCells(row, record.CycleTimes());
  AddRecipeTimeCells(row, record.QueueTimes());
  AddRecipeTimeCells(row, record.ProcessTimes());
  // The group file has always read its interval times a minute as an hour.
  AddRecipeBatchAndUphCells(row, record.BatchSizes(), record.IntervalTimes(),
                            groupFile ? 60.0 : 3600.0);
  row.Text(record.fab_name_);
  // A row too long for the writer's buffer is formatted afresh next time.
  if (row.Whole()) record.KeepRowTail(row.Held().substr(tailStart));
  row.End();
}

void RecipeStat::AddRecipeRowOf(const RecipeStatInfo& recipe, const RecipeFabStatInfo& fab,
                                const FabSamples& samples) {
  StatOutputFile& file = recipe_file_;
  if (!file.IsOutputOn()) return;
  const double length = static_cast<double>(last_period_.length);
  auto perSecond = [length](int64_t total) {
    return length > 0.0 ? static_cast<double>(total) / length : 0.0;
  };
  StatRowWriter row(file);
  row.Text(row_prefix_);
  row.Int(fab.completed_lots_);
  row.Int(fab.completed_wafers_);
  AddRecipeTimeCells(row, samples.cycle_times);
  AddRecipeTimeCells(row, samples.queue_times);
  AddRecipeTimeCells(row, samples.process_times);
  AddRecipeBatchAndUphCells(row, samples.batch_sizes, samples.interval_times, 3600.0);
  row.Text(fab.name_);
  for (int64_t value : {fab.arrival_lots_, fab.arrival_wafers_, fab.start_wip_lots_,
                        fab.start_wip_wafers_, fab.end_wip_lots_, fab.end_wip_wafers_})
    row.Int(value);
  row.Fixed2(perSecond(fab.lot_seconds_));
  row.Fixed2(perSecond(fab.wafer_seconds_));
  row.Text(recipe.work_center_);
  row.End();
}
