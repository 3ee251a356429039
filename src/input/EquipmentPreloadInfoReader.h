#pragma once
// The equipment_preload_info table: for a tool that preloads (PRELOAD_TYPE
// not 0 in equipment_info), the preload time (PRELOAD_MIN, cut toward zero
// to whole seconds) of the lot sizes MIN_LOT_SIZE to MAX_LOT_SIZE; see
// Equipment::AddPreload for how consecutive rows fill the tool's table.
//
// Dropped silently: a row with an empty or unknown FAB, an unknown EQPT_ID,
// a tool without preload type, and (storing nothing) a row with either size
// cell empty. A row that gets past these with MIN_LOT_SIZE outside 0 to
// kMaxLotSize or MAX_LOT_SIZE above it ends the run as a data error naming
// the cell: the table is sized by lot size, and no batch holds that many
// lots or wafers. A MAX below MIN (or below 0) is no error: it fills no size.
class ModelData;

class EquipmentPreloadInfoReader {
 public:
  // The largest MAX_LOT_SIZE accepted.
  static constexpr int kMaxLotSize = 10000;

  static void Read(ModelData& model);
};
