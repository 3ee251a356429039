#pragma once
// The state codes of an equipment, shared by the manufacturing manager's
// state table, the equipment models and the factory state. The texts are the
// ones the statistics records and the agent see. Codes 2 to 7 are the downs;
// each records the down kind of the same name.
#include <string_view>

#include "model/DownKind.h"

enum EquipmentState : int {
  EQUIPMENT_IDLE = 0,
  EQUIPMENT_BUSY = 1,
  EQUIPMENT_SD = 2,
  EQUIPMENT_UD = 3,
  EQUIPMENT_ENG = 4,
  EQUIPMENT_NST = 5,
  EQUIPMENT_TG = 6,
  EQUIPMENT_CR = 7,
  EQUIPMENT_PENDING_DOWN = 8,
};

inline constexpr std::string_view kEquipmentStateNames[] = {
    "IDLE", "BUSY", "SD", "UD", "ENG", "NST", "TG", "CR", "PENDING_DOWN"};

// The text of a code; empty for a code outside 0 to 8.
inline std::string_view EquipmentStateName(int code) {
  return code >= EQUIPMENT_IDLE && code <= EQUIPMENT_PENDING_DOWN ? kEquipmentStateNames[code]
                                                                  : std::string_view();
}

inline bool IsDownState(int code) { return code >= EQUIPMENT_SD && code <= EQUIPMENT_CR; }

// The up flag that goes with a code: every code but the downs counts as up
// (PENDING_DOWN too: the equipment works until its lots are done).
inline bool IsUpState(int code) { return !IsDownState(code); }

// The down kind a down state records; -1 for a code that is no down. The
// state codes list the kinds in another order than the kind codes.
inline int DownKindOfState(int code) {
  switch (code) {
    case EQUIPMENT_SD: return DOWN_SD;
    case EQUIPMENT_UD: return DOWN_UD;
    case EQUIPMENT_ENG: return DOWN_ENG;
    case EQUIPMENT_NST: return DOWN_NST;
    case EQUIPMENT_TG: return DOWN_TG;
    case EQUIPMENT_CR: return DOWN_CR;
    default: return -1;
  }
}

// The down state a down of the kind puts its equipment or chamber in; a kind
// outside 0 to 5 counts as unscheduled.
inline int DownStateOfKind(int kind) {
  switch (kind) {
    case DOWN_SD: return EQUIPMENT_SD;
    case DOWN_ENG: return EQUIPMENT_ENG;
    case DOWN_NST: return EQUIPMENT_NST;
    case DOWN_TG: return EQUIPMENT_TG;
    case DOWN_CR: return EQUIPMENT_CR;
    default: return EQUIPMENT_UD;
  }
}
