#pragma once
// The statistics of one lot at one step: where it was sent, when it arrived,
// waited, loaded, processed and unloaded, and the spans summed from those
// moments. LotInfo hands the records out from its pool and takes them back;
// a record never outlives its LotInfo.
//
// Times are simulated seconds, 0 meaning unset; spans are seconds. Texts are
// handles into LotInfo's name pool and read "NULL" until filled, except the
// product-by-equipment-group value, which starts empty.
#include <array>
#include <cstddef>
#include <cstdint>

#include "stats/StatTextPool.h"

struct alignas(64) StepStatInfo {
  // The first two lines hold what the records of a step read and add to,
  // from the arrival to the unload; the statistics thread asks the cache for
  // those alone (HANDLING_LINES). The names after them are read by the rows.
  // Widest first within each part, so that the pooled records carry no
  // padding.

  // From the move to the load.
  int64_t moveoutpreoptime_ = 0;  // the lot was sent on from its previous step
  int64_t arrival_time_ = 0;
  int64_t travel_time_ = 0;
  int64_t hold_end_time_ = 0;
  int64_t hold_time_ = 0;  // sum of the finished holds
  int64_t start_wait_operator_time_ = 0;  // end of queue at the chosen step
  int64_t queue_time_ = 0;
  int64_t startloadtime_ = 0;
  // From the load to the unload.
  int64_t load_time_ = 0;
  int64_t complete_load_time_ = 0;
  int64_t stack_process_time_ = 0;  // start of processing
  int64_t interval_time_ = 0;
  int64_t process_time_ = 0;
  int64_t complete_process_time_ = 0;
  int64_t startunloadtime_ = 0;
  int64_t complete_unload_time_ = 0;

  int64_t hold_start_time_ = 0;
  int32_t eqpt_group_id_ = -1;
  int32_t recipe_id_ = -1;
  int32_t work_center_id_ = -1;
  int32_t wafer_qty_ = 0;
  int32_t step_seq_nr_ = -1;
  // Handed out by the pool and not yet given back. A flag rather than a set
  // keyed by address: giving a record back twice must not free it twice.
  bool in_use_ = false;

  StatText eqpt_name_;     // set when processing starts
  StatText reticle_name_;  // set when processing starts
  StatText step_name_;
  StatText sub_step_name_;
  StatText alt_step_name_;
  StatText eqpt_group_name_;
  StatText recipe_name_;
  StatText route_name_;
  std::array<StatText, 3> stat_var_names_;  // statistic-variable values 1 to 3
  StatText product_eg_name_ = StatText::Empty();
  StatText work_center_name_;
  StatText stage_name_;

  static constexpr size_t HANDLING_LINES = 2;
};

static_assert(offsetof(StepStatInfo, hold_start_time_) ==
                  StepStatInfo::HANDLING_LINES * 64,
              "the handling part of a step record outgrew its lines");
