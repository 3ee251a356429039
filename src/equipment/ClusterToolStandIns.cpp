// Stand-ins of the cluster tools: the entry points of work that is not
// built yet: a cluster tool keeps its start-of-run lots where they are.
// The body is replaced where that work is built, and this file goes with it.
#include "equipment/ClusterTool.h"

// ---- Start-of-run lots: placed on their chambers.
void ClusterTool::LoadInitialWip(const std::set<EquipmentGroup*, RecordIdLess>&) {}

