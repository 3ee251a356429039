#include "model/DedicationManager.h"

DedicationManager::DedicationManager(ModelData* model) : model_(model) {}
