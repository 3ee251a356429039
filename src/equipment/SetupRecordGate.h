#pragma once
// Which setup records of one equipment are worth writing.
//
// The equipment statistics read a setup's start and end records only for
// the equipment's wait interval: a start with a setup opens it unless it
// is open, an end with a setup closes it and adds the time since it opened
// (nothing else reads the interval's start while it is closed, and a
// booking of the interval at an instant adds what has passed and opens it
// again at that instant). Most setups take no time: a start that finds the
// interval closed and its own end at the same instant opens and closes it
// with nothing added, which changes no figure. It does change one when a
// start of another setup of the equipment comes between the two (that
// start then finds the interval open and is lost), or when the end is
// cancelled (the interval stays open until a later end).
//
// So the start of such a setup is held back until it is known which: the
// end of the setup drops both records; a cancelled end, or any other setup
// record of the equipment, first writes the held start. Every one of those
// comes at the instant of the start (the end event is never moved), and
// the records in between are of other kinds, which touch the interval only
// by booking it at that same instant, where it makes no difference whether
// it opened then or not. Only a start read as keys alone is held: a whole
// record might have other readers.
//
// The gate sees every setup record the equipment model writes and keeps
// the interval's state as the written records leave it. A litho cluster's
// chain also writes setup records for the equipment, but always a start
// and its end together: that leaves the interval closed whatever it was,
// so at worst the gate thinks it open and holds nothing back.
#include <cstdint>

class SetupRecordGate {
 public:
  // The keys of a held start record.
  struct Start {
    const void* end = nullptr;  // the setup's end event
    int32_t lot_id = -1;
    int32_t setup_id = -1;
    int64_t time = 0;
  };

  // A setup starts. A start held before goes to write_held first. True
  // when this start is held; false when the caller writes it.
  template <class WriteHeld>
  bool OnStart(const Start& start, int64_t duration, bool key_only, WriteHeld&& write_held) {
    ReleaseHeld(write_held);
    if (key_only && duration == 0 && start.setup_id != -1 && start.end != nullptr &&
        !wait_open_) {
      held_ = start;
      return true;
    }
    if (start.setup_id != -1) wait_open_ = true;
    return false;
  }

  // The end event of a setup arrives. True when the caller writes the end
  // record (not cancelled, not the end of the held start); a held start of
  // another setup goes to write_held first.
  template <class WriteHeld>
  bool OnEnd(const void* end, bool cancelled, int32_t setup_id, WriteHeld&& write_held) {
    if (held_.end != nullptr && held_.end == end) {
      if (cancelled) {
        ReleaseHeld(write_held);
      } else {
        held_.end = nullptr;  // both records dropped; the interval stays closed
      }
      return false;
    }
    if (cancelled) return false;  // no record
    ReleaseHeld(write_held);
    if (setup_id != -1) wait_open_ = false;
    return true;
  }

  bool IsHolding() const { return held_.end != nullptr; }

 private:
  template <class WriteHeld>
  void ReleaseHeld(WriteHeld& write_held) {
    if (held_.end == nullptr) return;
    const Start held = held_;
    held_.end = nullptr;
    write_held(held);
    wait_open_ = true;
  }

  Start held_;
  bool wait_open_ = false;  // as the records written so far leave it
};
