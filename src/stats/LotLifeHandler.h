#pragma once
// The statistics records of a lot's life outside its passage through a step:
// its registration at release, its move towards the next group, holds,
// scrap, splits, merges and permanent splits, its completion, the time
// windows it enters and leaves and the kanbans it takes and gives back.
//
// Each handler calls the lot collector (LotInfo) always and every other
// collector only while the statistics manager's flag of that collector's
// family is on, in a fixed order. A lookup that misses skips only that
// collector's part; the few that print say so. No handler stops the run.
//
// Groups, recipes, work centres and statistic-variable values count a
// split-off part under its root lot where the lot is sent on; splits, merges,
// scrap and completion pass the record's own lot.
//
// Owned by the statistics manager; statistics thread only, one record at a
// time. Of its own it keeps only where each lot's split-off parts wait: the
// recipe, fab, work centre and statistic-variable values of the step that
// split them off, which the record sending a part on (written at the merge
// step) does not carry.
#include <array>
#include <cstdint>
#include <vector>

#include "stats/LotIdTable.h"

class StatManager;
class StatRecord;
struct StepTargetNames;

class LotLifeHandler {
 public:
  explicit LotLifeHandler(StatManager& manager) : stats_(manager) {}
  LotLifeHandler(const LotLifeHandler&) = delete;
  LotLifeHandler& operator=(const LotLifeHandler&) = delete;

  // START_LOT_EVENT (productChain false) and START_PRODUCT_CHAIN (true): the
  // lot enters the lot and product statistics. A record of a split-off part
  // (its parent set) registers nothing.
  void RegisterLot(const StatRecord& record, bool productChain);
  // START_TRAVELLING_EVENT: the lot is sent towards a group as a pending
  // step under its alternative step. It leaves a statistic-variable value it
  // no longer has and is counted at a new one; a value it keeps is neither
  // closed nor counted again.
  void SetNextEqptGroupInfo(const StatRecord& record);
  // LOT_COMPLETE_ROUTE_EVENT (productChain false): the lot leaves the fab
  // and its record is dropped. END_PRODUCT_CHAIN (true): one product of a
  // chain is complete; the lot's row is written and its record reset, so the
  // same lot id goes on as the next product.
  void SetLotCompleteInfo(const StatRecord& record, bool productChain);
  // LOT_START_HOLD_EVENT and LOT_END_HOLD_EVENT.
  void SetStartHoldInfo(const StatRecord& record);
  void SetEndHoldInfo(const StatRecord& record);
  // LOT_SCRAP_EVENT: wafer_qty_ wafers of the lot; a negative count changes
  // nothing. A work centre holding the lot counts the scrap only when it
  // holds at least that many wafers of it, and a scrapped lot when none are
  // left. A step's scrap follows the lot's unload: it counts at the work
  // centre of that unload, outside the WIP, and a scrapped lot when the lot
  // has no wafer left.
  void SetScrappedLotInfo(const StatRecord& record);
  // LOT_SPLIT_EVENT: part of the parent's wafers goes on as lot_id_ until it
  // merges back.
  void SetSplitLotInfo(const StatRecord& record);
  // LOT_TRIGGER_EVENT: the wafers split off earlier run on as the lot from
  // the merge step the record names, where the lot's other wafers wait for
  // them. No move or arrival record of its own follows: the lot is sent
  // there and arrives at the record's time, and its split-off part is gone.
  // The newest part comes back first; at the recipes, work centres and
  // statistic-variable values it leaves where it was split off and arrives
  // at the merge step's.
  void SetMergeLotInfo(const StatRecord& record);
  // PERMANENT_LOT_SPLIT_EVENT: lot_id_ is split for good from parent_lot_id_
  // and gets a record of its own. Its wafers leave the parent at the step's
  // group, recipe and work centre, where the new lot's own arrival follows.
  void SetPermanentSplitInfo(const StatRecord& record);

  // The time-window records; each does nothing without a window id.
  // TIME_WINDOW_START_MVOUT and TIME_WINDOW_END_MVIN: the lot enters and
  // leaves the window.
  void SetStartTimeWindowInfo(const StatRecord& record);
  void SetEndTimeWindowInfo(const StatRecord& record);
  // TIME_WINDOW_CONSTRAINT_EXCEED_EVENT: the lot is counted once per window
  // as having exceeded it. A lot the window does not hold is reported.
  void SetExceedTimeLot(const StatRecord& record);
  // TIME_WINDOW_CRITICAL_EVENT: the lot reached the window's trigger; every
  // such record counts, except for a lot that has already exceeded it. A
  // lot the window does not hold is reported.
  void SetTriggerLotTime(const StatRecord& record);

  // CONSUME_KANBAN_EVENT and RELEASE_KANBAN_EVENT; nothing without a kanban
  // id. A consumed kanban the collector has not seen gets its record.
  void SetConsumeKanban(const StatRecord& record);
  void SetReleaseKanban(const StatRecord& record);

 private:
  // The registry's handles of the names of the step the record is at.
  StepTargetNames TargetNamesOf(const StatRecord& record) const;

  // Where a split-off part waits, and the index of the lot's part split off
  // before it (-1: none).
  struct SplitPlace {
    int32_t recipe_id = -1;
    int32_t fab_id = -1;
    int32_t work_center_id = -1;
    int32_t older = -1;
    // The split step's value of each statistic variable (-1: none).
    std::array<int32_t, 4> stat_var_value_ids = {-1, -1, -1, -1};
  };
  void RememberSplitPlace(int32_t lotId, const SplitPlace& place);
  // The place of the lot's newest part, forgotten now; false (and place
  // unchanged) when none is remembered.
  bool TakeSplitPlace(int32_t lotId, SplitPlace* place);
  void ForgetSplitPlaces(int32_t lotId);

  StatManager& stats_;
  // Every remembered place, and the free ones for reuse: once the most
  // parts ever waiting at once are remembered, a split allocates nothing.
  std::vector<SplitPlace> split_places_;
  std::vector<int32_t> free_split_places_;
  // By lot id, the index of the lot's newest part.
  LotIdTable<int32_t> newest_split_places_;
};
