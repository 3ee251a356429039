// A dispatch plug-in that only has the end-of-run hook: it says that it was
// called and whether it was handed the run's model and factory state.
#include <cstdio>

#include "SimulatorModelAPI.h"

class SimulatorEventHook {
 public:
  static void HookCompleteSimulation(SimulatorModelAPI* api);
};

void SimulatorEventHook::HookCompleteSimulation(SimulatorModelAPI* api) {
  std::printf("plug-in: complete simulation hook, model %s, factory %s\n",
              api != nullptr && api->model_data_ != nullptr ? "set" : "missing",
              api != nullptr && api->factory_state_ != nullptr ? "set" : "missing");
  std::fflush(stdout);
}
