#pragma once
// The equipment record as a dispatch plug-in sees it: the simulator's own
// class, not a copy (see Lot.h in this folder for how a plug-in compiles and
// links against it).
#include "model/Equipment.h"
