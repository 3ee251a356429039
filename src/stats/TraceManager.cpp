#include "stats/TraceManager.h"

#include <exception>

namespace {
thread_local bool t_isStatisticsThread = false;
}  // namespace

TraceManager& TraceManager::GetInstance() {
  static TraceManager* instance = new TraceManager();
  return *instance;
}

void TraceManager::ReportConsumerFailure() {
  if (std::exception_ptr failure = queue_.TakeConsumerFailure()) {
    ClearTrace();
    std::rethrow_exception(failure);
  }
}

void TraceManager::SetFinished() {
  {
    std::lock_guard<std::mutex> lock(finish_mutex_);
    simulation_finished_ = true;
  }
  queue_.Wake();
}

bool TraceManager::IsFinished() {
  std::lock_guard<std::mutex> lock(finish_mutex_);
  return simulation_finished_;
}

void TraceManager::SetName(int32_t kind, int32_t id, const std::string& name) {
  name_registry_[kind][id] = name;
}

const std::string& TraceManager::GetName(int32_t kind, int32_t id) const {
  static const std::string kNone;
  const auto byKind = name_registry_.find(kind);
  if (byKind == name_registry_.end()) return kNone;
  const auto byId = byKind->second.find(id);
  return byId == byKind->second.end() ? kNone : byId->second;
}

void TraceManager::ClearTrace() {
  if (t_isStatisticsThread) return;
  trace_text_.clear();
}

void TraceManager::MarkStatisticsThread() { t_isStatisticsThread = true; }

void TraceManager::Reset() {
  queue_.Reset();
  {
    std::lock_guard<std::mutex> lock(finish_mutex_);
    simulation_finished_ = false;
  }
  trace_row_count_ = 0;
  last_trace_time_ = 0;
  name_registry_.clear();
  trace_text_.clear();
  trace_create_text_.clear();
  trace_lotqueue_text_.clear();
  trace_lotprocess_text_.clear();
  trace_lotdispatch_text_.clear();
  trace_lotattribute_text_.clear();
}
