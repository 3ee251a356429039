#include "kernel/run/ProgramMain.h"

#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "kernel/run/KernelDemo.h"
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
    // Loading a model folder and building the factory come later; until
    // then the run exercises the event kernel on its own.
    consolePrintf("model folder %s: the factory build is not available yet, running the kernel demo\n",
                  argv[1]);
    runKernelDemo(7 * 24 * 3600);
    return EXIT_CODE_NORMAL;
  } catch (const RunStop& stop) {
    return stop.code();
  } catch (...) {
    TraceManager::GetInstance().ClearTrace();
    consoleWrite("exception occurred, simulator terminate\n");
    return EXIT_CODE_FAILURE;
  }
}
