// The repair of chamber downs. The down scheduler repairs whole equipment;
// a cluster tool files the downs of its chambers itself and, at the start
// of every end-of-instant pass, starts the repair of each one whose
// operators are on shift and free.
#include <algorithm>
#include <string>

#include "equipment/ClusterTool.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "kernel/SimEvent.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/Shift.h"
#include "services/OperatorPool.h"

bool ClusterTool::IsChamberAwaitingService(const Chamber* chamber) const {
  return std::any_of(chamber_service_queue_.begin(), chamber_service_queue_.end(),
                     [chamber](const DownRepair& filed) { return filed.chamber == chamber; });
}

void ClusterTool::AddChamberDownForService(const SimEvent& down) {
  DownRepair repair = DownRepair::Of(down);
  // The up of a chamber's repair carries no production delay.
  repair.delay_offset = 0;
  if (IsChamberAwaitingService(repair.chamber)) {
    consoleWrite(std::to_string(GetSimTime()) + "same chamber down twice before servicing " +
                 (repair.chamber != nullptr ? repair.chamber->GetName() : std::string()) +
                 " eqt: " + equipment_->GetName() + "\n");
    return;
  }
  chamber_service_queue_.push_back(std::move(repair));
}

bool ClusterTool::IsOnShiftForChamberService(const OperatorGroup* group) const {
  bool on_shift = false;
  for (const Shift* shift : services_.operators->ViewActiveShifts()) {
    on_shift = shift != nullptr && shift->HasOperatorGroup(group);
  }
  return on_shift;
}

void ClusterTool::SchedMaintenanceChamber() {
  if (chamber_service_queue_.empty()) return;
  const int64_t now = GetSimTime();
  const OperatorGroup* no_operator = services_.model->GetDefaultOperatorGroup();
  size_t kept = 0;
  for (size_t at = 0; at < chamber_service_queue_.size(); ++at) {
    DownRepair& filed = chamber_service_queue_[at];
    const OperatorGroup* group = filed.group;
    const bool on_shift = group == nullptr || IsOnShiftForChamberService(group);
    const bool enough =
        group == nullptr || group == no_operator ||
        services_.operators->GetOperatorAvailable(group) >= filed.operator_quantity;
    const int state = GetChamberState(filed.chamber);
    if (!IsDownState(state)) {
      failureStop(std::to_string(now) +
                  " Chamber Processor SchedMaintenanceChamber inconsistent state, only down "
                  "state " +
                  equipment_->GetName() + ", chamber " +
                  (filed.chamber != nullptr ? filed.chamber->GetName() : std::string()) + "\n");
    }
    if (on_shift && enough) {
      const int64_t end = StartRepair(filed, DownKindOfState(state), now);
      services_.factory->SetEquipmentFreeTime(equipment_, end, true);
      continue;
    }
    if (kept != at) chamber_service_queue_[kept] = std::move(filed);
    ++kept;
  }
  chamber_service_queue_.resize(kept);
  // Operators freed on another tool, or coming on duty, wake no lot here:
  // ask to be woken then.
  if (kept > 0) services_.operators->AddRepairWaiter(getId());
}
