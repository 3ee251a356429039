#include "SimulatorModelAPI.h"

SimulatorModelAPI& SimulatorModelAPI::Instance() {
  static SimulatorModelAPI api;
  return api;
}
