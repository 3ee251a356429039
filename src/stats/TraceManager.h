#pragma once
// The process-wide trace manager: the hand-off of statistics records to the
// statistics thread, the finish flag that tells that thread no more records
// will come, the (kind, id) -> name registry of the trace output, the general
// trace and the five trace folders.
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "stats/StatNameKind.h"
#include "stats/StatNameRegistry.h"
#include "stats/StatQueue.h"
#include "stats/StatRecord.h"
#include "stats/StatRecordDemand.h"
#include "stats/TraceFolderWriter.h"

// The rows of the trace folders: a simulated time and texts that the caller
// has already formatted. Which texts a folder writes, and in what order, is
// the writer's business (see TraceManager::WriteTrace...).
struct TraceCreateRow {
  int64_t time = 0;
  std::string text1, text2, text3, text4, text5, text6;
};
struct TraceLotQueueRow {
  int64_t time = 0;
  std::string text1, text2;
};
struct TraceLotProcessRow {
  int64_t time = 0;
  std::string text1, text2, text3;
};
struct TraceLotDispatchRow {
  int64_t time = 0;
  std::string text1, text2, text3, text4;
};
struct TraceLotAttributeRow {
  int64_t time = 0;
  std::string text1, text2, text3, text4;
};

class TraceManager {
 public:
  // Created on first use and kept until the process ends.
  static TraceManager& GetInstance();

  // Simulation thread only. Takes ownership of the record. When this submit
  // hands records over and the statistics thread has meanwhile ended with a
  // failure, the trace is emptied and that failure is rethrown here, so that
  // the run stops instead of queueing records nobody will read. A record of
  // a kind nobody wants (WantsRecord) is deleted at once.
  void SubmitStatRecord(StatRecord* record) {
    if (!demand_.Wants(record->type_)) [[unlikely]] {
      delete record;
      return;
    }
    if (queue_.Submit(record)) [[unlikely]] ReportConsumerFailure();
  }
  StatQueue& GetQueue() { return queue_; }

  // Whether anybody reads records of this kind in this run; a writer asks
  // before it fills a record. Every kind is wanted until the run sets the
  // demand of its switched-on outputs (simulation thread, before the first
  // record).
  bool WantsRecord(StatEventType type) const { return demand_.Wants(type); }
  StatRecordDemand::Need RecordNeed(StatEventType type) const { return demand_.NeedOf(type); }
  // Whether a writer may build the record with StatRecord::NewReadPart.
  bool RecordReadPartOnly(StatEventType type) const { return demand_.ReadPartOnly(type); }
  void SetRecordDemand(const StatRecordDemand& demand) { demand_ = demand; }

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

  // The general trace: one row per record of the trace window, every field
  // resolved to names. Nothing writes it out; it keeps the rows since the
  // last TRACE_ROWS_KEPT-th (and at most TRACE_TEXT_BYTES), so that it cannot
  // grow without bound.
  static constexpr int32_t TRACE_ROWS_KEPT = 5000;
  static constexpr size_t TRACE_TEXT_BYTES = size_t{8} << 20;
  // Replaces the whole general trace with its header line (90 columns).
  void WriteTraceHeader();
  // Moves the last trace time to the record's time and, when the record lies
  // in the trace window, appends its row.
  void FormatTraceRow(const StatRecord& record);
  int64_t GetTraceRowCount() const { return trace_row_count_; }
  int64_t GetLastTraceTime() const { return last_trace_time_; }

  // The trace folders lie inside this folder.
  void SetModelFolder(const std::string& modelFolder);
  // Simulation thread only. Cells written, in order: create text6, text1 to
  // text5; lot queue text1, text2; lot process text1 to text3; lot dispatch
  // text3, text1, text4; lot attribute text4, text1, text2, and every lot
  // attribute file starts with "Equipment,LotName,LotId," and text3 of its
  // first row.
  void WriteTraceCreate(const TraceCreateRow& row);
  void WriteTraceLotQueue(const TraceLotQueueRow& row);
  void WriteTraceLotProcess(const TraceLotProcessRow& row);
  void WriteTraceLotDispatch(const TraceLotDispatchRow& row);
  void WriteTraceLotAttribute(const TraceLotAttributeRow& row);
  // Writes the rows the trace folders still hold (at the end of the run).
  void FlushTraceFolders();
  // The header that belongs to the lot queue rows; the writer does not write it.
  static constexpr const char* TRACE_LOTQUEUE_HEADER = "EquipmentGroupID,LotID(s;)";

  // Back to the state at creation: queued records deleted, flag, registry,
  // model folder and buffers cleared, every record kind wanted. Only while
  // no statistics thread runs (tests, and the entry routine before it starts
  // the thread).
  void Reset();

 private:
  TraceManager() = default;
  void ReportConsumerFailure();
  void AppendTraceRow(const StatRecord& r);
  std::array<TraceFolderWriter*, 5> TraceFolders() {
    return {&trace_create_, &trace_lotqueue_, &trace_lotprocess_, &trace_lotdispatch_,
            &trace_lotattribute_};
  }

  int64_t trace_row_count_ = 0;  // rows added since the start; 64 bits for long runs
  int64_t last_trace_time_ = 0;
  StatNameRegistry name_registry_;
  std::string trace_text_;
  TraceFolderWriter trace_create_{"trace_create"};
  TraceFolderWriter trace_lotqueue_{"trace_lotqueue"};
  TraceFolderWriter trace_lotprocess_{"trace_lotprocess"};
  TraceFolderWriter trace_lotdispatch_{"trace_lotdispatch"};
  TraceFolderWriter trace_lotattribute_{"trace_lotattribute"};

  StatQueue queue_;
  StatRecordDemand demand_;
  std::mutex finish_mutex_;
  bool simulation_finished_ = false;  // under finish_mutex_
};
