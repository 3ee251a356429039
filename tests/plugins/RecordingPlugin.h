// What the test plug-ins share: each call of an entry point appends one
// line to a log that the test reads back through zm_test_call_log.
#pragma once
#include <string>

namespace {

std::string& CallLog() {
  static std::string log;
  return log;
}

void LogCall(const std::string& line) { CallLog() += line + "\n"; }

}  // namespace

extern "C" const char* zm_test_call_log() { return CallLog().c_str(); }
extern "C" void zm_test_clear_call_log() { CallLog().clear(); }
