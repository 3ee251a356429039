#pragma once
// The hand-off of statistics records from the simulation thread to the
// statistics thread: three lists of owned record pointers.
//   staging  appended to by the simulation thread without a lock;
//   shared   the hand-over list, touched only under the queue mutex;
//   drain    what the statistics thread is working through, its own.
// Records move staging -> shared -> drain as whole lists and are processed
// front to back, so they reach the statistics thread in submission order.
// The simulation thread takes the mutex once per hand-over, never per record.
//
// Names that the simulation registers while the run goes on (a released
// lot's name) travel the same way, on lists of their own beside the records:
// a name submitted before a record reaches the statistics thread in the same
// hand-over as that record or an earlier one, and the thread enters the
// names of a batch before it processes the batch's records. So every record
// finds its names, and the registry they go into is written and read by the
// statistics thread alone.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "stats/StatRecord.h"

class StatQueue {
 public:
  using RecordList = std::vector<StatRecord*>;
  // A (StatNameKind, id) -> name registration.
  struct NameEntry {
    int32_t kind = 0;
    int32_t id = 0;
    std::string name;
  };
  using NameList = std::vector<NameEntry>;

  // The staging list is handed over once it holds more than this many records.
  static constexpr size_t HAND_OVER_THRESHOLD = 50000;

  // The statistics thread's view: its copy of the finish flag and the size of
  // the shared list at its last look.
  struct WriterState {
    bool finished = false;
    int32_t count = 0;
  };

  StatQueue();
  ~StatQueue();
  StatQueue(const StatQueue&) = delete;
  StatQueue& operator=(const StatQueue&) = delete;

  // Simulation thread. Takes ownership of the record and appends it to the
  // staging list; hands the whole list over when it has grown past the
  // threshold or when the record closes a report interval or an hourly
  // rolling period, so that such a record never waits for later ones.
  // Returns true when it handed over.
  bool Submit(StatRecord* record) {
    staging_.push_back(record);
    if (staging_.size() > HAND_OVER_THRESHOLD || ForcesHandOver(record->type_)) [[unlikely]] {
      HandOver();
      return true;
    }
    return false;
  }

  // Simulation thread: a name to register on the statistics thread. It does
  // not cause a hand-over; it goes with the next one.
  void SubmitName(int32_t kind, int32_t id, const std::string& name) {
    staging_names_.push_back({kind, id, name});
  }

  // Statistics thread: one look at the shared list with a fresh copy of the
  // finish flag. Once finished, the staging list is taken too (the simulation
  // thread submits nothing after setting the flag). A non-empty shared list
  // becomes the drain list; an empty one is waited on for up to 100 ms, or
  // until a hand-over or Wake.
  void Exchange(bool finished);
  RecordList& DrainList() { return drain_; }
  // The names that came with the drain list; enter them before its records.
  NameList& DrainNames() { return drain_names_; }
  // True once the finish flag was seen and every list is empty: the
  // statistics thread has nothing more to do.
  bool IsDrained() const;

  // Wakes a statistics thread waiting in Exchange (after the finish flag or a
  // stop request was set).
  void Wake();

  // Statistics thread, at its start and its end. While a consumer runs, a
  // hand-over waits until the consumer has taken the batch before it: one
  // batch is worked on while the next fills, so a statistics thread that
  // falls behind (a loaded machine, every output on) slows the simulation
  // down instead of letting the records in flight, and the memory they hold,
  // grow without bound. The order of the records is the same either way.
  // Without a consumer nothing waits (nobody would take the batch).
  void SetConsumerRunning(bool running);

  // A failure that ended the statistics thread, kept for the simulation
  // thread. Take returns it once, then null.
  void SetConsumerFailure(std::exception_ptr failure);
  std::exception_ptr TakeConsumerFailure();

  // Deletes every queued record and empties the lists and the writer state.
  // Only while no statistics thread runs.
  void Reset();

  // For inspection while no statistics thread runs.
  const RecordList& StagingList() const { return staging_; }
  const RecordList& SharedList() const { return shared_; }
  const NameList& StagingNames() const { return staging_names_; }
  const WriterState& GetWriterState() const { return state_; }

 private:
  static bool ForcesHandOver(StatEventType type) {
    return type == StatEventType::REPORT_INTERVAL_END_EVENT ||
           type == StatEventType::ROLLING_STAT_FREQ_EVENT;
  }
  void HandOver();
  // Appends the staging lists to the shared lists, in order. Under mutex_.
  void MoveStagingToShared();
  static void DeleteAll(RecordList& list);

  RecordList staging_;
  RecordList shared_;
  RecordList drain_;
  NameList staging_names_;
  NameList shared_names_;
  NameList drain_names_;
  WriterState state_;
  bool wake_ = false;  // under mutex_
  bool consumer_running_ = false;  // under mutex_
  std::exception_ptr consumer_failure_;  // under mutex_
  std::mutex mutex_;
  std::condition_variable shared_filled_;
  std::condition_variable shared_taken_;
};
