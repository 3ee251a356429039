#pragma once
// The lot and equipment files of a factory snapshot, in the layouts of the
// tables snapshot_wip and snapshot_eq, so that a run started from the
// snapshot has every lot where it was and every tool in its setup.
//
// snapshot_wip.csv: one row per lot, lot ids ascending and the lots of one
// id in list order. A factory without lots writes the header alone, so that
// an older file in the folder never outlives the snapshot. The step is written as the three process_flow
// names that define it; the placeholder "DEFAULT_NO_VALUE" (of the step
// names and the lot type) as an empty cell, which the reader takes back as
// the placeholder. A row without route has empty FAB and ROUTE cells.
//
// snapshot_eq.csv: one row per equipment, in the list's order: an empty SETUP
// when the tool has none, an empty IDLE_START_TIME when its idle start was
// never recorded (0), which the reader takes as the run's start.
//
// Both return false when the folder or the file cannot be made or written
// (snapshot_eq with nothing to write is no failure: it writes no file).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/SnapshotLot.h"

class Equipment;
class Setup;
class Step;

// Lot id -> its rows (several lots may share a name).
using SnapshotLotMap = std::map<std::string, std::vector<SnapshotLot>>;

// One equipment's row of snapshot_eq.
struct SnapshotEqEntry {
  std::string fab;
  const Equipment* equipment = nullptr;  // null: an empty EQPT_ID
  const Setup* setup = nullptr;          // null: no setup
  int64_t idle_start = 0;                // 0: never recorded
};

bool WriteWipSnapshot(const std::string& folder, const SnapshotLotMap& lots);
bool WriteEqSnapshot(const std::string& folder, const std::vector<SnapshotEqEntry>& rows);

// The process_flow names that define a step: STEP, SUB_STEP and
// ALTERNATIVE_NO. A lot stands at an alternative step (a row's own step),
// under its route step (SUB_STEP) under its head step (STEP); a route step
// has no ALTERNATIVE_NO. Names of missing levels are empty.
struct FlowStepCells {
  std::string step;
  std::string sub_step;
  std::string alternative_no;
};
FlowStepCells FlowStepCellsOf(const Step* step);
