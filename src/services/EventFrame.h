#pragma once
// The start of every event handler, in one place: the object's own check
// that time does not flow backward, the factory clock, the signal guard's
// instant mark and the event count. Each object keeps its last handled time
// and says how the backward line reads; the frame does the rest.
#include <cstdint>
#include <string_view>

#include "factory/FactoryState.h"
#include "kernel/EventCounts.h"
#include "kernel/RunStop.h"
#include "kernel/SimEvent.h"
#include "services/SignalGuard.h"

class EventFrame {
 public:
  EventFrame(FactoryState& factory, SignalGuard& signals) : factory_(factory), signals_(signals) {}

  // The equipment grouper's last handled time.
  int64_t& MembershipClock() { return membership_clock_; }

  // Accepts the event: an event before `last` prints backward_text() (the
  // object's ";event flow backward " line) and stops the run; otherwise
  // `last` becomes the event's time, the factory clock follows (clock_owner
  // names the object when the clock would go back), signals of this instant
  // are suspended and the type is counted when counts are kept.
  // clock_owner is anything a string_view is made from; it is read only when
  // the clock would go back.
  template <class Name, class BackwardText>
  void Accept(const SimEvent& ev, int64_t& last, const Name& clock_owner,
              EventCounts* counts, BackwardText&& backward_text) {
    if (ev.time < last) failureStop(backward_text());
    last = ev.time;
    factory_.AdvanceTime(ev.time, clock_owner);
    signals_.SuspendSignals();
    if (counts != nullptr) counts->Add(static_cast<int>(ev.type));
  }

 private:
  FactoryState& factory_;
  SignalGuard& signals_;
  int64_t membership_clock_ = 0;
};
