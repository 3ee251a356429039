#pragma once
// Brings every process-wide object of a run back to its start state, as a
// fresh process would have it: the model store with its default objects and
// the given folder, the factory state bound to the store, the statistics
// writing into the folder, the trace, and the kernel with its event types.
#include <string>

#include "factory/FactoryState.h"
#include "kernel/LPManager.h"
#include "kernel/SimEventType.h"
#include "model/ModelData.h"
#include "stats/StatManager.h"
#include "stats/TraceManager.h"

inline void resetRunState(const std::string& folder) {
  ModelData::ResetForTests();
  ModelData::GetInstance()->CreateDefaultObjects();
  ModelData::GetInstance()->SetModelFolder(folder);
  FactoryState::ResetForTests();
  FactoryState::Get()->SetModelData(ModelData::GetInstance());
  StatManager::ResetForTests(folder);
  TraceManager::GetInstance().Reset();
  LPManager::init();
  registerSimEventTypes();
}
