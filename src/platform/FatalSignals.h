#pragma once
// The process's last word on a crash: a terminate handler and handlers for
// SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT that run a callback, print one
// line and re-raise the signal with its default action, so the process ends
// as the system ends it.
namespace platform {

using FatalCallback = void (*)();
void installFatalHandlers(FatalCallback onFatal);

}  // namespace platform
