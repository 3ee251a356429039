#pragma once
// Statistics of one statistic variable (index 0 to 2 for variables 1 to 3,
// 3 for the product x equipment-group variable), per value of the variable,
// into the numbered files "stat_variable_<index + 1>_<N>.csv".
//
// Stand-in: the value registry, the switch and the header writer are real,
// and a lot is held by a value from InsertLot until it is withdrawn
// (RemoveLot) or its step ends there (SetCompleteProcessInfo); the other
// updates do nothing yet, and the period end and the append only count
// themselves. The figures and the rows come with the full collector.
//
// Statistics thread during the run; simulation thread while the model is
// built and in the end report. No lock.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "stats/StatOutputFile.h"
#include "stats/StatPeriod.h"

class VariableStat {
 public:
  VariableStat(const std::string& outputFolder, int32_t index, bool outputOn);
  VariableStat(const VariableStat&) = delete;
  VariableStat& operator=(const VariableStat&) = delete;

  int32_t GetIndex() const { return index_; }

  void AddVariableValue(int32_t valueId, const std::string& name, const std::string& secondName);
  // Value id -> (name, second name).
  const std::map<int32_t, std::pair<std::string, std::string>>& GetValues() const {
    return values_;
  }

  void SetOutput(bool on) { variable_file_.SetOutput(on); }
  bool IsOutputOn() const { return variable_file_.IsOutputOn(); }
  // The header (truncating the current file) is written only while the
  // switch is on.
  void WriteHeader();

  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber);
  void AppendToFile();

  void InsertLot(int32_t valueId, int32_t lotId, int32_t waferQty, int64_t clampedTime,
                 int64_t time, bool beforeStart);
  void SetCompletedStep(int32_t valueId, int32_t lotId);
  void SetCompleteProcessInfo(int32_t valueId, int32_t lotId, int64_t time, int64_t queueTime,
                              int64_t processTime, bool mainFlow);
  void SetCompletedLot(int32_t valueId, int32_t lotId, int64_t time);
  void SetPartialLot(int32_t valueId, int32_t lotId, int32_t waferQty, int64_t time);
  void SetMergeLot(int32_t valueId, int32_t lotId, int32_t waferQty, int64_t time);
  void SetSplitLot(int32_t valueId, int32_t lotId, int32_t parentLotId, int32_t waferQty,
                   int64_t time);
  void RemoveLot(int32_t valueId, int32_t lotId, int64_t time);
  void SetScrappedLotInfo(int32_t valueId, int32_t lotId, int32_t waferQty, int64_t time);
  void AddArrival(int32_t valueId, int32_t waferQty);

  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }
  int32_t GetAppendCount() const { return append_count_; }
  bool HoldsLot(int32_t valueId, int32_t lotId) const { return lots_.count({valueId, lotId}) != 0; }

 private:
  std::set<std::pair<int32_t, int32_t>> lots_;  // (value, lot) held now
  int32_t index_;
  std::map<int32_t, std::pair<std::string, std::string>> values_;
  StatOutputFile variable_file_;
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
  int32_t append_count_ = 0;
};
