#pragma once
// The wip table: the lots already in the factory when the run starts. Each
// accepted row becomes one WipLot; the store keeps them in its WIP list,
// sorted with WipLotBefore after every file (waiting and held lots by arrival
// time and lot id, then lots in process by start-process time), and numbers
// their lot ids and lot types in its two dictionaries.
//
// A row is dropped silently when its fab (empty: "FAB") or product is
// unknown, when the product has no route in that fab, when its rework route
// (looked up among the fab's routes) or its current step cannot be found, or
// when the current step is a head step outside the route's order. STEP is
// looked up in the rework route, without its SUB_STEP, for a lot in rework.
// A REWORK_RETURN_STEP that names no step of the product's route keeps the
// row, with no return step (the lot returns to the route's first step), and
// puts a line naming the file, line and column in the table's warning list.
//
// State, by the first case that applies:
//   START_PROCESS_TIME and a known EQPT_ID  InProcess at the first sub-step
//                                           (else the step itself) whose group
//                                           holds the equipment at that time;
//                                           Waiting when none does
//   START_PROCESS_TIME, no known equipment  Waiting
//   HOLD 1                                  OnHold for HOLD_DURATION minutes
//   otherwise                               Waiting
// Waiting and held lots keep no equipment and no schedule or start-process
// time, whatever the row says.
//
// The row's base time is ARRIVAL_TIME when given and earlier than the run's
// start, else the run's start; empty SCHEDULE_TIME and FAB_START_DATE take
// it. Empty due and planned fab-out dates are the run's end. Columns 0 to 20
// are mandatory ("<COLUMN> not found : error" ends the run); PRODUCT_CHAIN,
// TW_START_TIME, END_STEP and END_SUB_STEP are optional.
class ModelData;

class WipReader {
 public:
  static void Read(ModelData& model);
};
