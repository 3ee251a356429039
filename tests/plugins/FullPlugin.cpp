// A dispatch plug-in that defines every entry point, compiled against the
// public headers: each call is logged with the lot and equipment it was
// given, so a test can check that every name binds and what arrives.
#include <string>

#include "DispatchPolicy.h"
#include "Equipment.h"
#include "Lot.h"
#include "RecordingPlugin.h"
#include "SimulatorEventHook.h"
#include "SimulatorModelAPI.h"

namespace {

// Joins three fields with colons: "api" only if the pointer is the one GetInstance returns,
// otherwise "no-api", then the lot id and the equipment name, each "-" when null. Lot 12 without
// equipment gives "api:12:-".
std::string Describe(SimulatorModelAPI* api, Lot* lot, Equipment* equipment) {
  std::string text = api != nullptr && api == SimulatorModelAPI::GetInstance() ? "api" : "no-api";
  text += ":" + (lot != nullptr ? std::to_string(lot->GetId()) : std::string("-"));
  text += ":" + (equipment != nullptr ? equipment->GetName() : std::string("-"));
  return text;
}

}  // namespace

// Stringizing the parameter keeps the logged name identical to the method defined, so each name
// must be a member SimulatorEventHook declares with this signature.
#define ZM_LOT_HOOK(name)                                                              \
  void SimulatorEventHook::name(SimulatorModelAPI* api, Lot* lot, Equipment* equipment) { \
    LogCall(#name ":" + Describe(api, lot, equipment));                                \
  }
ZM_LOT_HOOK(HookLotStartProcess)
ZM_LOT_HOOK(HookLotCompleteProcess)
ZM_LOT_HOOK(HookLotCompleteInterval)
ZM_LOT_HOOK(HookLotCompleteUnload)
ZM_LOT_HOOK(HookLotStartTimeWindow)
ZM_LOT_HOOK(HookLotEndTimeWindow)
ZM_LOT_HOOK(HookLotComleteSchedule)
#undef ZM_LOT_HOOK

void SimulatorEventHook::HookLotToEquipmentGroup(SimulatorModelAPI* api, Lot* lot) {
  LogCall("HookLotToEquipmentGroup:" + Describe(api, lot, nullptr));
}
void SimulatorEventHook::HookCompleteSimulation(SimulatorModelAPI* api) {
  LogCall("HookCompleteSimulation:" + Describe(api, nullptr, nullptr));
}
// A policy is handed no lot, so the middle field is always "-".
void DispatchPolicy::Start(SimulatorModelAPI* api, Equipment* equipment) {
  LogCall("Start:" + Describe(api, nullptr, equipment));
}
void DispatchPolicy::FIFODispatch(SimulatorModelAPI* api, Equipment* equipment) {
  LogCall("FIFODispatch:" + Describe(api, nullptr, equipment));
}
// No api is passed in here, so the logged text always starts with "GetBatchId:no-api", which does
// not signal a failed call.
int DispatchPolicy::GetBatchId(Lot* lot, Equipment* equipment) {
  LogCall("GetBatchId:" + Describe(nullptr, lot, equipment));
  // The same id for every lot and equipment, null included.
  return 7;
}
// Lot 12 is logged as "ClearValue:no-api:12:-".
void DispatchPolicy::ClearValue(Lot* lot) { LogCall("ClearValue:" + Describe(nullptr, lot, nullptr)); }
void DispatchPolicy::ClearBatchValue(Lot* lot) {
  LogCall("ClearBatchValue:" + Describe(nullptr, lot, nullptr));
}
