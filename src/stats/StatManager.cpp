#include "stats/StatManager.h"

StatManager& StatManager::GetInstance() {
  static StatManager* instance = new StatManager();
  return *instance;
}

void StatManager::ProcessStatRecord(StatRecord* record) {
  if (record_observer_) record_observer_(*record);
}
