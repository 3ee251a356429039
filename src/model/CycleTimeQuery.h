#pragma once
// Planned times of a lot along its route, from the steps' planned values: the
// ODD (cycle time remaining from the step to the end of its route, minutes of
// the table), the standard lead time (minutes) and the per-priority
// cycle-time parameters. The lot's priority indexes the parameters; one
// outside them (9999, no priority) reads as described per query.
//
// Run during dispatch and queue ranking: no allocation except the texts, and
// walks along next-step links bounded by the store's step slots.
#include <cstdint>
#include <string>

class Lot;
class ModelData;
class Step;

class CycleTimeQuery {
 public:
  explicit CycleTimeQuery(const ModelData& model) : model_(model) {}

  // ODD(A) - ODD(B) cut toward zero; both steps registered on one route,
  // else a message and 0.0.
  double GetRemainingCycleTimeToStep(int step_a, int step_b) const;
  // ODD of the lot's step; a message and 0.0 for an unregistered step.
  double GetRemainingCycleTime(const Lot* lot) const;
  // ODD of the first step of the route of the lot's step: the route's whole
  // cycle time.
  double GetRouteCycleTime(const Lot* lot) const;
  // ODD of the lot's step minus that of its next step (0 after the last).
  double GetStepRemainingCycleTime(const Lot* lot) const;
  // The planned cycle time from the lot's step to the first step ahead at
  // which at least `horizon` has accumulated, or to the route's end.
  double GetCycleTimeAhead(const Lot* lot, double horizon) const;
  std::string GetLotOddText(const Lot* lot) const;  // "%f"; "" when none

  // STANDARD_LEAD_TIME of the lot's step in seconds; 0.0 when none.
  double GetStandardLeadTime(const Lot* lot) const;
  // The same in minutes as "%f"; "" when none.
  std::string GetLotStandardLeadTimeText(const Lot* lot) const;

  // Cycle-time parameter p of the step (minutes); its standard lead time
  // for p outside the parameters; 0.0 for an unregistered step.
  double GetStepCycleTimeParam(int step_id, int p) const;
  // Release time + the lead time accumulated up to the lot's step.
  int64_t GetStepLeadTimeEnd(const Lot* lot) const;
  // Release time + the accumulated lead time without the step's own part.
  int64_t GetStepLeadTimeStart(const Lot* lot) const;
  // The route's lead time left after the lot's step, never below 0.
  int64_t GetRemainingLeadTime(const Lot* lot) const;

 private:
  // The lot's registered step, reporting an unregistered one.
  const Step* ReportedStep(const Lot* lot) const;
  // 60 x the accumulated parameter of the lot's priority at its step, cut to
  // whole seconds; prints the route message for an unregistered route.
  int64_t AccumulatedLeadTime(const Lot& lot, const Step* step) const;

  const ModelData& model_;
};
