#pragma once
// The values of the model_config table. Before the table is read the fields
// hold their defaults, which are also what the model store answers while no
// configuration exists. Times are simulated seconds.
#include <cstdint>
#include <random>
#include <string>
#include <utility>

class ModelConfig {
 public:
  int64_t GetStartTime() const { return start_time_; }
  void SetStartTime(int64_t value) { start_time_ = value; }
  int64_t GetEndTime() const { return end_time_; }
  void SetEndTime(int64_t value) { end_time_ = value; }
  const std::string& GetDispatchDll() const { return dispatch_dll_; }
  void SetDispatchDll(std::string value) { dispatch_dll_ = std::move(value); }
  int GetReportIntervalHours() const { return report_interval_hours_; }
  void SetReportIntervalHours(int value) { report_interval_hours_ = value; }
  int64_t GetTraceStart() const { return trace_start_; }
  void SetTraceStart(int64_t value) { trace_start_ = value; }
  int64_t GetTraceEnd() const { return trace_end_; }
  void SetTraceEnd(int64_t value) { trace_end_ = value; }
  bool IsStatisticsReset() const { return statistics_reset_; }
  void SetStatisticsReset(bool value) { statistics_reset_ = value; }
  int64_t GetReportStartTime() const { return report_start_time_; }
  void SetReportStartTime(int64_t value) { report_start_time_ = value; }
  bool IsRestartScrapLot() const { return restart_scrap_lot_; }
  void SetRestartScrapLot(bool value) { restart_scrap_lot_ = value; }
  bool IsReportIncludePartialCompleteLot() const { return report_partial_lots_; }
  void SetReportIncludePartialCompleteLot(bool value) { report_partial_lots_ = value; }
  int64_t GetDispatchInterval() const { return dispatch_interval_; }
  void SetDispatchInterval(int64_t value) { dispatch_interval_ = value; }
  int GetDispatchWipThreshold() const { return dispatch_wip_threshold_; }
  void SetDispatchWipThreshold(int value) { dispatch_wip_threshold_ = value; }
  const std::string& GetPipeServerName() const { return pipe_server_name_; }
  void SetPipeServerName(std::string value) { pipe_server_name_ = std::move(value); }
  const std::string& GetPipeStatName() const { return pipe_stat_name_; }
  void SetPipeStatName(std::string value) { pipe_stat_name_ = std::move(value); }
  const std::string& GetPipeCallbackName() const { return pipe_callback_name_; }
  void SetPipeCallbackName(std::string value) { pipe_callback_name_ = std::move(value); }
  int GetPipeTimeout() const { return pipe_timeout_; }
  void SetPipeTimeout(int value) { pipe_timeout_ = value; }

  // The seed field starts at 23, but the master engine starts from the
  // generator's default seed 5489 until a seed is set.
  int32_t GetRandomSeed() const { return random_seed_; }
  // Stores the seed and reseeds the master engine with its 32-bit pattern.
  void SetRandomSeed(int32_t seed);
  // The master engine's next output: the seed of the next random stream.
  uint32_t NextSeed() { return master_engine_(); }
  // (end time - start time) / 60, set once the table is read.
  double GetRunLengthMinutes() const { return run_length_minutes_; }
  void SetRunLengthMinutes(double minutes) { run_length_minutes_ = minutes; }

  // The last second of the first report period: one interval after the start
  // when reporting starts with the run, otherwise the second before the report
  // start, so that the first period ends where reporting begins.
  int64_t GetFirstReportEnd() const;
  // The trace window includes both of its bounds.
  bool IsInTracePeriod(int64_t time) const { return trace_start_ <= time && time <= trace_end_; }

 private:
  int64_t start_time_ = 0;
  int64_t end_time_ = 0;
  std::string dispatch_dll_;
  int report_interval_hours_ = 24;
  int64_t trace_start_ = 0;
  int64_t trace_end_ = 0;
  bool statistics_reset_ = false;
  int64_t report_start_time_ = 0;
  bool restart_scrap_lot_ = false;
  bool report_partial_lots_ = false;
  int64_t dispatch_interval_ = 0;
  int dispatch_wip_threshold_ = 0;
  std::string pipe_server_name_;
  std::string pipe_stat_name_;
  std::string pipe_callback_name_;
  int pipe_timeout_ = 60;
  int32_t random_seed_ = 23;
  double run_length_minutes_ = 0;
  std::mt19937 master_engine_{5489u};
};
