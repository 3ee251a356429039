#pragma once
// The equipment_info table: one Equipment per EQPT_ID; a repeated EQPT_ID
// (in any file) is skipped silently and the first definition stays. A row
// finds or creates its fab (empty: "FAB") before anything else, so a skipped
// row still creates its fab.
//
// EQPT_TYPE gives the equipment type (the process-time rule) and the
// processor type (the equipment model to build):
//
//   EQPT_TYPE        equipment type  processor type
//   2                2               1
//   3                3               0
//   4                4               0
//   5                5               2
//   anything else    1               1
//
// A MAX_BATCH_SIZE above 1 makes the processor type 3 whatever EQPT_TYPE
// says. Cluster types 4 and 5 are set later, by the chamber table.
//
// The batch columns fill the batch parameters of the default batch setup
// "*". Load and unload times are minutes; their _DIST columns pick the
// distribution ("0" constant, "1" uniform, "2" exponential, else a named
// distribution, which is written in minutes and rescaled to seconds once).
// A missing mandatory column prints "<path> : <COLUMN> not found : error"
// and ends the run; a missing optional one adds "<COLUMN> not found :
// warning" to the table's warning file.
class ModelData;

class EquipmentInfoReader {
 public:
  static void Read(ModelData& model);
};
