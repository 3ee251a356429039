#include "stats/StatQueue.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

#include "kernel/RunStop.h"

namespace {
// Upper bound of one wait for records; a hand-over or Wake ends it sooner.
constexpr std::chrono::milliseconds kIdleWait{100};
}  // namespace

StatQueue::StatQueue() {
  // Both ends of a hand-over swap buffers, so after the first few hand-overs
  // no list allocates again.
  staging_.reserve(HAND_OVER_THRESHOLD + 1);
}

StatQueue::~StatQueue() { Reset(); }

void StatQueue::HandOver() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    shared_taken_.wait(lock, [this] {
      return !consumer_running_ || consumer_failure_ != nullptr || shared_.empty();
    });
    MoveStagingToShared();
  }
  shared_filled_.notify_one();
}

void StatQueue::SetConsumerRunning(bool running) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    consumer_running_ = running;
  }
  shared_taken_.notify_all();
}

void StatQueue::MoveStagingToShared() {
  if (shared_.empty()) {
    std::swap(shared_, staging_);
  } else {
    shared_.insert(shared_.end(), staging_.begin(), staging_.end());
    staging_.clear();
  }
  if (staging_names_.empty()) return;
  std::move(staging_names_.begin(), staging_names_.end(), std::back_inserter(shared_names_));
  staging_names_.clear();
}

void StatQueue::Exchange(bool finished) {
  std::unique_lock<std::mutex> lock(mutex_);
  state_.finished = finished;
  if (finished && (!staging_.empty() || !staging_names_.empty())) MoveStagingToShared();
  state_.count = static_cast<int32_t>(shared_.size());
  if (shared_.empty() && shared_names_.empty()) {
    // Once finished nothing more can arrive: no wait, the caller ends.
    if (!finished) {
      shared_filled_.wait_for(lock, kIdleWait, [this] { return !shared_.empty() || wake_; });
      wake_ = false;
    }
    state_.count = static_cast<int32_t>(shared_.size());
    return;
  }
  std::swap(shared_, drain_);
  std::swap(shared_names_, drain_names_);
  if (!shared_.empty() || !shared_names_.empty()) {
    // The drain list is emptied before every exchange; records here would be
    // processed twice or lost.
    lock.unlock();
    failureStop(" somthing wrong happen during swapping in thread \n");
  }
  state_.count = 0;
  lock.unlock();
  shared_taken_.notify_all();
}

bool StatQueue::IsDrained() const {
  // staging_ is read here only after the finish flag was seen, when the
  // simulation thread no longer touches it.
  return state_.finished && state_.count == 0 && drain_.empty() && staging_.empty() &&
         drain_names_.empty() && staging_names_.empty() && shared_names_.empty();
}

void StatQueue::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = true;
  }
  shared_filled_.notify_one();
}

void StatQueue::SetConsumerFailure(std::exception_ptr failure) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    consumer_failure_ = std::move(failure);
  }
  shared_taken_.notify_all();
}

std::exception_ptr StatQueue::TakeConsumerFailure() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(consumer_failure_, nullptr);
}

void StatQueue::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  DeleteAll(staging_);
  DeleteAll(shared_);
  DeleteAll(drain_);
  staging_names_.clear();
  shared_names_.clear();
  drain_names_.clear();
  state_ = WriterState{};
  wake_ = false;
  consumer_running_ = false;
  consumer_failure_ = nullptr;
}

void StatQueue::DeleteAll(RecordList& list) {
  for (StatRecord* record : list) delete record;
  list.clear();
}
