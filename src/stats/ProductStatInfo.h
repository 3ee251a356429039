#pragma once
// The records of the product collector (ProductInfo): one ProductStatInfo
// per fab, lot type and product, its running counters of the current report
// period, and one ProductLotRecord per lot of the product in work in
// process (WIP) under that fab and lot type.
//
// Times are simulated seconds (0: unset); durations are seconds. Statistics
// thread during the run, simulation thread in the end report; no lock.
#include <cstdint>
#include <map>
#include <string>

#include "stats/SampleAggregate.h"

// A lot in WIP of one product record. Records come from ProductInfo's pool
// and are never deleted during the run.
struct ProductLotRecord {
  int32_t wafers_ = 0;      // the lot's wafers as last known to the collector
  int64_t wip_start_ = 0;   // start of the open WIP interval
  int64_t hold_start_ = 0;  // start of the open hold; 0 while not on hold
  bool in_use_ = false;     // handed out by the pool and not given back
};

// Counters of a product record over a stretch of time. As the running
// counters of the current period they grow with every update; the period end
// hands them out and restarts them. The record's period results use the same
// fields for what the period ends handed out since they were last cleared.
struct ProductPeriodInfo {
  int32_t started_lots_ = 0;  // released at or after the statistics start, not chain starts
  int32_t started_wafers_ = 0;
  int32_t completed_lots_ = 0;  // left the fab, not as chain ends
  int32_t completed_wafers_ = 0;
  int32_t start_wip_lots_ = 0;  // released before the statistics start, or the previous end WIP
  int32_t start_wip_wafers_ = 0;
  int32_t scrapped_lots_ = 0;    // whole lots scrapped
  int32_t scrapped_wafers_ = 0;  // every scrapped wafer
  int32_t end_wip_lots_ = 0;     // computed at the period end
  int32_t end_wip_wafers_ = 0;
  int32_t split_lots_ = 0;  // children of permanent splits
  int32_t split_wafers_ = 0;
  int32_t started_layers_ = 0;    // wafers x mask layers at release, chain starts included
  int32_t completed_layers_ = 0;  // wafer passes of lithography steps
  int32_t completed_mainprocess_wafers_nonopt_ = 0;  // wafer passes of non-optional main steps
  int32_t completed_wafer_layers_ = 0;  // wafers x mask layers at completion, chain ends included
  int32_t started_chain_lots_ = 0;
  int32_t started_chain_wafers_ = 0;
  int32_t completed_chain_lots_ = 0;
  int32_t completed_chain_wafers_ = 0;
  int32_t tardy_lots_ = 0;  // left after their due date, not chain ends
  int32_t tardy_wafers_ = 0;
  int32_t hold_count_ = 0;       // holds started
  int64_t wip_lot_seconds_ = 0;  // closed WIP intervals
  int64_t wip_wafer_seconds_ = 0;
  int64_t hold_lot_seconds_ = 0;  // closed hold intervals
  int64_t hold_wafer_seconds_ = 0;
  // One sample of each per completion, kept as running figures so that a
  // record stays the same size however many lots it sees through.
  SampleAggregate<int64_t> cycle_times_;      // completion - fab start
  SampleAggregate<int64_t> tardiness_;        // completion - due date (see InsertLotCompletedInfo)
  SampleAggregate<int64_t> wafer_tardiness_;  // that difference x the lot's wafers
};

// One fab, lot type and product. Created by the first lot that enters under
// them and kept to the end of the run. The period end also uses a default
// record, held by value, to sum the entries of one fab and product over
// their lot types; its lot map and running counters stay unused.
struct ProductStatInfo {
  // Identity, set when the record is created.
  std::string product_name_;
  std::string fab_name_;
  std::string lot_type_name_;  // may be empty
  std::string product_group_;
  std::string product_group2_;
  int32_t total_mask_layers_ = 0;
  int32_t fab_id_ = 0;
  int32_t nonopt_step_count_ = 0;
  double raw_process_time_ = 0.0;
  bool is_return_product_ = false;

  // Period results: what the period ends handed out since the last reset,
  // with the start WIP of the first period covered and the latest end WIP.
  ProductPeriodInfo totals_;
  // WIP wafers summed over the fab-report period ends since the last reset.
  int32_t dynamic_wip_wafers_ = 0;
  // Per completed lot: its queue and process minutes, each times its number
  // of completed steps, and that number; their quotients are the average
  // queue and process times.
  double queue_minutes_weighted_ = 0.0;
  double process_minutes_weighted_ = 0.0;
  double completed_step_count_ = 0.0;

  // The lots in WIP under this record, by lot id; records of the pool.
  std::map<int32_t, ProductLotRecord*> lots_;
  // The running counters of the current period.
  ProductPeriodInfo period_;
};
