#pragma once
// The kinds of the (kind, id) -> name registries of the trace manager and the
// statistics manager. Kinds keep their ids apart: a kanban and a litho cluster
// with the same id have a name each.
#include <cstdint>

enum StatNameKind : int32_t {
  STAT_NAME_FAB = 0,
  STAT_NAME_PRODUCT = 1,
  STAT_NAME_ROUTE = 2,
  STAT_NAME_STEP = 3,
  STAT_NAME_LOT = 4,  // by the lot's number in the lot-name dictionary
  STAT_NAME_EQPT_GROUP = 5,
  STAT_NAME_EQUIPMENT = 6,
  STAT_NAME_RECIPE = 7,
  STAT_NAME_SETUP = 8,
  STAT_NAME_BATCH_SETUP = 9,
  STAT_NAME_RETICLE = 10,
  STAT_NAME_SHIFT = 11,
  STAT_NAME_OPERATOR_GROUP = 12,
  STAT_NAME_TIME_WINDOW = 13,
  STAT_NAME_CHAMBER = 14,
  STAT_NAME_STAT_VARIABLE_VALUE = 15,
  STAT_NAME_LOT_TYPE = 16,  // by the type's number in the lot-type dictionary
  STAT_NAME_EQPT_COUNTER = 17,
  STAT_NAME_KANBAN = 18,
  STAT_NAME_LITHO_CLUSTER = 19,
  STAT_NAME_BRANCH_OPTION = 20,
  STAT_NAME_STAGE = 21,  // nobody registers stages: they print as empty cells
  STAT_NAME_PRODUCT_CHAIN = 22,
  STAT_NAME_ALT_OPTION = 23,
  STAT_NAME_WORK_CENTER = 24,
  STAT_NAME_PRODUCT_GROUP = 25,
  STAT_NAME_DOWN_KIND = 26,  // 0 "SD" .. 5 "CR"
};

constexpr int STAT_NAME_KIND_COUNT = 27;
