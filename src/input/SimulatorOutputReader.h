#pragma once
// The simulator_output table: which statistics, traces and diagnostic files
// are written. Key and value lines after a header; only the first configured
// file is read. A value sets its switch on when it is exactly "1" and off
// for anything else; further cells on a line set the same switch again.
//
// A switch that no line names takes its default, STAT_LOT to STAT_PRODUCT
// (1 to 5) on and all others off; so does every switch of a model without
// the table. A line that ends right after its comma has no value and names
// no switch.
class ModelData;

class SimulatorOutputReader {
 public:
  // Creates the store's OutputSwitches, whether or not the table is
  // configured, and sets every switch.
  static void Read(ModelData& model);

  // The key name of a switch (0 to 25); empty outside that range.
  static const char* GetSwitchName(int number);
};
