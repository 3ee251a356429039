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
#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "factory/LotIdBlocks.h"
#include "factory/LotIdSlots.h"
#include "factory/LotStore.h"
#include "factory/ProcessedLotHistory.h"
#include "kernel/InlineVector.h"
#include "model/DownKind.h"
#include "model/KanbanNameSlots.h"
#include "model/Lot.h"
#include "model/EquipmentStateView.h"
#include "model/RecordIdLess.h"

class Chamber;
class DedicationManager;
class Equipment;
class EquipmentGroup;
class Kanban;
class Lot;
class ModelData;
class Product;
class QueueLot;
class Recipe;
class RecipeGroup;
class Reticle;
class Route;
class RuleAttribute;
class Step;
class Workcenter;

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
  // The lots one equipment holds, or processes, in arrival order: as many
  // as its capacity lets in at a time, so the list is short and a removal
  // looks through it, on the equipment's own line, where a queue's lot
  // would need a node of its own and its two neighbours. 64 bytes, four
  // lots inline.
  struct alignas(64) EquipmentLots : InlineVector<Lot*, 4> {};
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
  // Equipment in ascending id, each once: a set that is walked far more
  // often than changed.
  using EquipmentList = std::vector<Equipment*>;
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
  // Only the agent's queries read the work-centre queues, so a run without
  // the pipe interface need not keep them: with keep false no lot joins one
  // and they stay empty. Set before any lot joins a queue; kept by default.
  void KeepWorkcenterQueues(bool keep) { keep_workcenter_queues_ = keep; }
  DedicationManager* GetDedicationManager() const { return dedication_manager_; }

  // Sizes every per-equipment, per-group, per-route, per-product and
  // per-work-centre vector to the model's counts and gives each slot its
  // initial value (the simulation start time for the free and idle-start
  // times, the model's default recipe group for the toggle groups, 1.0 for
  // the efficiencies). Negative counts count as 0. Call after SetModelData.
  void Init(int32_t equipment_count, int32_t group_count, int32_t route_count);

  // Moves the clock forward to time. An equal time changes nothing; an
  // earlier one prints "FSM simulation time flow backwards <time>:<now>,<caller>"
  // and stops the run. Called at every event: the caller's name (anything a
  // string_view is made from) is read only on that way out, so that an
  // event need not load the caller's name from memory.
  template <class Name>
  void AdvanceTime(int64_t time, const Name& caller) {
    if (time > now_) {
      now_ = time;
    } else if (time < now_) {
      StopTimeBackwards(time, std::string_view(caller));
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
  // The equipment's chambers in the group, ascending id (a null entry stands
  // for the whole equipment); null when none. One lookup, no copy: the
  // cluster tools build their group masks from it at every dispatch. Valid
  // until the membership changes.
  const ChamberSet* FindGroupChambers(const EquipmentGroup* group,
                                      const Equipment* equipment) const;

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
  const EquipmentList& ViewGroupEquipment(const EquipmentGroup* group) const;
  // Counts the changes of group membership, so that a list derived from the
  // views can tell when to be made again.
  uint64_t GetMembershipVersion() const { return membership_version_; }
  const GroupSet& ViewEquipmentGroups(const Equipment* equipment) const;
  // Whether an equipment list holds the equipment (binary search).
  static bool ListsEquipment(const EquipmentList& list, const Equipment* equipment);
  // Puts the equipment into its place in the list; false when it is there.
  static bool InsertIntoEquipmentList(EquipmentList& list, Equipment* equipment);
  // Takes the equipment out of the list when it is there.
  static void EraseFromEquipmentList(EquipmentList& list, const Equipment* equipment);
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
  // A ranking by priority and arrival, or by due date, remembers that it
  // left the queue in order, so that the next one by the same order looks
  // only at the lots that joined since. Whoever changes those lot values
  // while lots wait, or reorders a queue outside the ranking, calls this.
  void ForgetQueueOrders() const { ++order_epoch_; }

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
  // (FactoryStateQueues.cpp, FactoryStateRefresh.cpp)
  // ===========================================================================

  // Where every lot is. Lists keep arrival order: a lot joins at the end, a
  // lot with the rejoined flag at the front of the group queue and of each
  // equipment queue. Nothing here reorders a queue (the ranking does). A
  // removal from a queue takes the lot's first occurrence only.
  //
  // Each lot knows the node it holds in every queue and equipment list it
  // is in, so joining, leaving and the membership tests cost O(1) whatever
  // the queue's length. The lists handed out for writing (the dispatch
  // queue, a push-pull wait list) may be reordered by their users (sort,
  // splice within the list), never filled or emptied: lots enter and leave
  // them only through the operations below.
  //
  // A shared-queue (homogeneous) equipment has no own queue: it dispatches
  // from the queue of its single group. Asked for its queue while in no
  // group or in several, it prints "ERROR: <now>,GetLotQueue Homogenous
  // equipment, more than one EG,<equipment>,<groups>" and stops the run.

  // A lot arrives at a group: counted into the kanbans its step starts (and
  // refused every queue when the agent's route dedication keeps it away from
  // the group, pipe interface on), appended to its step's work-centre queue
  // and to the group queue, and to the own queue of every equipment of the
  // group that may take it (not shared-queue, dedication allows it, in
  // schedule mode only schedule equipment with a rule attribute for the lot,
  // and with a preemption equipment `equipment` given only that one among
  // the others); those are marked for re-ranking. Then the push-pull wait
  // (push-pull option), the dispatch class outside schedule mode, and the
  // lot's fast equipment. Does not test whether the lot already waits.
  void EnqueueLot(Lot* lot, EquipmentGroup* group, Equipment* equipment);
  // Puts the lot into the equipment's own queue (front when rejoined) and
  // the equipment into the lot's set of queueing equipment.
  void AddToEquipmentQueue(Equipment* equipment, Lot* lot);
  // Takes the lot out of the equipment's own queue and drops its fast
  // equipment; its set of queueing equipment stays as it is.
  void RemoveFromEquipmentQueue(Equipment* equipment, Lot* lot);
  // The lot leaves its group's queue (a group id that names no group: the
  // lowest group queue that holds it), its work-centre queue, its kanban
  // counts and every equipment queue; its agent decisions are cleared. It
  // stays in the factory and with its holding equipment. A kanban the lot
  // was never counted into prints "<kanban> : WIP counting error, more
  // leaving than incoming into the kanban,<lot>" and stops the run, unless
  // the pipe interface is on (the count becomes 0).
  void WithdrawLot(Lot* lot);

  // The lots' one owner (factory/LotStore.h). Every lot of the factory is
  // made by one of these three and belongs to the state until DequeueLot,
  // RemoveLot or DestroyRemainingLots destroys it. A new lot is in no table;
  // SetLotPosition enters it into the factory.
  // A new lot (the arguments of Lot's constructor).
  Lot* CreateLot(int product_id, int route_id, int step_id, int recipe_id, int quantity,
                 int64_t release_time, int64_t due_date, std::string name, std::string lot_type);
  // A copy of the lot under a new id, rooted at the lot (Lot::CloneAsNewLot).
  Lot* CreateLotCopy(const Lot& lot);
  // Splits q wafers off the lot into a new lot (Lot::Split).
  Lot* SplitOffLot(Lot& lot, int q, int split_rule_id);
  // Whether the lot is one of the state's and not yet destroyed.
  bool OwnsLot(const Lot* lot) const;

  // Destroying a lot takes it out of every table of the state first; a lot
  // the state does not own (made by a test) is only taken out. A lot of the
  // factory found outside the route set of its route id prints "ERROR: lot
  // <id> (<name>) is not in the lot set of its route <route id> but of route
  // <route id of the set holding it, -1 for none>" (the product set likewise,
  // "... of its product <id> but of product <id>") and leaves the set it is
  // in all the same.
  //
  // Discards a lot of a finished family: takes it out of every table of
  // the state and destroys it. A lot still waiting in a group queue (or
  // held for the agent) leaves its step's kanban counts; any other lot's
  // counts stay as they are. A detached copy (Lot::Clone) of a lot in the
  // factory is left alone.
  void DequeueLot(Lot* lot);
  // A lot leaves the factory: takes it out of every table of the state and
  // destroys it. A lot that is not in the factory is left alone (and not
  // destroyed).
  void RemoveLot(Lot* lot);
  // At the end of a run: destroys every lot still in the factory, in id
  // order, then every other lot the state owns (children never entered on
  // their own), in id order, after dropping their family links.
  void DestroyRemainingLots();
  // A new lot enters the factory: its route's and product's lot sets, the
  // product's release count and last release time, and with
  // `add_workload` the product's per-lot workload in its workload group.
  //
  // A lot of the factory is in exactly one route set and one product set,
  // those of its route id and product id (none for an id outside the
  // tables). Whatever changes the route or product of a lot of the factory
  // does it through MoveLotToRoute or MoveLotToProduct.
  void SetLotPosition(Lot* lot, bool add_workload);
  // The lot takes the route's id; a lot of the factory moves from the route
  // set it is in to the route's. Nothing for a null lot or route.
  void MoveLotToRoute(Lot* lot, const Route* route);
  // The product twin of MoveLotToRoute.
  void MoveLotToProduct(Lot* lot, const Product* product);
  bool IsLotInFactory(const Lot* lot) const;
  int32_t CountLotsInFactory() const;
  // `lots` becomes a copy of the lots in the factory.
  void GetAllLotPositions(LotSet& lots) const;
  // Copies of a route's and a product's lots; empty for a null record.
  LotSet GetRouteLots(const Route* route) const;
  LotSet GetProductLots(const Product* product) const;
  // 0 for a null or unknown product.
  int64_t GetProductLastReleaseTime(const Product* product) const;
  uint64_t GetProductReleaseCount(const Product* product) const;
  void ResetProductReleaseCount(const Product* product);
  // Adds the product's per-lot workload to its workload group's entry.
  void AddProductWorkload(const Product* product);
  // When the group of the lot's step is its product's workload group and the
  // product has an entry there: lowers it by the step's workload, not below
  // 0.
  void ReduceProductWorkload(const Lot* lot);
  // The product's workload in its workload group; 0.0 when none.
  double GetGroupItemValue(const Product* product) const;
  // ---- Scrapped wafers per product id (the equipment's scrap draws count
  // them; RESTART_SCRAP_LOT releases replacements against them). An absent
  // product reads 0.
  int32_t GetProductScrap(int32_t product_id) const {
    auto it = product_scrap_wafer_.find(product_id);
    return it == product_scrap_wafer_.end() ? 0 : it->second;
  }
  void SetProductScrap(int32_t product_id, int32_t wafers) {
    product_scrap_wafer_[product_id] = wafers;
  }

  // Lots per stage id.
  void CountLotAtStage(int32_t stage_id);
  // Lowers the count by one; a missing or non-positive count becomes 0.
  void DecrementStageLotCount(int32_t stage_id);
  int32_t GetStageLotCount(int32_t stage_id) const;  // 0 when absent
  // The stage id as decimal text; 0 for text that is not a whole number.
  int32_t GetStageLotCountByText(const std::string& stage_id) const;
  // Kanban name -> lots counted into it, for every name counted at least
  // once (a copy, built on each call; kanbans of one name share one count).
  std::map<std::string, int32_t> GetKanbanWipCounts() const;

  // The lots an equipment holds and processes.
  // Records the equipment as the lot's holder and appends the lot to the
  // equipment's held lots.
  void AddLotToEquipment(Lot* lot, Equipment* equipment);
  // The lot's holder is cleared (null) and the lot leaves the equipment's
  // held lots.
  void RemoveLotFromEquipment(Lot* lot, Equipment* equipment);
  Equipment* GetLotEquipment(const Lot* lot) const;  // null when none
  void AddProcessingLot(Lot* lot, Equipment* equipment);
  // The lots the equipment holds that are not processing, in arrival order.
  LotList GetEquipmentLots(const Equipment* equipment) const;
  // Copy of the equipment's processing lots, in start order.
  LotList GetProcessingLots(const Equipment* equipment) const;
  // A lot's processing on the equipment ends: it leaves the processing list
  // (every occurrence), the equipment's free time rises to now_, and the
  // processed-lot history records it.
  void RecordLotProcessed(Lot* lot, Equipment* equipment);

  // Queues, read-only and without a copy; empty for a null or unknown
  // record. Valid until the queue changes. The manufacturing manager's queue
  // traces read them.
  const LotList& ViewGroupQueue(const EquipmentGroup* group) const;
  const LotList& ViewEquipmentQueue(const Equipment* equipment) const;  // its own queue
  const LotList& ViewWorkcenterQueue(const Workcenter* workcenter) const;
  const EquipmentLots& ViewProcessingLots(const Equipment* equipment) const;
  const EquipmentLots& ViewContainedLots(const Equipment* equipment) const;
  // Copies and counts of a group's queue; 0 for a null group.
  void GetGroupLotQueue(const EquipmentGroup* group, LotList& lots) const;
  int32_t GetGroupQueueSize(const EquipmentGroup* group) const;
  int32_t GetGroupQueueQuantity(const EquipmentGroup* group) const;  // wafers
  LotList GetWorkcenterLotQueue(const Workcenter* workcenter) const;
  int32_t GetWorkcenterQueueSize(const Workcenter* workcenter) const;
  int32_t GetWorkcenterQueueQuantity(const Workcenter* workcenter) const;
  // Whether the lot waits in the queue of its current group; false for null.
  bool IsLotInGroupQueue(const Lot* lot) const;
  // Whether the lot waits in some equipment's own queue.
  bool IsLotInEquipmentQueue(const Lot* lot) const;
  // The number of equipment in whose own queues the lot waits.
  int32_t GetLotRankedCount(const Lot* lot) const;

  // The queue an equipment dispatches from: its own, or its group's for a
  // shared-queue equipment. Set before every ranking.
  void SetCurrentLotQueue(Equipment* equipment);
  // `lots` becomes a copy of that queue; GetLotQueueSize its length.
  void GetLotQueue(Equipment* equipment, LotList& lots) const;
  int32_t GetLotQueueSize(Equipment* equipment) const;
  // The same length, but 0 for a shared-queue equipment in no group.
  int32_t CountLotQueue(Equipment* equipment) const;
  // The queue last set by SetCurrentLotQueue (null before): a copy, and the
  // list itself for the plug-in policies (reorder only).
  LotList GetCurrentLotQueue(const Equipment* equipment) const;
  LotList* GetCurrentQueuePointer(const Equipment* equipment) const;
  // A dispatch policy may put that list in any order, also by rebuilding it
  // (assign, clear and refill), which replaces the nodes the lots know.
  // After the policy: when the list holds exactly the `length_before` lots
  // that waited in it, each lot's node is found again, in two walks of the
  // list, and the answer is true. Otherwise (a lot gone, added, doubled or
  // null) the answer is false, and the list's nodes are not known any more:
  // the caller stops the run. (FactoryStateQueueSync.cpp)
  bool AdoptReorderedQueue(LotList* queue, size_t length_before);
  // The queues a plug-in was handed during one call into it, taken back
  // when the call returns: a policy may reorder any queue it asks for, not
  // only its own. OpenPluginCall forgets what a call made without a
  // take-back noted; NoteHandedQueue keeps the list once, with the
  // equipment asked for and its length then (null is ignored);
  // TakeBackHandedQueues adopts each noted list and clears the note, and
  // answers the equipment of the first list refused, null when none was.
  // The note keeps its capacity, so a call costs no allocation.
  void OpenPluginCall() { handed_queues_.clear(); }
  void NoteHandedQueue(const Equipment* equipment, LotList* queue);
  const Equipment* TakeBackHandedQueues();
  // The lots of that queue that the last ranking marked as mismatched now.
  LotList GetLotsRankedNow(const Equipment* equipment) const;
  // Whether the equipment must pass the lot over at `now`: a ranking marked
  // the lot at `now` as outside its toggle group, and the lot's step lies
  // outside this equipment's toggle group too. The mark alone is not enough:
  // the tools of a shared queue rank one list, so a tool in another toggle
  // group marks lots that fit this one.
  // The mark is read first, inline: the walks test every lot they pass.
  bool IsToggleBlocked(const Lot* lot, const Equipment* equipment, int64_t now) const {
    return lot->GetMismatchTime() == now && IsOutsideToggleGroup(lot, equipment);
  }
  void SetRerankFlag(const Equipment* equipment, bool on);
  bool IsRerankFlagSet(const Equipment* equipment) const;

  // One pointer value per equipment; Get answers `fallback` when none.
  void SetEquipmentValue(const Equipment* equipment, void* value);
  void* GetEquipmentValue(const Equipment* equipment, void* fallback) const;
  void EraseEquipmentValue(const Equipment* equipment);

  // --- queue refresh and push-pull (FactoryStateRefresh.cpp) ---
  // A lot at a push-pull step (an alternative step stands for its route
  // step) waits in the list of the first segment's pull index there, once,
  // with its push-pull marker set; with DISPATCH_TRACE on (or no output
  // switches) each registration prints "===PushPullSignalSet===,<now>,<lot
  // name>,<lot id>,<pull index>".

  // Inserts `count` empty wait lists at the front (the build sizes the
  // table with one list per push-pull entry when the option is on).
  void InitPushPullWaitLists(int32_t count);
  int32_t CountPushPullWaitLists() const;
  // A pull index's wait list; null outside the table. Read or reorder only.
  LotList* GetPushPullWaitList(int32_t pull_index);
  // The same list for the plug-in, which may reorder it but not change it:
  // no node of it is kept, and a lot leaving the factory is then taken out
  // of every wait list, wherever the plug-in may have put it.
  LotList* HandOutPushPullWaitList(int32_t pull_index);
  const LotList& ViewPushPullWaitList(int32_t pull_index) const;
  // After a group or dedication change: a shared-queue equipment is left
  // alone; any other loses the lots it may no longer run
  // (RemoveUndedicatedLots) and those of groups it is no longer in
  // (RemoveLotsOfLeftGroups), takes the lots of each of its groups it may
  // now run (ComputePushPullSignalSet) and is marked for re-ranking.
  void RefreshEquipment(Equipment* equipment);
  // The lots of the equipment's own queue that the dedication no longer
  // allows leave it (and their push-pull wait); they stay in their group's
  // queue.
  void RemoveUndedicatedLots(Equipment* equipment);
  // The lots of the equipment's own queue that wait at none of its groups
  // leave it; a lot counts as waiting at its step's group and at each group
  // whose queue holds it. They stay in their group's queue, and in its
  // push-pull wait, and their fast equipment is chosen again. A lot that
  // some equipment holds already is left where it is.
  void RemoveLotsOfLeftGroups(Equipment* equipment);
  // Registers the push-pull waits of the group's queued lots and brings
  // into the equipment's own queue those it may run and does not hold yet:
  // dedication allows them, a schedule equipment only with a rule attribute
  // for the lot (whose priority and values the lot takes), a non-schedule
  // equipment none while the group is in schedule mode.
  void ComputePushPullSignalSet(Equipment* equipment, EquipmentGroup* group);
  // Each equipment of the group in dispatch preference order is marked for
  // re-ranking and purged and refilled from the group, up to the first
  // shared-queue equipment, which ends the walk.
  void RefreshGroup(EquipmentGroup* group);

  // --- lots kept from a group by the agent (FactoryStateHeldLots.cpp) ---
  // While the agent forbids a (route, recipe, group) triple (route
  // dedication, pipe interface on), the lots of the route that wait at the
  // group for the recipe are held in a list of the triple instead of the
  // group, work-centre and equipment queues: no equipment takes them and the
  // queue views do not show them, but they still count in the kanbans of
  // their step as an arriving lot does. A lot that arrives while its triple
  // is forbidden is held too (EnqueueLot). A destroyed lot leaves its list.

  // Takes the lots of the route that wait in the group's queue for the
  // recipe out of every queue into the triple's held list; how many.
  int32_t HoldForbiddenLots(const Route* route, const Recipe* recipe, EquipmentGroup* group);
  // Enters each lot held for the triple into the queues again, once, in the
  // order they were held; how many. The caller allows the triple first.
  int32_t ReleaseHeldLots(const Route* route, const Recipe* recipe, EquipmentGroup* group);
  // A copy of the triple's held list; empty when none.
  LotList GetHeldLots(const Route* route, const Recipe* recipe,
                      const EquipmentGroup* group) const;

  // ===========================================================================
  // Equipment states, downs, chambers, setups and reticles
  // (FactoryStateEquipment.cpp)
  // ===========================================================================
  // State codes, their texts and the up rule: factory/EquipmentState.h. A
  // null equipment, chamber or reticle, or an id outside the tables, changes
  // nothing and reads as the default.

  // Sets or clears the up bit as `up` says and, by code: IDLE, BUSY and
  // PENDING_DOWN store their text; a down state (2 to 7) stores its down
  // kind's name and records the down from now_ for `duration` seconds; any
  // other code stores nothing. When the up bit changed, re-chooses the fast
  // equipment of every lot in the equipment's own queue.
  // The caller's lot (or down event) is not needed here: a caller that holds
  // a down passes its duration, any other passes 0; `up` is IsUpState(code).
  void SetEquipmentState(Equipment* equipment, bool up, int code, int64_t duration = 0);
  // Records the latest down of the kind (DownKind; a code outside 0 to 6
  // counts as NOT_DEFINED) on the equipment: start, duration and end =
  // start + duration (held at the int64 bounds), replacing the previous one.
  void RecordEquipmentDown(Equipment* equipment, int kind, int64_t start, int64_t duration);
  // Replaces only the end of the latest down of the kind: a waiting down
  // that starts late ends later than recorded. An end can be set for a kind
  // with no recorded down; it then has an end and no start or duration.
  void SetEquipmentDownEnd(const Equipment* equipment, int kind, int64_t end);
  // The latest down of the kind (codes as for RecordEquipmentDown); nullopt
  // when none was recorded (or, for the end, set). Entries never go away.
  std::optional<int64_t> GetEquipmentDownStart(const Equipment* equipment, int kind) const;
  std::optional<int64_t> GetEquipmentDownDuration(const Equipment* equipment, int kind) const;
  std::optional<int64_t> GetEquipmentDownEnd(const Equipment* equipment, int kind) const;
  // The current state text; empty before the first state. The view is of a
  // fixed name, valid for the whole run: it does not follow later changes.
  std::string_view GetEquipmentStateText(const Equipment* equipment) const;

  // Sets or clears the chamber's up bit. The table grows on demand (new
  // chambers read as up); when the bit changed, re-chooses the fast
  // equipment of every lot in the own queue of the chamber's equipment.
  void SetChamberState(const Chamber* chamber, bool up);
  // False for a chamber beyond the table.
  bool IsChamberUp(const Chamber* chamber) const;

  // The next free time, never earlier than now_; 0 for an unknown equipment.
  int64_t GetEquipmentFreeTime(const Equipment* equipment) const;
  // The stored free time as it stands (the busy-until time the equipment
  // models compare with); 0 for an unknown equipment.
  int64_t GetStoredEquipmentFreeTime(const Equipment* equipment) const;
  // Stores the time when `force` is set, else only when it is later than the
  // stored one.
  void SetEquipmentFreeTime(const Equipment* equipment, int64_t time, bool force);

  // Stores the current setup and the recipe of the lot that brought it (-1
  // for the setup the equipment starts with). The equipment models call it
  // at construction and whenever a lot brings a new setup.
  void InitEquipmentSetup(const Equipment* equipment, int setup_id, int recipe_id);
  // -1 when the equipment has none.
  int GetEquipmentSetupId(const Equipment* equipment) const;
  int GetEquipmentSetupRecipe(const Equipment* equipment) const;

  // Reticles. A holder keeps a reticle, with use count 0, after its last lot
  // released it; it loses the reticle only when another equipment grabs it
  // while every copy is held.
  //
  // The reticle the lot needs on the equipment: the model's default reticle
  // when its step needs none; else the first needed one that the equipment
  // holds already or of which a copy is free (fewer users than copies);
  // null when every copy is in use elsewhere.
  Reticle* SelectReticle(const Lot* lot, const Equipment* equipment);
  // Adds one use of the reticle on the equipment. When every copy is held
  // and the equipment holds none, the copy moves from the idle holder of the
  // lowest id, which is returned (null otherwise). With no idle holder it
  // prints "<equipment> not able to grab reticle <reticle>" and throws
  // ReticleError (factory/ReticleError.h), which no equipment model catches:
  // the run ends through the entry routine's handler.
  Equipment* GrabReticle(Equipment* equipment, Reticle* reticle);
  // Takes back one use (a count of 0 stays 0). A reticle the equipment does
  // not hold prints "<reticle> reticle not in equipment <equipment>" and
  // throws ReticleError for the equipment model to report.
  void ReleaseReticle(const Equipment* equipment, const Reticle* reticle);
  // Holders with a use count above 0: a count kept by the grabs and
  // releases, so that asking costs no walk of the holders.
  unsigned CountReticleUsers(const Reticle* reticle) const;
  // True also when the model has no reticle under the id.
  bool EquipmentHoldsReticle(const Equipment* equipment, int reticle_id) const;
  // The holders of a reticle with their use counts, by equipment id; null
  // when nobody ever held it.
  const RecordMap<Equipment, uint32_t>* ViewReticleHolders(const Reticle* reticle) const;

  // Once per down name that contains "LT_SCHEDULE_DOWN_ALL": moves the
  // release time and the due date of every lot in the factory by `duration`.
  // A name seen before, or without that text, changes nothing.
  void UpdateDueDateByDown(const std::string& down_name, int64_t duration);

  // ===========================================================================
  // Time windows, load bins, processed-lot history and dispatching scores
  // (FactoryStateTimeWindows.cpp, FactoryStateHistory.cpp)
  // ===========================================================================
  // A time-window entry is one schedule row (RuleAttribute with a lot name)
  // registered for a lot on the row's equipment at the row's step. Its state:
  // kEntryNotDue, kEntryDue, or the simulation time (> 1) at which the lot
  // started processing there. Only due and started entries count towards the
  // equipment's time-window load. A lot is in its batch's due set from
  // TimeWindowLotArrived until TimeWindowLotStarted or TimeWindowLotLeft.
  //
  // Steps handed to the operations below stand for their route step when
  // they are an alternative step of one; entries are keyed by the row's own
  // step. A lot without entries, or a step without an entry, changes
  // nothing and prints nothing.
  static constexpr int64_t kEntryNotDue = 0;
  static constexpr int64_t kEntryDue = 1;

  // Creates or resets the entry (lot, equipment, row step) with state
  // kEntryNotDue and files the row under its batch and the lot's name; the
  // batch's equipment becomes this one. On an equipment with load bins the
  // lot also gets a forecast arrival of 0 there unless it has one. A later
  // row for the same key replaces the earlier one. Recomputes nothing. A
  // row without equipment or step, or a null lot, is skipped.
  void RegisterLotTimeWindows(Equipment* equipment, Lot* lot, RuleAttribute* row);
  // Marks the lot due at the step on every equipment with an entry there
  // (from any state) and enters it into each entry's batch due set.
  void TimeWindowLotArrived(Lot* lot, const Step* step);
  // A due entry at the step becomes started at start_time (> 1) and the lot
  // leaves the batch's due set; entries in any other state stay as they are.
  void TimeWindowLotStarted(Lot* lot, const Step* step, int64_t start_time);
  // Every entry at the step becomes kEntryNotDue, whatever its state, and
  // the lot leaves their batches' due sets.
  void TimeWindowLotLeft(Lot* lot, const Step* step);
  // Takes a lot that leaves the factory out of every time-window table:
  // its entries, its batch due sets and its arrival forecast (the lot is
  // destroyed right after, and no table may reach it). Only with the
  // schedule option on, its name also leaves the tables keyed by lot name
  // (whichever lot registered under that name). Recomputes the equipment
  // whose entries it removed.
  void RemoveLotTimeWindows(Lot* lot);
  // Recomputes the time-window load of each equipment of the set, in id
  // order, and the carried bin loads of those with load bins. A batch is
  // counted once for the whole call: for the first entry met, on the first
  // equipment. A due entry counts its expected interval time plus the setup
  // change from the equipment's current setup; a started one the interval
  // time still left (never below 0). On an equipment with load bins a
  // counted entry whose lot has no forecast bin there prints
  // "TW_BIN_WARNING,<lot>,<equipment>,NOTFOUND" and adds only to the total.
  // A bin's load above the bin width carries into the next loaded bin. One
  // detached lot copy per counted batch. Needs the model.
  void UpdateTimeWindowBins(const EquipmentSet& equipment);

  // The equipment of the lot's entry at the step (the last one in id order
  // when several have one); null when none.
  Equipment* GetTimeWindowEquipment(const Lot* lot, int step_id) const;
  // The batch id of that entry; -1 when none.
  int QueryLotTimeWindow(const Lot* lot, int step_id) const;
  // The state of one entry; -1 when there is no such entry.
  int64_t GetTimeWindowEntryState(const Equipment* equipment, const Lot* lot,
                                  const Step* step) const;
  // The last computed load, in seconds; 0 when none.
  int64_t GetEquipmentTimeWindowValue(const Equipment* equipment) const;
  // True when a batch of the lot already has due lots and this lot is not
  // among them.
  bool IsLotAwaitedByBatch(const Lot* lot) const;
  // Whether an equipment of the lot's entries is in the group with that id.
  bool HasTimeWindowEntryInGroup(const Lot* lot, int group_index) const;
  // Whether an equipment of the lot's entries has another id.
  bool HasTimeWindowEntryOnOtherEquipment(const Lot* lot, int equipment_id) const;
  // False when some other lot of a batch linked to the lot's name, whose
  // batch runs on an equipment of the group with that id and which has not
  // yet passed the batch's step, is scheduled on an equipment whose load
  // exceeds the limit; true otherwise.
  bool QueryTimeWindowLoad(const Lot* lot, int group_index, int64_t limit) const;
  // The group's workload divided by its equipment count (whole seconds); 0
  // for an unknown group, a workload not above 0 or a group without
  // equipment.
  int64_t GetGroupAverageWorkload(int group_index) const;
  // Adds (or takes away, not below 0) the lot's expected interval time at
  // the step on the first equipment of the step's group, by id, to that
  // group's workload.
  void UpdateGroupWorkload(const Step* step, const Lot* lot, bool add);
  // The forecast bin of the lot on the equipment; -1 when none.
  int GetLotTimeWindowBin(const Lot* lot, const Equipment* equipment) const;
  // The equipment's numbered bins of the latest forecast; 0 when none.
  int CountEquipmentTimeWindowBins(const Equipment* equipment) const;
  // The carried load of one bin; 0 when none.
  int64_t GetTimeWindowBinLoad(int bin, const Equipment* equipment) const;

  // --- arrival forecast (FactoryStateForecast.cpp)
  // Forecasts, for every lot with a forecast entry on the equipment, when it
  // will reach the step the equipment runs: the lot is walked along its
  // route from its current step (a branch group through its first option),
  // adding the expected process time of each step passed, on the equipment
  // the lot's time-window entry names there, else the first of the step's
  // group, else 1800 s. A lot at a step the equipment runs arrives now_.
  // The arrival and the number of the load bin holding it are stored (bins
  // that ended before now_ take no number); a walk that never reaches the
  // equipment leaves the lot's entries as they were. Then the equipment's
  // loads are recomputed and, with DISPATCH_TRACE on (or no output
  // switches), the future-lot dump printed. A lot whose route is unknown
  // prints "Not able to find route :<id>" and is forecast only when the
  // equipment runs its current step; a route without steps prints
  // "<route> has no steps " and stops the run. Needs the model.
  void ForecastLotArrivals(Equipment* equipment);
  // The lot's forecast on the equipment goes (and the lot's entry with its
  // last equipment); its bins stay. Nothing for an absent lot or equipment.
  void DropForecastLot(Lot* lot, Equipment* equipment);
  // The forecast arrival of the lot at the equipment; -1 when none.
  int64_t GetLotForecastArrival(const Lot* lot, const Equipment* equipment) const;
  // The start of the equipment's numbered bin of the latest forecast; -1
  // when none.
  int64_t GetTimeWindowBinStart(int bin, const Equipment* equipment) const;
  // "===FUTURE_LOT===" and one "SETWB,..." line per lot with a forecast
  // entry on the equipment: its arrival, bin, bin load and the equipment's
  // total load, or ",BIN_EQ_WARNING,<bin>" when that bin has no load.
  void DumpFutureLots(const Equipment* equipment) const;

  // --- snapshots (FactoryStateSnapshots.cpp)
  // Each gathers the rows of one snapshot file at now_ and hands them to its
  // writer (input/WipSnapshotWriter.h, input/DownSnapshotWriter.h), which
  // makes the folder and writes the file; false when the file could not be
  // written. None of them changes the state. Needs the model.
  // Every lot in the factory with its step and its latest move: the event
  // time is that move's time (a lot that has not moved yet: now_, as
  // ARRIVAL), the step entry its travel start, else its release time. A lot
  // whose route id names no route prints "Not able to find route :<id>" and
  // is written without route.
  bool SnapshotWip(const std::string& folder) const;
  // Every equipment's own failure rules, restarting at the end of its latest
  // down of each rule's kind.
  bool SnapshotDowns(const std::string& folder) const;
  // The downs still running at now_, with what is left of them.
  bool SnapshotScheduledDowns(const std::string& folder) const;
  // Every equipment's setup and idle start.
  bool SnapshotEquipment(const std::string& folder) const;

  // --- processed-lot history and dispatching scores (FactoryStateHistory.cpp)
  static constexpr size_t kProcessedLotHistoryLimit = ProcessedLotHistory::kLimit;  // per group

  // The history step of a lot's processing end on the equipment: with the
  // pipe interface on and the lot's history flag set, appends the lot's
  // processed-lot row to the history of its step's equipment group, dropping
  // the group's oldest row once it holds kProcessedLotHistoryLimit rows. A
  // lot whose step or group is unknown is not recorded.
  void RecordProcessedLotHistory(const Lot* lot, const Equipment* equipment);
  // The group's last `count` rows, newest first, as one QueueLot
  // (factory/QueueLot.h); empty for a group without history and for a count
  // below 1.
  QueueLot GetProcessedLots(const EquipmentGroup* group, int32_t count) const;

  // Stores the agent's score for the lot at the step; false, keeping the
  // first score, when the lot has one there already (or lot or step is
  // null).
  bool SetLotDispatchScore(const Lot* lot, Step* step, double score);
  void ClearLotDispatchScores(const Lot* lot);
  // The lot's score at its current step (an alternative step's group step);
  // 0.0 when none.
  double GetLotDispatchScore(const Lot* lot) const;

  // ===========================================================================
  // Diagnostic dumps (FactoryStateDumps.cpp). No run path calls them: they
  // show a developer the tables. Lots come in id order, equipment and groups
  // in id order. Files that cannot be opened lose their rows silently,
  // except the all-lot file.
  // ===========================================================================

  // "%Y-%m-%d_%H-%M-%S" in UTC, for rows of files named by time; empty when
  // the year cannot be represented.
  static std::string FormatFileStamp(int64_t time);
  // Inside the model's trace window only: one row per time-window entry
  // (lot, equipment, step) into "trace_lotdispatch/fsm_debug.csv" below the
  // model folder (the folder is not made). The first call inside the window
  // truncates the file with its header and what is buffered; later rows wait
  // until 5000 have collected or `flush` is set.
  void WriteFsmTrace(bool flush);
  // Appends the group queues, equipment queues, lots in the factory and the
  // lots' queueing equipment to "profile_factory_state.csv" in the model
  // folder, `remark` in the first column; the first call truncates the file
  // and writes its header.
  void WriteProfile(const std::string& remark);
  // "===ALL_FACTORY_LOT===" and one "AFL,..." line per lot in the factory
  // on standard output; `text` is not used.
  void DumpAllLots(const std::string& text) const;
  // The names of the lots in the factory into
  // "<folder>/dump_all_lot_in_factory.csv" under the header "Lot_Name"; a
  // file that cannot be made prints "failed to create file!" on standard
  // error.
  void WriteAllLots(const std::string& folder) const;

 private:
  friend class FactoryStateTestAccess;

  // One equipment's latest down of one kind. The end has its own mark, as
  // SetEquipmentDownEnd may set it for a kind with no recorded down.
  struct EquipmentDown {
    int64_t start = 0;
    int64_t duration = 0;
    int64_t end = 0;
    bool recorded = false;  // start and duration hold a down
    bool has_end = false;
  };
  using EquipmentDowns = std::array<EquipmentDown, DOWN_NOT_DEFINED + 1>;  // by DownKind
  // The equipment's down of the kind, growing the table; null for a null
  // equipment or a negative id.
  EquipmentDown* DownFor(const Equipment* equipment, int kind);
  // Null when the table does not reach the equipment.
  const EquipmentDown* FindDown(const Equipment* equipment, int kind) const;

  // Prints the backwards-clock line and stops the run.
  [[noreturn]] void StopTimeBackwards(int64_t time, std::string_view caller) const;
  // The model's step of the lot; null without a model or for an unknown id.
  const Step* StepOf(const Lot* lot) const;
  // The lot's step has a toggle group other than the equipment's, which is
  // not the default one.
  bool IsOutsideToggleGroup(const Lot* lot, const Equipment* equipment) const;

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
  bool keep_workcenter_queues_ = true;
  DedicationManager* dedication_manager_ = nullptr;

  // --- lot queues, positions and processing lists ---
  std::vector<LotList> equipmentgroup_queuelot_;  // per group
  // Per group: the length of its queue, kept by the joins and leaves, so
  // that a wake-up asking whether the queue holds a lot reads a compact
  // array instead of the list's head.
  std::vector<int32_t> group_queue_length_;
  std::vector<LotList> workcenter_queuelot_;      // per work centre
  std::vector<EquipmentLots> equipment_processinglot_;  // per equipment, in start order
  std::vector<EquipmentLots> equipment_contain_lot_;    // per equipment, in arrival order
  std::unordered_map<int32_t, int32_t> stage_lot_count_;  // stage id -> lots
  std::vector<LotList> pushpull_wait_signal_lot_;  // per pull index
  std::vector<LotList> equipment_queuelot_;        // per equipment: its own queue
  // Per equipment: the list it dispatches from, its own queue or its group's
  // queue; null until set.
  std::vector<LotList*> equipment_current_queue_;
  LotIdSlots<Equipment*> current_lot_inequipment_;  // null after removal
  // The equipment in whose own queues a lot waits and its fast equipment
  // are kept with the lot's list nodes, in lot_places_ (below).
  std::vector<bool> equipment_rerank_;  // per equipment

  // --- equipment states and downs ---
  std::set<std::string> updateduedatebydownname_;

  // --- group membership ---
  std::vector<RecordMap<Equipment, ChamberSet>> equipmentgroup_map_equipment_chamber_;  // per group
  std::vector<RecordMap<Chamber, GroupSet>> equipment_map_equipmentgroup_chamber_;  // per equipment
  std::vector<EquipmentList> equipmentgroup_map_equipment_;  // per group
  uint64_t membership_version_ = 0;
  std::vector<GroupSet> equipment_map_equipmentgroup_;      // per equipment

  // --- equipment states, downs, chambers, setups and reticles ---
  std::vector<bool> equipment_up_;  // per equipment
  // Per equipment, grown on demand by the first down written: the latest
  // down of each kind, indexed by DownKind.
  std::vector<EquipmentDowns> equipment_down_;
  std::vector<bool> chamber_up_;  // per chamber, grown on demand
  std::vector<int64_t> equipment_free_time_;  // per equipment
  // Per equipment id, kNoSetupEntry until InitEquipmentSetup sets one.
  static constexpr int32_t kNoSetupEntry = std::numeric_limits<int32_t>::min();
  std::vector<int32_t> equipment_current_setupid_;
  std::vector<int32_t> equipment_current_recipeid_;
  // Reticle -> holder table: equipment -> lots using the reticle there.
  RecordMap<Reticle, RecordMap<Equipment, uint32_t>> equipment_current_reticle_;
  // Per reticle, grown by the first grab of a reticle beyond it: its holder
  // table above (null until first grabbed; the table's entries are never
  // erased, so the address stays) and how many of its holders have a use
  // count above 0. SelectReticle asks both for every candidate lot of a
  // dispatch walk, and reads them here without a search or a walk.
  struct ReticleHolding {
    const RecordMap<Equipment, uint32_t>* holders = nullptr;
    uint32_t users = 0;
  };
  std::vector<ReticleHolding> reticle_holding_;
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
  // How many of them are not 1.0: while none is, a process-time query (two a
  // lot step) reads no equipment's slot.
  int efficiencies_not_one_ = 0;
  std::vector<int64_t> equipment_idle_start_time_;  // per equipment; only rises

  // --- scrap and kanbans ---
  std::map<int32_t, int32_t> product_scrap_wafer_;      // product id -> wafers
  // Kanban records of one name share one count, held per name slot, so
  // counting a lot in or out compares no name.
  KanbanNameSlots kanban_slots_;
  std::vector<int32_t> kanban_wip_count_;  // per slot; kNoKanbanCount until counted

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
  // Per group: its last processed lots, as values for the rows.
  ProcessedLotHistory processed_lot_history_;

  // --- equipment states ---
  // Per equipment id; empty when never set. Views of the fixed state and
  // down-kind names, so that the frequent IDLE/BUSY changes copy no text.
  std::vector<std::string_view> equipment_state_text_;

  // ===========================================================================
  // Working state of the areas, kept after the fixed order above.
  // ===========================================================================
  bool mem_profile_started_ = false;  // the header of mem_profile.csv is written

  // --- lot queues and positions (FactoryStateQueues.cpp) ---
  // The lists whose nodes each lot knows (see the queue area above). The
  // push-pull wait lists are not among them: they are handed out for
  // writing, so their lots are found by value.
  enum class ListKind : uint8_t {
    kGroupQueue,
    kWorkcenterQueue,
    kEquipmentQueue,
    kContained,
    kProcessing,
    kHeld,  // held_lots_, by hold index
  };
  // One node of a lot: in which list (kind and record id) and where (no
  // node in an equipment's held or processing lots, which are searched).
  // 16 bytes: a lot of a large group holds one per equipment of the group.
  struct ListSlot {
    LotList::iterator node;
    int32_t index;
    ListKind kind;
  };
  // A lot mostly holds two nodes (its group and work-centre queues while it
  // waits, its equipment's lists while it is processed): they sit in its
  // entry, so that a join or a leave waits for the entry's first line only.
  using ListSlots = InlineVector<ListSlot, 3>;
  // Where a lot is queued, per lot id, and which route and product sets
  // hold it. On two lines of their own, the nodes and their count first.
  struct alignas(64) LotPlaces {
    ListSlots slots;                   // the nodes it holds, in no order
    EquipmentList queueing;            // in whose own queues it waits
    Equipment* fast = nullptr;         // its fast equipment; null for none
    int32_t route_set = -1;            // route id of the set holding it; -1 none
    int32_t product_set = -1;          // product id of the set holding it; -1 none
    // False while the lot holds at most one node in each equipment queue and
    // only in queues of its queueing equipment, so that leaving them all is
    // one pass. Set when the lot may have been put into one queue twice
    // (EnqueueLot does not test whether it waits already).
    bool maybe_repeated = false;
  };
  // The lot's entry, grown on demand; null for a negative id.
  LotPlaces* PlacesFor(const Lot* lot);
  // Null when the lot has no entry.
  LotPlaces* FindPlaces(const Lot* lot);
  const LotPlaces* FindPlaces(const Lot* lot) const;
  // The lot leaves the own queue of each of its queueing equipment (its
  // first node there) and waits for none afterwards.
  void LeaveEquipmentQueues(LotPlaces& places, const Lot* lot);
  // The queues and held lists of the kinds with nodes; null for the
  // equipment's held and processing lots and outside the tables.
  LotList* ListAt(ListKind kind, int32_t index);
  const LotList* ListAt(ListKind kind, int32_t index) const;
  // The equipment's held (kContained) or processing lots; null for any
  // other kind and outside the tables.
  EquipmentLots* EquipmentLotsAt(ListKind kind, int32_t index);
  // Puts the lot at either end of the list and records the node; ignored
  // for a list outside the tables. Reuses a spare node when there is one.
  // An equipment's held or processing lots take it at the end.
  void InsertIntoList(ListKind kind, int32_t index, Lot* lot, bool at_front);
  // Removes the lot's first occurrence in the list; false when it is not
  // there.
  bool EraseFirstFromList(ListKind kind, int32_t index, const Lot* lot);
  // Removes every occurrence.
  void EraseAllFromList(ListKind kind, int32_t index, const Lot* lot);
  bool ListHolds(ListKind kind, int32_t index, const Lot* lot) const;
  // Forgets the slot of the lot's node and moves the node from its list to
  // the spare nodes; in an equipment's held or processing lots the lot's
  // first occurrence goes.
  void EraseSlot(ListSlots& slots, size_t at, const Lot* lot);
  // The queue a shared-queue or own-queue equipment dispatches from; null
  // only for a shared-queue equipment in no group when `none_if_no_group`,
  // any other count of groups but one stops the run.
  LotList* DispatchQueueOf(const Equipment* equipment, bool none_if_no_group) const;
  // DispatchQueueOf for an equipment whose queue is not known under the
  // current stamp: a change of membership or flags, or its first time.
  LotList* FindDispatchQueue(const Equipment* equipment, bool none_if_no_group) const;
  // Per equipment id: the queue found by DispatchQueueOf, valid while its
  // stamp is dispatch_queue_stamp_. The stamp moves on at every change of
  // membership or of an equipment's queue flags, so that the common answer
  // reads neither the equipment's flags nor its group set.
  struct KnownDispatchQueue {
    LotList* queue = nullptr;
    uint64_t stamp = 0;
  };
  mutable std::vector<KnownDispatchQueue> dispatch_queue_known_;
  mutable uint64_t dispatch_queue_stamp_ = 1;
  mutable uint64_t dispatch_queue_membership_ = UINT64_MAX;  // membership_version_ seen
  mutable uint64_t dispatch_queue_flags_ = UINT64_MAX;       // queue flags version seen
  [[noreturn]] void StopSharedQueue(const Equipment* equipment, size_t groups) const;
  // The kanbans of the lot's step, an alternative step standing for its
  // route step; counted in and out of their name's count, the lot's own
  // kanbans (by name) left out.
  void CountLotIntoKanbans(Lot* lot);
  void CountLotOutOfKanbans(Lot* lot);
  // Whether this very lot waits in a group queue or a held list, where
  // EnqueueLot counted it into its step's kanbans.
  bool WaitsAtItsStep(const Lot* lot) const;
  // A slot's count before the first count in or out: the name has no entry
  // in GetKanbanWipCounts yet.
  static constexpr int32_t kNoKanbanCount = -1;
  // The count of the kanban's name, its slot made on first use.
  int32_t& KanbanWipCount(const Kanban* kanban);
  // The dispatch class of a lot queued outside schedule mode.
  void SetDispatchClassFromRules(Lot* lot) const;
  // A schedule equipment's row for the lot now: the lot takes its priority
  // as dispatch class and its values; false, changing nothing, when none.
  bool TakeScheduleRow(Lot* lot, const Equipment* equipment) const;
  // Push-pull: the wait registration of a lot (see the refresh area) and
  // the removal of a lot from the wait list of its step.
  void RegisterPushPullWait(Lot* lot);
  void RemovePushPullWait(Lot* lot);
  // The one cleanup of a lot that is destroyed: every list, map and table
  // of the state, its family links; then the store destroys the lot when it
  // owns it.
  void DestroyLot(Lot* lot);
  // The lot's entry when this very lot is in the factory (not a detached
  // copy under its id); null otherwise.
  LotPlaces* PlacedEntry(const Lot* lot);
  // The set of a route or product id; null outside the tables.
  LotSet* RouteSetAt(int32_t route);
  IdHashSet<Lot>* ProductSetAt(int32_t product);
  // The placed lot leaves the set its entry records and joins the set of
  // the id (none for an id outside the tables), which the entry records.
  void PutIntoRouteSet(Lot* lot, LotPlaces& places, int32_t route);
  void PutIntoProductSet(Lot* lot, LotPlaces& places, int32_t product);

  // Per lot id: its nodes in the lists of ListKind, its queueing equipment
  // and its fast equipment. A destroyed lot's entry is released, and with
  // the last entry of its block the block's memory.
  LotIdBlocks<LotPlaces> lot_places_;
  // Nodes taken out of the indexed lists, kept for the next insertion: lots
  // move between queues at every step, and a node spliced from here costs
  // no allocation. Its value is stale until it is reused. The last node
  // given back is the first taken.
  LotList spare_nodes_;
  // Lot id -> the pull indices of the wait lists it was put into.
  LotIdMap<std::vector<int32_t>> lot_pushpull_index_;
  // Set once a wait list was handed to the plug-in: from then on a lot that
  // leaves the factory is looked for in every wait list, not only in those
  // it was put into.
  bool wait_lists_handed_out_ = false;
  // The queues handed to the plug-in in the current call (NoteHandedQueue).
  struct HandedQueue {
    const Equipment* equipment;
    LotList* queue;
    size_t length;
  };
  std::vector<HandedQueue> handed_queues_;
  // The group's equipment during EnqueueLot; kept to spare an allocation
  // per arrival.
  std::vector<Equipment*> enqueue_equipment_;
  // What EnqueueLot needs of a group's members, kept per group id + 1 and
  // made again when the membership or an equipment's queue flags change.
  struct GroupQueueFacts {
    uint64_t version = UINT64_MAX;
    uint64_t flags_version = UINT64_MAX;
    bool schedule_members = false;  // a member dispatches by schedule rows
    // The members with queues of their own, in preference order.
    std::vector<Equipment*> own_queue_members;
  };
  const GroupQueueFacts& QueueFactsOf(const EquipmentGroup* group);
  std::vector<GroupQueueFacts> group_queue_facts_;

  // --- queue ranking (FactoryStateRanking.cpp) ---
  // The order the last ranking left a group queue or an own queue in.
  struct QueueOrder {
    uint64_t epoch = 0;     // order_epoch_ at that ranking; any other value: unknown
    uint32_t appended = 0;  // lots joined at the end since (more when some left)
    int32_t rule = 0;
    bool by_step = false;
    bool flagged_first = false;
  };
  // The record of a group queue or an own queue, grown on demand; null for
  // any other list.
  QueueOrder* QueueOrderOf(const LotList* queue);
  // A lot joined the list: at its end the record counts it, at its front
  // the order is unknown.
  void NoteQueueJoin(ListKind kind, int32_t index, bool at_front);
  std::vector<QueueOrder> group_queue_order_;      // per group
  std::vector<QueueOrder> equipment_queue_order_;  // per equipment
  mutable uint64_t order_epoch_ = 1;

  // --- lots kept from a group by the agent ---
  using HoldKey = std::array<int32_t, 3>;  // route id, recipe id, group id
  // The triple's hold index, made on first use.
  int32_t HoldIndexOf(const HoldKey& key);
  // A deque: its lists never move, so the lots' nodes in them stay valid.
  std::deque<LotList> held_lots_;
  std::map<HoldKey, int32_t> hold_index_;

  // --- the lots' owner ---
  LotStore lot_store_;

  // --- diagnostic dumps (FactoryStateDumps.cpp) ---
  // The dispatch trace's rows not yet written; the header until the first
  // write.
  std::string fsm_trace_buffer_ = "time,equipment,batchid,lot,step,on_off,current_step\n";
  int32_t fsm_trace_rows_ = 0;
  bool fsm_trace_written_ = false;
  int32_t profile_calls_ = 0;
};
