/*
 * Answers questions about a lot's planned times by looking up its step in the model and combining
 * that step's planned values with those of its neighbours or route. One group of queries works on
 * differences of ODD values and stays in minutes; the other picks parameters by the lot's
 * priority, converts them to whole seconds and sets them against the release time. Nothing is
 * cached, so each answer follows the lot's current step.
 */
#include "model/CycleTimeQuery.h"

#include <algorithm>
#include <cmath>

#include "kernel/Console.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Step.h"

namespace {

// Minutes to whole seconds, cut toward zero.
int64_t Seconds(double minutes) { return static_cast<int64_t>(minutes * 60.0); }

// Writes six decimals, so 12.5 becomes "12.500000"; snprintf cuts a text that would not fit the
// buffer.
std::string Formatted(double value) {
  char text[64];
  snprintf(text, sizeof text, "%f", value);
  return text;
}

}  // namespace

// Negative when step_b has the larger ODD: 100.9 against 70 gives 30, the reverse gives -30.
double CycleTimeQuery::GetRemainingCycleTimeToStep(int step_a, int step_b) const {
  const Step* a = model_.GetStep(step_a);
  const Step* b = model_.GetStep(step_b);
  if (a == nullptr || b == nullptr) {
    consolePrintf("GetRemainingCycleTimeToStep step not found : %d,%d\n", step_a, step_b);
    return 0.0;
  }
  if (a->GetRoute() != b->GetRoute()) {
    consolePrintf("GetRemainingCycleTimeToStep route different : %d,%d\n", step_a, step_b);
    return 0.0;
  }
  return std::trunc(a->GetOdd() - b->GetOdd());
}

// A null lot yields null without a message; only a step id that the model does not know is
// reported.
const Step* CycleTimeQuery::ReportedStep(const Lot* lot) const {
  if (lot == nullptr) return nullptr;
  const Step* step = model_.GetStep(lot->GetStepId());
  if (step == nullptr) {
    consolePrintf("GetRemainingCycleTimeToStep step not found : %d\n", lot->GetStepId());
  }
  return step;
}

double CycleTimeQuery::GetRemainingCycleTime(const Lot* lot) const {
  const Step* step = ReportedStep(lot);
  return step != nullptr ? step->GetOdd() : 0.0;
}

// Takes the route from the step, not from the lot's own route id.
double CycleTimeQuery::GetRouteCycleTime(const Lot* lot) const {
  const Step* step = ReportedStep(lot);
  if (step == nullptr || step->GetRoute() == nullptr) return 0.0;
  const Step* first = step->GetRoute()->GetFirstStep();
  return first != nullptr ? first->GetOdd() : 0.0;
}

double CycleTimeQuery::GetStepRemainingCycleTime(const Lot* lot) const {
  const Step* step = ReportedStep(lot);
  if (step == nullptr) return 0.0;
  // Route::GetNextStep ends the run for a route without steps.
  const Step* next =
      step->GetRoute() != nullptr ? step->GetRoute()->GetNextStep(step) : step->GetNextStep();
  // With ODD 100 here and 70 at the next step the result is 30; at the last step it is the whole
  // ODD.
  return step->GetOdd() - (next != nullptr ? next->GetOdd() : 0.0);
}

// Sums the ODD drops from step to step and stops once the horizon is reached. With ODDs 100, 70,
// 30 and a horizon of 50 the sum goes 30, then 70, and 70 is returned.
double CycleTimeQuery::GetCycleTimeAhead(const Lot* lot, double horizon) const {
  if (lot == nullptr) return 0.0;
  const Step* step = model_.GetStep(lot->GetStepId());
  if (step == nullptr) return 0.0;
  const Step* next =
      step->GetRoute() != nullptr ? step->GetRoute()->GetNextStep(step) : step->GetNextStep();
  double sum = 0.0;
  double previous = step->GetOdd();
  // A chain of registered steps is never longer than the store's step slots.
  const int bound = model_.GetStepSlotCount() + 1;
  // The hop limit ends the walk even if the next-step links form a loop.
  for (int hops = 0; next != nullptr && hops < bound; ++hops, next = next->GetNextStep()) {
    sum += previous - next->GetOdd();
    if (sum >= horizon) break;
    previous = next->GetOdd();
  }
  return sum;
}

// The empty text keeps a missing step apart from an ODD of zero, which reads "0.000000".
std::string CycleTimeQuery::GetLotOddText(const Lot* lot) const {
  const Step* step = lot != nullptr ? model_.GetStep(lot->GetStepId()) : nullptr;
  return step != nullptr ? Formatted(step->GetOdd()) : std::string();
}

// Not cut to whole seconds, unlike the lead-time queries below.
double CycleTimeQuery::GetStandardLeadTime(const Lot* lot) const {
  const Step* step = lot != nullptr ? model_.GetStep(lot->GetStepId()) : nullptr;
  return step != nullptr ? step->GetStandardLeadTime() * 60.0 : 0.0;
}

std::string CycleTimeQuery::GetLotStandardLeadTimeText(const Lot* lot) const {
  const Step* step = lot != nullptr ? model_.GetStep(lot->GetStepId()) : nullptr;
  return step != nullptr ? Formatted(step->GetStandardLeadTime()) : std::string();
}

double CycleTimeQuery::GetStepCycleTimeParam(int step_id, int p) const {
  const Step* step = model_.GetStep(step_id);
  return step != nullptr ? step->GetCycleTimeParam(p) : 0.0;
}

// The route lookup does not affect the result, which depends on the step and the priority alone.
int64_t CycleTimeQuery::AccumulatedLeadTime(const Lot& lot, const Step* step) const {
  model_.GetRoute(lot.GetRouteId());  // prints its message for a missing route
  return step != nullptr ? Seconds(step->GetSecondParam(lot.GetPriority())) : 0;
}

// Without a registered step this is the release time itself.
int64_t CycleTimeQuery::GetStepLeadTimeEnd(const Lot* lot) const {
  if (lot == nullptr) return 0;
  const Step* step = model_.GetStep(lot->GetStepId());
  return lot->GetReleaseTime() + AccumulatedLeadTime(*lot, step);
}

int64_t CycleTimeQuery::GetStepLeadTimeStart(const Lot* lot) const {
  if (lot == nullptr) return 0;
  const Step* step = model_.GetStep(lot->GetStepId());
  const int64_t c = AccumulatedLeadTime(*lot, step);
  const int64_t s = step != nullptr ? Seconds(step->GetCycleTimeParam(lot->GetPriority())) : 0;
  // Release 1000, 90 minutes accumulated and 30 for the step give 1000 + 5400 - 1800 = 4600. The
  // floor at 0 keeps the start from falling before the release.
  return lot->GetReleaseTime() + std::max<int64_t>(0, c - s);
}

int64_t CycleTimeQuery::GetRemainingLeadTime(const Lot* lot) const {
  if (lot == nullptr) return 0;
  const Step* step = model_.GetStep(lot->GetStepId());
  const int64_t c = AccumulatedLeadTime(*lot, step);
  const Route* route = model_.RouteAt(lot->GetRouteId());
  const int64_t r = route != nullptr ? Seconds(route->GetParam(lot->GetPriority())) : 0;
  // A route of 120 minutes with 90 accumulated leaves 7200 - 5400 = 1800 seconds.
  return std::max<int64_t>(0, r - c);
}
