#pragma once
// The target_lot_scrap table: wafers to scrap at a step of a named lot. The
// plan goes on the lot's WIP entry when the wip table has the name, else on
// its scheduled wafer start (wafer_start_schedule); a name of neither, such
// as a lot of a rate-based start, drops the row. The step is found with
// FindEndStep, so a group step without SUB_STEP plans at its last member. A
// step keeps the first quantity planned for it; QTY is stored as it reads,
// zero and negative included (the run scraps nothing for those).
//
// Rows with an empty or unknown FAB, an empty ROUTE or STEP, or a route or
// step the fab does not have are dropped silently. A file without SUB_STEP
// prints "SUB_STEP not found : warning" and reads every sub-step as none.
class ModelData;

class TargetLotScrapReader {
 public:
  static void Read(ModelData& model);
};
