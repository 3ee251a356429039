#pragma once
// The process-wide trace manager: the hand-off of statistics records to the
// statistics thread, the finish flag that tells that thread no more records
// will come, the (kind, id) -> name registry of the trace output and the text
// buffers of the general trace and the trace folders.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "stats/StatNameKind.h"
#include "stats/StatQueue.h"
#include "stats/StatRecord.h"

class TraceManager {
 public:
  // Created on first use and kept until the process ends.
  static TraceManager& GetInstance();

  // Simulation thread only. Takes ownership of the record. When this submit
  // hands records over and the statistics thread has meanwhile ended with a
  // failure, the trace is emptied and that failure is rethrown here, so that
  // the run stops instead of queueing records nobody will read.
  void SubmitStatRecord(StatRecord* record) {
    if (queue_.Submit(record)) [[unlikely]] ReportConsumerFailure();
  }
  StatQueue& GetQueue() { return queue_; }

  // Set by the entry routine once the simulation has ended; read by the
  // statistics thread. Both under the finish mutex, which is never held
  // together with the queue mutex.
  void SetFinished();
  bool IsFinished();

  // Replaces an earlier name of the same (kind, id).
  void SetName(int32_t kind, int32_t id, const std::string& name);
  // The empty text for a (kind, id) nobody registered; never adds entries.
  const std::string& GetName(int32_t kind, int32_t id) const;

  // Empties the general trace text; called on every fatal path just before
  // the run ends. The trace belongs to the simulation thread: a call on the
  // statistics thread (a stop raised there) does nothing, and the trace is
  // emptied when the simulation thread receives that failure.
  void ClearTrace();
  // Marks the calling thread as the statistics thread.
  static void MarkStatisticsThread();

  void AppendTrace(const std::string& text) { trace_text_ += text; }
  const std::string& GetTrace() const { return trace_text_; }

  // Back to the state at creation: queued records deleted, flag, registry and
  // buffers cleared. Only while no statistics thread runs (tests, and the
  // entry routine before it starts the thread).
  void Reset();

 private:
  TraceManager() = default;
  void ReportConsumerFailure();

  int32_t trace_row_count_ = 0;
  int64_t last_trace_time_ = 0;
  std::map<int32_t, std::map<int32_t, std::string>> name_registry_;
  std::string trace_text_;
  std::string trace_create_text_;
  std::string trace_lotqueue_text_;
  std::string trace_lotprocess_text_;
  std::string trace_lotdispatch_text_;
  std::string trace_lotattribute_text_;

  StatQueue queue_;
  std::mutex finish_mutex_;
  bool simulation_finished_ = false;  // under finish_mutex_
};
