#pragma once
// The dispatch plug-in library as the simulator binds it: one loaded library
// per configured path, for the whole process, with its entry points looked
// up once under their mangled names (the classes of include/
// SimulatorEventHook.h and include/DispatchPolicy.h). Every caller that needs
// an entry point comes here, so the names live in this one place.
//
// A library is never unloaded: the machines, the groups and the entry
// routine keep its function pointers until the process ends. An entry point
// the library does not export stays null, and its callers skip the call.
// Only the simulation thread loads libraries.
#include <cstdint>
#include <string>

#include "platform/DynamicLibrary.h"

class SimulatorModelAPI;
class Lot;
class Equipment;
class FactoryState;

class DispatchPlugin {
 public:
  using LotHook = void (*)(SimulatorModelAPI*, Lot*, Equipment*);
  using GroupHook = void (*)(SimulatorModelAPI*, Lot*);
  using SimulationHook = void (*)(SimulatorModelAPI*);
  using BatchIdFunction = int (*)(Lot*, Equipment*);
  using LotFunction = void (*)(Lot*);
  using Policy = void (*)(SimulatorModelAPI*, Equipment*);

  struct EntryPoints {
    LotHook complete_process = nullptr;
    LotHook start_process = nullptr;
    LotHook complete_interval = nullptr;
    LotHook complete_unload = nullptr;
    LotHook start_time_window = nullptr;
    LotHook end_time_window = nullptr;
    LotHook complete_schedule = nullptr;
    GroupHook to_equipment_group = nullptr;
    SimulationHook complete_simulation = nullptr;
    BatchIdFunction get_batch_id = nullptr;
    LotFunction clear_value = nullptr;
    LotFunction clear_batch_value = nullptr;
  };

  DispatchPlugin(const DispatchPlugin&) = delete;
  DispatchPlugin& operator=(const DispatchPlugin&) = delete;

  // The library of a configured DISPATCH_DLL value: an absolute path as it
  // stands, a relative one inside the model folder, never a name searched on
  // the system's library path. Loaded on the first call for a path and kept;
  // null when the file cannot be loaded (a later call tries again).
  static const DispatchPlugin* Load(const std::string& model_folder, const std::string& configured);
  // The configured library of the process-wide model store; null without a
  // configured path or when it cannot be loaded.
  static const DispatchPlugin* LoadConfigured();

  const EntryPoints& GetEntryPoints() const { return entry_points_; }
  // The dispatch policy of that name (DispatchPolicy::<name>); null when the
  // library does not export it.
  Policy FindPolicy(const std::string& name) const;

  // Around a call into the plug-in (a policy or a lot hook): the plug-in
  // may reorder any queue it asks for during the call. OpenCall forgets
  // what an earlier call left noted; CloseCall takes back every queue
  // handed out since and stops the run ("<time> : <equipment> dispatch
  // policy changed the lots of its queue", the equipment whose queue it
  // was) when one lost, gained or doubled a lot.
  static void OpenCall(FactoryState& factory);
  static void CloseCall(FactoryState& factory, int64_t time);

  // The mangled names: a hook of SimulatorEventHook taking (API, lot,
  // equipment), a policy of DispatchPolicy taking (API, equipment).
  static std::string LotHookSymbol(const std::string& hook);
  static std::string PolicySymbol(const std::string& policy);
  static const char* const kToEquipmentGroupSymbol;
  static const char* const kCompleteSimulationSymbol;
  static const char* const kGetBatchIdSymbol;
  static const char* const kClearValueSymbol;
  static const char* const kClearBatchValueSymbol;

 private:
  DispatchPlugin() = default;
  void Bind();

  platform::DynamicLibrary library_;
  EntryPoints entry_points_;
};
