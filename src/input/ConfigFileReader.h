#pragma once
// The model folder's configuration file "VORTELIX.cfg": which files make up
// each input table. It fills the store's table-file lists that every table
// reader takes its files from, and stops the load when one of the eight
// mandatory tables is not named.
//
// Line 1 is a header and is skipped. Every further line gives a table name
// (exact, case-sensitive) and a file path in its first two cells; further
// cells, unknown names and lines with fewer than two cells are ignored. A
// table named on several lines is read from all those files, in line order.
// Paths are used as written: a relative path is relative to the working
// directory, not to the model folder.
class ModelData;

class ConfigFileReader {
 public:
  static constexpr const char* kFileName = "VORTELIX.cfg";

  // Reads the configuration file of the model folder into the table-file
  // lists. The first mandatory table (in the order model_config, product,
  // wafer_start_schedule, equipmentgroup_info, equipment_info,
  // equipment_time, process_flow, wip) that no line names is reported as
  // "<table> not found : error" and ends the run; a missing configuration
  // file therefore reports model_config.
  static void Read(ModelData& model);
};
