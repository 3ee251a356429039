#include "stats/TraceManager.h"

TraceManager& TraceManager::GetInstance() {
  static TraceManager* instance = new TraceManager();
  return *instance;
}

void TraceManager::ClearTrace() { trace_.clear(); }
