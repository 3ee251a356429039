#pragma once
// Recipe statistics: per recipe and fab (WIP, arrivals, withdrawals,
// splits, time-weighted WIP, completions), per recipe, equipment and fab, and
// per recipe and equipment group (completions with their queue, process,
// cycle and interval times and batch sizes). Each period end writes
// "stat_recipe.csv", "stat_eqpt_recipe.csv" and "stat_eqptgroup_recipe.csv",
// each under its own switch; a switched-off file's rows are still built and
// then dropped, and its records still reset.
//
// A lot is in a recipe's WIP from its arrival under the recipe until its
// unload completes there or another alternative takes it. Wafers split off
// a lot wait as split parts until they rejoin it.
//
// Statistics thread during the run; simulation thread while the model is
// built and in the end report. No lock. Once the entry pool and the lot
// tables are warm, no lot event allocates; names arrive from the caller and
// are copied only when a record is made. A lot's entry lives in its lot place
// (or, for a lot in WIP at a second fab at once, comes from the pool and goes
// back to it) until its stay under the recipe ends.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "stats/IdIndex.h"
#include "stats/LotPlaceTable.h"
#include "stats/PrefetchLines.h"
#include "stats/RecipeStatInfo.h"
#include "stats/SampleAggregate.h"
#include "stats/SlabList.h"
#include "stats/StatOutputFile.h"
#include "stats/StatPeriod.h"

class RecipeStat {
 public:
  // Column counts of the three files.
  static constexpr size_t RECIPE_COLUMN_COUNT = 30;
  static constexpr size_t EQPT_RECIPE_COLUMN_COUNT = 22;
  // A buffer is written out once it holds more rows than this; the header
  // counts as a row of the first buffer.
  static constexpr int32_t ROWS_BUFFERED = 5000;

  explicit RecipeStat(const std::string& outputFolder);
  RecipeStat(const RecipeStat&) = delete;
  RecipeStat& operator=(const RecipeStat&) = delete;

  // Each header (truncating its file) is written only while its switch is on.
  void SetRecipeOutput(bool on) { recipe_file_.SetOutput(on); }
  void SetEqptRecipeOutput(bool on) { eqpt_recipe_file_.SetOutput(on); }
  void SetEqptGroupRecipeOutput(bool on) { eqptgroup_recipe_file_.SetOutput(on); }
  bool IsRecipeOutputOn() const { return recipe_file_.IsOutputOn(); }
  bool IsEqptRecipeOutputOn() const { return eqpt_recipe_file_.IsOutputOn(); }
  bool IsEqptGroupRecipeOutputOn() const { return eqptgroup_recipe_file_.IsOutputOn(); }
  void WriteRecipeHeader();
  void WriteEqptRecipeHeader();
  void WriteEqptGroupRecipeHeader();

  // One row, its cells already joined by ","; it may write the buffer out.
  void AddRecipeRow(std::string_view cells) { recipe_file_.AppendRow(cells); }
  void AddEqptRecipeRow(std::string_view cells) { eqpt_recipe_file_.AppendRow(cells); }
  void AddEqptGroupRecipeRow(std::string_view cells) { eqptgroup_recipe_file_.AppendRow(cells); }

  // statStart and simEnd decide the shown period bounds: a period that
  // starts at the statistics start shows it unchanged, a later one its start
  // plus a second; likewise the end against the end of the run.
  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber, int64_t statStart,
                        int64_t simEnd);

  // ---- Lot events. Names are looked up by the caller (empty for an id
  // without one) and copied only into a new record. Each event's Prefetch
  // asks the cache for what the event reads first, for a caller with other
  // work to do before it; a hint only.
  // InsertLot: the recipe's first line and the lot's place.
  void PrefetchArrival(int32_t recipeId, int32_t lotId) const {
    PrefetchRecipe(recipeId);
    lot_places_.Prefetch(lotId);
  }
  // The recipe's first line alone, for a caller some records ahead.
  void PrefetchRecipe(int32_t recipeId) const {
    if (IdIndex<RecipeStatInfo>::Indexable(recipeId))
      PrefetchLines(recipes_by_id_.Find(recipeId), 1);
  }
  // lotId: the root lot; arrival: the record time raised to the statistics
  // start; beforeStart: the record came before the statistics start.
  void InsertLot(int32_t recipeId, int32_t fabId, const std::string& recipeName,
                 const std::string& fabName, const std::string& workCenterName, int32_t lotId,
                 int64_t arrival, int32_t waferQty, bool beforeStart);
  // SetStartProcessInfo: the index slot.
  void PrefetchStart(int32_t recipeId, int32_t eqptId, int32_t fabId) const {
    PrefetchLines(eqpt_record_index_.HomeOf(recipeId, eqptId, fabId), 1);
  }
  void SetStartProcessInfo(int32_t recipeId, int32_t eqptId, int32_t eqptGroupId, int32_t fabId,
                           const std::string& recipeName, const std::string& eqptName,
                           const std::string& eqptGroupName, const std::string& fabName,
                           int32_t batchId) {
    // Nearly every start is of a record started before under the same
    // group, and only a batch's start counts anything: the others read the
    // index slot alone, inline, and not the recipe.
    if (batchId == -1 && eqpt_record_index_.StartedUnder(recipeId, eqptId, fabId, eqptGroupId))
        [[likely]]
      return;
    StartRecord(recipeId, eqptId, eqptGroupId, fabId, recipeName, eqptName, eqptGroupName,
                fabName, batchId);
  }
  // SetLotCompleteUnloadTime: the recipe's first line and the index slot.
  void PrefetchUnload(int32_t recipeId, int32_t eqptId, int32_t fabId) const {
    if (IdIndex<RecipeStatInfo>::Indexable(recipeId))
      PrefetchLines(recipes_by_id_.Find(recipeId), 1);
    PrefetchLines(eqpt_record_index_.HomeOf(recipeId, eqptId, fabId), 1);
  }
  // The lot's place, which SetLotCompleteUnloadTime reads after the
  // recipe: for a caller well ahead of the unload's end.
  void PrefetchLotPlace(int32_t lotId) const { lot_places_.Prefetch(lotId); }
  // waferQty: what the unload names, which the completion counts. A lot
  // whose wafers changed since it came (a split at a sampled step gives it
  // back the wafers the sample left out; a sampled merge step runs fewer
  // than the merge sent on) leaves with these: the difference counts as
  // arrived (or, below 0, as never come), so that the WIP adds up.
  void SetLotCompleteUnloadTime(int32_t recipeId, int32_t eqptId, int32_t eqptGroupId,
                                int32_t batchId, int32_t fabId, int64_t queueTime,
                                int64_t processTime, int64_t stepCycleTime, int64_t intervalTime,
                                int32_t waferQty, int32_t lotId, int64_t time);
  // keptQty: the wafers that stay with the lot.
  void UpdateSplitLotInfo(int32_t recipeId, int32_t fabId, int32_t lotId, int32_t keptQty,
                          int64_t time);
  // The newest split part of the lot, waiting under the recipe and fab, is
  // sent on from a step of the same recipe and fab: it rejoins the lot there.
  // mergedWafers: the wafers set aside that run on as the lot, as the merge
  // record carries them (0 or less: the part's own count). A split at a
  // sampled step parked only what the sample brought less what stayed with
  // the lot; the difference arrives now, so that the WIP adds up.
  void UpdateTriggerParentLotInfo(int32_t recipeId, int32_t fabId, int32_t lotId,
                                  int32_t mergedWafers, int64_t time);
  // The newest split part of the lot, waiting under splitRecipeId at
  // splitFabId, is sent on from a step of recipeId at fabId: it is withdrawn
  // from the one with the wafers it was parked with and arrives under the
  // other with mergedWafers (as above; the names make its record if none is
  // kept yet), where it joins the lot if the lot is there. With the same
  // recipe and fab, UpdateTriggerParentLotInfo.
  void SendSplitPart(int32_t splitRecipeId, int32_t splitFabId, int32_t recipeId, int32_t fabId,
                     const std::string& recipeName, const std::string& fabName,
                     const std::string& workCenterName, int32_t lotId, int32_t mergedWafers,
                     int64_t time);
  // A permanent split: wafers of the lot become a lot of their own, which
  // arrives under the recipe by itself. The lot books its time so far and
  // gives them up, and the flow it came in with (start WIP with
  // beforeStart, else the arrivals) loses them, so that the new lot's
  // arrival does not count them twice.
  void SplitOffWafers(int32_t recipeId, int32_t fabId, int32_t lotId, int32_t wafers,
                      int64_t time, bool beforeStart);
  // Withdraws the lot from a recipe of an alternative it did not take.
  void RemoveAltLotInfo(int32_t recipeId, int32_t fabId, int32_t lotId, int64_t time);

  // ---- The entry pool: a zeroed entry from the free stack (the most
  // recently freed) or a new one; the pool never shrinks. An entry given back
  // that is not in use prints "reset: " and the number in use, and is
  // neither freed nor stacked a second time.
  RecipeLotEntry* AcquireLotEntry();
  void ReleaseLotEntry(RecipeLotEntry* entry);
  // Entries in use: those of the pool and those the lot places keep.
  size_t GetEntriesInUse() const { return entries_in_use_ + lot_places_.ClaimedCount(); }
  size_t GetFreeEntryCount() const { return free_entries_.size(); }

  // Null for a recipe never seen. Its records' figures count every
  // completion so far.
  const RecipeStatInfo* GetRecipeStatInfo(int32_t recipeId) const;
  // Whether the lot is in the recipe's WIP in any fab.
  bool HoldsLot(int32_t recipeId, int32_t lotId) const;
  // visit(lotId, entry) for every lot in WIP at the fab (split parts apart).
  template <typename Visit>
  void ForEachLotAt(const RecipeFabStatInfo& fab, Visit visit) const {
    lot_places_.ForEachAt(fab, visit);
  }
  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }

 private:
  // Groups the five sample kinds of one fab's recipe row.
  struct FabSamples {
    int32_t fab_id = -1;
    SampleAggregate<int64_t> cycle_times;
    SampleAggregate<int64_t> process_times;
    SampleAggregate<int64_t> queue_times;
    SampleAggregate<int64_t> interval_times;
    SampleAggregate<int32_t> batch_sizes;
  };

  // The record of every (recipe, equipment, fab) that started, in one
  // table by the three ids: a start or an unload finds its record in one
  // read, without waiting for the recipe's own table, which the recipe's
  // record leads to. A tool runs up to a few dozen recipes and takes turns
  // among them, so a table of the few it ran last would miss a start in
  // three. Open addressing, at most half full: at three quarters a start's
  // probe ran past its home slot's line about one time in five, a second
  // miss the start's hint had not asked for. Ids too large to pack into a
  // key are not kept; their records are looked for in the recipe.
  //
  // Each slot also names the group of the record's last start. A start
  // under that group finds everything it would make (the recipe, its fab's
  // name, the group's and the equipment's records) made already, so it
  // reads the slot and not the recipe.
  class EqptRecipeIndex {
   public:
    RecipeEqptStatInfo* Find(int32_t recipeId, int32_t eqptId, int32_t fabId) const {
      const Slot* slot = SlotOf(KeyOf(recipeId, eqptId, fabId));
      return slot != nullptr ? slot->record : nullptr;
    }
    // Whether the record's last start was under the group.
    bool StartedUnder(int32_t recipeId, int32_t eqptId, int32_t fabId, int32_t groupId) const {
      const uint64_t group = GroupBitsOf(groupId);
      const Slot* slot = SlotOf(KeyOf(recipeId, eqptId, fabId));
      return group != 0 && slot != nullptr && slot->key >> kGroupShift == group;
    }
    // Keeps the record and the group of its latest start.
    void Note(int32_t recipeId, int32_t eqptId, int32_t fabId, int32_t groupId,
              RecipeEqptStatInfo* record);
    // The slot a lookup reads first; null when none.
    const void* HomeOf(int32_t recipeId, int32_t eqptId, int32_t fabId) const {
      const uint64_t key = KeyOf(recipeId, eqptId, fabId);
      return key == 0 || slots_.empty() ? nullptr : &slots_[Home(key)];
    }

   private:
    struct Slot {
      // The ids' key, the group's bits above it (GroupBitsOf); 0: free.
      uint64_t key = 0;
      RecipeEqptStatInfo* record = nullptr;
    };
    // 20 bits each for the recipe and the equipment, 7 for the fab, and a
    // set bit 47; 0 for ids that do not fit.
    static uint64_t KeyOf(int32_t recipeId, int32_t eqptId, int32_t fabId) {
      constexpr uint32_t kWide = uint32_t{1} << 20;
      constexpr uint32_t kFabs = uint32_t{1} << 7;
      const auto recipe = static_cast<uint32_t>(recipeId);
      const auto eqpt = static_cast<uint32_t>(eqptId);
      const auto fab = static_cast<uint32_t>(fabId);
      if (recipe >= kWide || eqpt >= kWide || fab >= kFabs) return 0;
      return uint64_t{1} << 47 | uint64_t{fab} << 40 | uint64_t{eqpt} << 20 | recipe;
    }
    static constexpr int kGroupShift = 48;
    static constexpr uint64_t kIdBits = (uint64_t{1} << kGroupShift) - 1;
    // The group bits of a slot: 1 plus the group id, or 0 for a group id
    // that does not fit (a start under it is never taken as noted).
    static uint64_t GroupBitsOf(int32_t groupId) {
      const auto group = static_cast<uint32_t>(groupId);
      return group < 0xFFFF ? uint64_t{group} + 1 : 0;
    }
    const Slot* SlotOf(uint64_t key) const {
      if (key == 0 || slots_.empty()) return nullptr;
      for (size_t at = Home(key);; at = Next(at)) {
        const Slot& slot = slots_[at];
        if ((slot.key & kIdBits) == key) return &slot;
        if (slot.key == 0) return nullptr;
      }
    }
    // key: the ids' bits only.
    size_t Home(uint64_t key) const {
      return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
    }
    size_t Next(size_t at) const { return (at + 1) & (slots_.size() - 1); }

    std::vector<Slot> slots_;
    size_t size_ = 0;
  };

  // A completion found its records at the unload and waits to be added to
  // them: the two records lie far apart in the heap and far from those of
  // the unload before, and the unload's other reads already fill the
  // cache's queue of misses. Added a few hundred at a time, the records are
  // asked for well ahead and their misses overlap. The figures are sums and
  // a largest batch, so the order of the additions does not show.
  struct PendingCompletion {
    RecipeEqptStatInfo* record;  // null when the unload found none
    RecipeEqptStatInfo* group;   // likewise
    int64_t queue_time;
    int64_t process_time;
    int64_t cycle_time;
    int64_t interval_time;
    int32_t wafers;
    int32_t batch_size;
  };
  static constexpr size_t PENDING_COMPLETIONS = 256;
  // Adds the waiting completions to their records. Const for the readers of
  // the figures: what the records count is the same before and after.
  void AddPendingCompletions() const;

  // A start that may make records or counts a batch.
  [[gnu::noinline]] void StartRecord(int32_t recipeId, int32_t eqptId, int32_t eqptGroupId,
                                     int32_t fabId, const std::string& recipeName,
                                     const std::string& eqptName,
                                     const std::string& eqptGroupName,
                                     const std::string& fabName, int32_t batchId);
  // Every lot event looks its recipe up: an id the index holds is answered
  // inline.
  RecipeStatInfo* FindRecipe(int32_t recipeId) {
    if (IdIndex<RecipeStatInfo>::Indexable(recipeId)) [[likely]]
      return recipes_by_id_.Find(recipeId);
    return FindUnindexedRecipe(recipeId);
  }
  RecipeStatInfo* FindUnindexedRecipe(int32_t recipeId);
  // Makes the record with its first fab, or notes a fab new to it.
  RecipeStatInfo& FindOrCreateRecipe(int32_t recipeId, int32_t fabId,
                                     const std::string& recipeName, const std::string& fabName,
                                     bool* created) {
    RecipeStatInfo* found = FindRecipe(recipeId);
    *created = found == nullptr;
    if (found == nullptr) [[unlikely]]
      found = &CreateRecipe(recipeId, fabId, recipeName);
    found->NameFab(fabId, fabName);
    return *found;
  }
  RecipeStatInfo& CreateRecipe(int32_t recipeId, int32_t fabId, const std::string& recipeName);
  // The newest split part of the lot waiting at the fab, taken off its list
  // and booked up to time; null when there is none.
  RecipeLotEntry* TakeSplitPart(RecipeFabStatInfo& fab, int32_t lotId, int64_t time);
  // The unload's messages for the records it did not find.
  [[gnu::cold, gnu::noinline]] static void ReportUnloadMisses(const RecipeStatInfo& recipe,
                                                            bool eqptFound, int32_t eqptId,
                                                            bool groupFound, int32_t eqptGroupId);
  // The equipment file's rows of every recipe, after the first periodCells
  // characters of row_prefix_; resets the records when statisticsReset.
  void WriteEqptRecipeRows(size_t periodCells, bool statisticsReset);
  void AddPeriodEndTime(const RecipeStatInfo& recipe, RecipeFabStatInfo& fab, int64_t periodEnd);
  static void ResetFabStat(RecipeStatInfo& recipe);
  // A row of the equipment or group file, after row_prefix_.
  void ProcessEqptRecipe(RecipeEqptStatInfo& record, bool groupFile);
  void AddRecipeRowOf(const RecipeStatInfo& recipe, const RecipeFabStatInfo& fab,
                      const FabSamples& samples);

  // The records, and the recipes in ascending id (the rows' order) with
  // their ids: the period end walks them as one array.
  struct RecipeEntry {
    int32_t id;
    RecipeStatInfo* recipe;
  };
  // The records side by side in slabs, in the order the recipes are first
  // met: an arrival or an unload finds its recipe out of the cache, and one
  // record per allocation scattered them a page each over the heap.
  SlabList<RecipeStatInfo, 64> recipe_records_;
  std::vector<RecipeEntry> recipes_;
  // The recipe's entry in recipes_, or where it would go.
  std::vector<RecipeEntry>::iterator RecipePlace(int32_t recipeId);
  EqptRecipeIndex eqpt_record_index_;
  IdIndex<RecipeStatInfo> recipes_by_id_;
  // Where each lot's WIP entry is: nearly every lot record of a recipe
  // looks its lot up, and a table per fab would scatter those lookups.
  LotPlaceTable<RecipeFabStatInfo, RecipeLotEntry, &RecipeFabStatInfo::lots_> lot_places_;
  std::deque<RecipeLotEntry> entries_;  // stable addresses; never shrinks
  std::vector<RecipeLotEntry*> free_entries_;
  size_t entries_in_use_ = 0;
  mutable std::vector<PendingCompletion> pending_;  // never past PENDING_COMPLETIONS
  StatOutputFile eqpt_recipe_file_;
  StatOutputFile eqptgroup_recipe_file_;
  StatOutputFile recipe_file_;
  std::vector<FabSamples> fab_samples_;  // of the recipe at its period end; reused
  // The equipment records of a period end in row order, and after which of
  // them each recipe's rows end; reused.
  struct RecipeRowsEnd {
    const RecipeStatInfo* recipe;
    size_t rows_end;
  };
  // Made again only after a start made a record.
  std::vector<RecipeEqptStatInfo*> period_records_;
  std::vector<RecipeRowsEnd> period_recipes_;
  bool period_records_stale_ = true;
  // The bounds the rows of the period being closed show.
  std::string shown_start_;
  std::string shown_end_;
  // The first cells of every row of the recipe being written: the period
  // number, its bounds and the recipe's name.
  std::string row_prefix_;
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
};
