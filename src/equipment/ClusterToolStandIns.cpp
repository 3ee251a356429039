// Stand-ins of the cluster tools: the entry points of work that is not
// built yet. Each accepts its event or pass and does nothing, so that a
// cluster tool takes no lot and keeps its start-of-run lots where they are.
// Each body is replaced where its work is built, and this file goes with the
// last of them.
#include "equipment/ClusterTool.h"

// ---- Start-of-run lots: placed on their chambers.
void ClusterTool::LoadInitialWip(const std::set<EquipmentGroup*, RecordIdLess>&) {}

// ---- Lots in process.
void ClusterTool::ProcessOperatorRelease(SimEvent*) {}
void ClusterTool::ProcessIntervalComplete(SimEvent*) {}
void ClusterTool::ProcessLotProcessComplete(SimEvent*) {}
void ClusterTool::ProcessLotRejoin(SimEvent*) {}
void ClusterTool::ProcessLoadComplete(SimEvent*) {}
void ClusterTool::ProcessUnloadComplete(SimEvent*) {}
void ClusterTool::ProcessSetupComplete(SimEvent*) {}
void ClusterTool::ProcessBankEnd(SimEvent*) {}

// ---- The starts of one end-of-instant pass.
bool ClusterTool::StartUnloads() { return false; }
bool ClusterTool::StartProcesses() { return false; }
bool ClusterTool::StartLoads() { return false; }

// ---- A down finishes the waiting unloads: none wait before the unloads are
// built.
void ClusterTool::FinishUnloadsForDown() {}

