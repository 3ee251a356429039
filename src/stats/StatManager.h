#pragma once
// The statistics manager: maps each statistics record to the collectors it
// concerns. For now it only receives the records of the statistics thread;
// the collectors and the record dispatch are not built yet, so processing a
// record does nothing beyond the observer below.
#include <functional>
#include <utility>

#include "stats/StatRecord.h"

class StatManager {
 public:
  // Created on first use and kept until the process ends.
  static StatManager& GetInstance();

  // Statistics thread only, during the run.
  void ProcessStatRecord(StatRecord* record);

  // Sees every record handed to ProcessStatRecord, on the statistics thread.
  // Set or cleared only while no statistics thread runs.
  void SetRecordObserver(std::function<void(const StatRecord&)> observer) {
    record_observer_ = std::move(observer);
  }

 private:
  StatManager() = default;
  std::function<void(const StatRecord&)> record_observer_;
};
