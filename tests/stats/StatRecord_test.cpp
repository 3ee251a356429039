/*
 * Pins down the values a fresh StatRecord carries and the rules for filling and reading it:
 * stamping the time, testing the trace window, finding the root lot, setting chambers and carrying
 * a counter name. The tests work on local records without a manager or output file. Program start
 * time is the exception, being static state that one test replaces and restores. Chambers and
 * names are also checked for sharing, since records may hold common storage yet must not see each
 * other's changes.
 */
#include "stats/StatRecord.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"

namespace stat_record_test {

TEST(StatRecordTest, ConstructorSetsEveryDefault) {
  const StatRecord r;
  EXPECT_EQ(r.type_, StatEventType::LOT_COMPLETE_ROUTE_EVENT);
  // The number is checked beside the name, so renumbering the enum fails here even when the
  // default stays the same enumerator.
  EXPECT_EQ(static_cast<int>(r.type_), 44);
  EXPECT_EQ(r.system_time_, 0);
  EXPECT_EQ(r.time_, 0);
  EXPECT_EQ(r.fab_due_date_, 0);
  EXPECT_FALSE(r.in_trace_window_);

  // Gathered into one array so that a failure reports an index, counted from 0 in this order:
  // field #1 is lot_id_. The list is kept by hand, so a field added to StatRecord is not checked
  // until it is named here.
  const int32_t minusOne[] = {
      r.down_id_, r.lot_id_, r.parent_lot_id_, r.fab_id_, r.product_id_, r.route_id_,
      r.step_id_, r.sub_step_id_, r.alt_step_id_, r.batch_id_, r.lot_name_id_,
      r.eqpt_group_id_, r.eqpt_fab_id_, r.eqpt_id_, r.recipe_id_, r.setup_id_,
      r.batch_name_id_, r.reticle_id_, r.reticle_remaining_qty_, r.shift_id_,
      r.operator_group_id_, r.lot_type_id_, r.time_window_id_, r.tw_priority_, r.mask_layer_,
      r.stat_var_1_id_, r.stat_var_2_id_, r.stat_var_3_id_, r.stat_var_product_eg_id_,
      r.work_center_id_, r.next_work_center_id_, r.kanban_id_, r.litho_cluster_id_,
      r.branch_group_id_, r.branch_option_id_, r.stage_id_, r.down_type_, r.max_lot_in_batch_,
      r.batch_wl_type_, r.product_chain_id_, r.litho_cluster_step_, r.alt_group_id_,
      r.alt_option_id_, r.product_group_id_, r.product_group_2_id_, r.workload_eqpt_group_id_};
  for (size_t i = 0; i < std::size(minusOne); ++i) EXPECT_EQ(minusOne[i], -1) << "field #" << i;
  EXPECT_EQ(r.tw_constraint_, -1);
  EXPECT_EQ(r.tw_trigger_, -1);
  for (int32_t chamber : r.chamber_ids_) EXPECT_EQ(chamber, -1);
  EXPECT_EQ(r.chamber_ids_.size(), 18u);

  const int32_t zero[] = {r.operator_qty_, r.remaining_operator_qty_, r.wafer_qty_,
                          r.total_wafer_qty_, r.kanban_qty_, r.number_of_batch_,
                          r.total_mask_layers_, r.product_non_option_step_count_,
                          r.dispatch_filter_, r.step_seq_nr_};
  for (size_t i = 0; i < std::size(zero); ++i) EXPECT_EQ(zero[i], 0) << "field #" << i;

  EXPECT_EQ(r.lot_weight_, 1.0);
  EXPECT_EQ(r.counter_value_, -1.0);
  EXPECT_EQ(r.thp_, -1.0);
  EXPECT_EQ(r.total_raw_process_time_, 0.0);
  EXPECT_EQ(r.step_target_mins_, 0.0);
  EXPECT_EQ(r.resume_remaining_pct_, 0.0);
  EXPECT_EQ(r.workload_, 0.0);
  EXPECT_TRUE(r.counter_name_.empty());

  EXPECT_TRUE(r.sps_main_flag_);
  EXPECT_FALSE(r.return_product_);
  EXPECT_FALSE(r.optional_step_);
  EXPECT_FALSE(r.non_valid_step_);
  EXPECT_FALSE(r.is_litho_flag_);
}

TEST(StatRecordTest, SystemTimeIsWholeSecondsSinceProgramStart) {
  const int64_t saved = StatRecord::GetProgramStartTime();
  // A start 100 seconds back gives a stamp of about 100, which neither a stamp left at 0 nor a
  // full wall clock time could pass for.
  const int64_t start = platform::wallClockSeconds() - 100;
  StatRecord::SetProgramStartTime(start);
  StatRecord r;
  // The clock may tick during the test, so the stamp is held between two readings instead of
  // compared with one. If the second turns after this reading, before is 100, after is 101, and
  // either stamp is accepted.
  const int64_t before = platform::wallClockSeconds() - start;
  r.StampSystemTime();
  const int64_t after = platform::wallClockSeconds() - start;
  // The start time is shared by the whole process, so it is put back for tests that run later.
  StatRecord::SetProgramStartTime(saved);
  EXPECT_GE(r.system_time_, before);
  EXPECT_LE(r.system_time_, after);
  EXPECT_GE(r.system_time_, 100);
}

TEST(StatRecordTest, TraceWindowIncludesBothEnds) {
  struct Case {
    int64_t time;
    bool inside;
  };
  const int64_t start = 1000, end = 2000;
  const Case cases[] = {{999, false}, {1000, true}, {1500, true}, {2000, true}, {2001, false}};
  for (const Case& c : cases)
    EXPECT_EQ(StatRecord::IsInTraceWindow(c.time, start, end), c.inside) << "time " << c.time;
}

TEST(StatRecordTest, RootLotAndValuesOfALotRecord) {
  StatRecord r;
  r.lot_id_ = 12;
  EXPECT_EQ(r.GetRootLotId(), 12);
  r.parent_lot_id_ = 9;  // a split-off part counts under its parent
  EXPECT_EQ(r.GetRootLotId(), 9);
  // The second id stays unset to show that the result keeps four fixed places: -1 appears in the
  // gap and later ids do not move up.
  r.stat_var_1_id_ = 1;
  r.stat_var_3_id_ = 3;
  r.stat_var_product_eg_id_ = 4;
  EXPECT_EQ(r.GetStatVarValueIds(), (std::array<int32_t, 4>{1, -1, 3, 4}));
}

TEST(StatRecordTest, ChambersReadAsSetAndEachRecordKeepsItsOwn) {
  // (slot, id) pairs set one by one, and the ids read back in slot order.
  const struct {
    std::vector<std::pair<size_t, int32_t>> set;
    std::vector<int32_t> packed;
  } cases[] = {
      {{}, {}},
      {{{0, 7}}, {7}},
      {{{17, 3}, {2, 5}}, {5, 3}},
      {{{4, 9}, {4, 11}}, {11}},       // a slot set again keeps the later id
      {{{1, 6}, {1, -1}}, {}},         // and -1 clears it
      {{{2, 5}, {17, 3}}, {5, 3}},     // the same set reached the other way
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    StatRecord r;
    // A plain array receives the same writes and serves as the reference. For {17, 3} then {2, 5}
    // it holds 5 at slot 2 and 3 at slot 17, so the packed ids read 5, 3 whatever the order of
    // setting.
    StatChamberSlots::Slots slots;
    slots.fill(-1);
    for (const auto& [slot, id] : cases[i].set) {
      r.chamber_ids_.Set(slot, id);
      slots[slot] = id;
    }
    // Begin and end come from separate calls, so GetChambers must return the same underlying range
    // each time, not a fresh container.
    const std::vector<int32_t> packed(r.GetChambers().begin(), r.GetChambers().end());
    EXPECT_EQ(packed, cases[i].packed) << "case " << i;
    EXPECT_TRUE(r.chamber_ids_ == slots) << "case " << i;
  }

  // Records share a kept set; a change to one of them leaves the other as it was.
  StatRecord first;
  first.chamber_ids_.Set(3, 40);
  // The copy starts with 40 in slot 3. Replacing that id and adding slot 5 must give second two
  // chambers while first still has one.
  StatRecord second = first;
  second.chamber_ids_.Set(3, 41);
  second.chamber_ids_.Set(5, 50);
  EXPECT_EQ(first.chamber_ids_[3], 40);
  EXPECT_EQ(first.chamber_ids_[5], -1);
  EXPECT_EQ(first.GetChambers().size(), 1u);
  EXPECT_EQ(second.chamber_ids_[3], 41);
  EXPECT_EQ(second.GetChambers().size(), 2u);
}

TEST(StatRecordTest, ACarriedTextOutlivesTheTextItWasTakenFrom) {
  StatRecord r;
  EXPECT_TRUE(r.counter_name_.empty());
  {
    std::string source = "a down name longer than a short string";
    r.counter_name_ = source;
    // Overwriting the source, then ending its scope, shows that assignment kept the text itself
    // and no reference to this string.
    source.assign("overwritten");
  }
  EXPECT_EQ(r.counter_name_.Str(), "a down name longer than a short string");
  StatRecord other;
  other.counter_name_ = std::string("a down name longer than a short string");
  // Addresses are compared, not contents: equal texts assigned from different strings must resolve
  // to one stored object, and Str must return a reference to it.
  EXPECT_EQ(&other.counter_name_.Str(), &r.counter_name_.Str()) << "one copy of each text";
  r.counter_name_ = "";
  EXPECT_TRUE(r.counter_name_.empty());

  // A model object's name is pointed at, and read as it is now.
  std::string counterName = "CNT";
  // Unlike assignment, Point follows the string it is given, so the later change to CNT2 shows
  // through. That string must therefore outlive every read of the name.
  r.counter_name_.Point(counterName);
  counterName = "CNT2";
  EXPECT_EQ(r.counter_name_.Str(), "CNT2");
}

}  // namespace stat_record_test
