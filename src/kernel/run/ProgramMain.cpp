#include "kernel/run/ProgramMain.h"

#include <string>

#include "SimulatorModelAPI.h"
#include "equipment/DispatchPlugin.h"
#include "factory/FactoryState.h"
#include "ipc/IpcChannel.h"
#include "kernel/Console.h"
#include "kernel/LPManager.h"
#include "kernel/LostOutput.h"
#include "kernel/RunStop.h"
#include "kernel/SimEventType.h"
#include "kernel/run/LogLine.h"
#include "kernel/run/ManufManager.h"
#include "kernel/run/OutputFolder.h"
#include "kernel/run/StatWriterThread.h"
#include "model/ModelData.h"
#include "platform/Clock.h"
#include "platform/FatalSignals.h"
#include "stats/StatManager.h"
#include "stats/StatRecord.h"
#include "stats/StatRecordDemand.h"
#include "stats/TraceManager.h"

namespace {

void clearTrace() {
  TraceManager::GetInstance().ClearTrace();
  // The agent channel's buffered log lines, for a run that ends here.
  IpcChannel::Instance().TryFlushLog();
}

// The plug-in's end-of-run hook, SimulatorEventHook::HookCompleteSimulation.
// A library or hook that cannot be found is skipped: the run still finishes
// normally.
void callCompleteSimulationHook() {
  const DispatchPlugin* plugin = DispatchPlugin::LoadConfigured();
  if (plugin == nullptr) return;
  if (auto hook = plugin->GetEntryPoints().complete_simulation) {
    // The lots are destroyed after the hook: a queue it reordered is taken
    // back first, as after a policy.
    FactoryState& factory = *FactoryState::Get();
    DispatchPlugin::OpenCall(factory);
    hook(SimulatorModelAPI::GetInstance());
    DispatchPlugin::CloseCall(factory, factory.GetNow());
  }
}

int runModel(const std::string& outputFolder) {
  ModelData* model = ModelData::GetInstance();
  model->Load(outputFolder);
  // Before anything is simulated: the statistics could not be written.
  requireWritableOutputFolder(outputFolder);

  FactoryState* factory = FactoryState::Get();
  factory->SetModelData(model);
  factory->SetDedicationManager(model->GetDedicationManager());
  SimulatorModelAPI* api = SimulatorModelAPI::GetInstance();
  api->model_data_ = model;
  api->factory_state_ = factory;

  StatManager& stats = StatManager::GetInstance();
  TraceManager& trace = TraceManager::GetInstance();
  trace.SetModelFolder(outputFolder);

  // Declared here, inside the caller's try block: a stop or an exception
  // from here on stops and joins the thread while the stack unwinds.
  StatWriterThread writer(trace, stats);
  writer.Start();

  LPManager::init();
  LPManager::setEndTime(model->GetEndTime());
  stats.Initialize(model->GetStartTime(), model->GetEndTime(), model->IsStatisticsReset(),
                   model->IsReportIncludePartialCompleteLot());

  // One object per litho cluster, equipment and group, and the five
  // factory-wide controllers. The tables are indexed by id, so their length
  // is the highest id plus one.
  const int maxSimObj = static_cast<int>(model->ViewAllLithoClusters().size()) +
                        model->GetEquipmentCount() + model->GetGroupCount() + 5;
  if (maxSimObj <= 0) {
    failureStop(formatText("Invaild maxSimObj=%d detected !!!\n", maxSimObj));
  }
  LPManager::setMaxSimObj(maxSimObj);
  registerSimEventTypes();

  ManufManager manager;
  manager.Build();
  // The outputs are switched now and stay so for the run: from here on the
  // record writers build only the kinds of record something reads.
  trace.SetRecordDemand(StatRecordDemand::Of(stats));

  IpcChannel::Init(IpcChannel::Instance(), model, FactoryState::Get(), &manager);
  // Lots released from here on register their names during the run, while
  // the statistics thread reads the names.
  writer.HandOverNames();
  LPManager::run();

  callCompleteSimulationHook();
  logLine("Complete Simulation Run");

  writer.Finish();
  trace.ClearTrace();
  manager.WriteEventCounts();

  stats.FinishRun(factory->GetNow());
  factory->DestroyRemainingLots();
  logLine("Complete Statistic Calculation");
  if (IpcChannel::IsPipeInterfaceOn()) {
    IpcChannel& channel = IpcChannel::Instance();
    channel.SendSimuEvent(SIMU_EVENT_COMPLETE_SIMULATION, "");
    channel.SendRequest("", "finished_kpi_send");
  }
  IpcChannel::Instance().CloseServer();
  logLine("Exit Zelmoria");
  // The run went on past a file it could not write; it did not succeed.
  return outputWasLost() ? EXIT_CODE_FAILURE : EXIT_CODE_NORMAL;
}

}  // namespace

int program_main(int argc, char** argv) {
  platform::installFatalHandlers(clearTrace);
  setStopHook(clearTrace);
  if (argc < 2) {
    consoleWrite("Zelmoria fab simulator, revision 2.1.3353.12433\n");
    return EXIT_CODE_NORMAL;
  }
  StatRecord::SetProgramStartTime(platform::wallClockSeconds());
  clearLostOutput();
  try {
    return runModel(argv[1]);
  } catch (const RunStop& stop) {
    return stop.code();
  } catch (...) {
    clearTrace();
    consoleWrite("exception occurred, simulator terminate\n");
    return EXIT_CODE_FAILURE;
  }
}
