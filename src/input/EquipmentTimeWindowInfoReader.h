#pragma once
// The equipment_timewindow_info table: divides the time from
// TW_LOAD_BIN_START_TIME to the run's end into bins of TW_LOAD_BIN_HR hours
// per tool, in which the tool's time-window load is counted. Bins start at
// the start time and every bin length after it up to and including the end
// time (a bin starting exactly at the end is kept); a start after the end
// gives no bin. A tool's later row replaces its bins.
//
// Dropped silently: a row with an empty or unknown FAB, an unknown EQPT_ID,
// or a bin length that is empty or below 1 hour (an earlier row of the tool
// stays in force). A row that would make more than kMaxBins bins for its
// tool ends the run as a data error naming the row: a start decades before
// the end with short bins would otherwise fill memory with bins no forecast
// reaches.
class ModelData;

class EquipmentTimeWindowInfoReader {
 public:
  static constexpr int kMaxBins = 100000;

  static void Read(ModelData& model);
};
