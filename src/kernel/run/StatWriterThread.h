#pragma once
// The statistics thread: takes the statistics records off the hand-off in
// batches and gives each, in submission order, to the statistics manager, so
// that the collectors never slow down the event loop.
//
// The entry routine owns one for the run:
//   StatWriterThread writer(TraceManager::GetInstance(), StatManager::GetInstance());
//   writer.Start();   // before the build: build-time records go through it too
//   ... build ...
//   writer.HandOverNames();  // names registered from here on travel with the records
//   ... run ...
//   writer.Finish();  // every record submitted so far is processed
// Any other way out (a RunStop or any exception unwinding through the entry
// routine) stops the thread in the destructor: it ends after its current
// record, what is still queued is left unprocessed, and it is joined, so no
// stop ends in std::terminate and no further record is processed once the
// unwinding has begun. Declare it inside the try block that catches RunStop.
#include <atomic>
#include <exception>
#include <thread>

class StatManager;
class TraceManager;

class StatWriterThread {
 public:
  StatWriterThread(TraceManager& trace, StatManager& stats) : trace_(trace), stats_(stats) {}
  ~StatWriterThread() { Stop(); }
  StatWriterThread(const StatWriterThread&) = delete;
  StatWriterThread& operator=(const StatWriterThread&) = delete;

  // Throws std::system_error when the thread cannot be started; does nothing
  // while it runs. The trace manager's finish flag must be clear
  // (TraceManager::Reset before a second run in one process).
  void Start();
  // The normal end of the run: sets the finish flag, waits until the thread
  // has processed every record submitted before, and joins it. A failure that
  // ended the thread and did not reach a submit yet is rethrown here, after
  // the trace has been emptied.
  void Finish();
  // Ends the thread after its current record, leaving what is still queued
  // unprocessed, and joins it. Does nothing when it is not running.
  void Stop() noexcept;
  // From now until the thread is joined, names that the simulation gives the
  // statistics manager (StatManager::SetName) reach its registry through the
  // record hand-off and are entered on this thread, so that the thread that
  // reads them is the only one that writes them. Before this, while the model
  // is built, the simulation thread writes and reads the registry itself: the
  // statistics thread reads no name before it processes a record, and records
  // reach it only through the queue mutex, after those writes. Finish and
  // Stop end the hand-over after the join.
  void HandOverNames();
  bool IsRunning() const { return thread_.joinable(); }

  // The thread body; returns 0 when it ends. An exception from the
  // statistics manager ends the thread and is handed to the simulation
  // thread (see TraceManager::SubmitStatRecord and Finish).
  int Run();

 private:
  // Processes the drain list front to back and deletes its records. After a
  // stop request or an exception the remaining records are deleted unseen.
  void DrainOnce();

  TraceManager& trace_;
  StatManager& stats_;
  std::thread thread_;
  std::atomic<bool> stop_requested_{false};
};
