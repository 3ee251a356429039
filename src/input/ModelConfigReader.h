#pragma once
// The model_config table: the run's settings as key and value lines. Only
// the first configured file is read; its first line is a header and is
// skipped. Every further line applies its value cells (cell 2 onwards) to
// the key in cell 1, in order, so the last one wins; a line that ends right
// after the key's comma has no value and does not count as giving the key.
//
// After the table, the mandatory keys are checked in key order: a missing
// one prints "ERROR :<KEY> not found." and ends the run; a missing
// START_PRINT_TRACE or END_PRINT_TRACE prints "Warning :<KEY> not found."
// and that trace bound becomes the start time. A REPORT_INTERVAL_HOUR of 0
// or less, and a pipe name outside [A-Za-z0-9._-]{1,100}, end the run too:
// the report periods and the pipe sockets are built from them.
#include <string>

class ModelData;

class ModelConfigReader {
 public:
  // Creates the store's ModelConfig (before the file is opened, so it exists
  // even when the table has no rows) and fills it.
  static void Read(ModelData& model);

  // Whether a pipe name can name a socket in the pipe folder.
  static bool IsValidPipeName(const std::string& name);
};
