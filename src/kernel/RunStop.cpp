/*
 * The two error helpers print first and then call stopRun, which runs the registered hook, if any,
 * before it throws.
 */
#include "kernel/RunStop.h"

#include "kernel/Console.h"

namespace {
StopHook g_stopHook = nullptr;
}

void setStopHook(StopHook hook) { g_stopHook = hook; }

void stopRun(int code) {
  if (g_stopHook) g_stopHook();
  throw RunStop(code);
}

void kernelError(const char* text) {
  consolePrintf("ERROR: %s\n", text);
  stopRun(EXIT_CODE_KERNEL);
}

void failureStop(const std::string& text) {
  consoleWrite(text);
  stopRun(EXIT_CODE_FAILURE);
}
