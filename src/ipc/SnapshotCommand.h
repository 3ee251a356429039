#pragma once
// The snapshot of the running factory that take_snapshot (and a branch
// snapshot of the run) writes: four files in a folder that a later run's
// configuration file can name, so that the run starts from this instant.
#include <string>
#include <vector>

class FactoryState;

// Writes, in this order, "snapshot_wip.csv", "down_unschedule.csv",
// "down_schedule.csv" and "snapshot_eq.csv" into the folder (made when
// missing; its parent must exist) at the factory's clock. A file that cannot
// be written does not stop the others. Returns the paths of the files not
// written, in that order; empty when all were. Changes no factory state.
std::vector<std::string> WriteFactorySnapshot(const FactoryState& factory,
                                              const std::string& folder);
