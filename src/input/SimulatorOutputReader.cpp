/*
 * Sets the output switches in two passes: the rows set the switches they name, then a loop gives
 * the rest their defaults. The named array links the two, so a switch turned off explicitly is not
 * turned on again by its default.
 */
#include "input/SimulatorOutputReader.h"

#include <memory>
#include <string>
#include <vector>

#include "input/TableReader.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"

namespace {

// Indexed by OutputSwitch.
const char* const kSwitchNames[OUTPUT_SWITCH_COUNT] = {
    "STAT_LOTEVENT",     "STAT_LOT",          "STAT_FAB",
    "STAT_EQPTGROUP",    "STAT_EQPT",         "STAT_PRODUCT",
    "STAT_ROUTE",        "STAT_RECIPE",       "STAT_RECIPEEQPT",
    "STAT_RECIPEEQPTGROUP", "STAT_VARIABLE_1", "STAT_VARIABLE_2",
    "STAT_VARIABLE_3",   "STAT_OPTGROUP",     "STAT_WIP",
    "STAT_TIMEWINDOW",   "STAT_WORKCENTER",   "STAT_EQPT_TRACE",
    "STAT_LOTTYPE",      "STAT_PRODUCT_LOTTYPE", "STAT_ROLLING",
    "DISPATCH_TRACE",    "TRACE_TIME_MEMORY", "WARNING_FILE",
    "TRACE_PROCESS_FLOW", "STAT_SIMULATOR",
};

// Relies on the OutputSwitch values of this range being contiguous.
bool IsOnByDefault(int number) {
  return number >= SWITCH_STAT_LOT && number <= SWITCH_STAT_PRODUCT;
}

// The match is exact, case included; -1 tells the caller to ignore the line.
int SwitchOfName(const std::string& name) {
  for (int number = 0; number < OUTPUT_SWITCH_COUNT; ++number) {
    if (name == kSwitchNames[number]) return number;
  }
  return -1;
}

}  // namespace

const char* SimulatorOutputReader::GetSwitchName(int number) {
  return number >= 0 && number < OUTPUT_SWITCH_COUNT ? kSwitchNames[number] : "";
}

void SimulatorOutputReader::Read(ModelData& model) {
  // Done before any row is read, since the row function writes straight into this object through
  // the reference below.
  model.SetOutputSwitches(std::make_unique<OutputSwitches>());
  OutputSwitches& switches = *model.GetOutputSwitches();

  bool named[OUTPUT_SWITCH_COUNT] = {};
  TableReader reader(model, TABLE_SIMULATOR_OUTPUT);
  reader.FirstFileOnly().SkipHeader().Read([&](const TableRow& row) {
    // The cell count is tested first, so a line without a value is ignored and its switch still
    // gets the default.
    const int number = row.CellCount() < 2 ? -1 : SwitchOfName(row.Cell(0));
    if (number < 0) return;
    // The last cell decides: a line "STAT_LOT,1,0" leaves the switch off.
    for (int cell = 1; cell < row.CellCount(); ++cell) {
      if (row.Cell(cell) == "1") {
        switches.SetOn(number);
      } else {
        switches.SetOff(number);
      }
    }
    named[number] = true;
  });

  // Runs after the read whatever it found, so without the table this loop alone sets all switches.
  for (int number = 0; number < OUTPUT_SWITCH_COUNT; ++number) {
    if (named[number]) continue;
    if (IsOnByDefault(number)) {
      switches.SetOn(number);
    } else {
      switches.SetOff(number);
    }
  }
}
