#pragma once
// Equipment and chamber statistics: one EqptStatInfo per registered
// equipment, "stat_eqpt.csv" and the equipment state log
// ("trace_equipment_N.csv").
//
// Stand-in: registration, the output switches, the header writers, the
// state-log switch and the per-equipment fields that the statistics manager
// changes directly are real; the updates and the period end only keep what
// the manager's tests look at (the down calls, the period ends), and the
// period end drops the period's interval samples. The figures
// and the rows come with the full collector.
//
// Statistics thread during the run; simulation thread while the model is
// built and in the end report. No lock.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "stats/StatOutputFile.h"
#include "stats/StatPeriod.h"

class EqptGroupStat;

// The record of one equipment.
class EqptStatInfo {
 public:
  EqptStatInfo(int32_t id, std::string name, std::string fabName,
               std::map<int32_t, std::string> chamberNames)
      : id_(id),
        name_(std::move(name)),
        fab_name_(std::move(fabName)),
        chamber_names_(std::move(chamberNames)) {}

  int32_t GetId() const { return id_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetFabName() const { return fab_name_; }
  const std::map<int32_t, std::string>& GetChamberNames() const { return chamber_names_; }

  // The setup interval: opens only when none is open; closing adds its
  // positive length to the setup total.
  void OpenWaitInterval(int64_t time);
  void CloseWaitInterval(int64_t time);
  bool IsWaitIntervalOpen() const { return wait_open_; }
  int64_t GetWaitTotal() const { return wait_total_; }

  // Start of the equipment's current shift in each group, by group id.
  std::map<int32_t, int64_t> shift_start_times_;
  int64_t wait_reticle_start_time_ = 0;
  int32_t dispatch_count_ = 0;
  // Queue lengths seen by the dispatch decisions; 64 bits, as a long run of
  // long queues passes the range of 32.
  int64_t dispatch_queue_sum_ = 0;
  int32_t scrapped_lots_ = 0;
  int32_t scrapped_wafers_ = 0;
  int64_t handling_time_total_ = 0;  // seconds of loading and unloading
  // Loading and unloading: the batch id, or the lot id of a lot handled
  // alone, keys the start. Opening stores the start; closing adds the
  // positive time since it to the handling total and forgets it, so the map
  // holds only what is being loaded or unloaded now.
  static int32_t HandlingKey(int32_t lotId, int32_t batchId) {
    return batchId != -1 ? batchId : lotId;
  }
  void OpenHandling(int32_t key, int64_t time) { handling_start_times_[key] = time; }
  void CloseHandling(int32_t key, int64_t time);
  std::map<int32_t, int64_t> handling_start_times_;
  std::map<int32_t, int64_t> process_start_times_;  // by lot id
  std::vector<int64_t> interval_times_;             // seconds, in the current report period
  int64_t last_interval_time_ = 0;

 private:
  int32_t id_;
  std::string name_;
  std::string fab_name_;
  std::map<int32_t, std::string> chamber_names_;
  bool wait_open_ = false;
  int64_t wait_start_ = 0;
  int64_t wait_total_ = 0;
};

class EqptStat {
 public:
  // What one down start or end told the collector (stand-in record).
  struct DownCall {
    int32_t eqpt_id;
    int32_t chamber_id;  // -1: the whole equipment
    int32_t down_id;
    int64_t time;
    std::string kind_name;
    double thp;
    std::string text;  // starts only
  };
  // What one process start or extra chamber told the collector (stand-in record).
  struct ProcessStartCall {
    int32_t eqpt_id;
    int32_t lot_id;
    std::vector<int32_t> chambers;
    int64_t time;
    bool extra_chamber;
  };

  static constexpr int32_t STATE_LOG_ROW_LIMIT = 5000;
  static constexpr int32_t STATE_LOG_FLUSHES_PER_FILE = 200;

  explicit EqptStat(const std::string& outputFolder);
  EqptStat(const EqptStat&) = delete;
  EqptStat& operator=(const EqptStat&) = delete;

  // Creates the equipment's record and its chamber records; a second
  // registration of the same id replaces the first.
  void AddEquipment(int32_t eqptId, const std::string& eqptName, const std::string& fabName,
                    const std::map<int32_t, std::string>& chamberNames, int64_t statStartTime);
  // Null for an equipment that was never registered.
  EqptStatInfo* GetEqptStatInfo(int32_t eqptId) const;

  // "stat_eqpt.csv": the switch, and its header (truncating the file), which
  // is written only while the switch is on.
  void SetOutput(bool on) { eqpt_file_.SetOutput(on); }
  bool IsOutputOn() const { return eqpt_file_.IsOutputOn(); }
  void WriteHeader();

  // The state log. On: the header starts the buffer, the counters restart
  // and "trace_equipment_0.csv" is created holding the header. Off: the
  // counters restart and the buffer is emptied; nothing is written.
  void SetEqptTrace(bool on);
  bool IsEqptTraceOn() const { return state_log_on_; }
  // Puts the header row into the state-log buffer (it counts as a row).
  void WriteStateLogHeader();
  void AppendStateLogRow(const std::string& cells);
  void AppendStateLogToFile();
  int32_t GetStateLogRows() const { return state_log_rows_; }
  int32_t GetStateLogFlushes() const { return state_log_flushes_; }
  int32_t GetStateLogFileNumber() const { return state_log_file_number_; }
  const std::string& GetStateLogBuffer() const { return state_log_buffer_; }

  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber, EqptGroupStat* groupStat);

  void SetStartLoadTime(int32_t eqptId, int32_t lotId, int32_t batchId, int32_t waferQty,
                        const std::vector<int32_t>& chambers, int64_t time, int32_t recipeId,
                        bool beforeStart);
  void SetEndLotQueueForMachTime(int32_t eqptId, int32_t lotId, int32_t batchId,
                                 int64_t queueStart, int64_t time);
  void SetStartProcessLotInfo(int32_t eqptId, int32_t lotId, int32_t batchId, int32_t recipeId,
                              const std::vector<int32_t>& chambers, int64_t time,
                              bool extraChamber, double thp, int32_t waferQty,
                              int32_t batchWlType, int32_t maxLotInBatch);
  void SetPartialCompleteLot(int32_t eqptId, int32_t lotId, int32_t batchId, int32_t waferQty,
                             const std::vector<int32_t>& chambers, int64_t time, double thp);
  void SetCompleteProcessLotInfo(int32_t eqptId, int32_t lotId,
                                 const std::vector<int32_t>& chambers, int64_t time, double thp,
                                 int32_t waferQty);
  void SetEndMachBusyTime(int32_t eqptId, int32_t lotId, int32_t batchId, int32_t waferQty,
                          int64_t time);
  void SetStartMachDownTime(int32_t eqptId, int32_t chamberId, int32_t downId, int64_t time,
                            const std::string& downKindName, double thp,
                            const std::string& downText);
  void SetEndMachDownTime(int32_t eqptId, int32_t chamberId, int32_t downId, int64_t time,
                          const std::string& downKindName, double thp);
  void SetEqptShiftEndTime(int32_t eqptId, int32_t eqptGroupId, int64_t time,
                           EqptGroupStat* groupStat);

  // Stand-in records of what reached the collector.
  const std::vector<DownCall>& GetDownStarts() const { return down_starts_; }
  const std::vector<DownCall>& GetDownEnds() const { return down_ends_; }
  // Process starts come millions of times in a long run, so only their count
  // and the last one are kept.
  int64_t GetProcessStartCount() const { return process_start_count_; }
  const ProcessStartCall& GetLastProcessStart() const { return last_process_start_; }
  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }

 private:
  std::string output_folder_;
  std::map<int32_t, std::unique_ptr<EqptStatInfo>> equipment_;
  StatOutputFile eqpt_file_;

  bool state_log_on_ = false;
  std::string state_log_buffer_;
  int32_t state_log_rows_ = 0;
  int32_t state_log_flushes_ = 0;
  int32_t state_log_file_number_ = 0;

  std::vector<DownCall> down_starts_;
  std::vector<DownCall> down_ends_;
  int64_t process_start_count_ = 0;
  ProcessStartCall last_process_start_{};
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
};
