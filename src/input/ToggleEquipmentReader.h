#pragma once
// The toggle_equipment table: the toggles a tool can make between recipe
// groups, with the down a toggle takes (TOGGLE_TIME_MIN) and the time before
// the tool may toggle again (TIME_SPAN_HR), both cut toward zero to whole
// seconds; a row whose INIT is exactly "1" starts the tool in the 'from'
// group (the last such row of a tool wins).
//
// Rows naming a tool (by EQPT_ID alone) or recipe group that does not exist
// are dropped silently. A negative duration counts as 0: a toggle down of
// negative length does not exist, and a negative span only puts the next
// allowed toggle in the past, as 0 does. A later row of the same pair
// replaces both times.
class ModelData;

class ToggleEquipmentReader {
 public:
  static void Read(ModelData& model);
};
