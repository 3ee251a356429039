#include "equipment/UnitProcessor.h"

UnitProcessor::UnitProcessor(Equipment* equipment, ManufManager* manager)
    : Machine(equipment, manager) {}
