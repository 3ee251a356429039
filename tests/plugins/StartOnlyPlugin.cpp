// A dispatch plug-in with one hook and one policy: the process-start hook
// and the "Start" policy. Every other entry point is left out, so the
// simulator must skip them.
#include "DispatchPolicy.h"
#include "RecordingPlugin.h"
#include "SimulatorEventHook.h"

void SimulatorEventHook::HookLotStartProcess(SimulatorModelAPI*, Lot*, Equipment*) {
  LogCall("HookLotStartProcess");
}
void DispatchPolicy::Start(SimulatorModelAPI*, Equipment*) { LogCall("Start"); }
