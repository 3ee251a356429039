#pragma once
// The channel to the external agent, process-wide.
//
// Stand-in: the operations the run and the statistics call exist, and they
// send nothing yet. The pushes and notifications return false while the pipe
// interface (model option 15) is off, as they will; with it on they also
// return false until the pipes exist. The server and the senders come with
// the full channel; the log already writes its lines.
//
// The operations the agent wait uses are virtual so that a test can stand a
// scripted agent in for the pipes.
#include <cstdint>
#include <string>
#include <vector>

#include "ipc/EgKpi.h"
#include "ipc/FabKpi.h"
#include "ipc/LotKpi.h"
#include "ipc/ProductKpi.h"
#include "ipc/WorkcenterKpi.h"
#include "ipc/SimuEventKind.h"

class FactoryState;
class ManufManager;
class ModelData;

class IpcChannel {
 public:
  // Created on first use and kept until the process ends.
  static IpcChannel& Instance();
  virtual ~IpcChannel() = default;
  IpcChannel(const IpcChannel&) = delete;
  IpcChannel& operator=(const IpcChannel&) = delete;

  // Whether the model asks for the pipe interface.
  static bool IsPipeInterfaceOn();

  // "send_lot_kpi" with the rows under "lot_kpi"; true when the agent
  // acknowledged it. Never throws.
  bool PushLotKPI(const std::vector<LotKpi>& rows);
  // "send_product_kpi" with the record under "product_kpi"; true when the
  // agent acknowledged it. Never throws.
  bool PushProductKPI(ProductKpi kpi);
  // "send_eg_kpi" with one record per equipment group; true when the agent
  // acknowledged it. Never throws.
  bool PushEquipmentGroupKPI(const std::vector<EgKpi>& rows);
  // "send_fab_kpi" with the record under "fab_kpi"; true when the agent
  // acknowledged it. Never throws.
  bool PushFabKPI(FabKpi kpi);
  // "send_workcenter_kpi" with one record per work centre under
  // "workcenter_kpi"; true when the agent acknowledged it. Never throws.
  bool PushWorkcenterKPI(const std::vector<WorkcenterKpi>& rows);

  // Binds the run's objects; called once by the entry routine after the
  // build and before the run. The step length and the fixed-interval period
  // become the run length plus one second; the stop and period-end flags
  // are cleared.
  static void Init(IpcChannel& channel, ModelData* model, FactoryState* factory,
                   ManufManager* manager);
  // One notification on the event pipe; true only when the agent accepted it.
  virtual bool SendSimuEvent(SimuEventKind kind, const std::string& parameter);
  // Waits for one client on the server pipe, serves its request and writes
  // the reply; false only after "run_next_step" or "stop_simulation".
  // Stand-in: there is no server pipe yet, so it serves nothing and answers
  // false.
  virtual bool ServeRequest();
  // Appends the line to "ipc.log" in the model folder.
  virtual void WriteLog(const std::string& text);
  // The state of every equipment group on the event pipe. Stand-in: sends
  // nothing.
  virtual void SendFixedIntervalEgState();
  // The take_snapshot command: the first parameter is a folder, which is
  // created and receives the snapshot files of the factory state. Stand-in:
  // creates the folder only; false when it cannot.
  virtual bool TakeSnapshot(const std::vector<std::string>& parameters);

  // Seconds to the next run-step callback ("run_next_step" sets it).
  int64_t GetStepLength() const { return step_length_; }
  void SetStepLength(int64_t seconds) { step_length_ = seconds; }
  // Seconds between fixed-interval callbacks.
  int64_t GetFixedInterval() const { return fixed_interval_; }
  void SetFixedInterval(int64_t seconds) { fixed_interval_ = seconds; }
  // The agent asked for report-period-end callbacks.
  bool IsPeriodEndCallbackOn() const { return period_end_flag_ != 0; }
  void SetPeriodEndCallback(bool on) { period_end_flag_ = on ? 1 : 0; }
  // Set by "stop_simulation".
  bool IsStopRequested() const { return stop_flag_ != 0; }
  void SetStopFlag(bool on) { stop_flag_ = on ? 1 : 0; }
  // One client request on the statistics pipe; true when the agent
  // acknowledged it.
  bool SendRequest(const std::string& parameter, const std::string& commandName);

 protected:
  IpcChannel() = default;

 private:
  ModelData* model_ = nullptr;
  FactoryState* factory_ = nullptr;
  ManufManager* manager_ = nullptr;
  int64_t step_length_ = 0;
  int64_t fixed_interval_ = 0;
  uint8_t period_end_flag_ = 0;
  uint8_t stop_flag_ = 0;
};
