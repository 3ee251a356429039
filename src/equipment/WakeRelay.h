#pragma once
// The hand-on of a group's wake-up among its idle tools. The tools of a
// group that wait for nothing but a lot in the group's queue would all be
// registered for the end of the instant, in object-id order, although only
// the first few find a lot left. A relay registers the first of them only;
// each tells the relay when its end of the instant is over, and the relay
// registers the next one then (its id is larger, so it still comes in its
// place) or, once the queue is empty, lets the rest go: their turn would
// find nothing to start.
class Machine;

class WakeRelay {
 public:
  // The machine's end of the instant is over.
  virtual void PassWake(Machine* from) = 0;

 protected:
  ~WakeRelay() = default;
};
