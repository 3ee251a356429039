#pragma once
// The changing state of the factory during a run, shared by every simulation
// object: the factory clock, the lot queues of groups, equipment and work
// centres, the lots held and processed by each equipment, equipment states,
// setups and reticles, group membership, push-pull and kanban bookkeeping,
// time-window tables and dispatching scores.
//
// One process-wide object (Get), created on first use and never destroyed;
// tests build their own instances or reset the process-wide one. Only the
// simulation thread touches it, so it takes no lock.
//
// Layout. The operations are grouped by area; each area has its own section
// below and its own source file (FactoryState<Area>.cpp). The data members
// come last, all of them, in one fixed order, with the area that keeps each.
//
// Keys and orders. Per-record vectors are indexed by the record's id (ids run
// from 0) and sized once by Init; an id outside a vector reads as the
// member's default and a write to it is ignored. Hash containers keyed by a
// record are keyed by the record's id, so no order can follow memory
// addresses (their iteration order is a function of the operations alone).
// Ordered containers keyed by records compare ids, a null record first
// (RecordIdLess). A detached copy of a lot (Lot::Clone) shares the lot's id,
// so it must never be entered into these tables beside the lot itself.
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/EquipmentStateView.h"
#include "model/RecordIdLess.h"

class Chamber;
class DedicationManager;
class Equipment;
class EquipmentGroup;
class Lot;
class ModelData;
class QueueLot;
class RecipeGroup;
class Reticle;
class RuleAttribute;
class Step;

// Built-in dispatch rules that RankLotQueue applies.
enum DispatchRuleCode : int {
  RULE_FIFO_DISPATCH = 1,
  RULE_RANK_DUE_DATE = 2,
  RULE_RANK_CR = 3,
};

class FactoryState : public EquipmentStateView {
 public:
  // A lot queue or lot list: removal from the middle and insertion at the
  // front copy nothing, and list::sort is stable and allocates nothing.
  using LotList = std::list<Lot*>;
  // A hash set of records, keyed by the record's id, that gives the record
  // back.
  template <class Record>
  using IdHashSet = std::unordered_map<int32_t, Record*>;
  // A hash map keyed by a lot's id.
  template <class Value>
  using LotIdMap = std::unordered_map<int32_t, Value>;
  // An ordered map keyed by records, in ascending id (a null record first).
  template <class Record, class Value>
  using RecordMap = std::map<Record*, Value, RecordIdLess>;
  using EquipmentSet = std::set<Equipment*, RecordIdLess>;
  using GroupSet = std::set<EquipmentGroup*, RecordIdLess>;
  using ChamberSet = std::set<Chamber*, RecordIdLess>;
  using LotSet = std::set<Lot*, RecordIdLess>;

  // ===========================================================================
  // Store and clock (FactoryState.cpp)
  // ===========================================================================

  // The process-wide object, created on first use.
  static FactoryState* Get();
  // Replaces the process-wide object by a new empty one. Only for tests:
  // pointers obtained from Get before the reset dangle afterwards.
  static void ResetForTests();

  // An empty state, for tests; the run uses Get.
  FactoryState();
  FactoryState(const FactoryState&) = delete;
  FactoryState& operator=(const FactoryState&) = delete;

  // Set once by the entry routine after the model is loaded.
  void SetModelData(ModelData* model) { model_data_ = model; }
  ModelData* GetModelData() const { return model_data_; }
  void SetDedicationManager(DedicationManager* manager) { dedication_manager_ = manager; }
  DedicationManager* GetDedicationManager() const { return dedication_manager_; }

  // Sizes every per-equipment, per-group, per-route, per-product and
  // per-work-centre vector to the model's counts and gives each slot its
  // initial value (the simulation start time for the free and idle-start
  // times, the model's default recipe group for the toggle groups, 1.0 for
  // the efficiencies). Negative counts count as 0. Call after SetModelData.
  void Init(int32_t equipment_count, int32_t group_count, int32_t route_count);

  // Moves the clock forward to time. An equal time changes nothing; an
  // earlier one prints "FSM simulation time flow backwards <time>:<now>,<caller>"
  // and stops the run. Called at every event.
  void AdvanceTime(int64_t time, std::string_view caller) {
    if (time > now_) {
      now_ = time;
    } else if (time < now_) {
      StopTimeBackwards(time, caller);
    }
  }
  // 0 until the first AdvanceTime.
  int64_t GetNow() const { return now_; }

  // "%Y-%m-%d %H:%M:%S" in UTC; empty when the year cannot be represented.
  static std::string FormatSimTime(int64_t time);
  // The "====NOW," line: wall-clock time, lots in the factory, the text and
  // the used page-file bytes. Printed only when the model has no output
  // switches or switch 22 is on.
  void LogNowLine(const std::string& text) const;
  // Appends one inventory row per container to "mem_profile.csv" in the
  // model folder; the first successful call of this object starts the file
  // with its header. A file that cannot be opened is named on standard
  // output and the rows are dropped.
  void WriteMemProfile();

  // ===========================================================================
  // Group membership and per-equipment values (FactoryStateMembership.cpp)
  // ===========================================================================
  // A membership is a triple (equipment, chamber or null for the whole
  // equipment, group). The four membership tables always hold the same
  // triples: an equipment is in a group's equipment set, and the group in
  // the equipment's group set, exactly while some chamber of it (or the
  // whole equipment) is in the group.

  // False, changing nothing, when the triple exists already (or a record is
  // null or outside the tables).
  bool AddEquipmentToGroup(Chamber* chamber, Equipment* equipment, EquipmentGroup* group);
  // True when the triple existed and was removed. The equipment leaves the
  // group with its last chamber in it.
  bool RemoveEquipmentFromGroup(Chamber* chamber, Equipment* equipment, EquipmentGroup* group);
  bool IsChamberInGroup(const Chamber* chamber, const Equipment* equipment,
                        const EquipmentGroup* group) const;

  // New lists. Groups in ascending id. Equipment in dispatch preference
  // order: those dispatching by schedule first, then ascending id.
  std::vector<EquipmentGroup*> GetEquipmentGroups(const Equipment* equipment) const;
  std::vector<Equipment*> GetGroupEquipment(const EquipmentGroup* group) const;
  // GetGroupEquipment appended to a list the caller keeps: no allocation
  // once the list has grown.
  void AppendGroupEquipment(const EquipmentGroup* group,
                            std::vector<Equipment*>& out) const override;
  // Read-only views in ascending id, no copy; empty for a null or unknown
  // record. Valid until the membership changes.
  const EquipmentSet& ViewGroupEquipment(const EquipmentGroup* group) const;
  const GroupSet& ViewEquipmentGroups(const Equipment* equipment) const;
  // 0 for a null group.
  int CountGroupEquipment(const EquipmentGroup* group) const;

  // The divisor of process and interval times; 1.0 until set (and for an
  // unknown equipment).
  double GetEquipmentEfficiency(const Equipment* equipment) const override;
  // Whether the equipment is up; false for a null or unknown equipment.
  bool IsEquipmentUp(const Equipment* equipment) const override;
  void SetEquipmentEfficiency(const Equipment* equipment, double efficiency);
  // The time from which the equipment is idle; it only rises.
  void RaiseEquipmentIdleStart(const Equipment* equipment, int64_t time);
  int64_t GetEquipmentIdleStart(const Equipment* equipment) const;

  // A lot's mean expected time over the equipment of a step's group, from a
  // detached copy of the lot placed at the step; 0 for a group without
  // equipment. Needs the model.
  int64_t GetGroupAverageIntervalTime(int step_id, const Lot* lot) const;
  int64_t GetGroupAverageProcessTime(int step_id, const Lot* lot) const;

  // ===========================================================================
  // Queue ranking and fast equipment (FactoryStateRanking.cpp)
  // ===========================================================================

  // Sorts, in place and stably, the queue the equipment dispatches from: by
  // the rule (DispatchRuleCode; any other code keeps the order), then larger
  // litho-cluster places first on an equipment of a litho cluster, then
  // rejoined lots first on a preemption equipment with its own queue. Clears
  // the equipment's rerank bit. Then, when the equipment is set to a toggle
  // group, stamps now_ as the mismatch time of every queued lot whose step
  // runs another toggle group (and sets its mismatch flag after time 0).
  // A queue already in that order is not sorted again; the result is the
  // same either way.
  void RankLotQueue(Equipment* equipment, int rule_code);

  // The single orders, stable, for the equipment models that sort a queue
  // themselves. Each is a strict weak order; the rule orders end on the lot
  // id.
  // Priority (smaller first), queue arrival time, lot id.
  void SortLotQueueFifo(LotList& lots) const;
  // Due date, lot id.
  void SortLotQueueDueDate(LotList& lots) const;
  // CompareCriticalRatio.
  void SortLotQueueCriticalRatio(LotList& lots) const;
  // Litho-cluster place of the lot's step, larger first.
  void SortLotQueueByStep(LotList& lots) const;
  // Rejoined lots first.
  void SortLotQueueFlaggedFirst(LotList& lots) const;
  // a before b by critical ratio, computed from now_: with S = due date -
  // now_ in seconds, M = S / 60 in whole minutes (toward zero) and R the
  // remaining cycle time of the lot's step, M / R when S > 0, else M x R.
  // Smaller first, equal ratios by lot id; a ratio that is not a number goes
  // after every number (two such lots by id).
  bool CompareCriticalRatio(const Lot* a, const Lot* b) const;

  // Re-chooses the lot's fast equipment: among the equipment in whose own
  // queues the lot waits, the up ones with the select-fast option, the one
  // with the shortest expected interval time in whole seconds (the highest
  // id among equal times). No candidate removes the lot's entry.
  void UpdateLotFastEquipment(Lot* lot);
  // True when the lot has a fast equipment and it is not this one.
  bool HasFasterEquipment(const Lot* lot, const Equipment* equipment) const;
  // True when this equipment is the lot's fast equipment.
  bool IsLotFastEquipment(const Lot* lot, const Equipment* equipment) const;

  // The toggle group the equipment is set to; the model's default recipe
  // group means none.
  void SetEquipmentToggleGroup(const Equipment* equipment, RecipeGroup* group);
  RecipeGroup* GetEquipmentToggleGroup(const Equipment* equipment) const;

  // The rerank bit: set by whatever changes the equipment's queue or
  // dedication, cleared by RankLotQueue.
  void MarkForRerank(const Equipment* equipment);
  bool IsRerankNeeded(const Equipment* equipment) const;

  // ===========================================================================
  // Lot queues, positions, processing lists, queue refresh and push-pull
  // (FactoryStateQueues.cpp)
  // ===========================================================================

  // ===========================================================================
  // Equipment states, downs, chambers, setups and reticles
  // (FactoryStateEquipment.cpp)
  // ===========================================================================

  // ===========================================================================
  // Time windows, load bins, processed-lot history and dispatching scores
  // (FactoryStateTimeWindows.cpp, FactoryStateHistory.cpp)
  // ===========================================================================

 private:
  friend class FactoryStateTestAccess;

  // Prints the backwards-clock line and stops the run.
  [[noreturn]] void StopTimeBackwards(int64_t time, std::string_view caller) const;
  // The model's step of the lot; null without a model or for an unknown id.
  const Step* StepOf(const Lot* lot) const;

  // The slot of a record's id in a per-record vector; null for a null record
  // and for an id outside the vector (never for a bit vector: see BitOf).
  template <class Vector, class Record>
  static auto SlotOf(Vector& slots, const Record* record) -> decltype(&slots[0]) {
    if (record == nullptr) return nullptr;
    const auto id = static_cast<size_t>(static_cast<unsigned>(record->GetId()));
    return id < slots.size() ? &slots[id] : nullptr;
  }
  // A record's bit; false for a null record and an id outside the vector.
  template <class Record>
  static bool BitOf(const std::vector<bool>& bits, const Record* record) {
    if (record == nullptr) return false;
    const auto id = static_cast<size_t>(static_cast<unsigned>(record->GetId()));
    return id < bits.size() && bits[id];
  }
  // Sets a record's bit; ignored for a null record and an id outside.
  template <class Record>
  static void SetBitOf(std::vector<bool>& bits, const Record* record, bool on) {
    if (record == nullptr) return;
    const auto id = static_cast<size_t>(static_cast<unsigned>(record->GetId()));
    if (id < bits.size()) bits[id] = on;
  }
  // Ordered containers of records are keyed by non-const pointers; a lookup
  // with a const pointer only compares the record's id.
  template <class Record>
  static Record* Key(const Record* record) {
    return const_cast<Record*>(record);
  }

  // ===========================================================================
  // Data members, in this order. "Per equipment" is a vector indexed by
  // equipment id, "per group" by equipment-group id, and so on.
  // ===========================================================================

  // --- store and clock ---
  int64_t now_ = 0;  // never decreases
  ModelData* model_data_ = nullptr;
  DedicationManager* dedication_manager_ = nullptr;

  // --- lot queues, positions and processing lists ---
  std::vector<LotList> equipmentgroup_queuelot_;  // per group
  std::vector<LotList> workcenter_queuelot_;      // per work centre
  std::vector<LotList> equipment_processinglot_;  // per equipment, in start order
  std::vector<LotList> equipment_contain_lot_;    // per equipment, in arrival order
  std::unordered_map<int32_t, int32_t> stage_lot_count_;  // stage id -> lots
  std::vector<LotList> pushpull_wait_signal_lot_;  // per pull index
  std::vector<LotList> equipment_queuelot_;        // per equipment: its own queue
  // Per equipment: the list it dispatches from, its own queue or its group's
  // queue; null until set.
  std::vector<LotList*> equipment_current_queue_;
  LotIdMap<Equipment*> current_lot_inequipment_;  // null after removal
  // A queued lot -> the equipment in whose own queues it waits.
  LotIdMap<EquipmentSet> equipment_queuelot_ranked_;
  // A lot -> its fast equipment (one); an entry only while it has one.
  LotIdMap<IdHashSet<Equipment>> current_lot_fast_eq_;
  std::vector<bool> equipment_rerank_;  // per equipment

  // --- equipment states and downs ---
  std::set<std::string> updateduedatebydownname_;

  // --- group membership ---
  std::vector<RecordMap<Equipment, ChamberSet>> equipmentgroup_map_equipment_chamber_;  // per group
  std::vector<RecordMap<Chamber, GroupSet>> equipment_map_equipmentgroup_chamber_;  // per equipment
  std::vector<EquipmentSet> equipmentgroup_map_equipment_;  // per group
  std::vector<GroupSet> equipment_map_equipmentgroup_;      // per equipment

  // --- equipment states, downs, chambers, setups and reticles ---
  std::vector<bool> equipment_up_;  // per equipment
  // Keyed by equipment name, "_" and the down kind's name.
  std::map<std::string, int64_t> equipment_down_start_;
  std::map<std::string, int64_t> equipment_down_duration_;
  std::map<std::string, int64_t> equipment_down_end_;
  std::vector<bool> chamber_up_;  // per chamber, grown on demand
  std::vector<int64_t> equipment_free_time_;  // per equipment
  RecordMap<Equipment, int32_t> equipment_current_setupid_;
  RecordMap<Equipment, int32_t> equipment_current_recipeid_;
  // Reticle -> holder table: equipment -> lots using the reticle there.
  RecordMap<Reticle, RecordMap<Equipment, uint32_t>> equipment_current_reticle_;
  RecordMap<Equipment, void*> equipment_value_map_;

  // --- lot positions, routes and products ---
  IdHashSet<Lot> current_lot_position_;  // every lot in the factory
  std::vector<LotSet> route_lot_;        // per route
  std::vector<IdHashSet<Lot>> product_lot_;  // per product
  std::vector<int64_t> product_last_release_time_;  // per product
  std::vector<uint64_t> product_release_count_;     // per product
  // Per group: product id -> workload.
  std::vector<std::unordered_map<int32_t, double>> equipmentgroup_product_workload_;

  // --- dispatching scores ---
  LotIdMap<RecordMap<Step, double>> lot_dispatch_score_;

  // --- queue ranking ---
  std::vector<RecipeGroup*> equipment_togglegroup_;  // per equipment

  // --- per-equipment values of the membership area ---
  std::vector<double> equipment_efficiency_;        // per equipment
  std::vector<int64_t> equipment_idle_start_time_;  // per equipment; only rises

  // --- scrap and kanbans ---
  std::map<int32_t, int32_t> product_scrap_wafer_;      // product id -> wafers
  std::map<std::string, int32_t> kanban_wip_count_;     // kanban name -> lots

  // --- time windows and load bins ---
  // Per equipment: lot -> step -> entry state (0 not due, 1 due, > 1 start).
  std::vector<RecordMap<Lot, RecordMap<Step, int64_t>>> equipment_timewindow_lot_state_;
  RecordMap<Lot, RecordMap<Equipment, RecordMap<Step, RuleAttribute*>>> lot_timewindow_entry_;
  std::map<int32_t, LotSet> batch_due_lot_;  // batch id -> lots due
  std::map<std::string, Lot*> timewindow_lot_by_name_;
  std::map<int32_t, Equipment*> batch_equipment_;  // batch id -> equipment
  std::map<int32_t, std::map<std::string, RuleAttribute*>> batch_lot_entry_;
  RecordMap<Equipment, int64_t> equipment_timewindow_load_;
  std::vector<int64_t> equipmentgroup_workload_;  // per group
  RecordMap<Equipment, std::map<int32_t, int64_t>> equipment_timewindow_bin_load_;
  RecordMap<Equipment, std::map<int32_t, int64_t>> equipment_timewindow_bin_start_;

  // --- arrival forecast ---
  RecordMap<Lot, RecordMap<Equipment, int64_t>> lot_forecast_arrival_;
  RecordMap<Lot, RecordMap<Equipment, int32_t>> lot_timewindow_bin_;

  // --- processed-lot history ---
  // Group -> its last processed-lot rows, oldest first. The rows are shared
  // pointers so that this header needs only the name of the row class.
  RecordMap<EquipmentGroup, std::deque<std::shared_ptr<QueueLot>>> processed_lot_history_;

  // --- equipment states ---
  std::unordered_map<int32_t, std::string> equipment_state_text_;  // equipment id -> text

  // ===========================================================================
  // Working state of the areas, kept after the fixed order above.
  // ===========================================================================
  bool mem_profile_started_ = false;  // the header of mem_profile.csv is written
};
