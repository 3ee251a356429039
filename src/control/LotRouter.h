#pragma once
// The lot's onward move (LotMover): what the end of a step on any equipment
// runs, in this order: DrawStepScrap, ApplyPlannedScrap, the completion of
// the event, BankLot, and, unless banked, MoveLotToNextStep; when that
// returns true the lot leaves through LeaveFactory. SendLotOnward runs the
// last two steps in one call (the end of a bank runs it too). Each random
// decision is drawn from the stream its route keeps for that kind of
// decision, so that every route's decisions form their own reproducible
// sequence.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "services/LotMover.h"
#include "services/RunServices.h"

class RouteStreams;

class LotRouter final : public LotMover {
 public:
  explicit LotRouter(const RunServices& services) : services_(services) {}

  // Scrap draw of the lot's step: with a scrap rate a rate test decides,
  // without one the step's scrap size (0 for none) is scrapped every time.
  void DrawStepScrap(Machine& machine, Lot* lot) override;
  // Scraps up to wafers of the lot (a LOT_SCRAP record even for 0) and, with
  // RESTART_SCRAP_LOT, asks for replacement lots of the product.
  void ScrapWafers(Machine& machine, Lot* lot, int32_t wafers) override;
  // The planned scrap (target_lot_scrap) due at or before the lot's step.
  void ApplyPlannedScrap(Machine& machine, Lot* lot) override;
  // Bank steps only: true when the lot waits in the bank until its bank end
  // (LOT_END_BANK_EVENT to the machine). A lot with no wafers left is never
  // banked.
  bool BankLot(Machine& machine, Lot* lot, int64_t time) override;
  // Sends the lot to its next step(s) at time plus travel; true when the lot
  // has no further step (or no wafers) and must leave the factory.
  bool MoveLotToNextStep(Machine& machine, Lot* lot, int64_t time) override;
  // MoveLotToNextStep and, when the lot leaves, LeaveFactory.
  void SendLotOnward(Machine& machine, Lot* lot, int64_t time) override;
  // A lot that leaves the factory: its time windows end, its kanbans are
  // released as leaving, its rule attributes and user values go, and it is
  // removed as by RemoveLotFromFactory.
  void LeaveFactory(Machine& machine, Lot* lot) override;
  void ChooseNextSteps(Machine& machine, Lot* lot, NextSteps& next) override;
  // An open temporary split whose merge is due: empty, or [merge step].
  std::vector<const Step*> CheckSplitMerge(Machine& machine, Lot* lot) override;
  // True when the step is skipped (sampling rate or flow modification).
  bool SkipStepBySampling(Machine& machine, Lot* lot, const Route* route,
                          const Step* step) override;
  // The step after step on the route (the first step for null), branch
  // steps resolved; null at the route's end.
  Step* FindNextStep(Machine& machine, const Route* route, const Step* step,
                     const std::string& lot_name) override;
  // The same walk for callers without a machine (the lot release): the
  // branch draws come from the route's streams. A null lot name walks
  // without lot attributes: no lot's rows (not even those filed under the
  // empty name) change a branch's rate.
  static Step* FindNextStep(RouteStreams& streams, const Route* route, const Step* step,
                            const std::string* lot_name);
  // The steps a lot at step goes to: alternative members and sub-steps.
  void ExpandAlternatives(Machine& machine, const Route* route, const Step* step,
                          std::vector<const Step*>& steps) override;
  // When the lot starts its step: the step's split rule may split it.
  void SplitLot(Machine& machine, Lot* lot) override;
  // After processing: the lot's workload leaves its product's workload group.
  void ReleaseWorkload(Machine& machine, Lot* lot) override;
  // Drops a lot from the factory (ClearValue hook, pending events, release
  // on exit); a terminated copy is only taken out of its queues.
  void RemoveLotFromFactory(Machine& machine, Lot* lot) override;

 private:
  // CheckSplitMerge into steps; false, steps untouched, when no merge is due.
  bool TakeSplitMerge(Machine& machine, Lot* lot, std::vector<const Step*>& steps);
  // What a step's constant rates decide without a draw, worked out at the
  // step's first move: a rate that is a constant of its own draws nothing,
  // and its record is read only here rather than at every move.
  enum StepMark : uint8_t {
    kMarksKnown = 1,
    kNeverHolds = 2,     // no hold rate, or a constant one that never holds
    kAlwaysSampled = 4,  // a constant sampling rate that always runs the step
    kNeverScraps = 8,    // a constant scrap rate that never scraps
    kNeverReworks = 16,  // no rework, or a constant rate that never starts it
    kOneTarget = 32,     // at most one sub-step: step_targets_ names where a lot goes
  };
  uint8_t StepMarks(const Step& step);

  const RunServices& services_;
  // The step choices of the moves under way, one per nesting level, kept
  // for the memory of their step lists: every lot move fills one.
  std::deque<NextSteps> move_choices_;
  size_t moves_under_way_ = 0;
  // ExpandAlternatives' chosen alternative members; nothing it calls comes
  // back into it.
  std::vector<const Step*> alternative_members_;
  std::vector<uint8_t> step_marks_;  // by step id, 0 before the step's first move
  // By step id, for steps marked kOneTarget: the step itself when it has no
  // sub-steps, else its only sub-step, which goes without a choice. A move
  // then reads neither the step's sub-step list nor the block it points to.
  std::vector<const Step*> step_targets_;
  // ChooseNextSteps' work lists, lent out per call: the lot's open window
  // ids, and the steps skipped so far.
  std::vector<int> open_window_ids_;
  std::vector<int> skipped_step_ids_;
};
