#include "equipment/UnitProcessor.h"

UnitProcessor::UnitProcessor(Equipment* equipment, ManufManager* manager)
    : MachineStandIn(equipment, manager) {}
