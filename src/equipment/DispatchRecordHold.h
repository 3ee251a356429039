#pragma once
// Where the queue length of a dispatch decision travels to the equipment
// statistics.
//
// A ranking of an equipment's queue adds one decision and the queue length
// to the equipment's tallies, which only its period row reads. Nearly every
// ranking is followed, in the same walk of the ranked queue and at the same
// instant, by the queue end of the lot it starts, a record of the same
// equipment that is written anyway: that record can carry the decision, and
// the ranking's own record is left out. The tallies are only sums, so a
// decision counted at a later record of the equipment changes no figure as
// long as no period end comes between; and none can, since the hold lasts
// only while the equipment handles one of its events (Scope).
//
// So while a scope is open, a ranking's decision is held; the first queue
// end of the equipment at the same instant takes it; a second ranking, or
// the end of the scope, writes a decision still held as a record of its
// own. Outside a scope every decision is written at once.
#include <cstdint>

class DispatchRecordHold {
 public:
  // A decision: the ranked queue's length at time.
  struct Decision {
    int32_t queue_length = -1;  // -1: none
    int64_t time = 0;
  };

  // A ranking. A decision held before goes to write first. True when this
  // one is held; false when the caller writes it.
  template <class Write>
  bool OnRanking(const Decision& decision, Write&& write) {
    ReleaseHeld(write);
    if (depth_ == 0) return false;
    held_ = decision;
    return true;
  }

  // A queue-end record of the equipment at time is written: the queue length
  // of the held decision it carries from now on, or -1.
  int32_t TakeForQueueEnd(int64_t time) {
    if (held_.queue_length < 0 || held_.time != time) return -1;
    const int32_t length = held_.queue_length;
    held_.queue_length = -1;
    return length;
  }

  bool IsHolding() const { return held_.queue_length >= 0; }

  // Holds decisions while it lives; its end writes the one still held.
  // Scopes may nest (a walk that wakes its own equipment again); the
  // innermost end writes.
  template <class Write>
  class Scope {
   public:
    Scope(DispatchRecordHold& hold, Write write) : hold_(hold), write_(write) { ++hold_.depth_; }
    ~Scope() {
      hold_.ReleaseHeld(write_);
      --hold_.depth_;
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    DispatchRecordHold& hold_;
    Write write_;
  };

 private:
  template <class Write>
  void ReleaseHeld(Write& write) {
    if (held_.queue_length < 0) return;
    const Decision held = held_;
    held_.queue_length = -1;
    write(held);
  }

  Decision held_;
  int32_t depth_ = 0;
};
