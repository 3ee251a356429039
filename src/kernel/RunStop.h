#pragma once
// The one way to end a run from deep inside the code. stopRun performs the
// orderly steps registered by the run (emptying the trace buffer) and throws
// RunStop; the entry routine catches it and returns its exit code. Nothing
// else in the program calls exit().
#include <exception>
#include <string>

enum ExitCode : int {
  EXIT_CODE_NORMAL = 0,
  EXIT_CODE_KERNEL = 1,        // kernel errors: "ERROR: ..." lines
  EXIT_CODE_FAILURE = 2,       // data errors, pool and object-table limits
  EXIT_CODE_NEGATIVE_TIME = 9, // an event created with a time below zero
};

class RunStop : public std::exception {
 public:
  explicit RunStop(int code) : code_(code) {}
  int code() const { return code_; }
  const char* what() const noexcept override { return "run stopped"; }

 private:
  int code_;
};

// Called once before every stop; the run registers TraceManager::ClearTrace.
using StopHook = void (*)();
void setStopHook(StopHook hook);

[[noreturn]] void stopRun(int code);
// Prints "ERROR: %s\n" and stops with the kernel exit code.
[[noreturn]] void kernelError(const char* text);
// Prints the given text as it stands (the caller supplies the line end) and
// stops with the failure exit code: data errors, pool and table limits.
[[noreturn]] void failureStop(const std::string& text);
