#pragma once
// The channel to the external agent, process-wide.
//
// Three local sockets, each named by the model configuration and living in
// the user's socket folder (platform::socketFolder):
// - the server socket, made by the simulator; while the simulation waits,
//   the agent connects and sends one query or command per connection
//   (ServeRequest);
// - the event socket, made by the agent; the simulator connects once per
//   notification (SendSimuEvent, SendFixedIntervalEgState);
// - the statistics socket, made by the agent; the simulator connects once
//   per KPI push and for "finished_kpi_send" (SendRequest).
// Every message the simulator sends is answered by the agent with one
// ResponseHeader; only status "00" is success. Log lines name a socket in
// the form "\\.\pipe\NAME" that the agents know.
//
// The operations the agent wait uses are virtual so that a test can stand a
// scripted agent in for the sockets.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ipc/EgKpi.h"
#include "ipc/EqKpi.h"
#include "ipc/FabKpi.h"
#include "ipc/LotKpi.h"
#include "ipc/ProductEgKpi.h"
#include "ipc/ProductKpi.h"
#include "ipc/StageKpi.h"
#include "ipc/WorkcenterKpi.h"
#include "ipc/SimuEventKind.h"
#include "platform/LocalServer.h"

class FactoryState;
class MachineAccess;
class ModelData;

class IpcChannel {
 public:
  // Which connection lines a sender writes to "ipc.log" while it connects:
  // none (the notifications), the first two kinds (SendRequest), or all
  // three (the KPI pushes).
  enum class ConnectionLog { kNone, kFirstTwo, kAll };
  // A client connection gives up after this many failed attempts, one
  // retry pause apart.
  static constexpr int kConnectAttempts = 20;

  // Created on first use and kept until the process ends.
  static IpcChannel& Instance();
  virtual ~IpcChannel();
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
  // "send_eq_kpi" with one record per equipment under "eq_kpi"; true when
  // the agent acknowledged it. Never throws.
  bool PushEquipmentKPI(const std::vector<EqKpi>& rows);
  // "send_eg_kpi" with one record per equipment group; true when the agent
  // acknowledged it. Never throws.
  bool PushEquipmentGroupKPI(const std::vector<EgKpi>& rows);
  // "send_fab_kpi" with the record under "fab_kpi"; true when the agent
  // acknowledged it. Never throws.
  bool PushFabKPI(FabKpi kpi);
  // "send_workcenter_kpi" with one record per work centre under
  // "workcenter_kpi"; true when the agent acknowledged it. Never throws.
  bool PushWorkcenterKPI(const std::vector<WorkcenterKpi>& rows);

  // The other KPI pushes, alike: each sends its message on the statistics
  // socket, true when the agent acknowledged it; never throws.
  // "send_rolling_fab_kpi" with the record under "fab_kpi".
  bool PushRollingFabKPI(FabKpi kpi);
  // "send_rolling_product_kpi" with the record under "product_kpi".
  bool PushRollingProductKPI(ProductKpi kpi);
  // "send_product_eg_kpi" with the rows under "product_eg_kpi".
  bool PushProductEquipmentGroupKPI(const std::vector<ProductEgKpi>& rows);
  // "send_stage_kpi" with the rows under "stage_kpi".
  bool PushStageKPI(const std::vector<StageKpi>& rows);

  // Binds the run's objects; called once by the entry routine after the
  // build and before the run, with the interface on or off. The run step
  // and the fixed interval become the run length plus one second and both
  // flags are cleared; the server socket is made (when the name is set and
  // free; a failure leaves it closed and is only logged); with the pipe
  // interface on, "ipc.log" is emptied. `machines` sets decision deadlines
  // for the agent (may be null: nothing is set).
  static void Init(IpcChannel& channel, ModelData* model, FactoryState* factory,
                   MachineAccess* machines);
  // Stops listening and removes the server socket file.
  void CloseServer();

  // One notification on the event socket; true only when the agent
  // accepted it.
  virtual bool SendSimuEvent(SimuEventKind kind, const std::string& parameter);
  // Waits for one client on the server socket (server_wait_count_ waits of
  // one second at most), serves its request and answers it; false after
  // "run_next_step" or "stop_simulation" carried out, when no client came,
  // or when the server socket is closed.
  virtual bool ServeRequest();
  // Appends the line to "ipc.log" in the model folder. Thread-safe; the
  // file stays open between lines, and lines are buffered: they reach the
  // file when the buffer is full, at FlushLog, once the run has waited a
  // second for the agent (a server wait, a missing socket) and at the end
  // of the run.
  virtual void WriteLog(const std::string& text);
  // Writes the buffered lines of "ipc.log" out; the agent wait calls it
  // when the agent stops the run, so that the file holds every exchange of
  // the waits before. Thread-safe.
  void FlushLog();
  // The same for the end of the process and the fatal-signal path: gives
  // up rather than wait when another thread holds the log.
  void TryFlushLog();
  // FlushLog when the last write-out is a second old or more: the agent
  // wait calls it when it lets the simulation go on, so that while an agent
  // drives the run the file is at most a second behind its last wait
  // without one write per wait (a wait per dispatch decision).
  void FlushLogEverySecond();
  // "send_fixed_interval_eg_state": the state of every equipment group on
  // the event socket; true when the agent accepted it.
  virtual bool SendFixedIntervalEgState();
  // The take_snapshot command: the first parameter is a folder, which is
  // made and receives the snapshot files of the factory state
  // (ipc/SnapshotCommand.h); false when no folder is given or a file could
  // not be written.
  virtual bool TakeSnapshot(const std::vector<std::string>& parameters);

  // One request on the statistics socket, "parameters" holding `parameter`
  // when it is not empty; true when the agent acknowledged it.
  bool SendRequest(std::string parameter, std::string command_name);
  // The client exchange of every sender: connect to the socket of `name`
  // (a bare name from the configuration), build the message once connected,
  // write it, read the agent's ResponseHeader and close. True only for
  // status "00"; a failed connection, write, read or an unreadable reply is
  // logged and gives false.
  bool ExchangeMessage(const std::string& name, const std::function<std::string()>& build,
                       ConnectionLog log);
  // The same exchange with at most `attempts` connection attempts (the
  // last of fewer than kConnectAttempts is not followed by the pause),
  // writing `read_line` to the log when the reply has been read (nullptr:
  // nothing). Tells whether the socket was reached at all.
  struct ExchangeResult {
    bool connected = false;
    bool acknowledged = false;
  };
  ExchangeResult Exchange(const std::string& name, const std::function<std::string()>& build,
                          ConnectionLog log, int attempts, const char* read_line);

  // The answer to one whole request text, and whether the caller should
  // serve again after it. An unreadable request, a command its handler
  // refused, or a query whose reply would be longer than a message may be,
  // is answered with status "01" and the reason, which is also logged in
  // "ipc.log" (once, by the server: handlers do not log their refusals);
  // everything else with "00". Serving goes on after a "01", also after a
  // refused run_next_step. The entry point of ServeRequest once a request
  // is read.
  struct RequestAnswer {
    std::string reply;
    bool keep_serving = true;
  };
  RequestAnswer AnswerRequest(const std::string& text);

  // Seconds from one run-step callback to the next ("run_next_step" sets it).
  int64_t GetRunStep() const { return run_step_; }
  void SetRunStep(int64_t seconds) { run_step_ = seconds; }
  // Seconds between fixed-interval callbacks.
  int64_t GetFixedInterval() const { return fixed_interval_; }
  void SetFixedInterval(int64_t seconds) { fixed_interval_ = seconds; }
  // The agent asked for report-period-end callbacks.
  bool IsEndReportPeriodOn() const { return end_report_period_on_; }
  void SetEndReportPeriodOn() { end_report_period_on_ = true; }
  // Set by "stop_simulation".
  bool IsStopRequested() const { return stop_requested_; }
  void SetStopRequested() { stop_requested_ = true; }

  ModelData* GetModelData() const { return model_data_; }
  FactoryState* GetFactoryState() const { return factory_state_; }
  MachineAccess* GetMachineAccess() const { return machines_; }
  // "\\.\pipe\" and the configured name, as the log lines write it.
  static std::string PipeLogName(const std::string& name);

  // Waits of the transport, for tests: the pause between connection
  // attempts (1000 ms), the time-out of one read or write on a connection
  // (NAMED_PIPE_TIMEOUT_MINUTE, at least 20 s), and the number of one-second
  // waits for a client (NAMED_PIPE_TIMEOUT_MINUTE × 60).
  void SetRetryPauseMs(int ms) { retry_pause_ms_ = ms; }
  void SetIoTimeoutMs(int ms) { io_timeout_ms_ = ms; }
  void SetServerWaitCount(int32_t count) { server_wait_count_ = count; }
  // The room of the request text kept between requests; one request that
  // grows it beyond kKeptRequestBytes has it given back after it.
  static constexpr size_t kKeptRequestBytes = 1024 * 1024;
  size_t GetRequestRoom() const { return request_text_.capacity(); }
  // The longest reply sent (platform::kMaxMessageBytes), for tests.
  void SetMaxReplyBytes(size_t bytes) { max_reply_bytes_ = bytes; }
  size_t GetMaxReplyBytes() const { return max_reply_bytes_; }
  // The folder of the sockets (platform::socketFolder() unless set); a test
  // sets its own before Init.
  void SetSocketFolder(std::string folder) { socket_folder_ = std::move(folder); }
  std::string GetSocketFolder() const;
  int32_t GetServerWaitCount() const { return server_wait_count_; }
  bool IsServerListening() const { return server_pipe_.IsListening(); }

 protected:
  IpcChannel() = default;

 private:
  // Logs a request that cannot be read and answers it with "01".
  RequestAnswer Unreadable(const std::string& command, const std::string& error);
  // One KPI push on the statistics socket: nothing with the pipe interface
  // off; `text` builds the message from the request time stamp once
  // connected.
  bool PushKpi(ConnectionLog log, const char* read_line,
               const std::function<std::string(const std::string& timestamp)>& text);

  std::string server_pipe_name_;    // bare names; PipeLogName gives the
  std::string stat_pipe_name_;      // "\\.\pipe\" form
  std::string callback_pipe_name_;
  int64_t run_step_ = 0;
  int64_t fixed_interval_ = 0;
  bool end_report_period_on_ = false;
  bool stop_requested_ = false;
  ModelData* model_data_ = nullptr;
  FactoryState* factory_state_ = nullptr;
  MachineAccess* machines_ = nullptr;
  platform::LocalServer server_pipe_;
  int32_t server_wait_count_ = 0;
  int retry_pause_ms_ = 1000;
  int io_timeout_ms_ = 20000;
  size_t max_reply_bytes_ = platform::kMaxMessageBytes;
  std::string socket_folder_;
  // The text of the request being served (simulation thread only).
  std::string request_text_;
  // Set when a push found no statistics socket after all its attempts:
  // later pushes try once until one gets through, so that a run without
  // the agent's socket is not slowed by a second of waiting per message.
  std::atomic<bool> stat_socket_missing_{false};

  // "ipc.log", kept open; the model folder it was opened in.
  std::ofstream log_;
  std::string log_folder_;
  // The monotonic time of the last write-out (FlushLogEverySecond).
  int64_t log_flushed_ms_ = 0;
};
