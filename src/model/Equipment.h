#pragma once
// The model record of one tool, one per EQPT_ID of equipment_info. The
// equipment model that simulates the tool holds a pointer to it, and the
// dispatch plug-in receives the same pointer.
//
// The record holds what the equipment tables say about the tool (batch limits
// per batch setup, load and unload times, operator needs, setup-change,
// toggle and preload times, dispatch rules, numbered parameters), its chambers
// and operating modes, the downs defined for it, and its own random stream,
// from which its process and interval times are drawn.
//
// Tables keyed by other records are keyed by the records' ids, or ordered by
// them, never by address. The process-time, setup-time, batch-size,
// operating-mode and dispatch-rule queries run per dispatch: they look up by
// id and do not copy tables.
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/EquipmentTime.h"
#include "model/RandomStream.h"
#include "model/RecordIdLess.h"

class BatchSetup;
class CapacityReduction;
class Chamber;
class EquipmentCounter;
class Fab;
class LithoCluster;
class Location;
class Lot;
class ModelData;
class OperatorGroup;
class RandomVariable;
class Recipe;
class RecipeGroup;
class ScheduledDown;
class Setup;
class UnscheduledDown;
class Workcenter;

class Equipment {
 public:
  // Chamber positions run from 1 to kChamberPositions; position p is bit
  // kChamberPositions - p of a chamber mask, and character p - 1 of a mask
  // text (first character most significant).
  static constexpr int kChamberPositions = 18;
  static constexpr uint32_t kAllChamberBits = (1u << kChamberPositions) - 1;
  // "Not given" for batch wait timeouts, queue limits and operator load times.
  static constexpr int64_t kUnlimited = 2147483647;
  // Process and interval time of a lot without a process-time entry.
  static constexpr double kDefaultLotTime = 1800.0;

  // What one operator group does on the equipment; fractions are shares of
  // the activity's duration.
  struct OperatorNeed {
    double load_fraction = 0;
    double unload_fraction = 0;
    double process_fraction = 0;
    int64_t load_time = kUnlimited;  // seconds
    int load_quantity = 0;
    int unload_quantity = 0;
    int process_quantity = 0;
  };

  // One row of equipment_chamber_operating_mode: the chambers the mode uses
  // (a chamber mask) and its throughput factor (THP_FACTOR / 100).
  struct OperatingMode {
    int32_t chamber_key;
    double factor;
  };

  // A dispatch rule valid only between start and end.
  struct DispatchRuleEntry {
    int64_t start;
    int64_t end;
    int rank;
    std::string rule;
  };

  using DispatchRules = std::map<int, std::string>;  // rank -> rule, lowest rank first
  using TimedDispatchRules = std::map<int64_t, std::map<int, DispatchRuleEntry>>;  // start, rank
  using RecipeGroupSet = std::set<RecipeGroup*, RecordIdLess>;
  using ToggleTable =
      std::map<RecipeGroup*, std::map<RecipeGroup*, int64_t, RecordIdLess>, RecordIdLess>;
  using LoadBins = std::map<int64_t, int64_t>;  // bin start -> bin end, seconds

  // Takes the next Equipment id and gives the record's random stream its
  // starting state for scope "Equipment" and the name from the process-wide
  // model store, so streams are seeded in the order the records are created.
  explicit Equipment(std::string name);
  Equipment(const Equipment&) = delete;
  Equipment& operator=(const Equipment&) = delete;

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }
  Location* GetLocation() const { return location_; }
  void SetLocation(Location* location) { location_ = location; }
  Fab* GetFab() const { return fab_; }
  void SetFab(Fab* fab) { fab_ = fab; }
  RandomStream& GetRandomStream() { return stream_; }
  RandomEngine& GetEngine() { return stream_.GetEngine(); }

  // --- equipment_info -------------------------------------------------------

  // Stores the values as given; the reader has already normalised the
  // equipment type and the mode type.
  void SetInfo(Location* location, int capacity, int processor_type, int equipment_type,
               int concurrent_wafers, int mode_type, int batch_wait_by_earliest_arrival, Fab* fab,
               RandomVariable* load_time, RandomVariable* unload_time);
  int GetCapacity() const { return capacity_; }
  void SetCapacity(int capacity) { capacity_ = capacity; }
  // The time rule of GetProcessTime and GetIntervalTime: 1 to 5.
  int GetEquipmentType() const { return equipment_type_; }
  void SetEquipmentType(int type) { equipment_type_ = type; }
  // The kind of equipment model built for the tool: 0 to 5.
  int GetProcessorType() const { return processor_type_; }
  void SetProcessorType(int type) { processor_type_ = type; }
  int GetBatchWaitByEarliestArrival() const { return batch_wait_by_earliest_arrival_; }
  void SetBatchWaitByEarliestArrival(int value) { batch_wait_by_earliest_arrival_ = value; }
  int GetConcurrentWafers() const { return concurrent_wafers_; }
  void SetConcurrentWafers(int wafers) { concurrent_wafers_ = wafers; }
  int GetModeType() const { return mode_type_; }
  void SetModeType(int type) { mode_type_ = type; }
  const RandomVariable* GetLoadTime() const { return load_time_.Get(); }
  void SetLoadTime(RandomVariable* time) { load_time_.Set(time); }
  const RandomVariable* GetUnloadTime() const { return unload_time_.Get(); }
  void SetUnloadTime(RandomVariable* time) { unload_time_.Set(time); }
  // Draws of the load (unload) time with the equipment's engine; 0.0 when the
  // variable is not set.
  double SampleLoadTime() { return load_time_.Sample(stream_); }
  double SampleUnloadTime() { return unload_time_.Sample(stream_); }
  int GetBatchSizeType() const { return batch_size_type_; }
  void SetBatchSizeType(int type) { batch_size_type_ = type; }
  double GetBatchFormMargin() const { return batch_form_margin_; }
  void SetBatchFormMargin(double margin) { batch_form_margin_ = margin; }
  // The smallest batch wait timeout given for any batch setup, seconds.
  int64_t GetBatchWaitTimeout() const { return batch_wait_timeout_; }
  void SetBatchWaitTimeout(int64_t timeout) { batch_wait_timeout_ = timeout; }
  int GetDispatchMaxQueueLots() const { return dispatch_max_queue_lots_; }
  void SetDispatchMaxQueueLots(int lots) { dispatch_max_queue_lots_ = lots; }
  int GetDispatchIntervalCount() const { return dispatch_interval_count_; }
  void SetDispatchIntervalCount(int count) { dispatch_interval_count_ = count; }
  bool IsResumeProcessTime() const { return resume_process_time_; }
  void SetResumeProcessTime(bool on) { resume_process_time_ = on; }
  bool IsPreemption() const { return preemption_; }
  void SetPreemption(bool on) { preemption_ = on; }
  bool IsWaitForFullOperatingMode() const { return wait_for_full_operating_mode_; }
  void SetWaitForFullOperatingMode(bool on) { wait_for_full_operating_mode_ = on; }
  int GetPreloadType() const { return preload_type_; }
  void SetPreloadType(int type) { preload_type_ = type; }
  int64_t GetCascadeTime() const { return cascade_time_; }
  void SetCascadeTime(int64_t seconds) { cascade_time_ = seconds; }
  // PARAM_n; 0.0 for a number never given.
  void SetParam(int number, double value) { params_[number] = value; }
  double GetParam(int number) const;
  std::map<int, double> GetParams() const { return params_; }

  // --- batch parameters -----------------------------------------------------

  // Replaces the four values of the batch setup (null: ignored), adds both
  // waits to the set of waits and lowers the smallest batch wait timeout when
  // the new one is smaller.
  void SetBatchParams(BatchSetup* batch_setup, int min_size, int max_size,
                      int64_t max_wait_max_batch, int64_t max_wait_min_batch,
                      int64_t batch_wait_timeout);
  // The value of the batch setup, else of the model's "*" batch setup (or
  // the given star), else the default: sizes 1, waits 0.
  int GetMinBatchSize(const ModelData& model, const BatchSetup* batch_setup) const;
  int GetMaxBatchSize(const ModelData& model, const BatchSetup* batch_setup) const;
  int64_t GetMaxWaitMaxBatch(const ModelData& model, const BatchSetup* batch_setup) const;
  int64_t GetMaxWaitMinBatch(const ModelData& model, const BatchSetup* batch_setup) const;
  int GetMinBatchSize(const BatchSetup* batch_setup, const BatchSetup* star) const;
  int GetMaxBatchSize(const BatchSetup* batch_setup, const BatchSetup* star) const;
  int64_t GetMaxWaitMaxBatch(const BatchSetup* batch_setup, const BatchSetup* star) const;
  int64_t GetMaxWaitMinBatch(const BatchSetup* batch_setup, const BatchSetup* star) const;
  // Every maximum wait ever stored, of both kinds.
  std::set<int64_t> GetMaxWaits() const { return max_waits_; }

  // --- process and interval times -------------------------------------------

  // Seconds that the lot occupies the equipment, from its process-time entry
  // (null: none). With fixed set every time is its variable's nominal value;
  // otherwise each is drawn with the equipment's engine. Without an entry a
  // time is 1800 s; negative times count as 0. The equipment type turns the
  // time of the lot part into the lot's time (see the .cpp). Callers divide
  // by the efficiency and bound the result.
  double GetProcessTime(const Lot& lot, const EquipmentTime* entry, bool fixed) {
    return GetProcessTime(lot, EquipmentTime::Draw(entry), fixed);
  }
  double GetProcessTime(const Lot& lot, const EquipmentTime::Draw& draw, bool fixed);
  // Seconds until the equipment can start the next lot; the twin of
  // GetProcessTime.
  double GetIntervalTime(const Lot& lot, const EquipmentTime* entry, bool fixed) {
    return GetIntervalTime(lot, EquipmentTime::Draw(entry), fixed);
  }
  double GetIntervalTime(const Lot& lot, const EquipmentTime::Draw& draw, bool fixed);

  // --- operator needs -------------------------------------------------------

  // Stores each activity's fraction and quantity only when both are above 0
  // (the load time with the load pair) and lists the group when any activity
  // was stored. A null group or one with a negative id is ignored.
  void SetOperatorNeeds(OperatorGroup* group, double load_fraction, int load_quantity,
                        double unload_fraction, int unload_quantity, double process_fraction,
                        int process_quantity, int64_t load_time);
  // The group's needs; all 0 (load time kUnlimited) for a group without any.
  const OperatorNeed& GetOperatorNeed(const OperatorGroup* group) const;
  bool HasOperatorGroup(const OperatorGroup* group) const;
  // Slots of the needs vector: one past the highest operator-group id ever
  // given to SetOperatorNeeds (0 when never called).
  int GetOperatorNeedSlots() const { return static_cast<int>(operator_needs_.size()); }
  std::set<OperatorGroup*, RecordIdLess> GetOperatorGroups() const { return operator_groups_; }
  // GetOperatorGroups() is not empty; without a copy.
  bool HasOperatorGroups() const { return has_operator_groups_; }

  // --- chambers and operating modes -----------------------------------------

  // Puts a chamber of position 1 to 18 into its slot (replacing an earlier
  // one) and its name index, appends every chamber to the chamber list and
  // recomputes the chamber mask. Null is ignored.
  void SetChamber(Chamber* chamber);
  // Null outside 1 to 18 and for an empty slot.
  Chamber* GetChamber(int position) const;
  Chamber* FindChamber(const std::string& name) const;
  std::vector<Chamber*> GetChambers() const { return chambers_; }
  const std::vector<Chamber*>& ViewChambers() const { return chambers_; }
  // Chambers indexed by name: the count that chamber shares divide by.
  int GetChamberCount() const { return static_cast<int>(chambers_by_name_.size()); }
  // The top n of the 18 chamber bits and every bit above them set, n being
  // the highest chamber position added (positions outside 1 to 18 count as 0
  // or 18); 0 before any chamber.
  int32_t GetChamberMask() const { return chamber_mask_; }
  // 18 characters, '1' at the positions of the slotted chambers.
  const std::string& GetChamberMaskText() const { return chamber_mask_text_; }
  void AddCounter(EquipmentCounter* counter) { counters_.push_back(counter); }
  std::vector<EquipmentCounter*> GetCounters() const { return counters_; }
  // The same list without a copy, in the order added.
  const std::vector<EquipmentCounter*>& ViewCounters() const { return counters_; }

  // Appends the mode to the recipe's modes and keeps the recipe's best
  // factor with the chamber keys reaching it. False (nothing stored) for a
  // null recipe.
  bool AddOperatingMode(Recipe* recipe, int32_t chamber_key, double factor);
  // Fixes, for every recipe with modes, the modes and chamber mask that the
  // choice of a mode reads: for each chamber subset within the chamber mask,
  // the first mode (in table order) whose chambers all lie in the subset.
  // Called after the operating modes are read; a later call takes the modes
  // and mask of that moment. The answers are found per subset as callers ask
  // for them, so a tool of 18 chambers costs no table of 2^18 subsets.
  void BuildOperatingModes();
  bool HasOperatingModes() const { return !modes_by_recipe_.empty(); }
  // Copies, in table order; empty for a recipe without modes.
  std::vector<OperatingMode> GetOperatingModes(const Recipe* recipe) const;
  std::set<int32_t> GetBestModeKeys(const Recipe* recipe) const;
  // 1.0 when the equipment has no operating modes at all; else the recipe's
  // best factor, 0.0 for a recipe without modes.
  double GetRecipeModeFactor(const Recipe* recipe) const;
  // The factor of the recipe's mode recorded for the chambers of the mask
  // text (cut to the chamber mask); without such a record the share of '1'
  // characters in the chamber count.
  double GetChamberModeFactor(const Recipe* recipe, const std::string& mask_text) const;
  // Chooses the operating mode of the recipe, or else of the fallback recipe,
  // for the chambers of the mask text and returns its factor. The mask text
  // becomes the chosen mode's chambers as IntToBitString writes them (18
  // characters, all '0' when no mode fits, factor 0.0). When neither recipe
  // has modes: 0.0 if the equipment has modes of other recipes; if it has none
  // at all, the share of '1' characters in the chamber count, or 1.0 with the
  // text set to the equipment's chambers when there are more '1' characters
  // than chambers.
  double SelectOperatingMode(const Recipe* recipe, const Recipe* fallback, std::string& mask_text);

  // --- downs ----------------------------------------------------------------

  // Cluster tools (processor types 4 and 5) keep a down with a chamber on
  // that chamber and one without on the equipment. Other tools keep every
  // scheduled down on the equipment and index its scheduled start with its
  // duration (a later down at the same start replaces the duration).
  void AddScheduledDown(Chamber* chamber, ScheduledDown* down);
  // With a chamber on the chamber; without on the equipment, indexed by the
  // down's id.
  void AddUnscheduledDown(Chamber* chamber, UnscheduledDown* down);
  void AddCapacityReduction(Chamber* chamber, CapacityReduction* reduction);
  std::vector<ScheduledDown*> GetScheduledDowns() const { return scheduled_downs_; }
  // The same list without a copy, in the order added: the dispatch checks
  // walk it at every decision, and a tool may hold a hundred planned downs.
  const std::vector<ScheduledDown*>& ViewScheduledDowns() const { return scheduled_downs_; }
  std::map<int64_t, int64_t> GetScheduledStartIndex() const { return scheduled_start_index_; }
  std::vector<UnscheduledDown*> GetUnscheduledDowns() const { return unscheduled_downs_; }
  // Null for an id not added to the equipment itself.
  UnscheduledDown* GetUnscheduledDown(int down_id) const;
  std::vector<CapacityReduction*> GetCapacityReductions() const { return capacity_reductions_; }

  // --- setups, toggles, preloads, time-window bins --------------------------

  // Seconds to change from one setup to another; replaces an earlier time of
  // the pair. Null setups are ignored.
  void SetSetupTime(Setup* from, Setup* to, double seconds);
  // The change time from `from` (star when null) to `to`, the row and then
  // the column falling back to star when missing. 0 when `to` is null, when
  // nothing is found, and when a fallback was needed and from equals to: a
  // setup kept costs nothing unless the exact pair is given.
  double GetSetupTime(const Setup* from, const Setup* to, const Setup* star) const;

  // Lists both groups, stores time and span (seconds) of the pair and makes
  // `from` a source of `to`. Null groups are ignored.
  void SetToggle(RecipeGroup* from, RecipeGroup* to, int64_t toggle_time, int64_t time_span);
  // 0 when the pair has no toggle.
  int64_t GetToggleTime(RecipeGroup* from, RecipeGroup* to) const;
  int64_t GetToggleSpan(RecipeGroup* from, RecipeGroup* to) const;
  int64_t GetToggleTimeSpan(RecipeGroup* from, RecipeGroup* to) const {
    return GetToggleSpan(from, to);
  }
  // The groups that can toggle into `to`; empty when none.
  RecipeGroupSet GetToggleGroups(RecipeGroup* to) const;
  RecipeGroupSet GetAllToggleGroups() const { return toggle_groups_; }
  // The initial group when set; else null without toggles; else the target
  // group of lowest id that has sources.
  RecipeGroup* GetInitialToggleGroup() const;
  void SetInitialToggleGroup(RecipeGroup* group) { initial_toggle_group_ = group; }

  // Lot sizes min to max take the preload time (see the .cpp for how rows
  // extend the table); sizes below the first range read 0.
  void AddPreload(int min_lot_size, int max_lot_size, int64_t preload_time);
  // 0 for a lot size outside the table.
  int64_t GetPreloadTime(int lot_size) const;
  std::set<int64_t> GetPreloadTimes() const { return preload_time_set_; }

  void SetTimeWindowLoad(LoadBins bins, int64_t bin_length);
  bool HasTimeWindowLoad() const { return !load_bins_.empty(); }
  LoadBins GetTimeWindowLoadBins() const { return load_bins_; }
  int64_t GetTimeWindowBinLength() const { return bin_length_; }

  // --- dispatching ------------------------------------------------------------

  // Inserts the rule at a free rank (true); an occupied rank keeps its rule
  // (false).
  bool AddDispatchRule(const std::string& rule, int rank);
  // A rule valid between start and end; false when the start already has a
  // rule at that rank.
  bool AddDispatchRuleEntry(const std::string& rule, int rank, int64_t start, int64_t end);
  // Removes the lowest-ranked permanent rule of that name; false when none.
  bool RemoveDispatchRule(const std::string& rule);
  // The lowest-ranked permanent rule, "FIFODispatch" when there is none.
  const std::string& GetDispatchRule() const;
  // Changes whenever the permanent rules change, so that a reader may keep
  // what it made of GetDispatchRule until then.
  uint32_t GetDispatchRulesVersion() const { return dispatch_rules_version_; }
  void SetDispatchRules(DispatchRules rules) {
    dispatch_rules_ = std::move(rules);
    ++dispatch_rules_version_;
  }
  void ClearDispatchRules() {
    dispatch_rules_.clear();
    ++dispatch_rules_version_;
  }
  bool HasDispatchRules() const { return !dispatch_rules_.empty() || !timed_rules_.empty(); }
  DispatchRules GetDispatchRules() const { return dispatch_rules_; }
  TimedDispatchRules GetTimedDispatchRules() const { return timed_rules_; }

  bool IsSchedulePolicy() const { return schedule_policy_; }
  void SetSchedulePolicy(bool on) {
    schedule_policy_ = on;
    ++queue_flags_version_;
  }
  bool IsBatchPolicy() const { return batch_policy_; }
  void SetBatchPolicy(bool on) { batch_policy_ = on; }
  // Sets the virtual-batching flag with its lot count and start-time
  // reduction (seconds).
  void SetVirtualBatching(int lot_count, int64_t start_time_reduction);
  bool IsVirtualBatching() const { return virtual_batching_; }
  int GetVirtualBatchLotCount() const { return virtual_batch_lot_count_; }
  int64_t GetVirtualBatchStartTimeReduction() const { return virtual_batch_start_reduction_; }
  LithoCluster* GetLithoCluster() const { return litho_cluster_; }
  void SetLithoCluster(LithoCluster* cluster) { litho_cluster_ = cluster; }
  // True only when both the argument and the equipment's cluster are set and
  // equal.
  bool IsInLithoCluster(const LithoCluster* cluster) const;
  void AddWorkcenter(Workcenter* workcenter);
  std::set<Workcenter*, RecordIdLess> GetWorkcenters() const { return workcenters_; }
  bool IsHomogeneous() const { return homogeneous_; }
  void SetHomogeneous(bool on) {
    homogeneous_ = on;
    ++queue_flags_version_;
  }
  bool IsSelectFast() const { return select_fast_; }
  void SetSelectFast(bool on) { select_fast_ = on; }
  // 2 local dispatching, 1 dispatched by the agent, 0 paused for the agent.
  int GetDispatchMode() const { return dispatch_mode_; }
  void SetDispatchMode(int mode) {
    dispatch_mode_ = mode;
    ++queue_flags_version_;
  }
  // Counts the changes of any equipment's schedule policy, shared-queue
  // flag and dispatch mode, so that what is worked out from them per group
  // can tell when it is stale.
  static uint64_t QueueFlagsVersion() { return queue_flags_version_; }
  Setup* GetInitialSetup() const { return initial_setup_; }
  int64_t GetAvailableFrom() const { return available_from_; }
  void SetAvailableFrom(int64_t time) { available_from_ = time; }
  void SetInitialState(Setup* setup, int64_t available_from);

  // Advances the Equipment id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  // The load or unload time variable. Such a variable is made for its
  // equipment_info row and reached only through this record, so a constant
  // it holds of its own is read once, when the variable is set: every lot
  // load and unload then takes it from this record, without a visit to the
  // variable.
  class LotMoveTime {
   public:
    RandomVariable* Get() const { return variable_; }
    void Set(RandomVariable* variable);
    double Sample(RandomStream& stream) const;

   private:
    RandomVariable* variable_ = nullptr;
    double constant_ = 0;
    bool constant_read_ = false;  // constant_ stands for the variable
  };

  struct SetupTime {
    int from;
    int to;
    double seconds;
  };
  // The pair's time, null when missing; row_found tells whether `from` has
  // any pair.
  const SetupTime* FindSetupTime(int from, int to, bool& row_found) const;

  struct BatchParams {
    bool given = false;
    int min_size = 1;
    int max_size = 1;
    int64_t max_wait_max_batch = 0;
    int64_t max_wait_min_batch = 0;
  };

  // The first-mode answers of one recipe met so far, by chamber subset. Open
  // addressing with linear probing, at most half full: its size follows the
  // subsets the run asks about, and a lookup of a known subset allocates
  // nothing.
  class SubsetMemo {
   public:
    // The mode index stored for subset k (-1: no mode fits); false when k
    // has not been stored.
    bool Find(uint32_t k, int32_t& index) const;
    // k must not be stored yet.
    void Insert(uint32_t k, int32_t index);
    void Clear();

   private:
    struct Slot {
      uint32_t key_plus_one = 0;  // 0: empty
      int32_t index = -1;
    };
    size_t Home(uint32_t k) const;
    std::vector<Slot> slots_;  // a power of two in size, or empty
    size_t used_ = 0;
    int shift_ = 64;  // 64 - log2(slots_.size())
  };

  struct RecipeModes {
    std::vector<OperatingMode> modes;  // table order
    double best_factor = 0;
    std::set<int32_t> best_keys;
    // Set by BuildOperatingModes: how many of the modes the choice reads
    // (those added before it), and whether some subset of the built chamber
    // bits has a mode, i.e. whether the recipe has subset records.
    size_t built_modes = 0;
    bool has_subset_records = false;
    // Filled by lookups of subsets of the built chamber bits; cleared by a
    // build. Caching does not change what a const lookup answers.
    mutable SubsetMemo first_mode_by_subset;
  };

  const BatchParams* FindBatchParams(const BatchSetup* batch_setup, const BatchSetup* star) const;
  const RecipeModes* FindModes(const Recipe* recipe) const;
  // The recipe's modes when some subset has a recorded mode, else null.
  const RecipeModes* FindSubsetRecords(const Recipe* recipe) const;
  // The mode recorded for subset k, null when none.
  const OperatingMode* FindSubsetMode(const RecipeModes& modes, uint32_t k) const;
  // Index of the first of the built modes whose chambers lie in k, or -1.
  static int32_t FirstModeWithin(const RecipeModes& modes, uint32_t k);
  // ones / chamber count, guarded for a tool without indexed chambers.
  double ShareOfChambers(int ones) const;
  // A time of the lot part (an EquipmentTime::Which) of the entry: the
  // variable's nominal value or a draw, 1800 s for a missing variable, never
  // negative.
  double LotPartTime(const EquipmentTime::Draw& draw, int which, bool fixed);
  static const RandomVariable* VariableOf(const EquipmentTime& entry, int which);

  // What every lot start reads comes first, beside the id and the random
  // stream's engine: the time rule, the concurrent wafers and the setup
  // times and operator needs (whose emptiness is asked even by a tool without
  // any), and after the stream the load and unload times it samples.
  std::string name_;
  int id_;
  int equipment_type_ = 1;
  Location* location_ = nullptr;
  Fab* fab_ = nullptr;
  // Setup-change times ordered by (from, to) setup id: one search finds a
  // pair and tells whether its row has any pair. Most tools have none, the
  // others a few dozen.
  std::vector<SetupTime> setup_times_;
  int concurrent_wafers_ = 25;
  bool has_operator_groups_ = false;  // operator_groups_ is not empty
  std::vector<OperatorNeed> operator_needs_;  // by operator-group id
  RandomStream stream_;
  LotMoveTime load_time_;
  LotMoveTime unload_time_;
  int capacity_ = 100;
  std::vector<BatchParams> batch_params_;  // by batch-setup id
  int batch_size_type_ = 0;
  double batch_form_margin_ = 0;
  int64_t batch_wait_timeout_ = kUnlimited;
  std::set<int64_t> max_waits_;
  int batch_wait_by_earliest_arrival_ = 1;
  int mode_type_ = 1;
  std::vector<EquipmentCounter*> counters_;
  int32_t chamber_mask_ = 0;
  int highest_chamber_position_ = 0;  // clamped to 0..18
  std::array<Chamber*, kChamberPositions> chamber_slots_{};
  std::vector<Chamber*> chambers_;
  std::string chamber_mask_text_ = std::string(kChamberPositions, '0');
  std::unordered_map<int, RecipeModes> modes_by_recipe_;  // by recipe id
  uint32_t built_subset_bits_ = 0;  // chamber bits of the mask at the last build
  std::unordered_map<std::string, Chamber*> chambers_by_name_;
  std::set<OperatorGroup*, RecordIdLess> operator_groups_;
  std::vector<ScheduledDown*> scheduled_downs_;
  std::map<int64_t, int64_t> scheduled_start_index_;  // scheduled start -> duration
  std::vector<UnscheduledDown*> unscheduled_downs_;
  std::map<int, UnscheduledDown*> unscheduled_by_id_;
  std::vector<CapacityReduction*> capacity_reductions_;
  DispatchRules dispatch_rules_;
  TimedDispatchRules timed_rules_;
  int dispatch_max_queue_lots_ = static_cast<int>(kUnlimited);
  int dispatch_interval_count_ = 0;
  uint32_t dispatch_rules_version_ = 0;  // read with the two above at each ranking
  bool virtual_batching_ = false;
  int virtual_batch_lot_count_ = 0;
  int64_t virtual_batch_start_reduction_ = 0;
  bool schedule_policy_ = false;
  inline static uint64_t queue_flags_version_ = 0;
  bool batch_policy_ = false;
  int processor_type_ = 0;
  LithoCluster* litho_cluster_ = nullptr;
  bool resume_process_time_ = false;
  bool preemption_ = false;
  bool wait_for_full_operating_mode_ = false;
  std::set<Workcenter*, RecordIdLess> workcenters_;
  RecipeGroupSet toggle_groups_;
  ToggleTable toggle_times_;
  ToggleTable toggle_spans_;
  std::map<RecipeGroup*, RecipeGroupSet, RecordIdLess> toggle_sources_;  // to -> froms
  RecipeGroup* initial_toggle_group_ = nullptr;
  int preload_type_ = 0;
  std::vector<int64_t> preload_times_;  // by lot size
  std::set<int64_t> preload_time_set_;
  int64_t cascade_time_ = 0;
  LoadBins load_bins_;
  int64_t bin_length_ = 0;
  std::map<int, double> params_;
  bool homogeneous_ = false;
  bool select_fast_ = false;
  int dispatch_mode_ = 2;
  Setup* initial_setup_ = nullptr;
  int64_t available_from_ = 0;
};
