/*
 * Turns a configured path into a loaded library and its C++ static members into callable function
 * pointers. LoadConfigured takes the folder and path from the model and passes them to Load, which
 * opens a path once, has Bind fill the entry points and keeps the result in a process-wide map.
 * Policies are instead looked up by name on request through FindPolicy. The map has no lock, so
 * loading belongs to one thread. OpenCall and CloseCall bracket a call into the library.
 */
#include "equipment/DispatchPlugin.h"

#include <map>
#include <memory>

#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/Equipment.h"
#include "model/ModelData.h"

namespace {

// Itanium names of static members: _ZN <class> <member> E <parameters>.
constexpr const char* kHookClass = "18SimulatorEventHook";
constexpr const char* kPolicyClass = "14DispatchPolicy";
constexpr const char* kApi = "P17SimulatorModelAPI";
constexpr const char* kLot = "P3Lot";
constexpr const char* kEquipment = "P9Equipment";

// The member's length is counted here, while owner and params come already encoded:
// "14DispatchPolicy", "GetBatchId" and "P3LotP9Equipment" give
// "_ZN14DispatchPolicy10GetBatchIdEP3LotP9Equipment". A wrong length or parameter order names a
// different symbol, and the lookup misses.
std::string MemberSymbol(const char* owner, const std::string& member, const std::string& params) {
  return std::string("_ZN") + owner + std::to_string(member.size()) + member + "E" + params;
}

// Loaded libraries by resolved path, for the whole process; null for a path
// that could not be loaded, so that its reason is printed once.
std::map<std::string, std::unique_ptr<DispatchPlugin>>& Loaded() {
  // Allocated and never deleted, so no destructor at process exit closes a library whose function
  // pointers are still held.
  static auto* loaded = new std::map<std::string, std::unique_ptr<DispatchPlugin>>();
  return *loaded;
}

}  // namespace

const char* const DispatchPlugin::kToEquipmentGroupSymbol =
    "_ZN18SimulatorEventHook23HookLotToEquipmentGroupEP17SimulatorModelAPIP3Lot";
const char* const DispatchPlugin::kCompleteSimulationSymbol =
    "_ZN18SimulatorEventHook22HookCompleteSimulationEP17SimulatorModelAPI";
const char* const DispatchPlugin::kGetBatchIdSymbol = "_ZN14DispatchPolicy10GetBatchIdEP3LotP9Equipment";
const char* const DispatchPlugin::kClearValueSymbol = "_ZN14DispatchPolicy10ClearValueEP3Lot";
const char* const DispatchPlugin::kClearBatchValueSymbol =
    "_ZN14DispatchPolicy15ClearBatchValueEP3Lot";

std::string DispatchPlugin::LotHookSymbol(const std::string& hook) {
  return MemberSymbol(kHookClass, hook, std::string(kApi) + kLot + kEquipment);
}

std::string DispatchPlugin::PolicySymbol(const std::string& policy) {
  return MemberSymbol(kPolicyClass, policy, std::string(kApi) + kEquipment);
}

const DispatchPlugin* DispatchPlugin::Load(const std::string& model_folder,
                                           const std::string& configured) {
  if (configured.empty()) return nullptr;
  const std::string path = platform::resolvePluginPath(model_folder, configured);
  auto& loaded = Loaded();
  // Tests for the entry, not for a non-null plug-in: a path that failed before returns null here
  // without being opened again.
  if (auto it = loaded.find(path); it != loaded.end()) return it->second.get();
  std::unique_ptr<DispatchPlugin> plugin(new DispatchPlugin());
  std::string error;
  if (!plugin->library_.Open(path, &error)) {
    // The callers' messages name only the entry point they were after.
    consolePrintf("Cannot load dispatch library \"%s\": %s\n", path.c_str(), error.c_str());
    plugin.reset();
    loaded[path] = nullptr;
    return nullptr;
  }
  // Bound before it enters the map, so every plug-in handed out already has its entry points
  // looked up.
  plugin->Bind();
  // The map keeps ownership; callers get a plain pointer they must not delete.
  return (loaded[path] = std::move(plugin)).get();
}

const DispatchPlugin* DispatchPlugin::LoadConfigured() {
  const ModelData& model = *ModelData::GetInstance();
  if (!model.HasDispatchPlugin()) return nullptr;
  return Load(model.GetModelFolder(), model.GetDispatchDll());
}

DispatchPlugin::Policy DispatchPlugin::FindPolicy(const std::string& name) const {
  // The symbol encodes the parameter types but not the return type, so the Policy alias must match
  // the library's function by hand.
  return reinterpret_cast<Policy>(library_.Find(PolicySymbol(name).c_str()));
}

void DispatchPlugin::Bind() {
  const auto lot_hook = [this](const char* name) {
    return reinterpret_cast<LotHook>(library_.Find(LotHookSymbol(name).c_str()));
  };
  EntryPoints& e = entry_points_;
  e.complete_process = lot_hook("HookLotCompleteProcess");
  e.start_process = lot_hook("HookLotStartProcess");
  e.complete_interval = lot_hook("HookLotCompleteInterval");
  e.complete_unload = lot_hook("HookLotCompleteUnload");
  e.start_time_window = lot_hook("HookLotStartTimeWindow");
  e.end_time_window = lot_hook("HookLotEndTimeWindow");
  e.complete_schedule = lot_hook("HookLotComleteSchedule");
  e.to_equipment_group = reinterpret_cast<GroupHook>(library_.Find(kToEquipmentGroupSymbol));
  e.complete_simulation =
      reinterpret_cast<SimulationHook>(library_.Find(kCompleteSimulationSymbol));
  e.get_batch_id = reinterpret_cast<BatchIdFunction>(library_.Find(kGetBatchIdSymbol));
  e.clear_value = reinterpret_cast<LotFunction>(library_.Find(kClearValueSymbol));
  e.clear_batch_value = reinterpret_cast<LotFunction>(library_.Find(kClearBatchValueSymbol));
}

void DispatchPlugin::OpenCall(FactoryState& factory) { factory.OpenPluginCall(); }

void DispatchPlugin::CloseCall(FactoryState& factory, int64_t time) {
  // The queues are taken back by this very condition, so it has to run after each plug-in call,
  // even when nothing changed.
  if (const Equipment* changed = factory.TakeBackHandedQueues()) {
    failureStop(formatText("%lld : %s dispatch policy changed the lots of its queue\n",
                           static_cast<long long>(time), changed->GetName().c_str()));
  }
}
