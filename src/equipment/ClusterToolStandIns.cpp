// Stand-ins of the cluster tools: the entry points of work that is not
// built yet. Each accepts its event or pass and does nothing, so that a
// cluster tool takes no lot, keeps its start-of-run lots where they are and
// never goes down. Each body is replaced where its work is built, and this
// file goes with the last of them.
#include "equipment/ClusterTool.h"

// ---- Start-of-run lots: placed on their chambers.
void ClusterTool::LoadInitialWip(const std::set<EquipmentGroup*, RecordIdLess>&) {}

// ---- Downs and maintenance. An up also asks for the next failure of its
// rule once the equipment can do so.
void ClusterTool::ProcessUp(SimEvent*) {}
void ClusterTool::ProcessDown(SimEvent*) {}
void ClusterTool::ProcessScheduledDown(SimEvent*) {}
void ClusterTool::ProcessUnscheduledDown(SimEvent*) {}
void ClusterTool::SchedMaintenanceChamber() {}
void ClusterTool::ProcessLatestDownStart() {}
