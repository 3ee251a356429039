#include "equipment/ClusterTool.h"

#include <cinttypes>
#include <utility>

#include "equipment/WakeRelay.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/LPManager.h"
#include "kernel/RunStop.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "services/MachineStates.h"
#include "services/SignalGuard.h"

ClusterTool::ClusterTool(Equipment* equipment, const RunServices& services)
    : Machine(equipment, services) {
  // The list is copied: marking a chamber up may re-choose the fast
  // equipment of queued lots, which must not see the list change under it.
  const std::vector<Chamber*> chambers = equipment->GetChambers();
  chambers_.reserve(chambers.size());
  for (Chamber* chamber : chambers) {
    chambers_.push_back(ChamberSlot{chamber, ChamberMask::BitOf(chamber->GetPosition())});
    services_.factory->SetChamberState(chamber, true);
  }
}

ClusterTool::~ClusterTool() = default;

bool ClusterTool::IsDownActiveAt(const SimEvent& ev, int64_t time) {
  const UnscheduledDownData& down = ev.as<UnscheduledDownData>();
  return down.windowStart <= time && time <= down.windowEnd;
}

// ---------------------------------------------------------------------------
// Handler table and end of the instant
// ---------------------------------------------------------------------------

Machine::EventFate ClusterTool::HandleEventType(SimEvent* ev) {
  switch (ev->type) {
    case SHIFT_BREAK_END_EVENT:
    case SHIFT_START_EVENT:
    case LOT_TO_MACHSET_EVENT:
    case SIGNAL_SIMOBJ_EVENT:
      RequestChamberService();
      break;
    case RELEASE_OPERATOR_EVENT:
      ProcessOperatorRelease(ev);
      RequestChamberService();
      break;
    case MACH_INTERVAL_COMPLETE_EVENT:
      ProcessIntervalComplete(ev);
      break;
    case LOT_COMPLETE_PROCESS_EVENT:
      ProcessLotProcessComplete(ev);
      break;
    case LOT_REJOIN_QUEUE_EVENT:
      ProcessLotRejoin(ev);
      return EventFate::kFree;
    case LOT_COMPLETE_LOAD_EVENT:
      ProcessLoadComplete(ev);
      break;
    case LOT_COMPLETE_UNLOAD_EVENT:
      ProcessUnloadComplete(ev);
      break;
    case TIME_WINDOW_EXPIRE_EVENT:
      ProcessTimeWindowExpire(ev);
      return EventFate::kFree;
    case PRELOAD_COMPLETE_EVENT:
      // Registers once per instant, however often it comes.
      requestEndOfStep();
      return EventFate::kFree;
    case MACH_COMPLETE_SETUP_EVENT:
      ProcessSetupComplete(ev);
      break;
    case MACH_UP_EVENT:
      ProcessUp(ev);
      break;
    case MACH_DOWN_EVENT:
      ProcessDown(ev);
      break;
    case PLAN_MACH_SCHEDULE_DOWN:
      ProcessScheduledDown(ev);
      return EventFate::kFree;
    case MACH_UNSCHEDULE_DOWN:
      if (IsDownActiveAt(*ev, GetSimTime())) ProcessUnscheduledDown(ev);
      return EventFate::kFree;
    case POSTPONE_TO_IMMEDIATE_DOWN:
      ProcessLatestDownStart();
      return EventFate::kFree;
    case DISPATCH_RULE_CHANGE_EVENT:
      ChangeDispatchRule(ev);
      return EventFate::kFree;
    case LOT_END_BANK_EVENT:
      ProcessBankEnd(ev);
      break;
    case FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT:
      ProcessForecastLotArrival();
      return EventFate::kFree;
    default:
      return EventFate::kNoHandler;
  }
  SignalDispatch();
  return EventFate::kFree;
}

void ClusterTool::endOfStep() {
  RunEndOfStep();
  if (wake_relay_ != nullptr) std::exchange(wake_relay_, nullptr)->PassWake(this);
}

bool ClusterTool::MayRelayWake() const {
  if (!RunsBatches() || equipment_->GetLithoCluster() != nullptr ||
      equipment_->IsSchedulePolicy()) {
    return false;
  }
  // Modes 0 and 1 wait for the agent's decisions.
  const int mode = equipment_->GetDispatchMode();
  if (mode == 0 || mode == 1) return false;
  // Read once per change of the group's membership, not per wake-up.
  for (const Chamber* chamber : equipment_->ViewChambers()) {
    if (chamber == nullptr) continue;
    if (!chamber->GetScheduledDowns().empty() || !chamber->GetUnscheduledDowns().empty() ||
        !chamber->GetCapacityReductions().empty()) {
      return false;
    }
  }
  return true;
}

void ClusterTool::RunEndOfStep() {
  if (getSimTime() > LPManager::getEndTime()) return;
  // Repeats run as a loop, not through the virtual slot again, so that the
  // stack does not grow with CAPACITY. A tool that finds work in every pass
  // stops after pass 4 x CAPACITY + 2 (repeat 4 x CAPACITY + 1).
  const int64_t repeat_limit = 4 * static_cast<int64_t>(equipment_->GetCapacity());
  for (int64_t repeat = 0;; ++repeat) {
    // Every pass counts as one end-of-instant run with the signal guard.
    services_.signals->CountSignal(getId());
    setEndOfStepFlag(false);
    if (GetSimTime() < services_.model->GetStartTime()) {
      SignalDispatch();
      return;
    }
    if (!RunPass()) return;
    if (repeat > repeat_limit) {
      consoleWrite(equipment_->GetName() +
                   " goes into multiple concourrent schedule in cluster tool \n");
      return;
    }
  }
}

void ClusterTool::RequestChamberService() {
  // Operators coming free or on shift may let a filed repair start, even on
  // a tool that has no lot to start.
  if (!chamber_service_queue_.empty()) requestEndOfStep();
}

bool ClusterTool::RunPass() {
  SchedMaintenanceChamber();
  // Each step runs whatever the others did.
  const bool unloaded = StartUnloads();
  const bool processed = StartProcesses();
  const bool dispatched = DispatchOne();
  const bool loaded = StartLoads();
  return unloaded || processed || dispatched || loaded;
}

// ---------------------------------------------------------------------------
// Capacity
// ---------------------------------------------------------------------------

void ClusterTool::ConsumeCapacity() { TakeCapacityUnit(); }

void ClusterTool::ReleaseCapacity() { GiveCapacityUnit(); }

// ---------------------------------------------------------------------------
// Start-of-run lots
// ---------------------------------------------------------------------------

void ClusterTool::AddInitialWip(WipLot* row, Lot* lot) { initial_wip_.emplace_back(row, lot); }
