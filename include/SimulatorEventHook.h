#pragma once
// The event hooks a dispatch plug-in may define. The simulator looks each
// one up by its mangled name when it loads the plug-in and calls only those
// the library exports; a plug-in defines the ones it wants and leaves out
// the rest.
//
// The class, its members and the parameter types stay as they are, in the
// global namespace: their mangled names are the interface.
class SimulatorModelAPI;
class Lot;
class Equipment;

class SimulatorEventHook {
 public:
  // (API, lot, the equipment record of the machine that calls).
  static void HookLotStartProcess(SimulatorModelAPI* api, Lot* lot, Equipment* equipment);
  static void HookLotCompleteProcess(SimulatorModelAPI* api, Lot* lot, Equipment* equipment);
  static void HookLotCompleteInterval(SimulatorModelAPI* api, Lot* lot, Equipment* equipment);
  static void HookLotCompleteUnload(SimulatorModelAPI* api, Lot* lot, Equipment* equipment);
  static void HookLotStartTimeWindow(SimulatorModelAPI* api, Lot* lot, Equipment* equipment);
  static void HookLotEndTimeWindow(SimulatorModelAPI* api, Lot* lot, Equipment* equipment);
  // A lot was chosen for dispatch. The name is spelled as the simulator
  // looks it up.
  static void HookLotComleteSchedule(SimulatorModelAPI* api, Lot* lot, Equipment* equipment);
  // A lot arrived at its equipment group.
  static void HookLotToEquipmentGroup(SimulatorModelAPI* api, Lot* lot);
  // The run loop has ended.
  static void HookCompleteSimulation(SimulatorModelAPI* api);
};
