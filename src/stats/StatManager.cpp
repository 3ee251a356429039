/*
 * Carries output switches, model registrations and equipment, down and operator records into the
 * statistics collectors, and closes their report periods. State sits at two levels: each switch
 * call sets the collector's own switch and mostly also a family flag here, which decides whether
 * records and period ends reach that collector. Initialize has to come first, since the lot event
 * switch and the equipment registration read what it stores, and names must be set before the
 * objects that look them up. Open downs and wait notes are kept here between records, so that a
 * later end or operator take finds its start. FinishRun closes the last period through
 * GenerateEndReport before it appends the remaining rows.
 */
#include "stats/StatManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "kernel/Console.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "platform/SystemStatus.h"
#include "stats/EqptGroupStat.h"
#include "stats/EqptStat.h"
#include "stats/KanbanStat.h"
#include "stats/LotInfo.h"
#include "stats/LotLifeHandler.h"
#include "stats/LotStepHandler.h"
#include "stats/LotTypeStat.h"
#include "stats/OptGroupStat.h"
#include "stats/ProductInfo.h"
#include "stats/ProductStat.h"
#include "stats/RecipeStat.h"
#include "stats/RollingStat.h"
#include "stats/StageStat.h"
#include "stats/StatNameKind.h"
#include "stats/StatQueue.h"
#include "stats/StatUtil.h"
#include "stats/TimeWindowStat.h"
#include "stats/VariableStat.h"
#include "stats/WorkcenterStat.h"

namespace {

// A queue length carried as a double, truncated towards zero. A value that
// no int32 holds (not a number, out of range) would be undefined behaviour
// to convert; it counts as 0 or the nearest bound instead.
int32_t TruncateToInt32(double value) {
  // Both range tests below are false for a NaN, so without this line it would reach the cast.
  if (std::isnan(value)) return 0;
  // Both int32 bounds are exact as doubles, so these comparisons lose nothing to rounding.
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  // The cast drops the fraction: 3.9 gives 3 and -3.9 gives -3.
  return static_cast<int32_t>(value);
}

}  // namespace

// ---- Creation

StatManager& StatManager::GetInstance() {
  // Built once, thread-safely; never destroyed, so that nothing writes
  // statistics while the process exits.
  static StatManager* const instance =
      new StatManager(ModelData::GetInstance()->GetModelFolder());
  return *instance;
}

// The first call of GetInstance builds the object for the model folder, even when a test wants
// another one; the rebuild then replaces it with collectors for outputFolder. The defaults of the
// class restore every flag, clock, open down and note.
void StatManager::ResetForTests(const std::string& outputFolder) {
  StatManager& manager = GetInstance();
  // The same object is rebuilt in place, so every reference taken before
  // stays valid; the class holds no const or reference member.
  manager.~StatManager();
  new (&manager) StatManager(outputFolder);
}

// The name is entered before the collector is made, so collector_order_ follows the order of the
// calls in the constructor. A class built several times is listed each time: VariableStat four
// times, ProductStat twice.
template <class Collector, class... Args>
std::unique_ptr<Collector> StatManager::Build(const char* name, Args&&... args) {
  collector_order_.emplace_back(name);
  return std::make_unique<Collector>(std::forward<Args>(args)...);
}

// The body runs once all members hold their defaults, so the two output flags passed on here are
// still false. A collector that receives this must not reach for its neighbours while it is being
// built: when RollingStat is made, only lot_info_ is set and the other collector pointers are
// null.
StatManager::StatManager(const std::string& outputFolder) : output_folder_(outputFolder) {
  const std::string& folder = output_folder_;
  lot_info_ = Build<LotInfo>("LotInfo", folder);
  rolling_stat_ = Build<RollingStat>("RollingStat", this, folder);
  product_info_ = Build<ProductInfo>("ProductInfo", folder);
  eqpt_stat_ = Build<EqptStat>("EqptStat", folder);
  eqpt_group_stat_ = Build<EqptGroupStat>("EqptGroupStat", folder);
  opt_group_stat_ = Build<OptGroupStat>("OptGroupStat", folder);
  fab_stat_ = Build<ProductStat>("ProductStat", folder, std::string("stat_fab.csv"));
  for (int index = 0; index < VARIABLE_STAT_COUNT; ++index)
    variable_stats_[index] = Build<VariableStat>("VariableStat", folder, index, false);
  recipe_stat_ = Build<RecipeStat>("RecipeStat", folder);
  time_window_stat_ = Build<TimeWindowStat>("TimeWindowStat", folder, time_window_output_on_);
  workcenter_stat_ = Build<WorkcenterStat>("WorkcenterStat", folder);
  inter_fab_stat_ =
      Build<ProductStat>("ProductStat", folder, std::string("stat_inter_fab_report.csv"));
  lot_type_stat_ = Build<LotTypeStat>("LotTypeStat", folder);
  kanban_stat_ = Build<KanbanStat>("KanbanStat", folder);
  stage_stat_ = Build<StageStat>("StageStat", this, folder, stage_output_on_);
  // The handlers take the manager by reference and are made last, when every collector exists.
  // They are not built through Build, so the collector order does not list them.
  lot_step_handler_ = std::make_unique<LotStepHandler>(*this);
  lot_life_handler_ = std::make_unique<LotLifeHandler>(*this);
}

// Defined here and not in the header, because the unique_ptr members need the complete collector
// types to delete them, and the header only declares those types. The handlers are declared after
// the collectors and are therefore destroyed before them.
StatManager::~StatManager() = default;

// Has to run before SwitchOutputs, which reads lot_event_option_, and before RegisterEquipment,
// which passes stat_start_time_ on. Neither is told about a later change.
void StatManager::Initialize(int64_t startTime, int64_t endTime, bool statisticsReset,
                             bool includePartialCompleteLot) {
  stat_start_time_ = startTime;
  stat_end_time_ = endTime;
  period_start_ = startTime;
  fab_period_start_ = startTime;
  period_number_ = 0;
  fab_period_number_ = 0;
  period_option_ = statisticsReset;
  lot_event_option_ = includePartialCompleteLot;
}

// ---- Names

void StatManager::SetName(int32_t kind, int32_t id, const std::string& name) {
  // With a queue set the registry is left untouched here; the name enters it through EnterName,
  // which does not test the queue and so cannot send the name round again.
  if (name_queue_ != nullptr) {
    name_queue_->SubmitName(kind, id, name);
    return;
  }
  name_registry_.Set(kind, id, name);
}

void StatManager::EnterName(int32_t kind, int32_t id, const std::string& name) {
  name_registry_.Set(kind, id, name);
}

const std::string& StatManager::GetName(int32_t kind, int32_t id) const {
  return name_registry_.Get(kind, id);
}

// ---- Output switches

void StatManager::EnableOutput(uint32_t number) { SwitchOutput(number, true); }

void StatManager::DisableOutput(uint32_t number) { SwitchOutput(number, false); }

// Outputs that are off get an explicit DisableOutput too. That call is needed even for one that
// was never on: for the fab output it is what writes the two headers.
void StatManager::SwitchOutputs(const ModelData& model) {
  for (uint32_t number = 0; number < STAT_OUTPUT_COUNT; ++number) {
    if (model.IsOutputOn(static_cast<int>(number))) {
      EnableOutput(number);
    } else {
      DisableOutput(number);
    }
  }
  // A model without operator groups never takes operators: a wait note
  // would have no reader, and each lot event would still keep one.
  has_operator_groups_ = !model.ViewAllOperatorGroups().empty();
  // Must follow the loop, because the operator output's case sets operator_waits_on_ again. The
  // flag is only ever lowered here, so a model with groups keeps what the switch said.
  if (!has_operator_groups_) operator_waits_on_ = false;
}

bool StatManager::ReadsOperatorRecords() const {
  return has_operator_groups_ && opt_group_stat_->IsOutputOn();
}

// The flag is assigned, not accumulated as the family flags are, so turning the output off also
// stops the period ends of the kanban statistics.
void StatManager::SetKanbanOutput(bool on) {
  kanban_output_on_ = on;
  kanban_stat_->SetOutput(on);
  if (on) kanban_stat_->WriteHeader();
}

void StatManager::SetStageOutput(bool on) {
  stage_output_on_ = on;
  // The collector's switch goes first: its WriteHeader writes only while the output is on, so the
  // other order would leave the file without a header.
  stage_stat_->SetOutput(on);
  if (on) stage_stat_->WriteHeader();
}

// Each case sets or clears the collector's switch and calls the header
// writers that the output rewrites. A header writer decides by its own
// collector's switch whether it writes, except the fab statistics', which
// always write: the two fab files exist in every run.
void StatManager::SwitchOutput(uint32_t number, bool on) {
  switch (number) {
    case SWITCH_STAT_LOTEVENT:
      // Partly completed lots need both the output and the option from Initialize; with the output
      // off the second argument is false whatever the option says.
      lot_info_->SetLotEventOutput(on, on && lot_event_option_);
      break;
    case SWITCH_STAT_LOT:
      lot_info_->SetLotStatOutput(on);
      break;
    case SWITCH_STAT_FAB:
      // The flag is or-ed because several outputs share it and SwitchOutputs visits them in turn.
      // With output 2 on and 5, 18 and 19 off, a plain assignment would let the disabling of 5
      // clear the flag, and the fab statistics would not be closed at period ends.
      period_output_on_ = period_output_on_ || on;
      inter_fab_stat_->SetOutput(on);
      inter_fab_stat_->WriteHeader();
      fab_stat_->SetOutput(on);
      fab_stat_->WriteHeader();
      break;
    case SWITCH_STAT_EQPTGROUP:
      eqpt_output_on_ = eqpt_output_on_ || on;
      eqpt_group_stat_->SetOutput(on);
      eqpt_group_stat_->WriteHeader();
      break;
    case SWITCH_STAT_EQPT:
      eqpt_output_on_ = eqpt_output_on_ || on;
      eqpt_stat_->SetOutput(on);
      eqpt_stat_->WriteHeader();
      break;
    case SWITCH_STAT_PRODUCT:
      period_output_on_ = period_output_on_ || on;
      product_info_->SetProductOutput(on);
      product_info_->WriteProductHeader();
      break;
    case SWITCH_STAT_ROUTE:
      break;
    case SWITCH_STAT_RECIPE:
      recipe_output_on_ = recipe_output_on_ || on;
      recipe_stat_->SetRecipeOutput(on);
      recipe_stat_->WriteRecipeHeader();
      break;
    case SWITCH_STAT_RECIPEEQPT:
      recipe_output_on_ = recipe_output_on_ || on;
      recipe_stat_->SetEqptRecipeOutput(on);
      recipe_stat_->WriteEqptRecipeHeader();
      break;
    case SWITCH_STAT_RECIPEEQPTGROUP:
      recipe_output_on_ = recipe_output_on_ || on;
      recipe_stat_->SetEqptGroupRecipeOutput(on);
      recipe_stat_->WriteEqptGroupRecipeHeader();
      break;
    case SWITCH_STAT_VARIABLE_1:
    case SWITCH_STAT_VARIABLE_2:
    case SWITCH_STAT_VARIABLE_3: {
      // Relies on the three switch numbers being consecutive. Number 10 gives index 0 and touches
      // collector 0 alone; number 12 gives index 2 with last 3, so collectors 2 and 3 are switched
      // together under one flag.
      const int index = static_cast<int>(number) - SWITCH_STAT_VARIABLE_1;
      variable_output_on_[index] = variable_output_on_[index] || on;
      // The third switch also carries the product x equipment-group variable.
      const int last = number == SWITCH_STAT_VARIABLE_3 ? VARIABLE_STAT_COUNT - 1 : index;
      for (int i = index; i <= last; ++i) {
        variable_stats_[i]->SetOutput(on);
        if (on) variable_stats_[i]->WriteHeader();
      }
      break;
    }
    case SWITCH_STAT_OPTGROUP:
      // No other output shares this flag, so it follows the switch both ways and disabling stops
      // the wait notes.
      operator_waits_on_ = on;
      opt_group_stat_->SetOutput(on);
      if (on) opt_group_stat_->WriteHeader();
      break;
    case SWITCH_STAT_WIP:
      lot_info_->SetWipOutput(on);
      break;
    case SWITCH_STAT_TIMEWINDOW:
      time_window_output_on_ = time_window_output_on_ || on;
      time_window_stat_->SetOutput(on);
      if (on) time_window_stat_->WriteHeader();
      break;
    case SWITCH_STAT_WORKCENTER:
      workcenter_output_on_ = workcenter_output_on_ || on;
      workcenter_stat_->SetWorkcenterOutput(on);
      break;
    case SWITCH_STAT_EQPT_TRACE:
      // The trace is produced by the equipment collector, so it raises the equipment family's
      // flag: with the trace as the only output on, the equipment records must still be passed on.
      eqpt_output_on_ = eqpt_output_on_ || on;
      eqpt_stat_->SetEqptTrace(on);
      break;
    case SWITCH_STAT_LOTTYPE:
      period_output_on_ = period_output_on_ || on;
      lot_type_stat_->SetOutput(on);
      if (on) lot_type_stat_->WriteHeader();
      break;
    case SWITCH_STAT_PRODUCT_LOTTYPE:
      period_output_on_ = period_output_on_ || on;
      product_info_->SetLotTypeOutput(on);
      product_info_->WriteProductLotTypeHeader();
      break;
    case SWITCH_STAT_ROLLING:
      rolling_stat_->SetOutput(on);
      if (on) rolling_stat_->WriteHeader();
      break;
    default:
      break;
  }
}

// ---- Registrations

void StatManager::RegisterFab(int32_t fabId, const std::string& fabName) {
  // Both collectors are ProductStat objects with their own files, and each needs the fab list.
  fab_stat_->AddFab(fabId, fabName);
  inter_fab_stat_->AddFab(fabId, fabName);
}

void StatManager::RegisterEqptGroup(int32_t groupId, const std::string& groupName,
                                    const std::string& fabName) {
  eqpt_group_stat_->AddEqptGroup(groupId, groupName, fabName);
}

void StatManager::RegisterStatVariableValue(int32_t valueId, const std::string& name,
                                            const std::string& secondName) {
  // All four collectors learn the value, whether or not their outputs are on.
  for (const std::unique_ptr<VariableStat>& variable : variable_stats_)
    variable->AddVariableValue(valueId, name, secondName);
}

void StatManager::RegisterLotType(int32_t lotTypeId, const std::string& name) {
  lot_type_stat_->AddLotType(lotTypeId, name);
}

void StatManager::RegisterEquipment(int32_t eqptId, int32_t fabId,
                                    const std::vector<int32_t>& chamberIds) {
  // The map drops repeated ids and sorts the rest: chamber ids 5, -1, 3, 5 give the entries 3 and
  // 5. A chamber without a registered name gets the empty text.
  std::map<int32_t, std::string> chamberNames;
  for (int32_t chamberId : chamberIds) {
    if (chamberId != -1) chamberNames[chamberId] = GetName(STAT_NAME_CHAMBER, chamberId);
  }
  eqpt_stat_->AddEquipment(eqptId, GetName(STAT_NAME_EQUIPMENT, eqptId),
                           GetName(STAT_NAME_FAB, fabId), chamberNames, stat_start_time_);
}

void StatManager::RegisterTimeWindow(int32_t windowId, const std::string& name,
                                     const std::string& routeName, const std::string& startStep,
                                     const std::string& startSubStep, const std::string& endStep,
                                     const std::string& endSubStep, int64_t limitSeconds) {
  time_window_stat_->AddTimeWindow(windowId, name, routeName, startStep, startSubStep, endStep,
                                   endSubStep, limitSeconds);
}

// ---- Report periods

void StatManager::GenerateEndReport(int64_t endTime) {
  // A second or less after the last closed period is not a period either:
  // without STATISTICS_RESET the length counts from the run's start, and the
  // run's end, a second after the last report tick, would repeat the last
  // period's rows and snapshot under the next number.
  const bool shortTail = period_number_ > 0 && TimeDiff(endTime, period_end_) <= 1;
  // Overwritten only after shortTail has compared endTime with the previous period's end. For
  // example, without reset and with a start at 0, a period closed at 86400 and a run ending at
  // 86401 give a length of 86401, which passes the length test; the tail of 1 second is what stops
  // the repeat. With reset the length itself is 1.
  period_end_ = endTime;
  period_length_ = TimeDiff(endTime, period_start_);
  consoleWrite("Generate End Report: " + platform::localTimeText("%Y-%m-%d %H:%M:%S") + "\n");
  // A period of a second or less is not closed: no rows, same number.
  if (period_length_ <= 1 || shortTail) return;

  lot_info_->WriteWipSnapshot(endTime, period_number_);

  const int64_t start = period_start_;
  const int64_t end = period_end_;
  const int64_t length = period_length_;
  const bool reset = period_option_;
  const int32_t number = period_number_;
  if (eqpt_output_on_) {
    // The equipment close is handed the group collector, which is closed right after it. Keep this
    // order, so that anything the first call adds to the groups is in before their period is
    // closed.
    eqpt_stat_->ProcessPeriodEnd(start, end, length, reset, number, eqpt_group_stat_.get(),
                                 stat_start_time_, stat_end_time_);
    eqpt_group_stat_->ProcessPeriodEnd(start, end, length, reset, number, stat_start_time_,
                                       stat_end_time_);
  }
  if (period_output_on_) {
    // The same order holds here: the product close receives the fab and lot-type collectors, and
    // both are closed after it. The inter-fab collector is handed over as well but is not closed
    // in this function.
    product_info_->ProcessPeriodEnd(start, end, length, reset, number, inter_fab_stat_.get(),
                                    fab_stat_.get(), lot_type_stat_.get(), true, false,
                                    fab_period_seen_);
    fab_stat_->ProcessPeriodEnd(start, end, length, reset, number);
    lot_type_stat_->ProcessPeriodEnd(start, end, length, reset, number);
  }
  // The operator groups are closed whatever their output says.
  opt_group_stat_->ProcessPeriodEnd(start, end, length, reset, number);
  // Three flags steer four collectors: index 2 also closes collector 3, which has no flag of its
  // own.
  for (int index = 0; index < 3; ++index) {
    if (!variable_output_on_[index]) continue;
    variable_stats_[index]->ProcessPeriodEnd(start, end, length, reset, number, stat_start_time_,
                                             stat_end_time_);
    if (index == 2) {
      variable_stats_[3]->ProcessPeriodEnd(start, end, length, reset, number, stat_start_time_,
                                           stat_end_time_);
    }
  }
  if (recipe_output_on_) {
    recipe_stat_->ProcessPeriodEnd(start, end, length, reset, number, stat_start_time_,
                                   stat_end_time_);
  }
  if (time_window_output_on_) {
    time_window_stat_->ProcessPeriodEnd(start, end, length, reset, number, stat_start_time_,
                                        stat_end_time_);
  }
  if (workcenter_output_on_) {
    workcenter_stat_->ProcessPeriodEnd(start, end, length, reset, number, stat_start_time_,
                                       stat_end_time_);
  }
  if (kanban_output_on_) {
    kanban_stat_->ProcessPeriodEnd(start, end, reset, number, stat_start_time_, stat_end_time_);
  }
  if (stage_output_on_) stage_stat_->ProcessPeriodEnd(start, end, number);

  // Without STATISTICS_RESET every period covers the run from its start.
  if (period_option_) period_start_ = period_end_;
  // Raised last, so the snapshot and all collectors report the same number. The early return above
  // skips this line and leaves the number free for the next period that is really closed.
  ++period_number_;
}

void StatManager::FinishRun(int64_t endTime) {
  // Written before the report and outside its length test, so the unfinished lots are listed even
  // when the last stretch is too short to be closed.
  lot_info_->WriteUnfinishedLots(endTime);
  GenerateEndReport(endTime);
  for (int index = 0; index < 3; ++index) {
    if (!variable_output_on_[index]) continue;
    // Appended after the report, so that what the collectors hold includes the last period. The
    // third flag covers collector 3 here too.
    variable_stats_[index]->AppendToFile();
    if (index == 2) variable_stats_[3]->AppendToFile();
  }
  if (workcenter_output_on_) {
    workcenter_stat_->AppendToFile();
    workcenter_stat_->AppendEqptToFile();
  }
}

// ---- Equipment and downs

void StatManager::SetStartMachDownTime(const StatRecord& r) {
  const std::string& kindName = GetName(STAT_NAME_DOWN_KIND, r.down_type_);
  // A down that began before the statistics start counts from that start: with a start of 1000, a
  // record at 400 is entered at 1000.
  const int64_t time = ClampedTime(r);
  const StatChamberIds chambers = r.GetChambers();
  if (!chambers.empty()) {
    for (int32_t chamber : chambers) {
      // A chamber may have several downs open at once, each id held once. The lists are kept even
      // while the equipment output is off; only the call to the collector depends on the flag.
      std::vector<int32_t>& downs = open_chamber_downs_[chamber];
      if (std::find(downs.begin(), downs.end(), r.down_id_) != downs.end()) continue;
      if (eqpt_output_on_) {
        eqpt_stat_->SetStartMachDownTime(r.eqpt_id_, chamber, r.down_id_, time, kindName, r.thp_,
                                         r.counter_name_);
      }
      downs.push_back(r.down_id_);
    }
  } else if (!open_eqpt_downs_.Contains(r.eqpt_id_)) {
    if (eqpt_output_on_) {
      eqpt_stat_->SetStartMachDownTime(r.eqpt_id_, -1, r.down_id_, time, kindName, r.thp_,
                                       r.counter_name_);
    }
    open_eqpt_downs_.Put(r.eqpt_id_, r.down_id_);
  }
  // Runs for repeated starts as well, and notes the record's own time, not the clamped one.
  NoteLastEventTime(r);
}

void StatManager::SetEndMachDownTime(const StatRecord& r) {
  const std::string& kindName = GetName(STAT_NAME_DOWN_KIND, r.down_type_);
  const int64_t time = ClampedTime(r);
  const StatChamberIds chambers = r.GetChambers();
  if (!chambers.empty()) {
    for (int32_t chamber : chambers) {
      // Looked up with find, not with the index operator, so that an end for a chamber without an
      // open down adds no empty entry.
      const auto open = open_chamber_downs_.find(chamber);
      if (open == open_chamber_downs_.end()) continue;
      std::vector<int32_t>& downs = open->second;
      if (std::find(downs.begin(), downs.end(), r.down_id_) == downs.end()) continue;
      if (eqpt_output_on_) {
        eqpt_stat_->SetEndMachDownTime(r.eqpt_id_, chamber, r.down_id_, time, kindName, r.thp_);
      }
      std::erase(downs, r.down_id_);
      // Must be the last use of the entry in this pass, since erasing it ends both the iterator
      // and the downs reference. A chamber with downs 7 and 9 keeps 9 after the end of 7 and
      // leaves the map after the end of 9, so the map holds only chambers that are down.
      if (downs.empty()) open_chamber_downs_.erase(open);
    }
    // A record that names chambers never closes a down of the whole equipment.
    return;
  }
  if (!open_eqpt_downs_.Contains(r.eqpt_id_)) return;
  if (eqpt_output_on_) {
    eqpt_stat_->SetEndMachDownTime(r.eqpt_id_, -1, r.down_id_, time, kindName, r.thp_);
  }
  open_eqpt_downs_.Erase(r.eqpt_id_);
}

void StatManager::HandleConsumeExtraChamberRecord(const StatRecord& r) {
  if (!eqpt_output_on_) return;
  const StatChamberIds chambers = r.GetChambers();
  // Without chambers there is nothing to make busy, so the record is reported on the console and
  // dropped.
  if (chambers.empty()) {
    consolePrintf(
        "HandleConsumeExtraChamberRecord: No chamber being defined for equipment: %s For Lot "
        "ID: %d\n",
        GetName(STAT_NAME_EQUIPMENT, r.eqpt_id_).c_str(), r.lot_id_);
    return;
  }
  eqpt_stat_->SetStartProcessLotInfo(r.eqpt_id_, r.lot_id_, r.batch_id_, r.recipe_id_, chambers,
                                     r.time_, true, r.thp_, r.wafer_qty_, r.batch_wl_type_,
                                     r.max_lot_in_batch_);
}

void StatManager::SetEqptShiftTime(const StatRecord& r) {
  if (!eqpt_output_on_) return;
  eqpt_stat_->SetEqptShiftTime(r.eqpt_id_, r.eqpt_group_id_, r.time_, eqpt_group_stat_.get(),
                               !r.GetChambers().empty());
}

void StatManager::SetEqptShiftEndTime(const StatRecord& r) {
  if (!eqpt_output_on_) return;
  eqpt_stat_->SetEqptShiftEndTime(r.eqpt_id_, r.eqpt_group_id_, r.time_, eqpt_group_stat_.get());
}

void StatManager::SetWaitReticleTime(const StatRecord& r) {
  if (!eqpt_output_on_) return;
  eqpt_stat_->SetNoReticleIdleStart(r.eqpt_id_, r.time_);
}

void StatManager::SetStartSetupTime(const StatRecord& r) {
  // A setup is kept as a wait interval of the equipment, opened here and closed by
  // SetCompleteSetupTime. Both test the same flag and setup id, so a record without a setup
  // neither opens nor closes one, and an equipment the collector does not know is skipped.
  if (!eqpt_output_on_ || r.setup_id_ == -1) return;
  if (EqptStatInfo* eqpt = eqpt_stat_->GetEqptStatInfo(r.eqpt_id_)) eqpt->OpenWaitInterval(r.time_);
}

void StatManager::SetCompleteSetupTime(const StatRecord& r) {
  if (!eqpt_output_on_ || r.setup_id_ == -1) return;
  if (EqptStatInfo* eqpt = eqpt_stat_->GetEqptStatInfo(r.eqpt_id_))
    eqpt->CloseWaitInterval(r.time_);
}

void StatManager::SetDispatchCalcInfo(const StatRecord& r) {
  eqpt_stat_->AddDispatch(r.eqpt_id_, TruncateToInt32(r.counter_value_));
}

// ---- Operator groups

void StatManager::SetShiftStartTime(const StatRecord& r) {
  // The shift start carries the group's free operators in remaining_operator_qty_.
  opt_group_stat_->SetShiftStartTime(r.operator_group_id_,
                                     GetName(STAT_NAME_OPERATOR_GROUP, r.operator_group_id_),
                                     r.time_, r.remaining_operator_qty_,
                                     r.time_ == period_start_);
}

void StatManager::SetShiftEndTime(const StatRecord& r) {
  opt_group_stat_->SetShiftEndTime(r.operator_group_id_, r.time_, true);
}

void StatManager::SetBreakStartTime(const StatRecord& r) {
  opt_group_stat_->SetStartBreakTime(r.operator_group_id_, r.time_, r.operator_qty_);
}

void StatManager::SetBreakEndTime(const StatRecord& r) {
  opt_group_stat_->SetBreakEndTime(r.operator_group_id_, r.time_, r.operator_qty_);
}

void StatManager::SetConsumeOperator(const StatRecord& r) {
  // A take without a group or with no operators adds neither a busy interval nor a wait, but its
  // note is still cleared below.
  if (r.operator_group_id_ != -1 && r.operator_qty_ != 0) {
    opt_group_stat_->SetStartBusyTime(r.operator_group_id_, r.lot_id_, r.batch_id_, r.down_id_,
                                      r.time_, r.operator_qty_);
    // The note has to be read before it is cleared. With a process end noted at 500 and operators
    // taken at 560, the collector gets 500 and 560.
    opt_group_stat_->AddWaitTime(r.operator_group_id_, GetLastEventTime(r), r.time_);
  }
  // Without this, a later take under the same key would measure its wait from a moment already
  // used.
  ClearLastEventTime(r);
}

void StatManager::SetReleaseOperator(const StatRecord& r) {
  if (r.operator_group_id_ == -1) return;
  // Names the busy interval by the same group, lot, batch and down as the take did, so a release
  // must carry the same four ids.
  opt_group_stat_->SetEndBusyTime(r.operator_group_id_, r.lot_id_, r.batch_id_, r.down_id_,
                                  r.time_);
}

// ---- Last event times

WaitStartTable::Key StatManager::WaitKeyOf(const StatRecord& r) {
  // The batch comes first, so all lots of a batch share one note: lot 12 in batch 7 gives (-1, 7,
  // -1). Lot 12 alone gives (12, -1, -1), and down 5 without a lot gives (-1, -1, 5).
  if (r.batch_id_ != -1) return {-1, r.batch_id_, -1};
  return {r.lot_id_, -1, r.down_id_};
}

void StatManager::NoteLastEventTime(const StatRecord& r) {
  // Only the operator groups' wait samples read the notes: without their
  // output a note would be kept for nothing until the take that forgets it.
  if (!operator_waits_on_) return;
  last_event_times_.Note(WaitKeyOf(r), r.time_);
}

int64_t StatManager::GetLastEventTime(const StatRecord& r) const {
  const int64_t* time = last_event_times_.Find(WaitKeyOf(r));
  return time == nullptr ? 0 : *time;
}

void StatManager::ClearLastEventTime(const StatRecord& r) {
  if (operator_waits_on_) last_event_times_.Erase(WaitKeyOf(r));
}

std::vector<std::string> StatManager::GetLastEventKeys() const {
  std::vector<std::string> keys;
  for (const WaitStartTable::Key& key : last_event_times_.Keys()) {
    // A key with a batch has no lot or down, so those places stay blank. In the other form the
    // middle is the fixed text -1: lot 12 with down 5 reads "12,-1,5".
    if (key.batch != -1)
      keys.push_back("," + IntToString(key.batch) + ",");
    else
      keys.push_back(IntToString(key.lot) + ",-1," + IntToString(key.down));
  }
  return keys;
}
