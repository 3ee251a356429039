#pragma once
// The simulation object of one litho cluster: the equipment of the cluster
// work as one chain, and the chain decides when its members dispatch.
//
// Stand-in: the constructor, the event acceptance of every simulation object,
// the end-of-instant signal count and what a member's down tells the chain,
// until the chain model is built.
#include "kernel/SimObj.h"
#include "kernel/EventCounts.h"
#include "services/RunServices.h"

class Equipment;
class LithoCluster;

class ChainProcessor : public SimObj {
 public:
  ChainProcessor(LithoCluster* cluster, const RunServices& services);

  LithoCluster* GetLithoCluster() const { return cluster_; }

  // The last handled time becomes t, and the factory clock follows.
  void SetSimTime(int64_t t);
  // An unscheduled down starts on the member: the chain's lots on it go
  // back to its queue. Stand-in: the chain starts no lots yet, so there is
  // nothing to abort.
  void AbortLotsOnEquipment(Equipment* /*equipment*/) {}

  // Accepts the event (clock, signal suspension) and gives it back.
  void handleEvent(SimEvent* ev) override;
  // Counts itself with the signal guard, then clears its flag.
  void endOfStep() override;

 private:
  LithoCluster* cluster_;
  const RunServices& services_;
  int64_t last_event_time_;
};
