/*
 * Runs the fatal handlers in child processes and checks that a raised signal and a call to
 * std::terminate both run the callback first, then print their message and end the process by a
 * signal.
 */
#include "platform/FatalSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <unistd.h>

namespace fatal_signals_test {

namespace {
// Calls write directly because it may be used inside a signal handler, which stream output may
// not.
void sayCleanup() {
  ssize_t ignored = ::write(STDERR_FILENO, "cleanup ", 8);
  (void)ignored;
}
// Death tests read standard error; the handlers write standard output.
void stdoutToStderr() { ::dup2(STDERR_FILENO, STDOUT_FILENO); }
}  // namespace

TEST(FatalSignalsDeathTest, SignalRunsCallbackPrintsAndReRaises) {
  // This style starts the test program afresh for the child instead of continuing from a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        stdoutToStderr();
        platform::installFatalHandlers(sayCleanup);
        std::raise(SIGFPE);
      },
      testing::KilledBySignal(SIGFPE), "cleanup fatal signal 8, simulator terminate");
}

TEST(FatalSignalsDeathTest, UncaughtExceptionEndsThroughTerminate) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        stdoutToStderr();
        platform::installFatalHandlers(sayCleanup);
        std::terminate();
      },
      testing::KilledBySignal(SIGABRT), "cleanup exception occurred, simulator terminate");
}

}  // namespace fatal_signals_test
