#include "kernel/run/StatWriterThread.h"

#include <cstddef>

#include "stats/PrefetchLines.h"
#include "stats/StatManager.h"
#include "stats/StatQueue.h"
#include "stats/StatRecord.h"
#include "stats/TraceManager.h"

void StatWriterThread::Start() {
  if (thread_.joinable()) return;
  stop_requested_.store(false, std::memory_order_relaxed);
  // Before the thread exists, so no hand-over can miss it; Run clears it on
  // every way out.
  trace_.GetQueue().SetConsumerRunning(true);
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (...) {
    trace_.GetQueue().SetConsumerRunning(false);
    throw;
  }
}

void StatWriterThread::HandOverNames() {
  if (thread_.joinable()) stats_.HandNamesOver(&trace_.GetQueue());
}

void StatWriterThread::Finish() {
  if (!thread_.joinable()) return;
  trace_.SetFinished();
  thread_.join();
  stats_.HandNamesOver(nullptr);
  if (std::exception_ptr failure = trace_.GetQueue().TakeConsumerFailure()) {
    trace_.ClearTrace();
    std::rethrow_exception(failure);
  }
}

void StatWriterThread::Stop() noexcept {
  if (!thread_.joinable()) return;
  stop_requested_.store(true, std::memory_order_relaxed);
  trace_.GetQueue().Wake();
  thread_.join();
  stats_.HandNamesOver(nullptr);
}

int StatWriterThread::Run() {
  TraceManager::MarkStatisticsThread();
  StatQueue& queue = trace_.GetQueue();
  try {
    for (;;) {
      DrainOnce();
      if (stop_requested_.load(std::memory_order_relaxed) || queue.IsDrained()) break;
      queue.Exchange(trace_.IsFinished());
    }
  } catch (...) {
    queue.SetConsumerFailure(std::current_exception());
  }
  queue.SetConsumerRunning(false);
  return 0;
}

namespace {

// The record's first cache lines: the type and the ids that every handler
// reads sit there. A record's slot starts on a line (StatRecordPool), so
// these are the lines at fixed offsets from it.
inline void PrefetchRecord(const StatRecord* record) {
  PrefetchLinesFromLine(record, StatRecord::kReadBytes);
}

// How far ahead of the record being handled the next is asked for, and
// then, once it has arrived, what its handling looks up, in two steps (a
// lookup's second step reads what the first one asked for). The lot the
// first step finds is carried to the second, one record later.
constexpr size_t kPrefetchAhead = 4;
constexpr size_t kLookupFarAhead = 2;
constexpr size_t kLookupNearAhead = 1;
static_assert(kLookupFarAhead == kLookupNearAhead + 1, "the lot is carried for one record");
// The list of the records' addresses was written on the simulation thread's
// core too. While the lot event rows are on (a row for nearly every record,
// copied into its file), the list's next line has mostly left this core's
// cache by the time it is read: each line is asked for this many addresses
// (eight lines) before the address that kPrefetchAhead reads from it, once
// a line. Without the rows the lines were there without an ask, and the ask
// only took a line buffer.
constexpr size_t kListAhead = 64;
constexpr size_t kListLineAddresses = PREFETCH_LINE / sizeof(StatRecord*);
static_assert(kListAhead % kListLineAddresses == 0);

}  // namespace

void StatWriterThread::DrainOnce() {
  StatQueue& queue = trace_.GetQueue();
  // The names first: the batch's records may use them.
  StatQueue::NameList& names = queue.DrainNames();
  for (const StatQueue::NameEntry& entry : names)
    stats_.EnterName(entry.kind, entry.id, entry.name);
  names.clear();
  StatQueue::RecordList& drain = queue.DrainList();
  // The list's bounds are read once, not per record: the queue's lists lie
  // side by side, the simulation thread appends to its staging list all the
  // while, and a line the two threads share goes back and forth between
  // their cores. Nothing that handles a record touches the queue.
  StatRecord* const* const records = drain.data();
  const size_t count = drain.size();
  const bool askList = stats_.IsLotEventOutputOn();
  size_t next = 0;
  // The lot that the record kLookupNearAhead ahead reads, as its
  // PrefetchFar found it (for the batch's first such record, here).
  int32_t nearLot = kLookupNearAhead < count && records[kLookupNearAhead] != nullptr
                        ? stats_.PrefetchFar(*records[kLookupNearAhead])
                        : -1;
  try {
    for (; next < count; ++next) {
      if (stop_requested_.load(std::memory_order_relaxed)) break;
      // The records were written on the simulation thread's core: the first
      // touch of each misses the cache. Ask for one a few records ahead, so
      // that it has arrived by the time it is handled.
      if (askList && next % kListLineAddresses == 0 && next + kListAhead < count)
        PrefetchLine(records + next + kListAhead);
      if (next + kPrefetchAhead < count) PrefetchRecord(records[next + kPrefetchAhead]);
      const int32_t farLot =
          next + kLookupFarAhead < count && records[next + kLookupFarAhead] != nullptr
              ? stats_.PrefetchFar(*records[next + kLookupFarAhead])
              : -1;
      if (next + kLookupNearAhead < count && records[next + kLookupNearAhead] != nullptr)
        stats_.PrefetchNear(*records[next + kLookupNearAhead], nearLot);
      nearLot = farLot;
      if (StatRecord* record = records[next]) stats_.ProcessStatRecord(*record);
      delete records[next];
    }
  } catch (...) {
    for (; next < count; ++next) delete records[next];
    drain.clear();
    throw;
  }
  for (; next < count; ++next) delete records[next];
  drain.clear();
}
