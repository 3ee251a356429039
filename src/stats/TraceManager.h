#pragma once
// Process-wide trace manager. Only the general trace buffer exists so far;
// the trace files and the statistics hand-off come with the statistics core.
#include <string>

class TraceManager {
 public:
  static TraceManager& GetInstance();

  // Empties the general trace text buffer; called on every fatal path.
  void ClearTrace();
  void AppendTrace(const std::string& text) { trace_ += text; }
  const std::string& GetTrace() const { return trace_; }

 private:
  TraceManager() = default;
  std::string trace_;
};
