#pragma once
// The model of single-lot equipment (processor types 0 to 2).
//
// Stand-in: the constructor only, until the unit equipment model is built.
// Its end-of-instant step does not count towards the signal guard.
#include "equipment/MachineStandIn.h"

class UnitProcessor : public MachineStandIn {
 public:
  UnitProcessor(Equipment* equipment, ManufManager* manager);
};
