#pragma once
// The batch_info table: an equipment's batch sizes and maximum waits for one
// batch setup. The batch setup must exist already (the process flow creates
// them); a row naming an unknown equipment or batch setup is skipped
// silently. A row replaces the values the equipment had for that batch setup,
// including those equipment_info gave the default setup "*"; unlike there,
// empty cells read as 0. The waits are minutes, cut to whole seconds.
class ModelData;

class BatchInfoReader {
 public:
  static void Read(ModelData& model);
};
