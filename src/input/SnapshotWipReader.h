#pragma once
// The snapshot_wip table: the lots of a factory snapshot, read back so that a
// run starts from them. Each accepted row becomes one SnapshotLot, kept in
// table order in the store's snapshot list and indexed by lot id (a later row
// of the same lot id is indexed); lot ids and lot types are numbered in the
// store's two dictionaries.
//
// The lot's route is its product's route in the row's fab (empty FAB:
// "FAB"); the ROUTE cell must be in the header but is not read. STEP is found
// with SUB_STEP, an empty cell meaning "DEFAULT_NO_VALUE" as in process_flow
// (the head step's first member); when that step has sub-steps, the lot
// stands at the first one named by ALTERNATIVE_NO (empty: "DEFAULT_NO_VALUE"),
// or at the last one when none is. EVENT is one of START_TRAVEL, ARRIVAL,
// START_LOAD, START_PROCESS and START_UNLOAD, exactly; any other text, the
// empty one included, is ARRIVAL. Empty cells: EVENT_TIME and FAB_START_DATE
// are the run's start, ENTER_STEP_TIME and FAB_DUE_DATE its end, LOT_SIZE and
// PRIORITY 0. An unknown EQPT_ID leaves the lot without equipment.
//
// A row is dropped silently when its fab or product is unknown, or when the
// product has no route in the fab. A row whose step cannot be found is
// dropped with a console line naming the file, line, step, route and lot
// ("<file> line <n> column STEP : value <step>[ with SUB_STEP <sub-step>]
// names no step of route <route>, lot <lot> is left out of the run", the
// SUB_STEP part only for a sub-step other than the placeholder). Every
// column is mandatory ("<COLUMN> not found : error" ends the run).
class ModelData;

class SnapshotWipReader {
 public:
  static void Read(ModelData& model);
};
