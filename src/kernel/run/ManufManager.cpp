/*
 * Builds a factory simulation from the loaded model and serves lookups, reports and traces on it.
 * The constructor wires shared helpers into one services_ bundle that the simulation objects
 * receive; Build then sizes the per-id tables, registers names and statistics, creates the objects
 * and looks for a dispatch plugin. AddSimObject passes each object to LPManager and keeps
 * ownership here, while directory_ finds machines, machine sets and chains by model id. Creation
 * order matters: objects get ids as they are added, and the signal and state tables are sized from
 * the last one.
 */
#include "kernel/run/ManufManager.h"

#include <algorithm>
#include <cinttypes>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "control/DedicationScheduler.h"
#include "control/DownScheduler.h"
#include "control/EquipmentGrouper.h"
#include "control/LotRelease.h"
#include "control/LotRouter.h"
#include "control/MachineSet.h"
#include "control/ShiftProcessor.h"
#include "equipment/BatchClusterProcessor.h"
#include "equipment/BatchProcessor.h"
#include "equipment/ChainProcessor.h"
#include "equipment/ClusterProcessor.h"
#include "equipment/DispatchPlugin.h"
#include "equipment/Machine.h"
#include "equipment/UnitProcessor.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/LostOutput.h"
#include "kernel/LPManager.h"
#include "kernel/RunStop.h"
#include "model/AlternativeOption.h"
#include "model/BatchSetup.h"
#include "model/BranchOption.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/EquipmentCounter.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Kanban.h"
#include "model/LithoCluster.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Operation.h"
#include "model/OperatorGroup.h"
#include "model/OutputSwitches.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/ProductGroup.h"
#include "model/Recipe.h"
#include "model/Reticle.h"
#include "model/Route.h"
#include "model/Setup.h"
#include "model/Shift.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "model/Workcenter.h"
#include "platform/FilePath.h"
#include "stats/RollingStat.h"
#include "stats/StatManager.h"
#include "stats/StatNameKind.h"
#include "stats/TraceManager.h"
#include "model/RecordId.h"
#include "kernel/TimeUnits.h"

namespace {

// The down types of the statistics registry, by down kind code.
constexpr const char* kDownTypeNames[] = {"SD", "ENG", "UD", "NST", "TG", "CR"};

// The shared static string gives a missing fab a name to refer to; a reference to a local string
// would dangle once the call ends.
const std::string& RecordName(const Fab* fab) {
  static const std::string empty;
  return fab ? fab->GetName() : empty;
}

// Entries a per-record vector needs for every record of the list: the
// list's length, or more when an id lies beyond it.
template <class Record>
size_t SlotCount(const std::vector<Record*>& records) {
  // Ids serve directly as vector indexes, so the highest id counts and not just the length: three
  // records with ids 0, 1 and 5 give 3 at first, then 6. Null entries and negative ids cannot
  // raise the count.
  size_t count = records.size();
  for (const Record* record : records) {
    if (record && record->GetId() >= 0)
      count = std::max(count, static_cast<size_t>(record->GetId()) + 1);
  }
  return count;
}



// The name kinds that both registries take, and those of one side only.
enum RegistryTarget { BOTH_REGISTRIES, TRACE_ONLY, STATISTICS_ONLY };

void RegisterName(int32_t kind, int32_t id, const std::string& name,
                  RegistryTarget target = BOTH_REGISTRIES) {
  // Each side is skipped only when the target names the other one, so the default reaches both
  // registries.
  if (target != STATISTICS_ONLY) TraceManager::GetInstance().SetName(kind, id, name);
  if (target != TRACE_ONLY) StatManager::GetInstance().SetName(kind, id, name);
}

template <class Record>
void RegisterNames(int32_t kind, const std::vector<Record*>& records,
                   RegistryTarget target = BOTH_REGISTRIES) {
  for (const Record* record : records) {
    if (record) RegisterName(kind, record->GetId(), record->GetName(), target);
  }
}

// The time-window cells of a step: a member of a group step is written as
// the group step (step) and itself (sub-step), any other step as itself.
std::pair<std::string, std::string> WindowStepNames(const Step* step) {
  // A null step yields two empty strings. A step S2 inside group step G1 gives (G1, S2); without a
  // group it gives S2 and an empty second cell.
  if (step == nullptr) return {};
  if (const Step* group = step->GetGroupStep()) return {group->GetName(), step->GetName()};
  return {step->GetName(), std::string()};
}

// Writes the rows of one section of the event-count report.
void AppendEventCountRows(std::string& rows, const std::string& entity, const std::string& name,
                          const EventCounts& counts) {
  counts.ForEach([&](int type, int64_t count) {
    rows += entity + "," + name + "," + SimEvent::GetTypeName(static_cast<uint32_t>(type)) + "," +
            std::to_string(count) + "\n";
  });
}

// "<id>;" per lot, in list order.
template <class Lots>
void AppendLotIds(std::string& text, const Lots& lots) {
  for (const Lot* lot : lots) text += std::to_string(lot->GetId()) + ";";
}

}  // namespace

ManufManager::ManufManager()
    : signals_(*FactoryState::Get()),
      frame_(*FactoryState::Get(), signals_),
      operators_(*ModelData::GetInstance(), *FactoryState::Get()),
      kanbans_(*ModelData::GetInstance()),
      lot_events_(*FactoryState::Get()),
      states_(*FactoryState::Get()),
      agent_(*ModelData::GetInstance(), *FactoryState::Get()) {
  // The bundle must be filled before LotRouter is built, because the router is constructed from
  // it; the router's own pointer can therefore be added only afterwards. The downs entry is not
  // set here: CreateSimObjects fills it once the down scheduler exists.
  services_.model = ModelData::GetInstance();
  services_.factory = FactoryState::Get();
  services_.signals = &signals_;
  services_.frame = &frame_;
  services_.operators = &operators_;
  services_.kanbans = &kanbans_;
  services_.lot_events = &lot_events_;
  services_.states = &states_;
  services_.streams = &streams_;
  services_.directory = &directory_;
  services_.agent = &agent_;
  services_.lot_records = &lot_records_;
  services_.chain_ranks = &chain_ranks_;
  mover_ = std::make_unique<LotRouter>(services_);
  services_.mover = mover_.get();
}

ManufManager::~ManufManager() = default;

// ---------------------------------------------------------------------------
// Build
// ---------------------------------------------------------------------------

void ManufManager::Build() {
  if (built_) return;
  // Set before the work starts, so a repeated call returns at once and cannot register or create
  // the objects twice.
  built_ = true;
  ModelData& model = *ModelData::GetInstance();

  kanbans_.Fill(model.ViewAllKanbans());

  FactoryState& factory = *FactoryState::Get();
  // Sized by highest id rather than list length, so a gap in the equipment or group ids still
  // leaves a slot for each id. This must come before CreateSimObjects, which sets equipment states
  // and adds entries to the directory.
  factory.Init(static_cast<int32_t>(SlotCount(model.ViewAllEquipment())),
               static_cast<int32_t>(SlotCount(model.ViewAllEquipmentGroups())),
               model.GetRouteCount());
  factory.KeepWorkcenterQueues(model.GetOption(OPTION_PIPE));
  if (model.GetOption(OPTION_PUSH_PULL)) factory.InitPushPullWaitLists(model.GetPushPullCount());

  states_.ResizeGroups(SlotCount(model.ViewAllEquipmentGroups()));
  states_.ResizeEquipment(SlotCount(model.ViewAllEquipment()));
  directory_.Size(SlotCount(model.ViewAllEquipment()), SlotCount(model.ViewAllEquipmentGroups()),
                  SlotCount(model.ViewAllLithoClusters()));

  // Names and route random streams come first, so they are in place when CreateSimObjects starts
  // creating lots and scheduling events.
  RegisterModelObjects();
  CreateSimObjects();
  LoadDispatchPlugin();
}

template <class Object>
Object* ManufManager::AddSimObject(std::unique_ptr<Object> object) {
  // The raw pointer is taken before the move empties the unique_ptr. LPManager gets only this
  // pointer, while sim_objects_ owns the object, and GetSimObject finds it by its distance from
  // the first id. An object added to LPManager by another way would break that match between id
  // and position.
  Object* raw = object.get();
  LPManager::add_simObj(raw);
  sim_objects_.push_back(std::move(object));
  return raw;
}

void ManufManager::CreateSimObjects() {
  // The shift processor's stream is attached in its constructor, while its
  // id is still -1.
  shift_processor_ = AddSimObject(std::make_unique<ShiftProcessor>(services_));
  shift_processor_->ScheduleShiftStarts();

  equipment_grouper_ = AddSimObject(std::make_unique<EquipmentGrouper>(services_));
  equipment_grouper_->ScheduleInitialEvents();
  equipment_grouper_->ScheduleDailyCheck();

  dedication_scheduler_ = AddSimObject(std::make_unique<DedicationScheduler>(services_));
  dedication_scheduler_->ScheduleDedicationChanges();

  lot_release_ = AddSimObject(std::make_unique<LotRelease>(services_));
  directory_.SetLotRelease(lot_release_);

  const ModelData& model = *ModelData::GetInstance();
  for (EquipmentGroup* group : model.ViewAllEquipmentGroups()) {
    MachineSet* set = AddSimObject(std::make_unique<MachineSet>(group, services_));
    directory_.AddMachineSet(group->GetId(), set, set);
    set->ScheduleToggleCheck();
  }

  CreateMachines();
  CreateChainProcessors();

  down_scheduler_ = AddSimObject(std::make_unique<DownScheduler>(services_));
  directory_.SetDownScheduler(down_scheduler_);
  // The down scheduler is created after the machines and chains, so their constructors cannot rely
  // on this entry of the bundle.
  services_.downs = down_scheduler_;

  // The down scheduler is the last object added here, so its id is the highest: an id of 120 gives
  // 121 slots. An object added after this point would lie beyond the signal and state tables.
  const size_t objects = static_cast<size_t>(down_scheduler_->getId()) + 1;
  signals_.Resize(objects);
  states_.ResizeObjects(objects);

  lot_release_->CreateWipLots();
  lot_release_->CreateSnapshotWipLots();
  StartWarmBatches();
  lot_release_->ScheduleWaferStarts();
  ScheduleReportIntervals();

  down_scheduler_->ScheduleDowns();
  down_scheduler_->ScheduleUnscheduledDowns();
  down_scheduler_->ScheduleCapacityReductions();
}

void ManufManager::CreateMachines() {
  const ModelData& model = *ModelData::GetInstance();
  FactoryState& factory = *FactoryState::Get();
  const std::vector<Equipment*>& equipment_list = model.ViewAllEquipment();
  for (Equipment* equipment : equipment_list) {
    // Up and "IDLE"; lots already queued at a newly up equipment choose
    // their fast equipment again.
    factory.SetEquipmentState(equipment, true, EQUIPMENT_IDLE);

    std::unique_ptr<Machine> machine;
    // StartWarmBatches casts by the same codes, so both switches must change together. Codes 0 to
    // 2 share UnitProcessor, while an unknown code is a failure because there is no machine to
    // register.
    switch (equipment->GetProcessorType()) {
      case 0:
      case 1:
      case 2:
        machine = std::make_unique<UnitProcessor>(equipment, services_);
        break;
      case 3:
        machine = std::make_unique<BatchProcessor>(equipment, services_);
        break;
      case 4:
        machine = std::make_unique<ClusterProcessor>(equipment, services_);
        break;
      case 5:
        machine = std::make_unique<BatchClusterProcessor>(equipment, services_);
        break;
      default:
        failureStop("Unable to find the right processor InitModel\n");
    }
    Machine* added = AddSimObject(std::move(machine));
    directory_.AddMachine(equipment->GetId(), added);
    // Both calls wait until the machine has been added, since an object has the id -1 until then
    // and createEvent stamps that id as the source of an event.
    added->ScheduleForecastLotArrivals();
    added->ScheduleDispatchRuleChanges();
  }
}

void ManufManager::CreateChainProcessors() {
  const ModelData& model = *ModelData::GetInstance();
  for (LithoCluster* cluster : model.ViewAllLithoClusters()) {
    ChainProcessor* chain = AddSimObject(std::make_unique<ChainProcessor>(cluster, services_));
    directory_.AddChainProcessor(cluster->GetId(), chain);
    // The chain decides when its members dispatch.
    for (const Equipment* equipment : cluster->GetEquipment()) {
      // CreateMachines must have run, as the machine is looked up by equipment id. A null member
      // or one without a machine is passed over.
      if (Machine* machine = equipment ? GetMachine(equipment->GetId()) : nullptr) {
        machine->SetDispatchAllowed(false);
      }
    }
  }
}

void ManufManager::StartWarmBatches() {
  for (const Equipment* equipment : ModelData::GetInstance()->ViewAllEquipment()) {
    Machine* machine = directory_.GetMachine(equipment->GetId());
    // The casts are unchecked and hold only because CreateMachines built code 3 as BatchProcessor
    // and code 5 as BatchClusterProcessor. Unit and cluster processors have nothing to start here.
    switch (equipment->GetProcessorType()) {
      case 0:
      case 1:
      case 2:
      case 4:
        break;
      case 3:
        static_cast<BatchProcessor*>(machine)->StartInitialWipBatches();
        break;
      case 5:
        static_cast<BatchClusterProcessor*>(machine)->StartInitialWipBatches();
        break;
      default:
        failureStop("Unable to find the right processor InitModel for warm start\n");
    }
  }
}

void ManufManager::SetDecisionDeadline(int32_t equipment_id, int64_t time) {
  if (Machine* machine = GetMachine(equipment_id)) machine->SetDecisionDeadline(time);
}

// Each kind's interval is also the step by which a first tick before
// START_TIME (a REPORT_START_TIME before it) moves on to the run.
void ManufManager::ScheduleReportIntervals() {
  const ModelData& model = *ModelData::GetInstance();
  const int64_t start = model.GetStartTime();
  const int64_t report_start = model.GetReportStartTime();
  const int64_t hours = model.GetReportIntervalHours();
  const int64_t first_end = model.GetFirstReportEnd();
  // When the period is 24 hours its tick already comes once a day, so the daily one is left out.
  // Otherwise, if the run and the reports both start at 0, the first daily tick is 0 + 86400 - 1 =
  // 86399, the last second of the first day; with different starts it uses the first report end.
  if (hours != 24) {
    lot_release_->ScheduleIntervalEvent(start == report_start ? report_start + kSecondsPerDay - 1 : first_end,
                                        kSecondsPerDay, REPORT_INTERVAL_DAILY);
  }
  // With 8-hour reports the period repeats every 28800 seconds. The hourly tick counts from the
  // same first end, so the two stay aligned.
  lot_release_->ScheduleIntervalEvent(first_end, hours * 3600, REPORT_INTERVAL_PERIOD);
  lot_release_->ScheduleIntervalEvent(first_end, kSecondsPerHour, REPORT_INTERVAL_HOURLY);
  if (model.GetOption(OPTION_PIPE)) {
    lot_release_->ScheduleIntervalEvent(start, hours * 3600, REPORT_INTERVAL_AGENT_STEP);
  }
}

void ManufManager::LoadDispatchPlugin() {
  // The library stays loaded until the process ends (DispatchPlugin).
  const DispatchPlugin* plugin = DispatchPlugin::LoadConfigured();
  // Without a plugin the two clear values keep what they had.
  if (plugin == nullptr) return;
  clear_batch_value_ = plugin->GetEntryPoints().clear_batch_value;
  clear_value_ = plugin->GetEntryPoints().clear_value;
}

// ---------------------------------------------------------------------------
// Lookups and small tables
// ---------------------------------------------------------------------------

SimObj* ManufManager::GetSimObject(int32_t object_id) const {
  // Objects are kept in id order from the first one built.
  if (sim_objects_.empty()) return nullptr;
  // Widened to 64 bits so that the subtraction cannot overflow. If the first id is 5, object 7
  // gives index 2 and object 3 gives -2, which the range check turns into a null pointer.
  const int64_t index = int64_t{object_id} - sim_objects_.front()->getId();
  if (index < 0 || index >= static_cast<int64_t>(sim_objects_.size())) return nullptr;
  return sim_objects_[static_cast<size_t>(index)].get();
}

// ---------------------------------------------------------------------------
// Event-count report, signal guard and queue traces
// ---------------------------------------------------------------------------

void ManufManager::WriteEventCounts() const {
  const ModelData& model = *ModelData::GetInstance();
  if (!model.IsTraceOutputOn(SWITCH_STAT_SIMULATOR)) return;
  const std::string path = platform::joinPath(model.GetModelFolder(), "stat_simulator_event.csv");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    reportLostOutput("", path);
    return;
  }
  out << "ENTITY,ENTITY_NAME,EVENT_NAME,SIM_NUM_EVENT\n";

  std::string rows;
  for (const EquipmentGroup* group : model.ViewAllEquipmentGroups()) {
    if (const MachineSet* set = directory_.GetMachineSet(group->GetId())) {
      AppendEventCountRows(rows, "EG", group->GetName(), set->GetEventCounts());
    }
  }
  // Each section is written and then cleared, so its rows are not repeated in the next one.
  out << rows;
  rows.clear();
  for (const Equipment* equipment : model.ViewAllEquipment()) {
    if (const Machine* machine = directory_.GetMachine(equipment->GetId())) {
      AppendEventCountRows(rows, "EQ", equipment->GetName(), machine->GetEventCounts());
    }
  }
  out << rows;
  rows.clear();
  // The single objects repeat their entity text as their name.
  const std::pair<const char*, const EventCounts*> singles[] = {
      {"DOWN", down_scheduler_ ? &down_scheduler_->GetEventCounts() : nullptr},
      {"LR", lot_release_ ? &lot_release_->GetEventCounts() : nullptr},
      {"EMAP", equipment_grouper_ ? &equipment_grouper_->GetEventCounts() : nullptr},
      {"DEDI", dedication_scheduler_ ? &dedication_scheduler_->GetEventCounts() : nullptr},
  };
  for (const auto& [entity, counts] : singles) {
    if (counts == nullptr) continue;
    AppendEventCountRows(rows, entity, entity, *counts);
    out << rows;
    rows.clear();
  }
  // Closing flushes the buffer, so the test after it also catches a write that failed late, such
  // as on a full disk; the earlier test covers only opening.
  out.close();
  if (!out) reportLostOutput("", path);
}

void ManufManager::TraceGroupQueues() const {
  const FactoryState& factory = *FactoryState::Get();
  TraceManager& trace = TraceManager::GetInstance();
  for (const EquipmentGroup* group : ModelData::GetInstance()->ViewAllEquipmentGroups()) {
    // A fresh row for each group keeps lot ids from carrying over. A group with an empty queue
    // still passes on a row, with no ids in it.
    TraceLotQueueRow row;
    row.time = factory.GetNow();
    row.text1 = group->GetName();
    AppendLotIds(row.text2, factory.ViewGroupQueue(group));
    trace.WriteTraceLotQueue(row);
  }
}

void ManufManager::TraceEquipmentLots() const {
  const FactoryState& factory = *FactoryState::Get();
  TraceManager& trace = TraceManager::GetInstance();
  for (const EquipmentGroup* group : ModelData::GetInstance()->ViewAllEquipmentGroups()) {
    for (const Equipment* equipment : factory.GetGroupEquipment(group)) {
      // One row per equipment, so an idle one is also passed on, with an empty lot list. The lots
      // are those in process, not those waiting in the group queue.
      TraceLotProcessRow row;
      row.time = factory.GetNow();
      row.text1 = group->GetName();
      row.text2 = equipment->GetName();
      AppendLotIds(row.text3, factory.ViewProcessingLots(equipment));
      trace.WriteTraceLotProcess(row);
    }
  }
}

// ---------------------------------------------------------------------------
// Statistics registrations and route random streams
// ---------------------------------------------------------------------------

void ManufManager::RegisterModelObjects() {
  // The output switches are applied before the first registration, so the statistics side already
  // has them when names arrive.
  StatManager::GetInstance().SwitchOutputs(*ModelData::GetInstance());
  RegisterStatistics();
}

void ManufManager::RegisterStatistics() {
  const ModelData& model = *ModelData::GetInstance();
  StatManager& stats = StatManager::GetInstance();

  for (const Fab* fab : model.ViewAllFabs()) {
    RegisterName(STAT_NAME_FAB, fab->GetId(), fab->GetName());
    stats.RegisterFab(fab->GetId(), fab->GetName());
    // With several fabs the last one holds the rolling statistics.
    stats.GetRollingStat()->SetFabId(fab->GetId());
  }
  for (const Product* product : model.ViewAllProducts()) {
    RegisterName(STAT_NAME_PRODUCT, product->GetId(), product->GetName());
    stats.GetRollingStat()->AddProduct(product->GetId(), IdOrNone(product->GetProductGroup(0)),
                                       product->GetTotalRawProcessTime(),
                                       product->GetNonOptionalSteps(), product->IsReturnProduct());
  }
  RegisterNames(STAT_NAME_PRODUCT_CHAIN, model.ViewAllProductChains());
  for (const Route* route : model.ViewAllRoutes()) {
    RegisterName(STAT_NAME_ROUTE, route->GetId(), route->GetName());
    // Streams are attached while the routes are walked, in list order, so this loop does more than
    // register names; skipping it would leave the routes without their streams.
    streams_.AttachRoute(*ModelData::GetInstance(), route);
  }
  for (const Step* step : model.ViewAllSteps()) {
    // The placeholder step keeps its id but is registered with an empty name, so the marker text
    // does not get into the registries.
    const bool placeholder = step->GetName() == "DEFAULT_NO_VALUE";
    RegisterName(STAT_NAME_STEP, step->GetId(), placeholder ? std::string() : step->GetName());
  }
  for (const auto& [number, name] : model.GetLotNameTable(LOT_NAME)) {
    RegisterName(STAT_NAME_LOT, number, name);
  }
  for (const auto& [number, name] : model.GetLotNameTable(LOT_TYPE_NAME)) {
    RegisterName(STAT_NAME_LOT_TYPE, number, name);
    stats.RegisterLotType(number, name);
  }
  for (const EquipmentGroup* group : model.ViewAllEquipmentGroups()) {
    RegisterName(STAT_NAME_EQPT_GROUP, group->GetId(), group->GetName());
    stats.RegisterEqptGroup(group->GetId(), group->GetName(), RecordName(group->GetFab()));
  }
  RegisterNames(STAT_NAME_RECIPE, model.ViewAllRecipes());
  RegisterNames(STAT_NAME_SETUP, model.ViewAllSetups());
  RegisterNames(STAT_NAME_BATCH_SETUP, model.ViewAllBatchSetups());
  RegisterNames(STAT_NAME_RETICLE, model.ViewAllReticles());
  RegisterNames(STAT_NAME_KANBAN, model.ViewAllKanbans());
  RegisterNames(STAT_NAME_LITHO_CLUSTER, model.ViewAllLithoClusters());
  RegisterNames(STAT_NAME_SHIFT, model.ViewAllShifts());
  RegisterNames(STAT_NAME_OPERATOR_GROUP, model.ViewAllOperatorGroups());
  for (const TimeWindow* window : model.ViewAllTimeWindows()) {
    RegisterName(STAT_NAME_TIME_WINDOW, window->GetId(), window->GetName());
    const auto [start_step, start_sub_step] = WindowStepNames(window->GetStartStep());
    const auto [end_step, end_sub_step] = WindowStepNames(window->GetEndStep());
    stats.RegisterTimeWindow(window->GetId(), window->GetName(),
                             window->GetRoute() ? window->GetRoute()->GetName() : std::string(),
                             start_step, start_sub_step, end_step, end_sub_step,
                             window->GetTimeConstraint());
  }
  for (const Operation* operation : model.ViewAllOperations()) {
    RegisterName(STAT_NAME_STAT_VARIABLE_VALUE, operation->GetId(), operation->GetName());
    stats.RegisterStatVariableValue(operation->GetId(), operation->GetName(), std::string());
  }
  // Chamber ids per equipment, in chamber-list order; an equipment without
  // chambers is registered with an empty list.
  std::vector<std::vector<int32_t>> chamber_ids(SlotCount(model.ViewAllEquipment()));
  // Marks the ids that belong to an equipment in the list. SlotCount leaves room for gaps, so the
  // index range alone does not show that an equipment exists: with ids 0 and 2, slot 1 is there
  // but stays false.
  std::vector<bool> listed(chamber_ids.size(), false);
  for (const Equipment* equipment : model.ViewAllEquipment()) {
    RegisterName(STAT_NAME_EQUIPMENT, equipment->GetId(), equipment->GetName());
    listed[static_cast<size_t>(equipment->GetId())] = true;
  }
  // The array position is the kind code, so code 2 is registered as UD; inserting a name in the
  // middle would shift the codes after it.
  for (int32_t kind = 0; kind < static_cast<int32_t>(std::size(kDownTypeNames)); ++kind) {
    RegisterName(STAT_NAME_DOWN_KIND, kind, kDownTypeNames[kind], STATISTICS_ONLY);
  }
  for (const Chamber* chamber : model.ViewAllChambers()) {
    RegisterName(STAT_NAME_CHAMBER, chamber->GetId(), chamber->GetName());
    const int32_t owner = IdOrNone(chamber->GetEquipment());
    // The sign test comes first, because casting a negative owner to size_t would give a huge
    // index. Chambers whose owner is missing or not in the equipment list get a name but join no
    // list.
    if (owner >= 0 && static_cast<size_t>(owner) < listed.size() && listed[owner]) {
      chamber_ids[static_cast<size_t>(owner)].push_back(chamber->GetId());
    }
  }
  RegisterNames(STAT_NAME_EQPT_COUNTER, model.ViewAllEquipmentCounters());
  RegisterNames(STAT_NAME_BRANCH_OPTION, model.ViewAllBranchOptions(), TRACE_ONLY);
  RegisterNames(STAT_NAME_ALT_OPTION, model.ViewAllAlternativeOptions(), TRACE_ONLY);
  RegisterNames(STAT_NAME_STAGE, model.ViewAllStages());
  RegisterNames(STAT_NAME_WORK_CENTER, model.ViewAllWorkcenters());
  for (const auto& [level, groups] : model.GetAllProductGroups()) {
    RegisterNames(STAT_NAME_PRODUCT_GROUP, groups);
  }

  // A second pass over the equipment is needed because its chamber list is complete only after the
  // chamber loop above.
  for (const Equipment* equipment : model.ViewAllEquipment()) {
    const auto id = static_cast<size_t>(equipment->GetId());
    stats.RegisterEquipment(equipment->GetId(), IdOrNone(equipment->GetFab()), chamber_ids[id]);
  }
}
