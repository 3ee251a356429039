#pragma once
// A lot: wafers of one product moving step by step along a route. It holds the
// ids of model records (product, route, step, recipe), not pointers, so that it
// can be copied and handed to the dispatch plug-in as it is. The lots of the
// factory are owned by the factory state's lot store (factory/LotStore.h),
// which creates them and is the only one to destroy them; a copy made here
// belongs to its caller.
//
// Memory: a lot is the most numerous record of a run, so the scalar fields sit
// in the object and every collection that most lots never fill (rework return
// stacks, split bookkeeping, time windows, kanbans, rule-attribute values,
// agent decisions, children, planned scrap) lives in a block behind a pointer
// that is allocated on the first write. Reading an absent block gives the
// empty answer, so a lot outside those features costs no heap memory beyond
// its two strings. The blocks are grouped by how the three copy forms treat
// them, so each copy takes or leaves a block whole.
//
// Times are signed 64-bit simulated seconds throughout, the last completion
// time included.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/SimEvent.h"

class Kanban;

class Lot {
 public:
  // The lot's place in an equipment's cycle (the equipment-state field).
  enum EquipmentState : int {
    STATE_NEW = -1,
    STATE_UNLOADED = 0,
    STATE_QUEUED = 1,
    STATE_LOADING = 2,
    STATE_PROCESSING = 3,
    STATE_UNLOADING = 4,
  };

  // A rework return point; both ids are -1 when there is none.
  struct ReturnStep {
    int route_id;
    int step_id;
    bool operator==(const ReturnStep&) const = default;
  };

  static constexpr int kDefaultPriority = 9999;
  // The agent sequence of a lot that has no pending agent order.
  static constexpr int kNoAgentSequence = 2147483647;
  // GetTimeWindowEntryTime of a window the lot has not entered.
  static constexpr int64_t kNoEntryTime = INT64_MAX;

  Lot(int product_id, int route_id, int step_id, int recipe_id, int quantity,
      int64_t release_time, int64_t due_date, std::string name, std::string lot_type);
  ~Lot();
  Lot& operator=(const Lot&) = delete;

  // Advances the lot id counter and returns the new value without creating a
  // lot.
  static int NextLotId();

  // The three copies; each is a new lot that the caller owns. None of them
  // carries the agent decisions, the children, the hold end time or the
  // planned scrap, and each has statistics weight 1.0.
  // The same lot (same id and root id), detached, for look-ahead and
  // bookkeeping; without split, time-window and kanban data.
  std::unique_ptr<Lot> Clone() const;
  // A new lot whose root is this lot; it keeps the virtual splits and the
  // time-window entries and kinds, but no other split data, no time-window
  // priorities, no kanban data, no merge marker and no saved quantity.
  std::unique_ptr<Lot> SplitCopy() const;
  // A new lot whose root is this lot, with everything else but the
  // time-window priorities.
  std::unique_ptr<Lot> CloneAsNewLot() const;

  // Identity.
  int GetId() const { return id_; }
  // For a lot split off or copied as a new lot, the id of the lot it came from.
  int GetRootId() const { return root_id_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetLotType() const { return lot_type_; }
  void SetLotType(std::string lot_type) {
    lot_type_ = std::move(lot_type);
    type_number_ = -1;
  }
  // The numbers of the lot's name and type in the model's name numbering,
  // kept once found so that records built per event look no name up; -1
  // until found (ModelData::GetLotNumber).
  int GetCachedNameNumber() const { return name_number_; }
  int GetCachedTypeNumber() const { return type_number_; }
  void CacheNameNumbers(int name_number, int type_number) const {
    name_number_ = name_number;
    type_number_ = type_number;
  }

  // Model records of the current position.
  int GetProductId() const { return product_id_; }
  void SetProductId(int id) { product_id_ = id; }
  int GetRouteId() const { return route_id_; }
  void SetRouteId(int id) { route_id_ = id; }
  int GetStepId() const { return step_id_; }
  void SetStepId(int id) { step_id_ = id; }
  int GetRecipeId() const { return recipe_id_; }
  void SetRecipeId(int id) { recipe_id_ = id; }
  int GetReticleId() const { return reticle_id_; }
  void SetReticleId(int id) { reticle_id_ = id; }
  int GetGroupId() const { return group_id_; }
  void SetGroupId(int id) { group_id_ = id; }
  int GetStageId() const { return stage_id_; }
  // Moves the lot to a step: the reticle is cleared (-1) and so are the
  // reservation and mismatch flags.
  void SetPosition(int route_id, int step_id, int recipe_id, int group_id);
  void SetStage(int stage_id, int64_t entry_time);

  // The last completed process step.
  int GetLastEquipmentId() const { return last_equipment_id_; }
  int GetLastStepId() const { return last_step_id_; }
  int64_t GetLastCompletionTime() const { return last_completion_time_; }
  // Records the current step as completed on the equipment; the reservation
  // time is cleared and the agent sequence goes back to kNoAgentSequence.
  void RecordCompletion(int equipment_id, int64_t time);

  // Release settings.
  int GetPriority() const { return priority_; }
  void SetPriority(int priority) { priority_ = priority; }
  int GetRuleAttributePriority() const { return rule_attribute_priority_; }
  void SetRuleAttributePriority(int priority) { rule_attribute_priority_ = priority; }
  int GetProductChainId() const { return product_chain_id_; }
  void SetProductChainId(int id) { product_chain_id_ = id; }
  int GetEndStepId() const { return end_step_id_; }
  void SetEndStepId(int id) { end_step_id_ = id; }
  int GetWaferStartId() const { return wafer_start_id_; }
  void SetWaferStartId(int id) { wafer_start_id_ = id; }

  // Litho-cluster chain marker: -1 while no chain holds the lot.
  int GetLithoChainMarker() const { return litho_chain_marker_; }
  void SetLithoChainMarker(int marker) { litho_chain_marker_ = marker; }

  // Rejoin after interrupted processing; a rejoined lot is queued at the
  // front.
  int GetRejoin() const { return rejoin_; }
  int GetRejoinEquipmentId() const { return rejoin_equipment_id_; }
  void SetRejoin(int flag, int equipment_id);

  // Toggle mismatch: the instant at which a ranking last found the lot's step
  // in another toggle group than the ranking equipment's (-1 before the
  // first), and the flag that such a ranking after time 0 sets. SetPosition
  // clears the flag; the time stays.
  int64_t GetMismatchTime() const { return mismatch_time_; }
  void SetMismatchTime(int64_t time) { mismatch_time_ = time; }
  bool IsMismatch() const { return mismatch_; }
  void SetMismatch(bool on) { mismatch_ = on; }

  // Hold.
  bool IsOnHold() const { return on_hold_; }
  int64_t GetHoldEndTime() const { return hold_end_time_; }
  void SetHold(int64_t end_time);
  void ClearHold();

  // Agent order and reservation.
  int GetAgentSequence() const { return agent_sequence_; }
  void SetAgentSequence(int sequence) { agent_sequence_ = sequence; }
  int64_t GetReservationTime() const { return reservation_time_; }
  bool IsReserved() const { return reserved_; }
  // Records the instant of a reservation; a reservation at a positive time
  // also sets the reserved flag (cleared again by SetPosition).
  void SetReservation(int64_t time);

  // Arrival stamp: when set, the group stamps the arrival time at the next
  // arrival.
  int GetArrivalStamp() const { return arrival_stamp_; }
  void SetArrivalStamp(int stamp) { arrival_stamp_ = stamp; }

  // Share of the process time still to run after an interruption; never
  // below 0.01.
  double GetRemainingFraction() const { return remaining_fraction_; }
  void SetRemainingFraction(double fraction);

  bool IsFinished() const { return finished_; }
  void SetFinished(bool finished) { finished_ = finished; }

  // Whether the end of the lot's processing goes into its group's
  // processed-lot history; set at creation, the equipment models clear and
  // set it around processing.
  bool IsRecordingHistory() const { return recording_history_; }
  void SetRecordingHistory(bool on) { recording_history_ = on; }
  // The dispatching score the lot carries into the agent's lot rows; 0.0 at
  // creation.
  double GetDispatchingScore() const { return dispatching_score_; }
  void SetDispatchingScore(double score) { dispatching_score_ = score; }
  // Step done: set at creation and when processing of the step completes;
  // cleared when an interrupted lot goes back to its queue unprocessed, so
  // that the onward move sends it back to the same step.
  bool IsStepDone() const { return step_done_; }
  void SetStepDone(bool done) { step_done_ = done; }

  // Times.
  int64_t GetReleaseTime() const { return release_time_; }
  void SetReleaseTime(int64_t time) { release_time_ = time; }
  int64_t GetDueDate() const { return due_date_; }
  void SetDueDate(int64_t time) { due_date_ = time; }
  int64_t GetArrivalTime() const { return arrival_time_; }
  void SetArrivalTime(int64_t time) { arrival_time_ = time; }
  int64_t GetSecondDueDate() const { return second_due_date_; }
  void SetSecondDueDate(int64_t time) { second_due_date_ = time; }
  int64_t GetThirdDueDate() const { return third_due_date_; }
  void SetThirdDueDate(int64_t time) { third_due_date_ = time; }
  int64_t GetStageEntryTime() const { return stage_entry_time_; }
  int64_t GetProcessStartTime() const { return process_start_time_; }
  void SetProcessStartTime(int64_t time) { process_start_time_ = time; }
  int64_t GetLoadStartTime() const { return load_start_time_; }
  void SetLoadStartTime(int64_t time) { load_start_time_ = time; }
  int64_t GetUnloadStartTime() const { return unload_start_time_; }
  void SetUnloadStartTime(int64_t time) { unload_start_time_ = time; }
  int64_t GetUnloadEndTime() const { return unload_end_time_; }
  void SetUnloadEndTime(int64_t time) { unload_end_time_ = time; }
  // Moves the release time and the due date (not the second and third due
  // dates) by delta.
  void ShiftTimes(int64_t delta);

  // The lot's place in an equipment's cycle (EquipmentState) and the
  // equipment of that state.
  int GetEquipmentState() const { return equipment_state_; }
  void SetEquipmentState(int state) { equipment_state_ = state; }
  int GetStateEquipmentId() const { return state_equipment_id_; }
  void SetStateEquipmentId(int id) { state_equipment_id_ = id; }

  // Quantity. The quantity is the number of wafers in process; the wafer
  // count the wafers of the lot. A saved quantity of 0 means none is saved.
  int GetQuantity() const { return quantity_; }
  void SetQuantity(int quantity) { quantity_ = quantity; }
  int GetWaferCount() const { return wafer_count_; }
  void SetWaferCount(int count) { wafer_count_ = count; }
  int GetSavedQuantity() const { return saved_quantity_; }
  // Temporarily runs n wafers (0 < n). The first reduction saves the
  // quantity; later ones may set any n below the saved quantity. Values at
  // or above the reference (quantity, or saved quantity) change nothing.
  void ReduceQuantity(int n);
  // Brings back a saved quantity and clears it.
  void RestoreQuantity();
  // Takes up to n wafers (none for n <= 0) off the quantity and the wafer
  // count; returns how many were taken.
  int TakeWafers(int n);

  // Splits. A split with a child lot: Split. A virtual split keeps the wafers
  // in this lot and runs the parts one after the other: RecordVirtualSplit,
  // StartSplitPart, MergeSplit.
  // Splits q wafers (kept within 0..quantity) off into a new child lot
  // (SplitCopy) after restoring a saved quantity; r becomes an applied rule.
  std::unique_ptr<Lot> Split(int q, int split_rule_id);
  void RecordVirtualSplit(int kept_quantity, int split_rule_id);
  // Parks the running wafers and runs the split-off part of a virtual split.
  void StartSplitPart(int split_rule_id);
  // Adds the parked wafers back and forgets the rule's split data.
  void MergeSplit(int split_rule_id);
  // 0 split, 1 running the split-off part; 0 for an unknown rule.
  int GetSplitState(int split_rule_id) const;
  std::set<int> GetAppliedSplitRules() const;
  std::set<int> GetSplitRuleIds() const { return GetAppliedSplitRules(); }
  bool IsSplitRuleApplied(int split_rule_id) const;
  std::set<int> GetVirtualSplits() const;
  int GetParentSplitQty(int split_rule_id) const;  // wafers split off; 0 when none
  int GetChildSplitQty(int split_rule_id) const;   // wafers parked; 0 when none
  // Rules still waiting for their merge, in split order.
  std::vector<int> GetMergeList() const;
  int GetMergeMarker() const { return merge_marker_; }
  void SetMergeMarker(int marker) { merge_marker_ = marker; }

  // Planned scrap per step id.
  void AddTargetScrap(int step_id, int wafers);
  // Changes the wafers of a step that already has planned scrap.
  void UpdateTargetScrap(int step_id, int wafers);
  int GetTargetScrap(int step_id) const;  // 0 when none
  void RemoveTargetScrap(int step_id);
  std::vector<int> GetTargetScrapSteps() const;

  // Rework. The two return stacks move together; the innermost level is on
  // top.
  void PushReturnStep(int route_id, int step_id);
  ReturnStep GetReturnStep() const;
  // Pops the innermost return point ({-1, -1} when none) and marks the lot as
  // back from rework either way.
  ReturnStep PopReturnStep();
  int GetReworkDepth() const { return rework_depth_; }
  void IncrementReworkDepth() { ++rework_depth_; }
  // Never below 0; returns the new depth.
  int DecrementReworkDepth();
  bool IsInRework() const { return rework_depth_ > 0; }
  void AddReworkId(int id);
  bool HasReworkId(int id) const;
  int GetBackFromRework() const { return back_from_rework_; }
  void SetBackFromRework(int flag) { back_from_rework_ = flag; }

  // Time windows: entry time, kinds reached (0, 1, 2) and priority per window
  // id.
  void SetTimeWindowEntry(int window_id, int64_t time, int priority);
  // Records a kind reached and lowers the window's priority to the given one
  // when that is smaller (a window without a priority compares as 0).
  void AddTimeWindow(int window_id, int kind, int priority);
  bool HasTimeWindowKind(int window_id, int kind) const;
  int64_t GetTimeWindowEntryTime(int window_id) const;  // kNoEntryTime when absent
  // The smallest priority over all windows; kDefaultPriority when none.
  int GetMinTimeWindowPriority() const;
  // Forgets a window the lot has entered; a window without entry time stays.
  void RemoveTimeWindow(int window_id);
  bool HasTimeWindowEntries() const { return time_window_entries_.n != 0; }
  // (window id, entry time) of every window the lot has entered, ascending
  // window id; null when none. Read-only, valid until the lot's windows
  // change.
  using TimeWindowEntries = std::vector<std::pair<int, int64_t>>;
  const TimeWindowEntries* ViewTimeWindowEntries() const;
  bool HasTimeWindowKinds() const;

  // Kanbans.
  int GetKanbanState() const { return kanban_state_; }
  void SetKanbanState(int state) { kanban_state_ = state; }
  void AddKanban(int kanban_id, const std::string& name, int64_t time);
  bool IsInKanban(const std::string& name) const;
  // Whether the lot holds a slot of any kanban: most lots hold none, and
  // their moves need not ask kanban by kanban.
  bool IsInAnyKanban() const;
  void RemoveKanban(int kanban_id, const std::string& name);
  // Empties the kanbans by id and by name; the waited list stays.
  void ClearKanbans();
  // The kanbans the lot waits for, as records of the model (which outlive
  // every lot), in the order added; a record may repeat. A null record is
  // not added.
  void AddWaitingKanban(const Kanban* kanban);
  // Removes every waited record of the kanban's name: records of one name
  // are one kanban.
  void RemoveWaitingKanban(const Kanban* kanban);
  std::vector<const Kanban*> GetWaitingKanbans() const;
  // The same list without a copy.
  const std::vector<const Kanban*>& ViewWaitingKanbans() const;

  bool GetPushPullMarker() const { return push_pull_marker_; }
  void SetPushPullMarker(bool marker) { push_pull_marker_ = marker; }

  // Values of the matched rule-attribute record.
  std::map<int, double> GetRuleAttributeValues() const;
  void SetRuleAttributeValues(const std::map<int, double>& values);

  // The lot's user-defined values (key -> value text): a copy of what the
  // user-defined value store holds under the lot's name, taken by the factory
  // state whenever it places the lot. Empty when there are none.
  using UserValues = std::unordered_map<std::string, std::string>;
  const UserValues& ViewUserDefineValues() const;
  // Replaces them by a copy of `values`; null or empty clears them (and
  // allocates nothing for a lot that has none).
  void SetUserDefineValues(const UserValues* values);

  // Agent decisions: the batch number decided per equipment id.
  bool HasDecisionFor(int equipment_id) const;
  int GetDecisionBatch(int equipment_id) const;  // -1 when none
  void SetDecision(int equipment_id, int batch);
  void RemoveDecision(int equipment_id);
  void ClearDecisions();

  // Family.
  bool IsChild() const { return is_child_; }
  void SetChild(bool is_child) { is_child_ = is_child; }
  Lot* GetParent() const { return parent_; }
  void SetParent(Lot* parent) { parent_ = parent; }
  void AddChild(Lot* child);
  std::vector<Lot*> GetChildren() const;
  // The same list without a copy.
  const std::vector<Lot*>& ViewChildren() const;
  void ClearChildren();

  // Copied into every statistics record of the lot.
  double GetStatisticsWeight() const { return statistics_weight_; }
  void SetStatisticsWeight(double weight) { statistics_weight_ = weight; }

  // The lot event registry's place for one pending group arrival of the
  // lot: a lot travels to one group at a time, and its own slot spares the
  // registry a table lookup at each move and arrival. Empty in every copy.
  EventRef& ArrivalSlot() const { return arrival_slot_.ref; }

 private:
  // The blocks; see the top of the file. Each is defined in Lot.cpp.
  struct ReworkData;     // return stacks and rework ids: copied by every copy
  struct SplitData;      // split bookkeeping
  struct TimeWindowData;
  struct KanbanData;     // kanbans by id and name, and the waited list
  struct RuleValueData;  // rule-attribute and user-defined values: copied by every copy
  struct LocalData;      // agent decisions, children, planned scrap: never copied

  // Owns one block. Copying a lot copies no block: each copy form decides
  // which blocks it carries over.
  template <class Block>
  struct BlockPtr {
    std::unique_ptr<Block> ptr;
    BlockPtr() = default;
    BlockPtr(const BlockPtr&) {}
    BlockPtr& operator=(const BlockPtr&) = delete;
  };
  // A count kept beside a block, which a copy starts at 0 as it starts
  // without the block.
  struct BlockCount {
    uint32_t n = 0;
    BlockCount() = default;
    BlockCount(const BlockCount&) {}
    BlockCount& operator=(const BlockCount&) = delete;
  };

  // Field-for-field copy of everything but the blocks; used by the copy
  // forms.
  Lot(const Lot&) = default;
  // The part every copy shares: the scalars, the rework and rule-value
  // blocks; no hold end time, statistics weight 1.0.
  std::unique_ptr<Lot> CopyBase() const;
  // CopyBase under a new id with this lot as root, with the time-window
  // entries and kinds.
  std::unique_ptr<Lot> CopyUnderNewId() const;

  ReworkData& Rework();
  SplitData& Splits();
  TimeWindowData& TimeWindows();
  KanbanData& Kanbans();
  LocalData& Local();

  // The id and what a queue ranking compares come first, within 32 bytes:
  // a comparison reads one cache line of each lot, not two.
  int id_;
  int priority_ = kDefaultPriority;
  int64_t arrival_time_ = -1;
  int64_t due_date_;
  int rejoin_ = 0;
  int root_id_;
  int product_id_;
  int route_id_;
  int step_id_;
  int recipe_id_;
  int reticle_id_ = -1;
  int group_id_ = -1;
  int stage_id_ = 0;
  int last_equipment_id_ = -1;
  int last_step_id_ = -1;
  int64_t last_completion_time_ = 0;
  // Beside the step fields, which a move writes and an arrival reads.
  struct EmptyOnCopy {
    mutable EventRef ref;
    EmptyOnCopy() = default;
    EmptyOnCopy(const EmptyOnCopy&) {}
    EmptyOnCopy& operator=(const EmptyOnCopy&) = delete;
  };
  EmptyOnCopy arrival_slot_;
  std::string name_;
  std::string lot_type_;
  mutable int name_number_ = -1;
  mutable int type_number_ = -1;
  int rule_attribute_priority_ = kDefaultPriority;
  int product_chain_id_ = -1;
  int litho_chain_marker_ = -1;
  int rejoin_equipment_id_ = -1;
  int64_t mismatch_time_ = -1;
  bool mismatch_ = false;
  int end_step_id_ = -1;
  int wafer_start_id_ = -1;
  bool on_hold_ = false;
  int agent_sequence_ = 0;
  int64_t reservation_time_ = 0;
  bool reserved_ = false;
  int arrival_stamp_ = 1;
  double remaining_fraction_ = 1.0;
  bool finished_ = false;
  bool is_child_ = false;
  Lot* parent_ = nullptr;
  int64_t release_time_;
  int64_t second_due_date_;
  int64_t third_due_date_;
  int64_t stage_entry_time_ = 0;
  int64_t process_start_time_ = 0;
  int64_t load_start_time_ = 0;
  int64_t unload_start_time_ = 0;
  int64_t unload_end_time_ = 0;
  int64_t hold_end_time_ = 0;
  int equipment_state_ = STATE_NEW;
  int state_equipment_id_ = -1;
  int rework_depth_ = 0;
  int back_from_rework_ = 0;
  int merge_marker_ = 0;
  int saved_quantity_ = 0;
  int quantity_;
  int wafer_count_;
  int kanban_state_ = 1;
  bool push_pull_marker_ = false;
  double statistics_weight_ = 1.0;
  bool recording_history_ = true;
  double dispatching_score_ = 0.0;
  bool step_done_ = true;
  // The time windows entered (the time-window block's entries): asked at
  // every step end, where most lots that have the block have left every
  // window again, and reading the count spares them a cache miss on the
  // block.
  BlockCount time_window_entries_;

  BlockPtr<ReworkData> rework_;
  BlockPtr<SplitData> split_;
  BlockPtr<TimeWindowData> time_windows_;
  BlockPtr<KanbanData> kanbans_;
  BlockPtr<RuleValueData> rule_values_;
  BlockPtr<LocalData> local_;
};
