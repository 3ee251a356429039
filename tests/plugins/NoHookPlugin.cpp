// A dispatch plug-in without the end-of-run hook: the run must still end
// normally. It has the two dispatch policies every configured plug-in needs
// (they leave the queue as it is).
#include "DispatchPolicy.h"

void DispatchPolicy::FIFODispatch(SimulatorModelAPI*, Equipment*) {}
void DispatchPolicy::Start(SimulatorModelAPI*, Equipment*) {}
