/*
 * Builds a time-stamped progress line as text, so that callers can take it with or without
 * printing.
 */
#include "kernel/run/LogLine.h"

#include "kernel/Console.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "platform/SystemStatus.h"

std::string formatLogLine(const std::string& text) {
  std::string line = "==== " + text + " : " + platform::localTimeText("%Y-%m-%d %H:%M:%S");
  const OutputSwitches* switches = ModelData::GetInstance()->GetOutputSwitches();
  // Testing for null first keeps IsOn from being called without a switches object.
  if (switches == nullptr || switches->IsOn(SWITCH_TRACE_TIME_MEMORY)) {
    line += ",MEMORY:" + std::to_string(platform::usedPageFileBytes());
  }
  line += '\n';
  return line;
}

void logLine(const std::string& text) { consoleWrite(formatLogLine(text)); }
