#pragma once
// The equipment_chamber_operating_mode table: the operating modes of cluster
// tools (processor types 4 and 5). A row gives, for the recipe named by
// OPERATING_MODE, the chambers that take part (CHAMBER_KEY: exactly 18
// characters, character p for chamber position p, '1' taking part, any
// other character not) and the mode's throughput factor (THP_FACTOR, in
// percent, kept as a fraction: 85 is 0.85).
//
// An unknown equipment or recipe drops the row; a row for a tool that is not
// a cluster tool, or with a key of another length, is passed over. Neither
// leaves a message. Factor and chambers are stored unchecked, and the same
// mode may be given twice. After every file each tool that got modes in it
// rebuilds its lookup of the best mode per set of available chambers, over
// all its modes.
class ModelData;

class ChamberOperatingModeReader {
 public:
  static void Read(ModelData& model);
};
