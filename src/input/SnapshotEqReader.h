#pragma once
// The snapshot_eq table: the state of each equipment at a factory snapshot,
// read back so that a run starts from it. A row sets an existing equipment's
// initial setup (the setup SETUP names; none when the cell is empty or names
// no setup) and the time from which it is available (IDLE_START_TIME; the
// run's start when empty), replacing what the equipment table gave it. A
// later row for the same equipment overwrites both. Rows whose fab (empty:
// "FAB") or equipment is unknown are dropped silently; nothing is created.
// Every column is mandatory ("<COLUMN> not found : error" ends the run).
class ModelData;

class SnapshotEqReader {
 public:
  static void Read(ModelData& model);
};
