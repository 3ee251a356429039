// The dispatch plug-in binding: every entry point under its mangled name,
// calls only to the entry points a library exports, the dispatch policy a
// machine needs, and where a configured path is looked for.
#include "equipment/DispatchPlugin.h"

#include <filesystem>
#include <string>

#include "MachineTestSupport.h"
#include "SimulatorModelAPI.h"
#include "platform/DynamicLibrary.h"

namespace dispatch_plugin_test {

namespace {

const std::string kPluginDir = ZELMORIA_TEST_PLUGIN_DIR;
const std::string kFullPlugin = kPluginDir + "/libzm_test_full_plugin.so";
const std::string kStartOnlyPlugin = kPluginDir + "/libzm_test_start_only.so";

// The call log of a test plug-in, read through a second handle on the same
// file (the loader shares one copy of a library per file).
class CallLog {
 public:
  explicit CallLog(const std::string& path) {
    EXPECT_TRUE(library_.Open(path)) << path;
    read_ = reinterpret_cast<const char* (*)()>(library_.Find("zm_test_call_log"));
    clear_ = reinterpret_cast<void (*)()>(library_.Find("zm_test_clear_call_log"));
    if (clear_) clear_();
  }
  std::string Text() const { return read_ ? read_() : "<no log>"; }

 private:
  platform::DynamicLibrary library_;
  const char* (*read_)() = nullptr;
  void (*clear_)() = nullptr;
};

class DispatchPluginTest : public MachineTest {
 protected:
  // Every entry a machine can call, in a fixed order.
  static void CallEverything(Machine& machine, Lot* lot) {
    machine.HookLotStartProcess(lot);
    machine.HookLotCompleteProcess(lot);
    machine.HookLotCompleteInterval(lot);
    machine.HookLotCompleteUnload(lot);
    machine.HookLotStartTimeWindow(lot);
    machine.HookLotEndTimeWindow(lot);
    machine.HookLotCompleteSchedule(lot);
    machine.ClearLotValue(lot);
    machine.CallDispatchPolicy();
  }
};

TEST_F(DispatchPluginTest, MangledNamesFollowTheHookAndPolicyNames) {
  EXPECT_EQ(DispatchPlugin::LotHookSymbol("HookLotStartProcess"),
            "_ZN18SimulatorEventHook19HookLotStartProcessEP17SimulatorModelAPIP3LotP9Equipment");
  EXPECT_EQ(DispatchPlugin::PolicySymbol("FIFODispatch"),
            "_ZN14DispatchPolicy12FIFODispatchEP17SimulatorModelAPIP9Equipment");
}

TEST_F(DispatchPluginTest, EveryEntryPointBindsAndReceivesTheRunsObjects) {
  const DispatchPlugin* plugin = DispatchPlugin::Load("", kFullPlugin);
  ASSERT_NE(plugin, nullptr);
  const DispatchPlugin::EntryPoints& e = plugin->GetEntryPoints();
  for (const void* entry :
       {reinterpret_cast<const void*>(e.complete_process), reinterpret_cast<const void*>(e.start_process),
        reinterpret_cast<const void*>(e.complete_interval), reinterpret_cast<const void*>(e.complete_unload),
        reinterpret_cast<const void*>(e.start_time_window), reinterpret_cast<const void*>(e.end_time_window),
        reinterpret_cast<const void*>(e.complete_schedule), reinterpret_cast<const void*>(e.to_equipment_group),
        reinterpret_cast<const void*>(e.complete_simulation), reinterpret_cast<const void*>(e.get_batch_id),
        reinterpret_cast<const void*>(e.clear_value), reinterpret_cast<const void*>(e.clear_batch_value)}) {
    EXPECT_NE(entry, nullptr);
  }
  EXPECT_NE(plugin->FindPolicy("Start"), nullptr);
  EXPECT_EQ(plugin->FindPolicy("NoSuchPolicy"), nullptr);
  // One library per path for the whole process.
  EXPECT_EQ(DispatchPlugin::Load("", kFullPlugin), plugin);

  SetConfig(kFullPlugin);
  Build();
  Machine& machine = BuiltMachine();
  EXPECT_EQ(machine.GetPolicyName(), "FIFODispatch");
  EXPECT_TRUE(machine.HasBatchIdFunction());
  EXPECT_NE(manager_->GetClearBatchValue(), nullptr);
  Lot* lot = NewLot("L1", step1_);
  const std::string id = std::to_string(lot->GetId());
  CallLog log(kFullPlugin);
  CallEverything(machine, lot);
  EXPECT_EQ(log.Text(), "HookLotStartProcess:api:" + id + ":E1\n" +
                            "HookLotCompleteProcess:api:" + id + ":E1\n" +
                            "HookLotCompleteInterval:api:" + id + ":E1\n" +
                            "HookLotCompleteUnload:api:" + id + ":E1\n" +
                            "HookLotStartTimeWindow:api:" + id + ":E1\n" +
                            "HookLotEndTimeWindow:api:" + id + ":E1\n" +
                            "HookLotComleteSchedule:api:" + id + ":E1\n" +
                            "ClearValue:no-api:" + id + ":-\n" + "FIFODispatch:api:-:E1\n");
}

TEST_F(DispatchPluginTest, OnlyTheExportedEntryPointsAreCalled) {
  // Dispatch rules make the machine bind "Start".
  equipment_->AddDispatchRule("RankCR", 1);
  SetConfig(kStartOnlyPlugin);
  Build();
  Machine& machine = BuiltMachine();
  EXPECT_EQ(machine.GetPolicyName(), "Start");
  EXPECT_EQ(machine.GetPluginPath(), kStartOnlyPlugin);
  EXPECT_FALSE(machine.HasBatchIdFunction());
  EXPECT_EQ(manager_->GetClearValue(), nullptr);

  CallLog log(kStartOnlyPlugin);
  CallEverything(machine, NewLot("L1", step1_));
  EXPECT_EQ(log.Text(), "HookLotStartProcess\nStart\n");
}

TEST_F(DispatchPluginTest, MissingLibraryOrPolicyStopsTheBuild) {
  const struct {
    const char* name;
    std::string dll;
    bool loads;  // the library itself loads; only the policy is missing
  } cases[] = {
      {"missing file", "no_such_plugin.so", false},
      // Without rules the machine needs "FIFODispatch", which it lacks.
      {"policy not exported", kStartOnlyPlugin, true},
      // A name the system's library search path would find is looked for
      // in the model folder only.
      {"system library name", "libm.so.6", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LPManager::init();
    registerSimEventTypes();
    FactoryState::ResetForTests();
    FactoryState::Get()->SetModelData(ModelData::GetInstance());
    SetConfig(c.dll);
    const StopResult stop = runExpectingStop([&] { Build(); });
    EXPECT_EQ(stop.code, EXIT_CODE_FAILURE);
    const std::string refusal = "E1 not able to load FIFODispatch\n";
    if (c.loads) {
      EXPECT_EQ(stop.output, refusal);
      continue;
    }
    // A library that does not load is named, with the path tried and the
    // loader's own reason, on the line before the refusal.
    const std::string named =
        "Cannot load dispatch library \"" + folder_.Path() + "/" + c.dll + "\": ";
    EXPECT_EQ(stop.output.rfind(named, 0), 0u) << stop.output;
    ASSERT_GE(stop.output.size(), refusal.size());
    EXPECT_EQ(stop.output.substr(stop.output.size() - refusal.size()), refusal);
  }
}

TEST_F(DispatchPluginTest, RelativePathIsTakenInsideTheModelFolder) {
  std::filesystem::create_directories(folder_.Path() + "/plugins");
  std::filesystem::copy_file(kFullPlugin, folder_.Path() + "/plugins/dispatch.so");
  SetConfig("plugins/dispatch.so");
  Build();
  Machine& machine = BuiltMachine();
  EXPECT_TRUE(machine.HasDispatchPolicy());
  EXPECT_EQ(machine.GetPluginPath(), "plugins/dispatch.so");
}

}  // namespace

}  // namespace dispatch_plugin_test
