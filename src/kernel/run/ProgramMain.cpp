#include "kernel/run/ProgramMain.h"

#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "stats/TraceManager.h"

namespace {
void clearTraceBeforeStop() { TraceManager::GetInstance().ClearTrace(); }
}  // namespace

int program_main(int argc, char** argv) {
  setStopHook(clearTraceBeforeStop);
  if (argc < 2) {
    consoleWrite("Zelmoria fab simulator, revision 2.1.3353.12433\n");
    return EXIT_CODE_NORMAL;
  }
  try {
    return EXIT_CODE_NORMAL;
  } catch (const RunStop& stop) {
    return stop.code();
  } catch (...) {
    TraceManager::GetInstance().ClearTrace();
    consoleWrite("exception occurred, simulator terminate\n");
    return EXIT_CODE_FAILURE;
  }
}
