#pragma once
// The dispatch policies and per-lot value functions a dispatch plug-in may
// define, looked up by their mangled names like the hooks of
// SimulatorEventHook.h.
//
// A policy is handed the equipment whose queue is about to be walked and is
// expected to leave that queue in the factory state in the order the
// equipment should consider its lots. The simulator binds "Start" for
// equipment that has dispatch rules and "FIFODispatch" for the others; a
// configured plug-in without the policy an equipment needs ends the run.
//
// Pointers: a queue pointer (SimulatorModelAPI::GetEquipmentQueue) may be
// used and changed only during the call that asked for it; a Lot* only
// until the lot leaves the factory (see Lot.h).
//
// The class, its members and the parameter types stay as they are, in the
// global namespace: their mangled names are the interface.
class SimulatorModelAPI;
class Lot;
class Equipment;

class DispatchPolicy {
 public:
  static void Start(SimulatorModelAPI* api, Equipment* equipment);
  static void FIFODispatch(SimulatorModelAPI* api, Equipment* equipment);
  // Bound with the hooks; the simulator does not call it.
  static int GetBatchId(Lot* lot, Equipment* equipment);
  // A lot that was never split leaves the factory; the pointer is valid
  // until this returns. A split or merged lot leaves without this call.
  static void ClearValue(Lot* lot);
  // A lot arrives at its equipment group.
  static void ClearBatchValue(Lot* lot);
};
