#pragma once
// The equipment_preload_info table: for a tool that preloads (PRELOAD_TYPE
// not 0 in equipment_info), the preload time (PRELOAD_MIN, cut toward zero
// to whole seconds) of the lot sizes MIN_LOT_SIZE to MAX_LOT_SIZE; see
// Equipment::AddPreload for how consecutive rows fill the tool's table.
//
// Dropped silently: a row with an empty or unknown FAB, an unknown EQPT_ID,
// a tool without preload type, and (storing nothing) a row with either size
// cell empty. The table is indexed by lot size, and no batch holds more than
// kMaxLotSize lots or wafers: sizes beyond that bound are cut to it, so the
// sizes a batch can have get what the row gives them. A MAX below MIN (or
// below 0) is no error: it fills no size.
class ModelData;

class EquipmentPreloadInfoReader {
 public:
  // The largest lot size the table holds.
  static constexpr int kMaxLotSize = 10000;

  static void Read(ModelData& model);
};
