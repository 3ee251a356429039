/*
 * Drives a group statistics object directly with lot events and state minutes, and checks its
 * counters, samples, messages, CSV rows and KPI records. Most lot behaviour sits in one table: a
 * case sends events to a fresh object, the WIP intervals are closed at a fixed time, and the
 * result is flattened into one string for comparison. The remaining tests cover the record pool,
 * group registration and lookup, state minutes, and period ends with output on or off. Times are
 * absolute epoch seconds built as offsets from a shared start, so expected totals can be worked
 * out by hand. A group must be registered before events for it can count.
 */
#include "stats/EqptGroupStat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"

namespace eqpt_group_stat_test {

namespace {

constexpr int64_t kT0 = 1704067200;  // 2024-01-01 00:00:00 UTC, the statistics start
constexpr int32_t kGroup = 3;
constexpr int32_t kOther = 5;  // a second group the lots may queue at as well
constexpr int64_t kClose = kT0 + 1000;  // where every case closes its WIP intervals

// Negative offsets are valid and mean a moment before the statistics start; At(-1800) is half an
// hour earlier.
int64_t At(int64_t seconds) { return kT0 + seconds; }

// Lot 1, queued at the group since 0: loaded at 60, unloaded at 120, its
// interval ends at 180, the last unload at 300, completed at 360.
void WholeStayAfterArrival(EqptGroupStat& s) {
  // The last argument is the travel time, 30 s, which is sampled as given. The queue sample is the
  // load time less the queue start: 60 - 0 = 60.
  s.SetStartLoadedTime(kGroup, 1, 25, At(60), 30);
  // With both flags false this marks the process start at 120 and ends no sample yet. The interval
  // sample at 180 and the process sample at 300 are both measured from it: 60 and 180.
  s.SetCompletedLoadTime(kGroup, 1, 25, At(120), false, false);
  s.SetCompleteIntervalTime(kGroup, 1, At(180));
  // The first flag marks the last unload, so this call ends the process time (300 - 120 = 180)
  // instead of starting one.
  s.SetCompletedLoadTime(kGroup, 1, 25, At(300), true, false);
  s.SetCompletedLot(kGroup, 1, 25, At(360));
}

// The group's figures after its lots closed their intervals at kClose, and
// lot 1's record (times as seconds after kT0, -1 for none).
std::string Figures(EqptGroupStat& stat) {
  // The pointer is dereferenced unchecked, so kGroup must have been registered. The reference is
  // taken before the close-out but read after it, and so shows the closed figures.
  EqptGroupStatInfo& g = *stat.GetEqptGroupStatInfo(kGroup);
  // This changes the object: lots still present get their open stay booked up to kClose and are
  // counted as end WIP. The figures have to be read after it, or lots that never left would show
  // no WIP seconds for their last stretch.
  stat.CloseWipIntervals(kClose);
  std::ostringstream text;
  // Prints a sample set as count/total, so "lotsec 2/1000" means two booked intervals adding up to
  // 1000 s. The count reveals where an interval was cut even when the total is unchanged.
  auto samples = [&text](const char* name, const SampleAggregate<int64_t>& s) {
    text << ' ' << name << ' ' << s.Count() << '/' << s.Total();
  };
  // Pairs are lots/wafers, except for the split figure, which is lots alone. The order and spacing
  // here must match the expected strings of the cases character for character.
  text << "started " << g.started_lots_ << '/' << g.started_wafers_ << " completed "
       << g.completed_lots_ << '/' << g.completed_wafers_ << " arrived " << g.arrived_lots_
       << '/' << g.arrived_wafers_ << " startwip " << g.start_lots_ << '/' << g.start_wafers_
       << " removed " << g.removed_lots_ << '/' << g.removed_wafers_ << " partial "
       << g.partial_lots_ << '/' << g.partial_wafers_ << " split " << g.split_lots_ << " end "
       << g.end_wip_lots_ << '/' << g.end_wip_wafers_;
  samples("queue", g.queue_times_);
  samples("cycle", g.cycle_times_);
  samples("process", g.process_times_);
  samples("interval", g.interval_times_);
  samples("travel", g.travel_times_);
  samples("lotsec", g.lot_seconds_);
  samples("wafersec", g.wafer_seconds_);
  text << " inuse " << stat.GetRecordsInUse();
  // The lot1 part is left out when the group no longer holds lot 1, so an expected string ending
  // at "inuse" also checks that the lot is gone.
  if (EqptGroupLotRecord* const* lot = g.lots_.Find(1)) {
    // A stored time of 0 means not set. It is told apart before kT0 is subtracted, so an event
    // exactly at the start prints 0 and an unset one prints -1.
    auto offset = [](int64_t t) { return t == 0 ? -1 : t - kT0; };
    text << " lot1 " << offset((*lot)->queue_start) << ' ' << offset((*lot)->process_start)
         << ' ' << (*lot)->wafers;
  }
  return text.str();
}

}  // namespace

// Each case feeds one group a sequence of lot events; the figures are read
// after the close-out at kClose, so lots still present show their stay.
TEST(EqptGroupStatTest, LotEventSequences) {
  // A case passes when two things match exactly: the figures string and everything the events
  // wrote to standard output. An empty printed text therefore demands silence.
  struct Case {
    const char* name;
    std::function<void(EqptGroupStat&)> run;
    std::string figures;
    std::string printed;
  };
  const std::string trace = "Trace Management [EqptGroupStat]: ";
  const std::vector<Case> cases = {
      {"a second arrival of a lot still present changes nothing",
       [](EqptGroupStat& s) {
         // The first arrival wins in both time and wafers: the stay runs from 10 to 1000, giving
         // 990 s and 25 x 990 = 24750 wafer seconds.
         s.AddLot(kGroup, 1, 25, At(10), At(10), false);
         s.AddLot(kGroup, 1, 20, At(50), At(50), false);
       },
       "started 0/0 completed 0/0 arrived 1/25 startwip 0/0 removed 0/0 partial 0/0 split 0 "
       "end 1/25 queue 0/0 cycle 0/0 process 0/0 interval 0/0 travel 0/0 lotsec 1/990 "
       "wafersec 1/24750 inuse 1 lot1 10 -1 25",
       ""},
      {"a whole stay: queue, process, interval, cycle and WIP seconds",
       [](EqptGroupStat& s) {
         s.AddLot(kGroup, 1, 25, At(0), At(0), false);
         WholeStayAfterArrival(s);
       },
       "started 1/25 completed 1/25 arrived 1/25 startwip 0/0 removed 0/0 partial 0/0 split 0 "
       "end 0/0 queue 1/60 cycle 1/360 process 1/180 interval 1/60 travel 1/30 lotsec 1/360 "
       "wafersec 1/9000 inuse 0",
       ""},
      {"a load start before the queue start counts the start but takes no queue time",
       [](EqptGroupStat& s) {
         // The queue time would be 50 - 100 = -50, so it is reported and not sampled. The start
         // and the 30 s of travel are still counted, and the WIP interval keeps running from 100:
         // 900 s.
         s.AddLot(kGroup, 1, 25, At(100), At(100), false);
         s.SetStartLoadedTime(kGroup, 1, 25, At(50), 30);
       },
       "started 1/25 completed 0/0 arrived 1/25 startwip 0/0 removed 0/0 partial 0/0 split 0 "
       "end 1/25 queue 0/0 cycle 0/0 process 0/0 interval 0/0 travel 1/30 lotsec 1/900 "
       "wafersec 1/22500 inuse 1 lot1 100 -1 25",
       trace + "Set Start Loaded Time, QT < 0 for lot id: 1, Current Time: 01/01/2024 "
               "00:00:50, Arrival Time: 01/01/2024 00:01:40\n"},
      {"a load start of a lot the group does not hold still takes its travel time",
       [](EqptGroupStat& s) { s.SetStartLoadedTime(kGroup, 9, 25, At(60), 120); },
       "started 0/0 completed 0/0 arrived 0/0 startwip 0/0 removed 0/0 partial 0/0 split 0 "
       "end 0/0 queue 0/0 cycle 0/0 process 0/0 interval 0/0 travel 1/120 lotsec 0/0 "
       "wafersec 0/0 inuse 0",
       trace + "Set Start Loaded Time,Lot ID cannot be found: 9,EG3,01/01/2024 00:01:00\n"},
      {"a process start before the statistics start is start WIP with all times clamped",
       [](EqptGroupStat& s) { s.SetCompletedLoadTime(kGroup, 1, 25, At(0), false, true); },
       "started 0/0 completed 0/0 arrived 0/0 startwip 1/25 removed 0/0 partial 0/0 split 0 "
       "end 1/25 queue 0/0 cycle 0/0 process 0/0 interval 0/0 travel 0/0 lotsec 1/1000 "
       "wafersec 1/25000 inuse 1 lot1 0 0 25",
       ""},
      {"a lot that arrived before the start and was processing then is start WIP once",
       [](EqptGroupStat& s) {
         // The lot arrived 1800 s before the start, but its cycle counts from kT0: 360 s, not
         // 2160. The process start that follows finds the lot already counted, so start WIP stays
         // at 1 lot and no arrival is added.
         s.AddLot(kGroup, 1, 25, At(-1800), At(0), true);
         s.SetCompletedLoadTime(kGroup, 1, 25, At(0), false, true);
         s.SetCompletedLoadTime(kGroup, 1, 25, At(300), true, false);
         s.SetCompletedLot(kGroup, 1, 25, At(360));
       },
       "started 0/0 completed 1/25 arrived 0/0 startwip 1/25 removed 0/0 partial 0/0 split 0 "
       "end 0/0 queue 0/0 cycle 1/360 process 1/300 interval 0/0 travel 0/0 lotsec 1/360 "
       "wafersec 1/9000 inuse 0",
       ""},
      {"such a lot processing fewer wafers than arrived is start WIP with those",
       [](EqptGroupStat& s) {
         s.AddLot(kGroup, 1, 25, At(-1800), At(0), true);
         // The processing count of 20 replaces the 25 in both the record and the start WIP, so the
         // WIP seconds are 20 x 1000.
         s.SetCompletedLoadTime(kGroup, 1, 20, At(0), false, true);
       },
       "started 0/0 completed 0/0 arrived 0/0 startwip 1/20 removed 0/0 partial 0/0 split 0 "
       "end 1/20 queue 0/0 cycle 0/0 process 0/0 interval 0/0 travel 0/0 lotsec 1/1000 "
       "wafersec 1/20000 inuse 1 lot1 0 0 20",
       ""},
      {"a partial completion books the stay so far and keeps the lot",
       [](EqptGroupStat& s) {
         s.AddLot(kGroup, 1, 25, At(0), At(0), false);
         // The stay is cut at 400 and a new interval opens there, which gives two samples, 400 +
         // 600 = 1000. The queue start stays at 0.
         s.SetPartialCompleteLot(kGroup, 1, At(400));
       },
       "started 0/0 completed 0/0 arrived 1/25 startwip 0/0 removed 0/0 partial 1/25 split 0 "
       "end 1/25 queue 0/0 cycle 1/400 process 0/0 interval 0/0 travel 0/0 lotsec 2/1000 "
       "wafersec 2/25000 inuse 1 lot1 0 -1 25",
       ""},
      {"a hold end moves the queue start",
       [](EqptGroupStat& s) {
         s.AddLot(kGroup, 1, 25, At(0), At(0), false);
         // Only the queue start moves, to 200, so the queue sample is 250 - 200 = 50. The WIP
         // interval is untouched and remains one sample of 1000 s.
         s.SetEndHoldLotTime(kGroup, 1, At(200));
         s.SetStartLoadedTime(kGroup, 1, 25, At(250), 0);
       },
       "started 1/25 completed 0/0 arrived 1/25 startwip 0/0 removed 0/0 partial 0/0 split 0 "
       "end 1/25 queue 1/50 cycle 0/0 process 0/0 interval 0/0 travel 1/0 lotsec 1/1000 "
       "wafersec 1/25000 inuse 1 lot1 200 -1 25",
       ""},
      {"a lot removed at its interval start adds no sample but counts as removed",
       [](EqptGroupStat& s) {
         // Arrival and removal fall on the same second. An interval of length zero is not sampled
         // at all, so the count stays 0 and averages are not pulled down by it.
         s.AddLot(kGroup, 1, 25, At(10), At(10), false);
         s.RemoveLot(kGroup, 1, At(10));
       },
       "started 0/0 completed 0/0 arrived 1/25 startwip 0/0 removed 1/25 partial 0/0 split 0 "
       "end 0/0 queue 0/0 cycle 0/0 process 0/0 interval 0/0 travel 0/0 lotsec 0/0 "
       "wafersec 0/0 inuse 0",
       ""},
      {"a split of 25 keeping 20 parks a part of 5: one more lot, the same wafers",
       [](EqptGroupStat& s) {
         // Lot seconds are 100 before the split, then 900 each for the lot and the parked part:
         // 1900 in 3 samples. Wafer seconds are 25 x 100 + 20 x 900 + 5 x 900 = 25000, the same as
         // without a split. The part holds a second record from the pool.
         s.AddLot(kGroup, 1, 25, At(0), At(0), false);
         s.SetSplitLot(kGroup, 1, 20, At(100));
       },
       "started 0/0 completed 0/0 arrived 1/25 startwip 0/0 removed 0/0 partial 0/0 split 1 "
       "end 2/25 queue 0/0 cycle 0/0 process 0/0 interval 0/0 travel 0/0 lotsec 3/1900 "
       "wafersec 3/25000 inuse 2 lot1 0 -1 20",
       ""},
      {"a split keeping every wafer parks nothing but restarts the interval",
       [](EqptGroupStat& s) {
         // Nothing is set aside, so no split is counted and no second record is taken, yet the
         // interval is cut at 100 into 100 + 900.
         s.AddLot(kGroup, 1, 25, At(0), At(0), false);
         s.SetSplitLot(kGroup, 1, 25, At(100));
       },
       "started 0/0 completed 0/0 arrived 1/25 startwip 0/0 removed 0/0 partial 0/0 split 0 "
       "end 1/25 queue 0/0 cycle 0/0 process 0/0 interval 0/0 travel 0/0 lotsec 2/1000 "
       "wafersec 2/25000 inuse 1 lot1 0 -1 25",
       ""},
      {"a merge after a split gives back the WIP of before the split and keeps the starts",
       [](EqptGroupStat& s) {
         // Lot seconds are 100 for the whole lot, 200 each for the lot and its part from 100 to
         // 300, and 700 after the merge: 1200 in 4 samples. The process start of 50 survives both
         // steps, and the part's record goes back to the pool, leaving one in use.
         s.AddLot(kGroup, 1, 25, At(0), At(0), false);
         s.SetCompletedLoadTime(kGroup, 1, 25, At(50), false, false);
         s.SetSplitLot(kGroup, 1, 20, At(100));
         s.SetMergeLot(kGroup, 1, 5, At(300));
         // A second merge that took effect would cut the interval at 400 and show a fifth sample.
         s.SetMergeLot(kGroup, 1, 5, At(400));  // no part left: nothing
       },
       "started 0/0 completed 0/0 arrived 1/25 startwip 0/0 removed 0/0 partial 0/0 split 1 "
       "end 1/25 queue 0/0 cycle 0/0 process 0/0 interval 0/0 travel 0/0 lotsec 4/1200 "
       "wafersec 4/25000 inuse 1 lot1 0 50 25",
       ""},
      {"a merge of a lot that left the group makes the part its record",
       [](EqptGroupStat& s) {
         // The lot completes with 20 wafers at 200 while the 5 stay parked. The merge at 300 turns
         // the part into lot 1's record, with the original queue start of 0. Samples are 100, 100,
         // 200 and 700 s, or 2500 + 2000 + 1000 + 3500 = 9000 wafer seconds.
         s.AddLot(kGroup, 1, 25, At(0), At(0), false);
         s.SetSplitLot(kGroup, 1, 20, At(100));
         s.SetCompletedLot(kGroup, 1, 20, At(200));
         s.SetMergeLot(kGroup, 1, 5, At(300));
       },
       "started 0/0 completed 1/20 arrived 1/25 startwip 0/0 removed 0/0 partial 0/0 split 1 "
       "end 1/5 queue 0/0 cycle 1/200 process 0/0 interval 0/0 travel 0/0 lotsec 4/1100 "
       "wafersec 4/9000 inuse 1 lot1 0 -1 5",
       ""},
      {"held-aside wafers sent on to a merge at another group leave this one",
       [](EqptGroupStat& s) {
         // The wafers balance: 25 arrived, 5 completed, 20 removed. No lot is counted as removed,
         // because lot 1 has already been counted as completed here. The record still in use is
         // the one at the other group.
         s.AddLot(kGroup, 1, 25, At(0), At(0), false);
         s.SetSplitLot(kGroup, 1, 5, At(100));
         s.SetCompletedLot(kGroup, 1, 5, At(200));
         s.SetMergeLot(kOther, 1, 20, At(300));
       },
       "started 0/0 completed 1/5 arrived 1/25 startwip 0/0 removed 0/20 partial 0/0 split 1 "
       "end 0/0 queue 0/0 cycle 1/200 process 0/0 interval 0/0 travel 0/0 lotsec 3/400 "
       "wafersec 3/7000 inuse 1",
       ""},
      {"held-aside wafers of a split at another group arrive here for their merge",
       [](EqptGroupStat& s) {
         // The 20 wafers count as an arrival at the time of the merge, so queue start and WIP both
         // begin at 300. One record in use shows that the part parked at the other group was
         // released.
         s.AddLot(kOther, 1, 25, At(0), At(0), false);
         s.SetSplitLot(kOther, 1, 5, At(100));
         s.SetCompletedLot(kOther, 1, 5, At(200));
         s.SetMergeLot(kGroup, 1, 20, At(300));
       },
       "started 0/0 completed 0/0 arrived 1/20 startwip 0/0 removed 0/0 partial 0/0 split 0 "
       "end 1/20 queue 0/0 cycle 0/0 process 0/0 interval 0/0 travel 0/0 lotsec 1/700 "
       "wafersec 1/14000 inuse 1 lot1 300 -1 20",
       ""},
      // A lot of 25 whose step runs a sample of 10 wafers splits there,
      // keeping 5: the 20 it set aside run on as the lot from the merge,
      // which names them, while the part the group parked holds 10 - 5. What
      // the group did not count of them arrives.
      {"a merge after a sampled split runs on with the wafers the merge names",
       [](EqptGroupStat& s) {
         s.AddLot(kGroup, 1, 10, At(0), At(0), false);
         s.SetSplitLot(kGroup, 1, 5, At(0));
         s.SetStartLoadedTime(kGroup, 1, 5, At(100), 0);
         s.SetCompletedLot(kGroup, 1, 5, At(200));
         // The part holds 5 and the merge names 20, so 15 more arrive: 10 + 15 = 25 wafers, still
         // one lot. That matches 5 completed plus 20 left at the end.
         s.SetMergeLot(kGroup, 1, 20, At(300));
       },
       // 5 x 200 for the lot, 5 x 300 then 20 x 700 for the part.
       "started 1/5 completed 1/5 arrived 1/25 startwip 0/0 removed 0/0 partial 0/0 split 1 "
       "end 1/20 queue 1/100 cycle 1/200 process 0/0 interval 0/0 travel 1/0 lotsec 3/1200 "
       "wafersec 3/16500 inuse 1 lot1 0 -1 20",
       ""},
      {"a sampled split's wafers merging at another group arrive there as the merge names them",
       [](EqptGroupStat& s) {
         s.AddLot(kOther, 1, 10, At(0), At(0), false);
         s.SetSplitLot(kOther, 1, 5, At(0));
         s.SetCompletedLot(kOther, 1, 5, At(200));
         // The part parked at the other group holds 10 - 5 = 5 wafers, but the 20 named by the
         // merge arrive here.
         s.SetMergeLot(kGroup, 1, 20, At(300));
       },
       "started 0/0 completed 0/0 arrived 1/20 startwip 0/0 removed 0/0 partial 0/0 split 0 "
       "end 1/20 queue 0/0 cycle 0/0 process 0/0 interval 0/0 travel 0/0 lotsec 1/700 "
       "wafersec 1/14000 inuse 1 lot1 300 -1 20",
       ""},
      // The group counts what its tools load and unload, as their records
      // name it: the lot takes those wafers, and what the group had not
      // counted of them arrives (or leaves).
      {"a permanent split at a sampled step gives the lot back the wafers the sample left out",
       [](EqptGroupStat& s) {
         s.AddLot(kGroup, 1, 10, At(0), At(0), false);  // 10 of 20
         s.SplitOffWafers(kGroup, 1, 5, At(0), false);
         s.AddLot(kGroup, 2, 5, At(0), At(0), false);
         // After the split-off the record holds 5, and the load names 15, so 10 more wafers
         // arrive: 5 + 5 + 10 = 20. The change of wafers also cuts the interval at 100, so that
         // each stretch is weighted with its own count.
         s.SetStartLoadedTime(kGroup, 1, 15, At(100), 0);
         s.SetCompletedLot(kGroup, 1, 15, At(200));
       },
       // 5 x 100 and 15 x 100 for lot 1, 5 x 1000 for lot 2.
       "started 1/15 completed 1/15 arrived 2/20 startwip 0/0 removed 0/0 partial 0/0 split 0 "
       "end 1/5 queue 1/100 cycle 1/200 process 0/0 interval 0/0 travel 1/0 lotsec 3/1200 "
       "wafersec 3/7000 inuse 1",
       ""},
      {"a sampled merge step runs fewer wafers than the merge sent on",
       [](EqptGroupStat& s) {
         s.AddLot(kGroup, 1, 25, At(0), At(0), false);
         s.SetSplitLot(kGroup, 1, 5, At(0));
         s.SetCompletedLot(kGroup, 1, 5, At(200));
         s.SetMergeLot(kGroup, 1, 20, At(300));
         // The record holds 20 and the load names 10, so 10 are taken off the arrivals: 25 - 10 =
         // 15, equal to the 5 + 10 completed. Queue time runs from the original start, 400 - 0,
         // and not from the merge.
         s.SetStartLoadedTime(kGroup, 1, 10, At(400), 0);
         s.SetCompletedLot(kGroup, 1, 10, At(500));
       },
       // 5 x 200 for the lot, 20 x 400 for the part, 10 x 100 for the lot.
       "started 1/10 completed 2/15 arrived 1/15 startwip 0/0 removed 0/0 partial 0/0 split 1 "
       "end 0/0 queue 1/400 cycle 2/700 process 0/0 interval 0/0 travel 1/0 lotsec 4/700 "
       "wafersec 4/10000 inuse 0",
       ""},
      {"a permanent split takes the wafers off the lot and its arrival; the new lot brings them",
       [](EqptGroupStat& s) {
         s.AddLot(kGroup, 1, 25, At(0), At(0), false);
         // Unlike SetSplitLot, this parks no part and counts no split. Arrived wafers drop from 25
         // to 20, and lot 2 brings the 5 back as its own arrival, so the wafer total stays 25 over
         // two lots.
         s.SplitOffWafers(kGroup, 1, 5, At(100), false);
         s.AddLot(kGroup, 2, 5, At(100), At(100), false);
         s.SetStartLoadedTime(kGroup, 1, 20, At(200), 0);
         s.SetCompletedLot(kGroup, 1, 20, At(400));
       },
       // 25 x 100 and 20 x 300 for lot 1, 5 x 900 for lot 2.
       "started 1/20 completed 1/20 arrived 2/25 startwip 0/0 removed 0/0 partial 0/0 split 0 "
       "end 1/5 queue 1/200 cycle 1/400 process 0/0 interval 0/0 travel 1/0 lotsec 3/1300 "
       "wafersec 3/13000 inuse 1",
       ""},
      {"a permanent split of a lot present at the start lowers the start WIP",
       [](EqptGroupStat& s) {
         s.SetCompletedLoadTime(kGroup, 1, 25, At(0), false, true);
         // With the last flag true the 5 wafers come off the start WIP instead of the arrivals: 25
         // - 5, then + 5 for lot 2. The split falls on the interval start, so it adds no sample.
         s.SplitOffWafers(kGroup, 1, 5, At(0), true);
         s.AddLot(kGroup, 2, 5, At(0), At(0), true);
       },
       "started 0/0 completed 0/0 arrived 0/0 startwip 2/25 removed 0/0 partial 0/0 split 0 "
       "end 2/25 queue 0/0 cycle 0/0 process 0/0 interval 0/0 travel 0/0 lotsec 2/2000 "
       "wafersec 2/25000 inuse 2 lot1 0 0 20",
       ""},
      {"a split-off of a lot not here, or of all its wafers or more, changes nothing",
       [](EqptGroupStat& s) {
         // All three calls are refused silently. An accepted split would have cut the interval at
         // 100 and shown more than the single sample of 1000 s.
         s.AddLot(kGroup, 1, 25, At(0), At(0), false);
         s.SplitOffWafers(kGroup, 9, 5, At(100), false);
         s.SplitOffWafers(kGroup, 1, 26, At(100), false);
         s.SplitOffWafers(kOther, 1, 5, At(100), false);
       },
       "started 0/0 completed 0/0 arrived 1/25 startwip 0/0 removed 0/0 partial 0/0 split 0 "
       "end 1/25 queue 0/0 cycle 0/0 process 0/0 interval 0/0 travel 0/0 lotsec 1/1000 "
       "wafersec 1/25000 inuse 1 lot1 0 -1 25",
       ""},
      {"a queue of 40 lots, every third withdrawn: each lot keeps its own record",
       [](EqptGroupStat& s) {
         // Lots 3, 6, ... 39 are withdrawn, 13 of 40. The queue total is 27 x 200 less the arrival
         // times of the 27 others, 547, which is 4853. Lot seconds are 27 x 1000 - 547 for those
         // plus 13 x 100 - 273 for the withdrawn: 27480. A record mixed up between lots would
         // change these sums.
         for (int32_t lot = 1; lot <= 40; ++lot) s.AddLot(kGroup, lot, 2, At(lot), At(lot), false);
         for (int32_t lot = 3; lot <= 40; lot += 3) s.RemoveLot(kGroup, lot, At(100));
         for (int32_t lot = 1; lot <= 40; ++lot) {
           if (lot % 3 != 0) s.SetStartLoadedTime(kGroup, lot, 2, At(200), 0);
         }
       },
       "started 27/54 completed 0/0 arrived 40/80 startwip 0/0 removed 13/26 partial 0/0 "
       "split 0 end 27/54 queue 27/4853 cycle 0/0 process 0/0 interval 0/0 travel 27/0 "
       "lotsec 40/27480 wafersec 40/54960 inuse 27 lot1 1 -1 2",
       ""},
      {"a lot the other group took first, once it leaves there, is still found here",
       [](EqptGroupStat& s) {
         // The figures must equal those of the plain whole stay above: sharing lot 1 with another
         // group, and losing it there at 50, may not touch this group's record.
         s.AddLot(kOther, 1, 25, At(0), At(0), false);
         s.AddLot(kGroup, 1, 25, At(0), At(0), false);
         s.RemoveLot(kOther, 1, At(50));
         WholeStayAfterArrival(s);
       },
       "started 1/25 completed 1/25 arrived 1/25 startwip 0/0 removed 0/0 partial 0/0 split 0 "
       "end 0/0 queue 1/60 cycle 1/360 process 1/180 interval 1/60 travel 1/30 lotsec 1/360 "
       "wafersec 1/9000 inuse 0",
       ""},
      {"a lot queued at both groups books its stay in each at the close",
       [](EqptGroupStat& s) {
         // Each group has its own record for the lot, hence two in use. Only this group's stay is
         // shown, from 100 to 1000.
         s.AddLot(kOther, 1, 25, At(0), At(0), false);
         s.AddLot(kGroup, 1, 25, At(100), At(100), false);
       },
       "started 0/0 completed 0/0 arrived 1/25 startwip 0/0 removed 0/0 partial 0/0 split 0 "
       "end 1/25 queue 0/0 cycle 0/0 process 0/0 interval 0/0 travel 0/0 lotsec 1/900 "
       "wafersec 1/22500 inuse 2 lot1 100 -1 25",
       ""},
      {"lots kept outside their places are found until each has settled or left",
       [](EqptGroupStat& s) {
         // Both lots are at both groups. The repeated arrivals at 5 and 400 must find the existing
         // records and change nothing. Queue time is 60 + 500 = 560 and lot seconds are 360 +
         // 1000. Lot 2 still has a record in each group, so two remain in use.
         s.AddLot(kOther, 1, 25, At(0), At(0), false);
         s.AddLot(kOther, 2, 10, At(0), At(0), false);
         s.AddLot(kGroup, 1, 25, At(0), At(0), false);
         s.AddLot(kGroup, 2, 10, At(0), At(0), false);
         s.AddLot(kGroup, 1, 20, At(5), At(5), false);
         s.RemoveLot(kOther, 1, At(50));
         WholeStayAfterArrival(s);  // lot 1 moves into its place, then leaves
         s.AddLot(kGroup, 2, 10, At(400), At(400), false);
         s.SetStartLoadedTime(kGroup, 2, 10, At(500), 0);
       },
       "started 2/35 completed 1/25 arrived 2/35 startwip 0/0 removed 0/0 partial 0/0 split 0 "
       "end 1/10 queue 2/560 cycle 1/360 process 1/180 interval 1/60 travel 2/30 "
       "lotsec 2/1360 wafersec 2/19000 inuse 2",
       ""},
      {"updates of a lot the group does not hold",
       [](EqptGroupStat& s) {
         // Seven calls give five messages. SetCompletedLot reports with the same wording as
         // SetCompletedLoadTime, while SetCompleteIntervalTime and RemoveLot stay silent. The
         // travel time of 5 given for group 99 is booked nowhere.
         s.SetCompletedLoadTime(kGroup, 4, 25, At(10), false, false);
         s.SetCompletedLot(kGroup, 4, 25, At(20));
         s.SetEndHoldLotTime(kGroup, 4, At(30));
         s.SetEndHoldLotTime(99, 4, At(30));
         s.SetStartLoadedTime(99, 4, 25, At(30), 5);
         s.SetCompleteIntervalTime(kGroup, 4, At(40));
         s.RemoveLot(kGroup, 4, At(40));
       },
       "started 0/0 completed 0/0 arrived 0/0 startwip 0/0 removed 0/0 partial 0/0 split 0 "
       "end 0/0 queue 0/0 cycle 0/0 process 0/0 interval 0/0 travel 0/0 lotsec 0/0 "
       "wafersec 0/0 inuse 0",
       trace + "Set Completed Load Time: Lot id cannot be found: 4,EG3\n" + trace +
           "Set Completed Load Time: Lot id cannot be found: 4,EG3\n" + trace +
           "SetEndHoldLotTime,Lot ID cannot be found: 4,EG3,01/01/2024 00:00:30\n" + trace +
           "SetEndHoldLotTime, Equipment Group Id cannot be found: 99\n" + trace +
           "Set Start Loaded Time, Equipment Group Id cannot be found: 99\n"},
  };
  // Every case gets its own object, so records and counters cannot leak from one to the next.
  // Capturing starts after the registrations and ends before Figures, so only the output of the
  // events is compared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EqptGroupStat stat("");
    stat.AddEqptGroup(kGroup, "EG3", "FAB1");
    stat.AddEqptGroup(kOther, "EG5", "FAB1");
    testing::internal::CaptureStdout();
    c.run(stat);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(Figures(stat), c.figures);
  }
}

// Exercises the pool of lot records. If a record were stacked twice, two later takers would
// receive the same one and overwrite each other's lot.
TEST(EqptGroupStatTest, ReleasingARecordNotInUseNeverStacksItTwice) {
  EqptGroupStat stat("");
  EqptGroupLotRecord* first = stat.GetLotRecord();
  EqptGroupLotRecord* second = stat.GetLotRecord();
  stat.ReleaseLotRecord(first);
  testing::internal::CaptureStdout();
  stat.ReleaseLotRecord(first);
  // The second release is reported and otherwise ignored, so the free count stays at 1.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "reset: 1\n");
  EXPECT_EQ(stat.GetFreeRecordCount(), 1u);
  // The stacked record goes to one taker only.
  EXPECT_EQ(stat.GetLotRecord(), first);
  // The free stack is empty again by now, so this must be a record different from the two already
  // handed out. All three are then in use.
  EqptGroupLotRecord* fresh = stat.GetLotRecord();
  EXPECT_NE(fresh, first);
  EXPECT_NE(fresh, second);
  EXPECT_EQ(stat.GetRecordsInUse(), 3u);
}

// Registering a known id again keeps the first name and the counts gathered so far; a replaced
// group would have lost the arrival of lot 1.
TEST(EqptGroupStatTest, RegistrationKeepsTheFirstGroup) {
  EqptGroupStat stat("");
  stat.AddEqptGroup(kGroup, "EG3", "FAB1");
  stat.AddLot(kGroup, 1, 25, At(0), At(0), false);
  stat.AddEqptGroup(kGroup, "OTHER", "FAB2");
  const EqptGroupStatInfo& g = *stat.GetEqptGroupStatInfo(kGroup);
  EXPECT_EQ(g.GetName(), "EG3");
  EXPECT_EQ(g.arrived_lots_, 1);
}

// Records without a group ask with -1; a group whose id the index cannot
// hold is still found in the table.
TEST(EqptGroupStatTest, IdsOutsideTheIndexFindOnlyWhatWasRegistered) {
  EqptGroupStat stat("");
  stat.AddEqptGroup(kGroup, "EG3", "FAB1");
  EXPECT_EQ(stat.GetEqptGroupStatInfo(-1), nullptr);
  // One id lies below zero and the other at the index limit. Asking for -1 afterwards must still
  // find nothing, so an id outside the index may not resolve to some other group registered
  // outside it.
  for (const int32_t id : {-7, IdIndex<EqptGroupStatInfo>::ID_LIMIT}) {
    SCOPED_TRACE(id);
    stat.AddEqptGroup(id, "FAR", "FAB1");
    ASSERT_NE(stat.GetEqptGroupStatInfo(id), nullptr);
    EXPECT_EQ(stat.GetEqptGroupStatInfo(id)->GetName(), "FAR");
    EXPECT_EQ(stat.GetEqptGroupStatInfo(-1), nullptr);
  }
}

TEST(EqptGroupStatTest, StateTimeAddsMinutesUtilisationAndBatches) {
  EqptGroupStat stat("");
  stat.AddEqptGroup(kGroup, "EG3", "FAB1");
  const std::vector<int32_t> sizes = {2, 4};
  const std::vector<double> efficiencies = {0.5, 1.0};
  // production, SD, UD, ENG, idle, NST, load/unload, production loss, CR
  stat.AddEqptStateTime(kGroup, 30, 1, 2, 3, 10, 4, 5, 6, 7, sizes, efficiencies);
  // Utilisation is production / (production + idle), which has no value when both are 0. The 5
  // minutes of UD are still added (2 + 5 = 7), but no utilisation sample is taken.
  stat.AddEqptStateTime(kGroup, 0, 0, 5, 0, 0, 0, 0, 0, 0, {}, {});  // no utilisation
  stat.AddEqptStateTime(kGroup, 10, 0, 0, 0, 10, 0, 0, 0, 0, {}, {});
  // An unregistered group is ignored together with its batch sizes, so the batch count below stays
  // at 2.
  stat.AddEqptStateTime(99, 10, 0, 0, 0, 10, 0, 0, 0, 0, sizes, {});  // not registered
  const EqptGroupStatInfo& g = *stat.GetEqptGroupStatInfo(kGroup);
  EXPECT_EQ((std::vector<double>{g.production_minutes_, g.sd_minutes_, g.ud_minutes_,
                                 g.eng_minutes_, g.idle_minutes_, g.nst_minutes_,
                                 g.handling_minutes_, g.prod_loss_minutes_, g.cr_minutes_}),
            (std::vector<double>{40, 1, 7, 3, 20, 4, 5, 6, 7}));
  EXPECT_EQ(g.utilisations_.Count(), 2);
  // 30 / (30 + 10) gives 75 % and 10 / (10 + 10) gives 50 %. SD, UD, ENG and NST minutes do not
  // enter the ratio.
  EXPECT_DOUBLE_EQ(g.utilisations_.Total(), 75.0 + 50.0);
  EXPECT_EQ(g.batch_sizes_.Count(), 2);
  EXPECT_EQ(g.batch_sizes_.Max(), 4);
  EXPECT_DOUBLE_EQ(g.batch_efficiencies_.Mean(), 0.75);
}

// The cells of one CSV line.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, ',')) cells.push_back(cell);
  // std::getline returns no cell after a trailing comma, so "a,b," would yield two cells instead
  // of three. The empty last one is added here to keep the column count exact. An empty line
  // yields no cells.
  if (!line.empty() && line.back() == ',') cells.push_back("");
  return cells;
}

// Two periods with reset: group 3 holds three lots over both (two of them
// loaded after a queue of 1 and 3 minutes) and gets state minutes in the
// first; group 5 gets only load and production-loss minutes.
TEST(EqptGroupStatTest, PeriodRowsAndKpis) {
  ScratchFolder folder;
  EqptGroupStat stat(folder.Path());
  // Group 5 is registered first, yet the rows and KPIs are expected with EG3 ahead of EG5, so
  // output does not follow the order of registration.
  stat.AddEqptGroup(5, "EG5", "FAB1");
  stat.AddEqptGroup(3, "EG3", "FAB1");
  // Output has to be on before the header is written; with it off, neither the header nor the
  // period end creates the file.
  stat.SetOutput(true);
  stat.WriteHeader();
  for (int32_t lot = 1; lot <= 3; ++lot) stat.AddLot(3, lot, 25, At(0), At(0), false);
  // Queue times are 1 and 3 minutes: total 4.00, average 2.00. The deviation of 1.41 is the sample
  // form, the root of (1 + 1) / (2 - 1); dividing by 2 would give 1.00.
  stat.SetStartLoadedTime(3, 2, 25, At(60), 0);
  stat.SetStartLoadedTime(3, 3, 25, At(180), 0);
  // production, SD, UD, ENG, idle, NST, load/unload, production loss, CR
  stat.AddEqptStateTime(3, 30, 0, 10, 0, 60, 0, 5, 2, 0, {}, {});
  // Load/unload and production loss are kept out of the operation time: EG3 gets 30 + 10 + 60 =
  // 100 minutes, not 107. With nothing but such minutes, EG5 has an operation time of 0 and its
  // row is marked invalid.
  stat.AddEqptStateTime(5, 0, 0, 0, 0, 0, 0, 3, 1, 0, {}, {});

  testing::internal::CaptureStdout();
  // The period ends before the run does (3600 against 7200), so its printed end is one second
  // later, 01:00:01, which is also the printed start of the next period. The last period shows its
  // exact end.
  stat.ProcessPeriodEnd(kT0, At(3600), 3600, true, 0, kT0, At(7200));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Eqpt Group Stat: 2\n");
  // Held as a copy, so that the checks further down see the first period whatever the next period
  // end does to the stored KPIs.
  const std::vector<EgKpi> first = stat.GetLastKpis();
  testing::internal::CaptureStdout();
  // No events happen in this period. What its row shows of the lots comes from the reset alone:
  // they are carried over as start WIP, and 3 lots over the full hour again average 3.00.
  stat.ProcessPeriodEnd(At(3600), At(7200), 3600, true, 1, kT0, At(7200));
  testing::internal::GetCapturedStdout();

  std::vector<std::vector<std::string>> rows;
  std::istringstream file(folder.Read("stat_eqptgroup.csv"));
  for (std::string line; std::getline(file, line);) rows.push_back(Cells(line));
  // One header line plus two groups in each of two periods.
  ASSERT_EQ(rows.size(), 5u);
  // Stops the test on a short row, because the lookup below uses a header position to index into
  // any row.
  for (const auto& row : rows) ASSERT_EQ(row.size(), EqptGroupStat::COLUMN_COUNT);
  // Finds a value by its header name, so the expectations do not depend on column order. An
  // unknown name returns a text that shows up in the failure message.
  auto cell = [&rows](size_t row, const std::string& column) {
    for (size_t i = 0; i < rows[0].size(); ++i)
      if (rows[0][i] == column) return rows[row][i];
    return std::string("no column ") + column;
  };
  struct Expect {
    size_t row;  // 1, 2: first period EG3, EG5; 3, 4: second period
    const char* column;
    const char* value;
  };
  const Expect expects[] = {
      {1, "PeriodNumber", "0"},
      {1, "EquipmentGroup", "EG3"},
      {2, "EquipmentGroup", "EG5"},
      {1, "PeriodStartTime", "01/01/2024 00:00:00"},
      {1, "PeriodEndTime", "01/01/2024 01:00:01"},
      {3, "PeriodStartTime", "01/01/2024 01:00:01"},
      {3, "PeriodEndTime", "01/01/2024 02:00:00"},
      {1, "StartedLots", "2"},
      {1, "ArrivalLots", "3"},
      {1, "ArrivalWafers", "75"},
      {1, "EndWIPLots", "3"},
      {1, "EndWIPWafers", "75"},
      {1, "AvgWIPLots", "3.00"},
      {1, "AvgWIPWafers", "75.00"},
      {1, "TotalQueueTime", "4.00"},
      {1, "AvgQueueTime", "2.00"},
      {1, "StdDevQueueTime", "1.41"},
      {1, "VALID_STAT", "TRUE"},
      {1, "TotalOperationTime", "100.00"},
      {1, "TotalProdTime", "30.00"},
      {1, "PROD(%)", "30.00"},
      {1, "UD(%)", "10.00"},
      {1, "IDLE(%)", "60.00"},
      {1, "UTIL(%)", "33.33"},
      {1, "TotalLoad/UnloadTime", "5.00"},
      {1, "TotalAvailProdLossTime", "2.00"},
      {1, "TotalEqptGroupProdTime", ""},
      {1, "NoOperatorIdleTime", "0.00"},
      {1, "NoReticleIdleTime", "0.00"},
      {1, "TotalSetupTime", "0.00"},
      {1, "AvgTrainSize", "0.00"},
      {1, "MaxTrainSize", "0"},
      {1, "EqptQty", "1"},
      {1, "Fab", "FAB1"},
      // No state time: invalid and zero, the load and loss totals still shown.
      {2, "VALID_STAT", "FALSE"},
      {2, "TotalOperationTime", "0.00"},
      {2, "TotalIdleTime", "0.00"},
      {2, "UTIL(%)", "0.00"},
      {2, "TotalLoad/UnloadTime", "3.00"},
      {2, "TotalAvailProdLossTime", "1.00"},
      {2, "AvgWIPLots", "0.00"},
      {2, "AvgCycleTime", "0.00"},
      // The lots stay over the reset: start WIP, no new arrival, still WIP.
      {3, "PeriodNumber", "1"},
      {3, "StartWIPLots", "3"},
      {3, "StartWIPWafers", "75"},
      {3, "ArrivalLots", "0"},
      {3, "StartedLots", "0"},
      {3, "EndWIPLots", "3"},
      {3, "EndWIPWafers", "75"},
      {3, "AvgWIPLots", "3.00"},
      {3, "VALID_STAT", "FALSE"},
      {3, "TotalLoad/UnloadTime", "0.00"},
      {3, "TotalQueueTime", "0.00"},
  };
  for (const Expect& e : expects)
    EXPECT_EQ(cell(e.row, e.column), e.value) << "row " << e.row << " " << e.column;

  // The size is asserted first, since the lines below index both entries.
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].eq_group_, "EG3");
  EXPECT_EQ(first[1].eq_group_, "EG5");
  // The KPI records hold ready-formatted text, with ISO times where the CSV has month/day/year,
  // but with the same extra second at the period end.
  EXPECT_EQ(first[0].period_start_time_, "2024-01-01T00:00:00");
  EXPECT_EQ(first[0].period_end_time_, "2024-01-01T01:00:01");
  EXPECT_EQ(first[0].std_queue_time_, "1.41");
  EXPECT_EQ(first[0].avg_queue_time_, "2.00");
  EXPECT_EQ(first[0].total_down_time_, "10.00");  // UD only
  EXPECT_EQ(first[0].end_wip_wafers_, "75");
  EXPECT_EQ(first[0].eq_count_, "1");
}

TEST(EqptGroupStatTest, OutputOffStillPrintsAndHandsOverKpis) {
  ScratchFolder folder;
  EqptGroupStat stat(folder.Path());
  stat.AddEqptGroup(3, "EG3", "FAB1");
  stat.SetOutput(false);
  stat.WriteHeader();
  testing::internal::CaptureStdout();
  // Here the period end is also the end of the run, so no second is added and the KPI shows
  // 01:00:00. The group count is printed and the KPIs are filled although no file is written.
  stat.ProcessPeriodEnd(kT0, At(3600), 3600, false, 0, kT0, At(3600));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Eqpt Group Stat: 1\n");
  ASSERT_EQ(stat.GetLastKpis().size(), 1u);
  EXPECT_EQ(stat.GetLastKpis()[0].period_end_time_, "2024-01-01T01:00:00");
  EXPECT_FALSE(folder.Exists("stat_eqptgroup.csv"));
}

}  // namespace eqpt_group_stat_test
