// A dispatch plug-in that only has the end-of-run hook and the two dispatch
// policies every configured plug-in needs (they leave the queue as it is):
// it says that the hook was called and whether it was handed the run's
// model and factory state.
#include <cstdio>

#include "DispatchPolicy.h"
#include "SimulatorEventHook.h"
#include "SimulatorModelAPI.h"

void SimulatorEventHook::HookCompleteSimulation(SimulatorModelAPI* api) {
  std::printf("plug-in: complete simulation hook, model %s, factory %s\n",
              api != nullptr && api->model_data_ != nullptr ? "set" : "missing",
              api != nullptr && api->factory_state_ != nullptr ? "set" : "missing");
  std::fflush(stdout);
}

void DispatchPolicy::FIFODispatch(SimulatorModelAPI*, Equipment*) {}
void DispatchPolicy::Start(SimulatorModelAPI*, Equipment*) {}
