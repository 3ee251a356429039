#pragma once
// The lot's onward move at the end of a step on an equipment: scrap, planned
// scrap, banking and the move to the next step or steps, or out of the
// factory. The routing belongs to the control objects (it sends lots to the
// equipment groups and asks the lot release for replacements); an equipment
// model reaches it only through this interface, handing itself in as the
// place the lot leaves from (its clock, streams, location and records).
#include <cstdint>
#include <string>
#include <vector>

class Lot;
class Machine;
class Route;
class Step;

class LotMover {
 public:
  // The step choice of one move: the steps to go to, the route walked and
  // whether rework started or the lot was banked on the way.
  struct NextSteps {
    std::vector<const Step*> steps;
    const Route* route = nullptr;
    bool rework_started = false;
    bool banked = false;
  };

  virtual ~LotMover() = default;

  virtual void DrawStepScrap(Machine& machine, Lot* lot) = 0;
  virtual void ScrapWafers(Machine& machine, Lot* lot, int32_t wafers) = 0;
  virtual void ApplyPlannedScrap(Machine& machine, Lot* lot) = 0;
  virtual bool BankLot(Machine& machine, Lot* lot, int64_t time) = 0;
  virtual bool MoveLotToNextStep(Machine& machine, Lot* lot, int64_t time) = 0;
  virtual void SendLotOnward(Machine& machine, Lot* lot, int64_t time) = 0;
  virtual void LeaveFactory(Machine& machine, Lot* lot) = 0;
  // Fills next, whose step list is emptied first (its memory is kept).
  virtual void ChooseNextSteps(Machine& machine, Lot* lot, NextSteps& next) = 0;
  virtual std::vector<const Step*> CheckSplitMerge(Machine& machine, Lot* lot) = 0;
  virtual bool SkipStepBySampling(Machine& machine, Lot* lot, const Route* route,
                                  const Step* step) = 0;
  virtual Step* FindNextStep(Machine& machine, const Route* route, const Step* step,
                             const std::string& lot_name) = 0;
  // Fills steps, emptied first.
  virtual void ExpandAlternatives(Machine& machine, const Route* route, const Step* step,
                                  std::vector<const Step*>& steps) = 0;
  virtual void SplitLot(Machine& machine, Lot* lot) = 0;
  virtual void ReleaseWorkload(Machine& machine, Lot* lot) = 0;
  virtual void RemoveLotFromFactory(Machine& machine, Lot* lot) = 0;
};
