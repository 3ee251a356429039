#include "platform/FatalSignals.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace platform {
namespace {

FatalCallback g_onFatal = nullptr;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void writeLine(const char* text) {
  // write(2): the only output that is safe inside a signal handler.
  ssize_t ignored = ::write(STDOUT_FILENO, text, std::strlen(text));
  (void)ignored;
}

void onSignal(int sig) {
  // Restore the default first, so a fault inside the callback or the abort
  // below cannot loop back here.
  std::signal(sig, SIG_DFL);
  if (g_onFatal) {
    FatalCallback cb = g_onFatal;
    g_onFatal = nullptr;
    cb();
  }
  char line[64];
  std::snprintf(line, sizeof line, "fatal signal %d, simulator terminate\n", sig);
  writeLine(line);
  std::raise(sig);
}

void onTerminate() {
  if (g_onFatal) {
    FatalCallback cb = g_onFatal;
    g_onFatal = nullptr;
    cb();
  }
  writeLine("exception occurred, simulator terminate\n");
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

}  // namespace

void installFatalHandlers(FatalCallback onFatal) {
  g_onFatal = onFatal;
  std::set_terminate(onTerminate);
  for (int sig : kSignals) std::signal(sig, onSignal);
}

}  // namespace platform
