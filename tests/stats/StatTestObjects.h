// The small fab that the statistics manager's tests name in their records:
// one fab, product, lot type, equipment in one group, time window and
// kanban, under fixed ids.
#pragma once

#include <cstdint>
#include <vector>

#include "stats/StatManager.h"
#include "stats/StatNameKind.h"
#include "stats/StatRecord.h"

namespace stat_test_objects {

constexpr int64_t kStart = 1704067200;  // 2024-01-01 00:00:00 UTC
constexpr int32_t kLot = 12;
constexpr int32_t kFab = 0;
constexpr int32_t kProduct = 1;
constexpr int32_t kLotType = 2;
constexpr int32_t kOperatorGroup = 3;
constexpr int32_t kWindow = 5;
constexpr int32_t kKanban = 6;
constexpr int32_t kEqpt = 7;
constexpr int32_t kGroup = 8;
constexpr int32_t kWorkCenter = 9;
constexpr int32_t kWafers = 25;

// Names the objects and registers the fab, lot type, group, equipment (with
// the given chambers) and time window, as a run does before its first record.
inline void NameAndRegister(StatManager& stats, const std::vector<int32_t>& chambers = {}) {
  stats.SetName(STAT_NAME_FAB, kFab, "FAB1");
  stats.SetName(STAT_NAME_PRODUCT, kProduct, "P1");
  stats.SetName(STAT_NAME_LOT_TYPE, kLotType, "Production");
  stats.SetName(STAT_NAME_EQUIPMENT, kEqpt, "EQ7");
  stats.SetName(STAT_NAME_KANBAN, kKanban, "KB6");
  stats.RegisterFab(kFab, "FAB1");
  stats.RegisterLotType(kLotType, "Production");
  stats.RegisterEqptGroup(kGroup, "EG8", "FAB1");
  stats.RegisterEquipment(kEqpt, kFab, chambers);
  stats.RegisterTimeWindow(kWindow, "TW5", "R1", "S1", "", "S3", "", 3600);
}

// A record of lot kLot at the equipment and its group, naming the fab,
// product and lot type; each test adds what its records carry besides.
inline StatRecord RecordOfLot(StatEventType type, int64_t time) {
  StatRecord r;
  r.type_ = type;
  r.time_ = time;
  r.lot_id_ = kLot;
  r.fab_id_ = kFab;
  r.product_id_ = kProduct;
  r.lot_type_id_ = kLotType;
  r.eqpt_id_ = kEqpt;
  r.eqpt_group_id_ = kGroup;
  return r;
}

}  // namespace stat_test_objects
