#pragma once
// The process-wide statistics manager: owns every statistics collector,
// switches the statistics outputs, takes the registrations of the model's
// objects, keeps the clocks of the report periods and closes them, and
// carries the equipment, down and operator records into the collectors.
//
// Who touches it, and when (no lock anywhere):
//  - the simulation thread, before the run: GetInstance, Initialize, the
//    output switches and the registrations. The statistics thread may
//    already be waiting, but it reads nothing here before its first record,
//    and every record reaches it through the queue mutex, after these writes;
//  - the statistics thread, during the run: ProcessStatRecord and what it
//    calls. It is the only caller then, so the collectors are its own;
//  - the simulation thread, during the run: SetName only (a released lot's
//    name). The name is handed over with the records (HandNamesOver) and
//    entered on the statistics thread, so the registry is never written by
//    one thread while the other reads it;
//  - the simulation thread, after the statistics thread has been joined
//    (StatWriterThread::Finish returns only after the join): FinishRun.
// Nothing else may call into the collectors while the statistics thread
// runs.
//
// Everything is keyed by id (equipment, chamber, down, operator group),
// never by address, so the order of every walk is the order of the ids.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "stats/LotIdTable.h"
#include "stats/StatNameRegistry.h"
#include "stats/StatRecord.h"
#include "stats/WaitStartTable.h"

class EqptGroupStat;
class EqptStat;
class KanbanStat;
class LotInfo;
class LotLifeHandler;
class LotStepHandler;
class LotTypeStat;
class ModelData;
class OptGroupStat;
class ProductInfo;
class ProductStat;
class RecipeStat;
class RollingStat;
class StageStat;
class StatQueue;
class TimeWindowStat;
class VariableStat;
class WorkcenterStat;

class StatManager {
 public:
  // The statistics outputs are the simulator_output switches 0 to 20.
  static constexpr uint32_t STAT_OUTPUT_COUNT = 21;
  static constexpr int VARIABLE_STAT_COUNT = 4;

  // Created on first use, with every collector writing into the model
  // store's model folder, and kept until the process ends.
  static StatManager& GetInstance();
  // Tests: brings the instance back to the state at creation, its collectors
  // built anew for outputFolder (references to the instance stay valid).
  // Only while no statistics thread runs.
  static void ResetForTests(const std::string& outputFolder);

  StatManager(const StatManager&) = delete;
  StatManager& operator=(const StatManager&) = delete;
  ~StatManager();

  // Once, before the model is built: the model's START_TIME, END_TIME,
  // STATISTICS_RESET and REPORT_INCLUDE_PARTIAL_COMPLETE_LOT. Both report
  // clocks start at startTime, both period numbers at 0.
  void Initialize(int64_t startTime, int64_t endTime, bool statisticsReset,
                  bool includePartialCompleteLot);

  // The (kind, id) -> name registry (StatNameKind). Setting replaces an
  // earlier name; an unregistered pair reads as the empty text and adds
  // nothing. While names are handed over, SetName queues the name for the
  // statistics thread and GetName belongs to that thread.
  void SetName(int32_t kind, int32_t id, const std::string& name);
  const std::string& GetName(int32_t kind, int32_t id) const;
  // The same name as a handle for the lot statistics' step records
  // (StatNameRegistry::GetText); statistics thread, like GetName.
  StatText GetNameText(int32_t kind, int32_t id) { return name_registry_.GetText(kind, id); }
  // Simulation thread. With a queue, SetName hands names over through it
  // from now on; with null, SetName writes the registry again. Switched on
  // for the run once the model is built, off after the statistics thread
  // has been joined (StatWriterThread::HandOverNames).
  void HandNamesOver(StatQueue* queue) { name_queue_ = queue; }
  // Writes the registry directly: the statistics thread enters the names
  // handed over to it.
  void EnterName(int32_t kind, int32_t id, const std::string& name);

  // Switches one statistics output (0 to 20; others do nothing): the
  // collector's switch and its header. Enabling also sets the manager's
  // flag of the output's family (equipment, period, recipe, ...), which
  // disabling never clears: a family stays on once any of its outputs was on.
  void EnableOutput(uint32_t number);
  void DisableOutput(uint32_t number);
  // EnableOutput or DisableOutput for every output, as the model says.
  void SwitchOutputs(const ModelData& model);
  // The kanban statistics: no simulator_output switch reaches them, so a
  // run leaves them off; only this turns them on (and writes their header).
  void SetKanbanOutput(bool on);
  // The stage statistics, likewise out of every switch's reach: turning
  // them on writes their header, and each end report then closes them.
  void SetStageOutput(bool on);

  // Registrations of the model's objects, after the names are set.
  void RegisterFab(int32_t fabId, const std::string& fabName);
  void RegisterEqptGroup(int32_t groupId, const std::string& groupName,
                         const std::string& fabName);
  void RegisterStatVariableValue(int32_t valueId, const std::string& name,
                                 const std::string& secondName);
  // A new empty lot-type record in place of any registered before.
  void RegisterLotType(int32_t lotTypeId, const std::string& name);
  // The equipment with its name, its fab's name and its chambers' names as
  // registered; chamber ids of -1 are skipped.
  void RegisterEquipment(int32_t eqptId, int32_t fabId, const std::vector<int32_t>& chamberIds);
  void RegisterTimeWindow(int32_t windowId, const std::string& name, const std::string& routeName,
                          const std::string& startStep, const std::string& startSubStep,
                          const std::string& endStep, const std::string& endSubStep,
                          int64_t limitSeconds);

  // Closes the current report period at endTime. Prints "Generate End
  // Report: " and the local wall-clock time; a period of 1 second or less
  // ends there, keeping its number. Otherwise every collector whose family
  // is on closes the period, the period number grows by one, and with
  // STATISTICS_RESET the next period starts at endTime.
  void GenerateEndReport(int64_t endTime);
  // The end of the run, after the statistics thread has been joined: writes
  // the lots still in the fab, closes the last period at endTime (the time of
  // the last event) and appends what the statistic-variable and work-centre
  // collectors still hold.
  void FinishRun(int64_t endTime);

  // Statistics thread only, during the run: the record's action
  // (GetStatAction), its handler and, for lot starts, updates and ends, the
  // rolling and stage follow-ups. Handlers read the record and keep no
  // pointer to it. A type the statistics do not handle is dropped silently.
  void ProcessStatRecord(const StatRecord& record);
  // Hints for the records queued behind the one being handled; they change
  // nothing. PrefetchFar asks the cache for the record of the lot that
  // handling the record will read, and returns that lot (-1 for a record
  // that reads none); PrefetchNear, for a record that PrefetchFar was called
  // for a while ago, with the lot it returned, the step records that the
  // lot's record points at. Records that read no lot ask for nothing.
  int32_t PrefetchFar(const StatRecord& record) const;
  void PrefetchNear(const StatRecord& record, int32_t lotId) const;
  // Sees every record handed to ProcessStatRecord, on the statistics thread.
  // Set or cleared only while no statistics thread runs.
  void SetRecordObserver(std::function<void(const StatRecord&)> observer) {
    record_observer_ = std::move(observer);
  }

  // ---- Equipment, down and operator records

  // A down of the whole equipment (no chambers) or of the record's chambers
  // begins. A down already open on a chamber, or a second down of a whole
  // equipment while one is open, is not reported again. The down's start
  // is noted as the moment from which operators taken for it wait.
  void SetStartMachDownTime(const StatRecord& record);
  // Closes the record's down on each chamber that holds it, or the open down
  // of the whole equipment, whatever its id. A down end without a start
  // changes nothing.
  void SetEndMachDownTime(const StatRecord& record);
  void HandleConsumeExtraChamberRecord(const StatRecord& record);
  // A processing lot gave up the listed chambers when it was re-timed: they
  // stop being busy for it (equipment statistics only).
  void HandleReleaseChambersRecord(const StatRecord& record);
  void SetEqptShiftTime(const StatRecord& record);
  void SetEqptShiftEndTime(const StatRecord& record);
  void SetWaitReticleTime(const StatRecord& record);
  void SetStartSetupTime(const StatRecord& record);
  void SetCompleteSetupTime(const StatRecord& record);
  // Counts the dispatch decision and adds the queue length it saw
  // (truncated towards zero), whatever the output switches.
  void SetDispatchCalcInfo(const StatRecord& record);
  void SetShiftStartTime(const StatRecord& record);
  void SetShiftEndTime(const StatRecord& record);
  void SetBreakStartTime(const StatRecord& record);
  void SetBreakEndTime(const StatRecord& record);
  // Operators taken for a lot, a batch or a down: a busy interval, and a wait
  // sample from the noted moment (queue end, load end, process end, down
  // start) when there is one. The noted moment is used up either way.
  void SetConsumeOperator(const StatRecord& record);
  void SetReleaseOperator(const StatRecord& record);

  // ---- The moment from which a lot, a batch or a down waits for operators

  // Keyed by the batch, or by lot and down when the record has no batch; a
  // batch and a lot with the same number never share a key. Noted only
  // while the operator-group output is on, the one reader of the notes.
  void NoteLastEventTime(const StatRecord& record);
  // 0 when nothing is noted.
  int64_t GetLastEventTime(const StatRecord& record) const;
  void ClearLastEventTime(const StatRecord& record);
  // The keys noted now, in their text form: "lot,-1,down" (lot 12 alone is
  // "12,-1,-1") or ",batch," (",7,").
  std::vector<std::string> GetLastEventKeys() const;

  // ---- Record helpers

  // The record's time, raised to the statistics start.
  int64_t ClampedTime(const StatRecord& record) const {
    return record.time_ < stat_start_time_ ? stat_start_time_ : record.time_;
  }
  bool IsBeforeStart(const StatRecord& record) const { return record.time_ < stat_start_time_; }

  // ---- State

  int64_t GetStatStartTime() const { return stat_start_time_; }
  int64_t GetStatEndTime() const { return stat_end_time_; }
  int64_t GetPeriodStart() const { return period_start_; }
  int64_t GetPeriodEnd() const { return period_end_; }
  int64_t GetPeriodLength() const { return period_length_; }
  int32_t GetPeriodNumber() const { return period_number_; }
  int64_t GetFabPeriodStart() const { return fab_period_start_; }
  int64_t GetFabPeriodEnd() const { return fab_period_end_; }
  int32_t GetFabPeriodNumber() const { return fab_period_number_; }
  bool IsStatisticsReset() const { return period_option_; }
  bool IsFabPeriodSeen() const { return fab_period_seen_; }
  bool IsLotEventOptionOn() const { return lot_event_option_; }

  bool IsEqptOutputOn() const { return eqpt_output_on_; }
  bool IsPeriodOutputOn() const { return period_output_on_; }
  bool IsWorkcenterOutputOn() const { return workcenter_output_on_; }
  // index 0 to 2; the third also stands for the product x group variable.
  bool IsVariableOutputOn(int index) const { return variable_output_on_[index]; }
  // Whether statistic-variable collector index (0 to 3) is fed: the product
  // x equipment-group collector goes with the third variable's output.
  bool IsVariableStatOn(int index) const { return variable_output_on_[index < 3 ? index : 2]; }
  bool IsRecipeOutputOn() const { return recipe_output_on_; }
  bool IsTimeWindowOutputOn() const { return time_window_output_on_; }
  bool IsKanbanOutputOn() const { return kanban_output_on_; }
  // Whether an operator record (take, release, shift, break) can change
  // anything: the operator output is on and the model has operator groups.
  // A model without them has no shift starts, so the collector never makes
  // a group for such a record to reach, and the lot events keep no wait
  // note for a take to end.
  bool ReadsOperatorRecords() const;
  bool IsStageOutputOn() const { return stage_output_on_; }
  // Whether the lot event rows are written.
  bool IsLotEventOutputOn() const;

  // Downs in progress: equipment id -> down id (a copy in id order),
  // chamber id -> down ids.
  std::map<int32_t, int32_t> GetOpenEqptDowns() const {
    std::map<int32_t, int32_t> downs;
    for (const auto& [eqptId, downId] : open_eqpt_downs_) downs.emplace(eqptId, downId);
    return downs;
  }
  const std::map<int32_t, std::vector<int32_t>>& GetOpenChamberDowns() const {
    return open_chamber_downs_;
  }

  const std::string& GetOutputFolder() const { return output_folder_; }
  // The collectors' names in the order they were built.
  const std::vector<std::string>& GetCollectorOrder() const { return collector_order_; }

  LotInfo* GetLotInfo() const { return lot_info_.get(); }
  // The handlers of a lot's records at a step (arrival to unload).
  LotStepHandler& GetLotStepHandler() const { return *lot_step_handler_; }
  // The handlers of a lot's life: release, moves, holds, scrap, splits,
  // completion, time windows and kanbans.
  LotLifeHandler& GetLotLifeHandler() const { return *lot_life_handler_; }
  RollingStat* GetRollingStat() const { return rolling_stat_.get(); }
  ProductInfo* GetProductInfo() const { return product_info_.get(); }
  EqptStat* GetEqptStat() const { return eqpt_stat_.get(); }
  EqptGroupStat* GetEqptGroupStat() const { return eqpt_group_stat_.get(); }
  OptGroupStat* GetOptGroupStat() const { return opt_group_stat_.get(); }
  ProductStat* GetFabStat() const { return fab_stat_.get(); }
  ProductStat* GetInterFabStat() const { return inter_fab_stat_.get(); }
  // index 0 to 3: variables 1, 2, 3 and the product x equipment-group variable.
  VariableStat* GetVariableStat(int index) const { return variable_stats_[index].get(); }
  RecipeStat* GetRecipeStat() const { return recipe_stat_.get(); }
  TimeWindowStat* GetTimeWindowStat() const { return time_window_stat_.get(); }
  WorkcenterStat* GetWorkcenterStat() const { return workcenter_stat_.get(); }
  LotTypeStat* GetLotTypeStat() const { return lot_type_stat_.get(); }
  KanbanStat* GetKanbanStat() const { return kanban_stat_.get(); }
  StageStat* GetStageStat() const { return stage_stat_.get(); }

 private:
  // The key of the last-event table: (-1, batch, -1) for a batch, (lot, -1,
  // down) otherwise. The batch field tells the two kinds apart.
  static WaitStartTable::Key WaitKeyOf(const StatRecord& record);

  explicit StatManager(const std::string& outputFolder);
  void SwitchOutput(uint32_t number, bool on);

  // Follow-ups and period ends of the record dispatch.
  void CloseFabPeriod(int64_t endTime);
  template <class Collector, class... Args>
  std::unique_ptr<Collector> Build(const char* name, Args&&... args);

  std::unique_ptr<LotInfo> lot_info_;
  std::unique_ptr<RollingStat> rolling_stat_;
  int64_t stat_start_time_ = 0;
  int64_t stat_end_time_ = 0;
  int64_t period_start_ = 0;
  int64_t period_end_ = 0;
  int64_t fab_period_start_ = 0;
  int64_t fab_period_end_ = 0;
  int32_t period_number_ = 0;
  int32_t fab_period_number_ = 0;
  int64_t period_length_ = 0;
  bool period_option_ = false;  // STATISTICS_RESET
  bool fab_period_seen_ = false;
  bool lot_event_option_ = false;  // REPORT_INCLUDE_PARTIAL_COMPLETE_LOT
  // Every down record of a whole equipment looks the equipment up here:
  // hashed, a lookup reads a slot or two, where a tree read a chain of
  // nodes made and freed with the downs, each a likely miss.
  LotIdTable<int32_t> open_eqpt_downs_;
  std::map<int32_t, std::vector<int32_t>> open_chamber_downs_;  // each down id once
  std::unique_ptr<EqptStat> eqpt_stat_;
  std::unique_ptr<ProductInfo> product_info_;
  std::unique_ptr<EqptGroupStat> eqpt_group_stat_;
  std::unique_ptr<OptGroupStat> opt_group_stat_;
  std::unique_ptr<ProductStat> fab_stat_;
  std::unique_ptr<ProductStat> inter_fab_stat_;
  std::unique_ptr<VariableStat> variable_stats_[VARIABLE_STAT_COUNT];
  std::unique_ptr<RecipeStat> recipe_stat_;
  std::unique_ptr<TimeWindowStat> time_window_stat_;
  std::unique_ptr<WorkcenterStat> workcenter_stat_;
  std::unique_ptr<LotTypeStat> lot_type_stat_;
  std::unique_ptr<KanbanStat> kanban_stat_;
  std::unique_ptr<StageStat> stage_stat_;
  WaitStartTable last_event_times_;
  std::unique_ptr<LotStepHandler> lot_step_handler_;
  std::unique_ptr<LotLifeHandler> lot_life_handler_;
  StatNameRegistry name_registry_;
  StatQueue* name_queue_ = nullptr;  // names go through it while set
  bool eqpt_output_on_ = false;       // outputs 3, 4, 17
  bool period_output_on_ = false;     // outputs 2, 5, 18, 19
  bool workcenter_output_on_ = false;  // output 16
  bool variable_output_on_[3] = {};   // outputs 10, 11, 12
  bool recipe_output_on_ = false;     // outputs 7, 8, 9
  bool time_window_output_on_ = false;  // output 15
  bool operator_waits_on_ = false;    // output 13: the wait notes' one reader
  bool has_operator_groups_ = true;   // false once a model without any switched the outputs
  bool kanban_output_on_ = false;     // no output sets it
  bool stage_output_on_ = false;      // no output sets it

  std::string output_folder_;
  std::vector<std::string> collector_order_;
  std::function<void(const StatRecord&)> record_observer_;
};
