#pragma once
// Rolling statistics: every simulated hour a look back over the last day,
// per product into "stat_rolling_product.csv" and for the fab into
// "stat_rolling_fab.csv".
//
// Stand-in: the output switch, the header writer, the product registry and
// the lot and step records that the record dispatch changes directly are
// real; the lot updates do nothing yet and the period end only counts
// itself. The figures, the rows and the KPI come with the full collector.
//
// Statistics thread during the run; simulation thread while the model is
// built. No lock.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "stats/StatOutputFile.h"
#include "stats/StatRecord.h"

class RollingStat {
 public:
  // A lot in the fab.
  struct LotRecord {
    int64_t process_start_time = 0;
    int64_t last_completion_time = 0;
    int64_t remaining_raw_process_time = 0;  // seconds
    int32_t current_step_id = -1;
    bool waiting = true;  // not being processed
  };
  // A lot's step from its arrival to its process end.
  struct StepRecord {
    int64_t process_start_time = 0;
    int64_t process_end_time = 0;
    int32_t work_center_id = -1;
    int32_t step_id = -1;
    int32_t eqpt_group_id = -1;
    int32_t wafer_qty = 0;
    bool not_main_flow = false;
    bool waiting = true;
  };
  struct ProductEntry {
    int32_t product_group_id = -1;
    double total_raw_process_time = 0.0;  // days
    int32_t non_optional_steps = 0;
    bool return_product = false;
  };

  explicit RollingStat(const std::string& outputFolder);
  RollingStat(const RollingStat&) = delete;
  RollingStat& operator=(const RollingStat&) = delete;

  void SetOutput(bool on) { output_on_ = on; }
  bool IsOutputOn() const { return output_on_; }
  // Both headers, truncating both files, whatever the switch.
  void WriteHeader();

  void AddProduct(int32_t productId, int32_t productGroupId, double totalRawProcessTime,
                  int32_t nonOptionalSteps, bool returnProduct);
  const std::map<int32_t, ProductEntry>& GetProducts() const { return products_; }
  // The fab the fab rows are written for.
  void SetFab(int32_t fabId) { fab_id_ = fabId; }
  int32_t GetFab() const { return fab_id_; }

  // Each does nothing while the output is off.
  void InsertLot(const StatRecord& record);
  void UpdateLot(const StatRecord& record);
  void SetCompletedLot(const StatRecord& record);

  void ProcessPeriodEnd(int64_t time);

  std::map<int32_t, LotRecord> lots_;             // by lot id
  std::map<int32_t, StepRecord> open_steps_;      // by lot id
  std::vector<StepRecord> closed_steps_;          // of the current period

  int32_t GetPeriodEndCount() const { return period_end_count_; }

 private:
  std::string output_folder_;
  std::map<int32_t, ProductEntry> products_;
  int32_t fab_id_ = -1;
  bool output_on_ = false;
  int32_t period_end_count_ = 0;
};
