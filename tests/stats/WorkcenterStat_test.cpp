/*
 * Drives a WorkcenterStat with lot events at chosen times and compares its counts, lot-seconds,
 * wafer-seconds, files and KPI records with exact values. The first half sends arrivals, loads,
 * splits, merges, scraps and unloads to a fresh collector, closes it at kClose and flattens one
 * centre's record into a string with Figures. The second half reads back the rows that
 * ProcessPeriodEnd writes into a scratch folder, and ends with a report made through StatManager.
 * A centre's first arrival has to come before its other events, because events at a centre without
 * a record are expected to change nothing.
 */
#include "stats/WorkcenterStat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "model/OutputSwitches.h"
#include "stats/StatManager.h"

namespace workcenter_stat_test {

namespace {

constexpr int64_t kT0 = 1704067200;  // 2024-01-01 00:00:00 UTC, the statistics start
// The centre most cases look at. kCenter + 1 serves as a second centre, and kCenter + 9 as one
// that gets no record.
constexpr int32_t kCenter = 4;
// A lot that arrives at second s and stays to the end adds 1000 - s lot-seconds, and that many
// times its wafers in wafer-seconds.
constexpr int64_t kClose = kT0 + 1000;  // where every case closes the period

// Negative seconds are allowed and give a time before the statistics start.
int64_t At(int64_t seconds) { return kT0 + seconds; }

// An arrival at or after the statistics start.
void Arrive(WorkcenterStat& s, int32_t lot, int32_t wafers, int64_t seconds) {
  // The first time starts the clock for lot-seconds, the second is the arrival from which the
  // cycle time runs. They are equal here; they differ for a lot that came before the start.
  s.InsertLot(kCenter, lot, wafers, At(seconds), At(seconds), false, "Etch");
}

// The work centre's figures after the period end at kClose, its equipment
// records, lot 1's entry and split parts (times as seconds after kT0).
std::string Figures(WorkcenterStat& stat, int32_t centerId = kCenter) {
  WorkcenterStatInfo* found = stat.GetWorkcenterStatInfo(centerId);
  // Lets a case assert that no record was made for a centre, which is different from a record full
  // of zeros.
  if (found == nullptr) return "none";
  WorkcenterStatInfo& c = *found;
  int32_t completedLots = 0;
  int32_t completedWafers = 0;
  // Completions are kept per tool, so the centre's total has to be summed here before the period
  // end is added. An unload that found no tool record is missing from this sum and so does not
  // lower the end WIP.
  for (const auto& [id, e] : c.eqpts_) {
    completedLots += e->completed_lots_;
    completedWafers += e->completed_wafers_;
  }
  // Works on the whole collector, not just on centerId. It moves the clocks to kClose, so a second
  // call at the same time, made for another centre, adds no more seconds; lots still present then
  // show a clock of 1000.
  stat.BookLotsToPeriodEnd(kClose);
  c.AddPeriodEndTime(kClose, completedLots, completedWafers);
  std::ostringstream text;
  text << "startwip " << c.start_wip_lots_ << '/' << c.start_wip_wafers_ << " arrived "
       << c.arrival_lots_ << '/' << c.arrival_wafers_ << " withdrawn " << c.withdrawn_lots_ << '/'
       << c.withdrawn_wafers_ << " scrapped " << c.scrapped_lots_ << '/' << c.scrapped_wafers_
       << '/' << c.scrapped_count_ << " split " << c.split_count_ << " merge " << c.merge_count_
       << " main " << c.main_process_wafers_ << '/' << c.main_process_wafers_non_opt_ << " hold "
       << c.hold_count_ << '/' << c.hold_seconds_ << " lotsec " << c.lot_seconds_ << " wafersec "
       << c.wafer_seconds_ << " end " << c.end_wip_lots_ << '/' << c.end_wip_wafers_ << " inuse "
       << stat.GetEntriesInUse();
  // Prints count and total, so 2/1500 means two samples that sum to 1500 seconds.
  auto samples = [&text](const char* name, const SampleAggregate<int64_t>& s) {
    text << ' ' << name << ' ' << s.Count() << '/' << s.Total();
  };
  // Tools come out in the order of the map, not in the order they were loaded; the expected
  // strings name E7 before E8.
  for (const auto& [id, e] : c.eqpts_) {
    text << " | " << e->name << ' ' << e->started_lots_ << '/' << e->started_wafers_ << ' '
         << e->completed_lots_ << '/' << e->completed_wafers_;
    samples("cycle", e->CycleTimes());
    samples("queue", e->QueueTimes());
    samples("process", e->ProcessTimes());
  }
  // Just lot 1 is printed in detail, so the cases make it the lot under study. When it has no
  // entry left, the section is absent from the string.
  if (const WorkcenterLotEntry* lot = stat.FindLotEntry(centerId, 1)) {
    text << " | lot1 " << lot->wafers << ' ' << lot->clock_start - kT0 << ' '
         << lot->arrival_time - kT0;
  }
  // Looked up with find, so that printing the figures does not create an empty list of parts in
  // the record.
  const auto parts = c.split_parts_.find(1);
  if (parts != c.split_parts_.end()) {
    text << " | parts";
    for (const WorkcenterLotEntry* part : parts->second) text << ' ' << part->wafers;
  }
  return text.str();
}

}  // namespace

// Each case feeds one work centre a sequence of lot events; the figures are
// read after the period end at kClose, so lots still in WIP show their stay
// up to it.
TEST(WorkcenterStatTest, LotEventSequences) {
  // Figures holds the whole string from Figures, so a change in one count fails the case even if
  // the case is about another. Printed is the exact standard output, empty where the collector
  // must stay silent.
  struct Case {
    const char* name;
    std::function<void(WorkcenterStat&)> run;
    std::string figures;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"an arrival before the start is start WIP, clocked from the start, cycle from its time",
       [](WorkcenterStat& s) {
         // The clock starts at 0 but the arrival is 300 s earlier: the unload at 600 gives a cycle
         // of 900, while the stay is 600 lot-seconds and 600 x 25 = 15000 wafer-seconds.
         s.InsertLot(kCenter, 1, 25, At(0), At(-300), true, "Etch");
         s.SetStartLoadTime(kCenter, 7, 1, "E7", 0);
         // After the time come the queue seconds, the process seconds and the wafers. The first
         // flag marks a main-process step; the second, when set, keeps the wafers out of the
         // non-opt count, so false gives main 25/25.
         s.SetCompletedLotInfo(kCenter, 7, 1, At(600), 40, 500, 25, true, false);
       },
       "startwip 1/25 arrived 0/0 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 25/25 "
       "hold 0/0 lotsec 600 wafersec 15000 end 0/0 inuse 0 | E7 1/25 1/25 cycle 1/900 "
       "queue 1/40 process 1/500",
       ""},
      {"a repeated arrival of a lot in WIP changes nothing",
       [](WorkcenterStat& s) {
         // The first arrival stands: 25 wafers clocked from 100 give 900 x 25 = 22500. Had the
         // second replaced it, the figures would show 20 wafers and 800 seconds.
         Arrive(s, 1, 25, 100);
         Arrive(s, 1, 20, 200);
       },
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 0/0 "
       "hold 0/0 lotsec 900 wafersec 22500 end 1/25 inuse 1 | lot1 25 1000 100",
       ""},
      {"a load start of a lot that never arrived makes no record and counts no hold",
       [](WorkcenterStat& s) {
         // Lot 2 gives centre 4 a record, so the load of lot 1 fails on the missing lot and not on
         // a missing centre. The second load names lot 2 at a centre where it is not. Neither
         // makes an E7 record or counts its 600 s of hold.
         Arrive(s, 2, 25, 0);
         s.SetStartLoadTime(kCenter, 7, 1, "E7", 600);
         s.SetStartLoadTime(kCenter + 1, 7, 2, "E7", 600);
       },
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 0/0 "
       "hold 0/0 lotsec 1000 wafersec 25000 end 1/25 inuse 1",
       ""},
      {"a lot held 600 s counts its hold at load, one never held does not",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 25, 0);
         Arrive(s, 2, 10, 0);
         // The last argument is the time the lot was held. 600 adds one hold, and the 0 of the
         // next call adds none, so the hold average is not pulled down by lots that were not held.
         s.SetStartLoadTime(kCenter, 7, 1, "E7", 600);
         s.SetStartLoadTime(kCenter, 7, 2, "E7", 0);
       },
       "startwip 0/0 arrived 2/35 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 0/0 "
       "hold 1/600 lotsec 2000 wafersec 35000 end 2/35 inuse 2 | E7 2/35 0/0 cycle 0/0 "
       "queue 0/0 process 0/0 | lot1 25 1000 0",
       ""},
      {"a load start counts the wafers the lot had then, though a scrap comes before the unload",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 25, 0);
         s.SetStartLoadTime(kCenter, 7, 1, "E7", 0);
         // The scrap closes a stretch of 200 x 25 and opens one of 400 x 20, together 13000. E7
         // therefore shows 25 wafers started and 20 completed, and the scrap shows 0 lots, 5
         // wafers, 1 event.
         s.SetScrappedLot(kCenter, 1, 5, At(200), false);
         s.SetCompletedLotInfo(kCenter, 7, 1, At(600), 40, 500, 20, true, false);
       },
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/5/1 split 0 merge 0 main 20/20 "
       "hold 0/0 lotsec 600 wafersec 13000 end 0/0 inuse 0 | E7 1/25 1/20 cycle 1/600 "
       "queue 1/40 process 1/500",
       ""},
      {"a lot taken at another alternative after its load start keeps the start counted",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 25, 0);
         s.SetStartLoadTime(kCenter, 7, 1, "E7", 0);
         // The withdrawal books 400 x 25 = 10000 and takes the lot out of the WIP, but the start
         // on E7 is not undone, so a tool can show more starts than completions.
         s.RemoveLot(kCenter, 1, At(400));
       },
       "startwip 0/0 arrived 1/25 withdrawn 1/25 scrapped 0/0/0 split 0 merge 0 main 0/0 "
       "hold 0/0 lotsec 400 wafersec 10000 end 0/0 inuse 0 | E7 1/25 0/0 cycle 0/0 "
       "queue 0/0 process 0/0",
       ""},
      {"a second load start before the unload counts as one more start",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 25, 0);
         s.SetStartLoadTime(kCenter, 7, 1, "E7", 0);
         // Starts are counted on the tool that loads: E7 and E8 get one each. The unload names E8,
         // so E8 alone gets the completion and the three samples.
         s.SetStartLoadTime(kCenter, 8, 1, "E8", 0);
         s.SetCompletedLotInfo(kCenter, 8, 1, At(600), 40, 500, 25, true, false);
       },
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 25/25 "
       "hold 0/0 lotsec 600 wafersec 15000 end 0/0 inuse 0 | E7 1/25 0/0 cycle 0/0 "
       "queue 0/0 process 0/0 | E8 1/25 1/25 cycle 1/600 queue 1/40 process 1/500",
       ""},
      {"a tool loaded first at another centre has a record of its own here",
       [](WorkcenterStat& s) {
         // The same tool id is loaded at centre 5 first. If tool records were shared between
         // centres, E7 here would show two starts and 35 wafers; it must show 1/25.
         s.InsertLot(kCenter + 1, 2, 10, At(0), At(0), false, "Litho");
         s.SetStartLoadTime(kCenter + 1, 7, 2, "E7", 0);
         Arrive(s, 1, 25, 0);
         s.SetStartLoadTime(kCenter, 7, 1, "E7", 0);
         s.SetCompletedLotInfo(kCenter + 1, 7, 2, At(300), 30, 200, 10, true, false);
         s.SetCompletedLotInfo(kCenter, 7, 1, At(600), 40, 500, 25, true, false);
       },
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 25/25 "
       "hold 0/0 lotsec 600 wafersec 15000 end 0/0 inuse 0 | E7 1/25 1/25 cycle 1/600 "
       "queue 1/40 process 1/500",
       ""},
      {"an unload on a tool never loaded here prints, books, removes and counts main wafers",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 25, 0);
         // Tool 9 has no record at this centre, which gives the one printed line of this table;
         // 400 s after the start is its 00:06:40. The main wafers are still counted, and the last
         // flag, true here, keeps them out of the second figure: 25/0.
         s.SetCompletedLotInfo(kCenter, 9, 1, At(400), 10, 20, 25, true, true);
       },
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 25/0 "
       "hold 0/0 lotsec 400 wafersec 10000 end 1/25 inuse 0",
       "Trace Management [WorkcenterStat]: Set Completed Lot Info: Eqpt id cannot be found: "
       "9|Etch,01/01/2024 00:06:40\n"},
      {"a whole stay at a non-main step: samples, no main-process wafers",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 25, 100);
         s.SetStartLoadTime(kCenter, 7, 1, "E7", 0);
         // The cycle runs from the arrival at 100 to the unload at 700, which is 600. With the
         // main-process flag off the wafers add nothing to either main figure, while the tool's
         // counts and samples are as usual.
         s.SetCompletedLotInfo(kCenter, 7, 1, At(700), 60, 300, 25, false, false);
       },
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 0/0 "
       "hold 0/0 lotsec 600 wafersec 15000 end 0/0 inuse 0 | E7 1/25 1/25 cycle 1/600 "
       "queue 1/60 process 1/300",
       ""},
      {"a full scrap leaves the lot in WIP with no wafer; its completion books no time",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 20, 0);
         s.SetStartLoadTime(kCenter, 7, 1, "E7", 0);
         // The flag is false, yet one lot counts as scrapped: for a lot still in WIP it is the
         // wafers reaching 0 that decide. The stay ends at 200 with 200 x 20 = 4000, and the later
         // unload adds a cycle sample of 500 but no lot-seconds.
         s.SetScrappedLot(kCenter, 1, 20, At(200), false);
         s.SetCompletedLotInfo(kCenter, 7, 1, At(500), 0, 0, 0, true, false);
       },
       "startwip 0/0 arrived 1/20 withdrawn 0/0 scrapped 1/20/1 split 0 merge 0 main 0/0 "
       "hold 0/0 lotsec 200 wafersec 4000 end -1/0 inuse 0 | E7 1/20 1/0 cycle 1/500 "
       "queue 1/0 process 1/0",
       ""},
      {"a full scrap keeps the empty entry among the lots",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 20, 0);
         // Unlike the case before, no unload removes the entry, so the period end still books the
         // empty lot: 1000 lot-seconds, but wafer-seconds stop at 200 x 20 = 4000.
         s.SetScrappedLot(kCenter, 1, 20, At(200), false);
       },
       "startwip 0/0 arrived 1/20 withdrawn 0/0 scrapped 1/20/1 split 0 merge 0 main 0/0 "
       "hold 0/0 lotsec 1000 wafersec 4000 end 0/0 inuse 1 | lot1 0 1000 0",
       ""},
      {"a scrap of more wafers than the lot holds changes nothing",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 20, 0);
         // One wafer too many refuses the whole scrap. It is not cut down to the 20 wafers there
         // are, and the scrap count stays at 0.
         s.SetScrappedLot(kCenter, 1, 21, At(200), false);
       },
       "startwip 0/0 arrived 1/20 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 0/0 "
       "hold 0/0 lotsec 1000 wafersec 20000 end 1/20 inuse 1 | lot1 20 1000 0",
       ""},
      {"a permanent split takes the wafers off the lot and its arrival; the new lot brings them",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 25, 0);
         // Here the number is the wafers taken off, whereas SetSplitLot takes the wafers kept. The
         // 5 leave the arrival count as well, so lot 2 bringing them gives 2 lots and 25 wafers,
         // not 30. No split is counted.
         s.SplitOffWafers(kCenter, 1, 5, At(100), false);
         Arrive(s, 2, 5, 100);
         s.SetStartLoadTime(kCenter, 7, 1, "E7", 0);
         s.SetCompletedLotInfo(kCenter, 7, 1, At(400), 0, 300, 20, true, false);
       },
       // 25 x 100 and 20 x 300 for lot 1, 5 x 900 for lot 2.
       "startwip 0/0 arrived 2/25 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 20/20 "
       "hold 0/0 lotsec 1300 wafersec 13000 end 1/5 inuse 1 | E7 1/20 1/20 cycle 1/400 "
       "queue 1/0 process 1/300",
       ""},
      {"a permanent split before the start lowers the start WIP; a misfit changes nothing",
       [](WorkcenterStat& s) {
         s.InsertLot(kCenter, 1, 25, At(0), At(-300), true, "Etch");
         // The true flag says the lot was there before the start, so the 5 come off the start WIP
         // and not off the arrivals.
         s.SplitOffWafers(kCenter, 1, 5, At(0), true);
         // The three misfits fail for different reasons: 21 wafers are more than the 20 left, lot
         // 9 is not in the centre, and centre 5 has no record.
         s.SplitOffWafers(kCenter, 1, 21, At(0), true);
         s.SplitOffWafers(kCenter, 9, 5, At(0), true);
         s.SplitOffWafers(kCenter + 1, 1, 5, At(0), true);
       },
       "startwip 1/20 arrived 0/0 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 0/0 "
       "hold 0/0 lotsec 1000 wafersec 20000 end 1/20 inuse 1 | lot1 20 1000 -300",
       ""},
      {"a scrap right after the unload counts where the lot was unloaded, outside the WIP",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 25, 0);
         Arrive(s, 2, 5, 0);
         s.SetStartLoadTime(kCenter, 7, 1, "E7", 0);
         s.SetCompletedLotInfo(kCenter, 7, 1, At(600), 0, 600, 25, true, false);
         // The lot's entry is gone by now, so the scrap adds to the scrapped wafers and events
         // without touching WIP or wafer-seconds: 600 x 25 + 900 x 5 = 19500.
         s.SetScrappedLot(kCenter, 1, 5, At(600), false);
         s.SetStartLoadTime(kCenter, 7, 2, "E7", 0);
         s.SetCompletedLotInfo(kCenter, 7, 2, At(900), 0, 300, 5, true, false);
         // With no entry to tell how many wafers remain, the flag has to say that the whole lot
         // was scrapped. That is why one scrapped lot is counted from two scraps of 5 wafers.
         s.SetScrappedLot(kCenter, 2, 5, At(900), true);  // the whole lot
       },
       "startwip 0/0 arrived 2/30 withdrawn 0/0 scrapped 1/10/2 split 0 merge 0 main 30/30 "
       "hold 0/0 lotsec 1500 wafersec 19500 end 0/0 inuse 0 | E7 2/30 2/30 cycle 2/1500 "
       "queue 2/0 process 2/900",
       ""},
      {"a scrap at a step without a work centre, or at a centre not kept, counts nowhere",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 25, 0);
         s.SetStartLoadTime(kCenter, 7, 1, "E7", 0);
         s.SetCompletedLotInfo(kCenter, 7, 1, At(600), 0, 600, 25, true, false);
         // Lot 1 was last unloaded at centre 4, but the scrap names centre -1, so it must not be
         // charged to centre 4.
         s.SetScrappedLot(-1, 1, 5, At(600), false);
         // Centre 5 has no record, and neither this unload nor the scrap after it may create one.
         // The unload prints nothing either, as the check of the output shows.
         s.SetCompletedLotInfo(kCenter + 1, 7, 3, At(700), 0, 0, 25, true, false);
         s.SetScrappedLot(kCenter + 1, 3, 5, At(700), false);
       },
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 25/25 "
       "hold 0/0 lotsec 600 wafersec 15000 end 0/0 inuse 0 | E7 1/25 1/25 cycle 1/600 "
       "queue 1/0 process 1/600",
       ""},
      {"a split of 25 keeping 20 parks a part of 5, both clocked from the split",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 25, 0);
         // The third argument is the wafers the lot keeps; the rest become a part with an entry of
         // its own. Both entries then collect lot-seconds: 100 + 900 + 900 = 1900.
         s.SetSplitLot(kCenter, 1, 20, At(100));
       },
       // 100 s x 25, then 900 s x 20 and 900 s x 5.
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/0/0 split 1 merge 0 main 0/0 "
       "hold 0/0 lotsec 1900 wafersec 25000 end 2/25 inuse 2 | lot1 20 1000 0 | parts 5",
       ""},
      {"a split keeping every wafer parks nothing but counts and sets the wafers",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 25, 0);
         // 30 is more than the 25 wafers there are, so nothing is left over to park. The lot still
         // takes the new number: 25 x 100 + 30 x 900 = 29500.
         s.SetSplitLot(kCenter, 1, 30, At(100));
       },
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/0/0 split 1 merge 0 main 0/0 "
       "hold 0/0 lotsec 1000 wafersec 29500 end 2/25 inuse 1 | lot1 30 1000 0",
       ""},
      {"two splits and a merge bring back the newer part first",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 25, 0);
         s.SetSplitLot(kCenter, 1, 20, At(100));  // part of 5
         s.SetSplitLot(kCenter, 1, 17, At(200));  // part of 3
         // The part of 3 goes back and the part of 5 stays parked. The lot gives 25 x 100 + 20 x
         // 100 + 17 x 100 + 20 x 700 = 20200 and the parked part 5 x 900 = 4500, together 24700.
         s.SetMergeLot(kCenter, 1, 3, At(300));
       },
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/0/0 split 2 merge 1 main 0/0 "
       "hold 0/0 lotsec 1900 wafersec 24700 end 2/25 inuse 2 | lot1 20 1000 0 | parts 5",
       ""},
      {"a merge after the lot left makes the part its entry, without a merge count",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 25, 0);
         s.SetStartLoadTime(kCenter, 7, 1, "E7", 0);
         s.SetSplitLot(kCenter, 1, 20, At(100));
         s.SetCompletedLotInfo(kCenter, 7, 1, At(300), 0, 0, 20, true, false);
         // Lot 1 has no entry to merge into, so the parked part takes its place and keeps the
         // arrival time 0. Its clock has run since the split: 25 x 100 + 20 x 200 + 5 x 900 =
         // 11000.
         s.SetMergeLot(kCenter, 1, 5, At(400));
       },
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/0/0 split 1 merge 0 main 20/20 "
       "hold 0/0 lotsec 1200 wafersec 11000 end 1/5 inuse 1 | E7 1/25 1/20 cycle 1/300 "
       "queue 1/0 process 1/0 | lot1 5 1000 0",
       ""},
      // A split at a step that sampled 10 of the lot's wafers parks 5; the
      // merge brings the 20 the lot set aside.
      {"a merge after the lot left brings the wafers a sampled step set aside, which arrive",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 10, 0);
         // The two extra arguments are the wafers loaded and the time of the load. They match the
         // 10 that arrived, so this load brings no further arrivals.
         s.SetStartLoadTime(kCenter, 7, 1, "E7", 0, 10, At(0));
         s.SetSplitLot(kCenter, 1, 5, At(100));
         s.SetCompletedLotInfo(kCenter, 7, 1, At(300), 0, 0, 5, true, false);
         // The parked part has 5 wafers and the merge brings 20; the 15 others are new to the
         // centre and raise the arrivals from 10 to 25. The lot count stays at 1, since it is the
         // same lot.
         s.SetMergeLot(kCenter, 1, 20, At(400));
       },
       // 10 x 100, the lot 5 x 200, the part 5 x 300, then the lot 20 x 600.
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/0/0 split 1 merge 0 main 5/5 "
       "hold 0/0 lotsec 1200 wafersec 15500 end 1/20 inuse 1 | E7 1/10 1/5 cycle 1/300 "
       "queue 1/0 process 1/0 | lot1 20 1000 0",
       ""},
      // A permanent split at a sampled step: the lot came with the 10 of the
      // sample, gave 5 to the new lot, and loads the 20 it has left.
      {"a load of more wafers than the lot came with counts them: the others arrive",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 5, 0);
         // The lot came with 5 and loads 20, so 15 arrive at 100 without another lot being
         // counted. The load time is needed to book the stretch before it: 5 x 100 + 20 x 200 =
         // 4500.
         s.SetStartLoadTime(kCenter, 7, 1, "E7", 0, 20, At(100));
         s.SetCompletedLotInfo(kCenter, 7, 1, At(300), 0, 0, 20, true, false);
       },
       "startwip 0/0 arrived 1/20 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 20/20 "
       "hold 0/0 lotsec 300 wafersec 4500 end 0/0 inuse 0 | E7 1/20 1/20 cycle 1/300 "
       "queue 1/0 process 1/0",
       ""},
      {"a merge without a parked part changes nothing",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 25, 0);
         // Without a parked part the wafers are not added, so the lot stays at 25 and no merge is
         // counted.
         s.SetMergeLot(kCenter, 1, 5, At(400));
       },
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 0/0 "
       "hold 0/0 lotsec 1000 wafersec 25000 end 1/25 inuse 1 | lot1 25 1000 0",
       ""},
      {"a lot taken at another alternative is withdrawn with its stay so far",
       [](WorkcenterStat& s) {
         Arrive(s, 1, 25, 100);
         s.RemoveLot(kCenter, 1, At(400));
         // The lot is gone after the first call, so the second must not withdraw it again or add
         // to the 300 x 25 = 7500.
         s.RemoveLot(kCenter, 1, At(500));
       },
       "startwip 0/0 arrived 1/25 withdrawn 1/25 scrapped 0/0/0 split 0 merge 0 main 0/0 "
       "hold 0/0 lotsec 300 wafersec 7500 end 0/0 inuse 0",
       ""},
      {"events at an unknown work centre change nothing",
       [](WorkcenterStat& s) {
         // Here no lot has arrived, so the centre has no record. None of these six calls may make
         // one, and none may print, unlike the unload on an unknown tool at a known centre.
         s.SetStartLoadTime(kCenter, 7, 1, "E7", 60);
         s.SetCompletedLotInfo(kCenter, 7, 1, At(10), 0, 0, 25, true, false);
         s.SetSplitLot(kCenter, 1, 20, At(10));
         s.SetMergeLot(kCenter, 1, 5, At(10));
         s.SetScrappedLot(kCenter, 1, 5, At(10), false);
         s.RemoveLot(kCenter, 1, At(10));
       },
       "none", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new collector for each case, so that no entry or count carries over from the case before.
    WorkcenterStat stat("");
    testing::internal::CaptureStdout();
    c.run(stat);
    // Runs while the output is still captured, so that a message printed while closing the period
    // would be caught as well.
    const std::string figures = Figures(stat);
    // Ends the capture before the figures are compared; GoogleTest allows one capture at a time,
    // so it has to end before the next case starts its own.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(figures, c.figures);
  }
}

// A lot split at a step of work centre 4 merges at a step of work centre 5:
// the part sent on there leaves centre 4 as a withdrawal and arrives at 5.
TEST(WorkcenterStatTest, APartSentOnToAnotherCentreLeavesItsCentreAndArrivesThere) {
  constexpr int32_t kMergeCenter = kCenter + 1;
  // The lot arrives with 25 wafers, keeps 20 at 100 s and completes them at
  // 300 s.
  auto splitAndComplete = [](WorkcenterStat& s) {
    // Leaves centre 4 without lot 1 but with its part of 5 wafers, parked since 100: the state
    // most cases here start from.
    Arrive(s, 1, 25, 0);
    s.SetStartLoadTime(kCenter, 7, 1, "E7", 0);
    s.SetSplitLot(kCenter, 1, 20, At(100));
    s.SetCompletedLotInfo(kCenter, 7, 1, At(300), 0, 0, 20, true, false);
  };
  auto send = [](WorkcenterStat& s, int32_t to, int64_t seconds) {
    // Takes the centre the part leaves, the one it goes to, the lot, the wafers, the time, and the
    // name for the receiving centre.
    s.SendSplitPart(kCenter, to, 1, 5, At(seconds), "Litho");
  };
  // 25 x 100 and 20 x 200 for the lot, 5 x 300 for the part; nothing left.
  const std::string left =
      "startwip 0/0 arrived 1/25 withdrawn 1/5 scrapped 0/0/0 split 1 merge 0 main 20/20 "
      "hold 0/0 lotsec 600 wafersec 8000 end 0/0 inuse 1 | E7 1/25 1/20 cycle 1/300 "
      "queue 1/0 process 1/0";
  // Split and merge are the expected figures of centre 4 and centre 5. The entries in use are
  // counted over the whole collector, so centre 4 shows 1 in use even when nothing is left there.
  struct Case {
    const char* name;
    std::function<void(WorkcenterStat&)> run;
    std::string split;
    std::string merge;
  };
  const std::vector<Case> cases = {
      {"the lot has left both: the part arrives as the lot, its cycle from the merge",
       [&](WorkcenterStat& s) {
         splitAndComplete(s);
         // Centre 5 has no record yet, so the call makes it. The part's clock and arrival both
         // start at 400 there: 600 x 5 = 3000, with nothing carried over from its time at centre
         // 4.
         send(s, kMergeCenter, 400);
       },
       left,
       "startwip 0/0 arrived 1/5 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 0/0 "
       "hold 0/0 lotsec 600 wafersec 3000 end 1/5 inuse 1 | lot1 5 1000 400"},
      {"the lot waits at the merge centre: it books its stay and takes the wafers",
       [&](WorkcenterStat& s) {
         splitAndComplete(s);
         // The lot is at centre 5 from 300, so the 5 wafers join its entry: 100 x 20 + 600 x 25 =
         // 17000. Arrivals rise to 25 wafers but stay at one lot, and the arrival time stays 300.
         s.InsertLot(kMergeCenter, 1, 20, At(300), At(300), false, "Litho");
         send(s, kMergeCenter, 400);
       },
       left,
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 0/0 "
       "hold 0/0 lotsec 700 wafersec 17000 end 1/25 inuse 1 | lot1 25 1000 300"},
      {"the merge brings more wafers than were parked (a split at a sampled step): all arrive",
       [&](WorkcenterStat& s) {
         splitAndComplete(s);
         // Centre 4 gives up the 5 wafers it had parked, while centre 5 receives the full 20, so
         // the withdrawn and arrived wafers need not agree.
         s.SendSplitPart(kCenter, kMergeCenter, 1, 20, At(400), "Litho");
       },
       left,
       "startwip 0/0 arrived 1/20 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 0/0 "
       "hold 0/0 lotsec 600 wafersec 12000 end 1/20 inuse 1 | lot1 20 1000 400"},
      {"the same centre: the part comes back there",
       [&](WorkcenterStat& s) {
         splitAndComplete(s);
         // Gives the same figures as SetMergeLot after the lot has left: no withdrawal, no new
         // arrival, and the arrival time 0 is kept. Centre 5 gets no record.
         send(s, kCenter, 400);
       },
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/0/0 split 1 merge 0 main 20/20 "
       "hold 0/0 lotsec 1200 wafersec 11000 end 1/5 inuse 1 | E7 1/25 1/20 cycle 1/300 "
       "queue 1/0 process 1/0 | lot1 5 1000 0",
       "none"},
      {"no part waits: nothing moves and no record is made",
       [&](WorkcenterStat& s) {
         Arrive(s, 1, 25, 0);
         // Lot 1 is at centre 4 but was not split, so there is nothing to send. The next call
         // starts from a centre without a record. Centre 5 must still have no record after both.
         send(s, kMergeCenter, 400);
         s.SendSplitPart(kCenter + 9, kMergeCenter, 1, 5, At(400), "Litho");
       },
       "startwip 0/0 arrived 1/25 withdrawn 0/0 scrapped 0/0/0 split 0 merge 0 main 0/0 "
       "hold 0/0 lotsec 1000 wafersec 25000 end 1/25 inuse 1 | lot1 25 1000 0",
       "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkcenterStat stat("");
    testing::internal::CaptureStdout();
    c.run(stat);
    // Closes centre 4 first. This books the lots of both centres up to kClose, so the next line
    // adds no second stay to centre 5.
    EXPECT_EQ(Figures(stat), c.split);
    EXPECT_EQ(Figures(stat, kMergeCenter), c.merge);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Two of the cases expect no record at centre 5, so the name is checked where there is one. It
    // must be the name passed with the arrival or with the sent part.
    if (const WorkcenterStatInfo* merge = stat.GetWorkcenterStatInfo(kMergeCenter)) {
      EXPECT_EQ(merge->GetName(), "Litho");
    }
  }
}

TEST(WorkcenterStatTest, AWarmEntryPoolServesTheNextLotsWithoutGrowing) {
  WorkcenterStat stat("");
  auto round = [&stat](int64_t start) {
    // The 50 lots are in WIP together before the first one leaves, so the pool has to hold that
    // many entries at once, plus one for a split part.
    for (int32_t lot = 1; lot <= 50; ++lot) Arrive(stat, lot, 25, start);
    for (int32_t lot = 1; lot <= 50; ++lot) {
      stat.SetStartLoadTime(kCenter, 7, lot, "E7", 0);
      stat.SetSplitLot(kCenter, lot, 20, At(start + 10));
      // Merging before the unload hands the part's entry back too; otherwise the pool would lose
      // an entry for each lot.
      stat.SetMergeLot(kCenter, lot, 5, At(start + 20));
      stat.SetCompletedLotInfo(kCenter, 7, lot, At(start + 30), 0, 0, 25, true, false);
    }
  };
  round(0);
  const size_t owned = stat.GetEntriesOwned();
  // Uses the same lot ids again, at times after the first round's last unload at 30, so a returned
  // entry that was not cleared or not reused would show in the checks below.
  round(100);
  EXPECT_EQ(stat.GetEntriesOwned(), owned);
  EXPECT_EQ(stat.GetEntriesInUse(), 0u);
}

// ---- Period end, files and KPI records

namespace {

// A collector writing into a scratch folder, with the period bounds of its
// tests: the statistics start kT0 and the run's end kT0 + 1 day.
struct Files {
  static constexpr int64_t kSimEnd = kT0 + 86400;
  // The folder has to be declared before the collector, which is built with its path. Members are
  // destroyed in reverse, so the folder also outlives the collector.
  ScratchFolder folder;
  WorkcenterStat stat{folder.Path()};
  // Switching the output on writes the two header lines, so the files exist before the first
  // period end.
  Files() { stat.SetWorkcenterOutput(true); }
  void PeriodEnd(int64_t start, int64_t end, bool reset, int32_t number) {
    // The length is derived from the bounds, so a test cannot pass one that disagrees with them.
    // The run's start and end go along because rows at those bounds show their times differently
    // from the others.
    stat.ProcessPeriodEnd(start, end, end - start, reset, number, kT0, kSimEnd);
  }
  std::vector<std::string> Lines(const std::string& name) const {
    std::vector<std::string> lines;
    std::istringstream in(folder.Read(name));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// The cells of a line; a trailing empty cell counts.
std::vector<std::string> Cells(const std::string& line) {
  // Begins with one empty cell, so n commas give n + 1 cells and an empty line gives one. Quotes
  // are not handled: a comma within a name would split it.
  std::vector<std::string> cells(1);
  for (char ch : line) {
    if (ch == ',')
      cells.emplace_back();
    else
      cells.back() += ch;
  }
  return cells;
}

}  // namespace

TEST(WorkcenterStatTest, HeadersComeWithTheSwitch) {
  Files f;
  EXPECT_EQ(f.folder.Read("stat_workcenter_0.csv"),
            "PeriodNumber,PeriodStartTime,PeriodEndTime,VariableName,StartedLots,StartedWafers,"
            "CompletedLots,CompletedWafers,TotalCycleTime,AvgCycleTime,StdDevCycleTime,"
            "TotalQueueTime,AvgQueueTime,StdDevQueueTime,TotalProcTime,AvgProcTime,"
            "StdDevProcessTime,AvgWIPLots,AvgWIPWafers,StartWIPLots,StartWIPWafers,EndWIPLots,"
            "EndWIPWafers,ScrappedLots,ScrappedWafers,ScrappedCount,Fab,ArrivalLots,"
            "ArrivalWafers,SkippedLots,SkippedWafers,SplitWOMergeLots,CompletedMainProcessWafers,"
            "CompletedMainProcessWafersNonOpt,SplitCount,HoldCount,AvgHoldDuration\n");
  EXPECT_EQ(f.folder.Read("stat_workcenter_eqpt_0.csv"),
            "PeriodNumber,PeriodStartTime,PeriodEndTime,Equipment,WorkCenter,StartedLots,"
            "StartedWafers,CompletedLots,CompletedWafers,TotalCycleTime,AvgCycleTime,"
            "StdDevCycleTime,TotalQueueTime,AvgQueueTime,StdDevQueueTime,TotalProcTime,"
            "AvgProcTime,StdDevProcessTime\n");
  // The rows below are read by column index, so a column added or removed in the middle would
  // shift them. The counts are 37 for centres and 18 for tools.
  EXPECT_EQ(Cells(f.Lines("stat_workcenter_0.csv")[0]).size(), 37u);
  EXPECT_EQ(Cells(f.Lines("stat_workcenter_eqpt_0.csv")[0]).size(), 18u);

  // Switched off, the collector still counts, makes its KPI records and
  // writes nothing.
  ScratchFolder quiet;
  WorkcenterStat off(quiet.Path());
  off.SetWorkcenterOutput(false);
  Arrive(off, 1, 25, 0);
  off.ProcessPeriodEnd(kT0, At(7200), 7200, false, 0, kT0, Files::kSimEnd);
  off.AppendToFile();
  off.AppendEqptToFile();
  // Not even an empty file or a header may appear in the folder.
  EXPECT_EQ(quiet.List(""), "");
  EXPECT_EQ(off.GetLastKpis().size(), 1u);
}

TEST(WorkcenterStatTest, PeriodRowsAndKpis) {
  Files f;
  WorkcenterStat& s = f.stat;
  // Etch: one 25-wafer lot all period, three lots held 60, 120 and 0 s.
  s.InsertLot(kCenter, 1, 25, kT0, At(-50), true, "Etch");
  for (int32_t lot = 2; lot <= 4; ++lot) Arrive(s, lot, 10, 1000);
  // Lots 2 and 3 were held 60 and 120 s and lot 4 not at all: two holds, 180 s in total, an
  // average of 90 s, which the row shows as 1.50 minutes. E8 is loaded first on purpose of order:
  // its row must still come after E7.
  s.SetStartLoadTime(kCenter, 8, 2, "E8", 60);
  s.SetStartLoadTime(kCenter, 7, 3, "E7", 120);
  s.SetStartLoadTime(kCenter, 7, 4, "E7", 0);
  // Cycles from the arrival at 1000 are 600, 1200 and, for lot 2, 300 s: 10, 20 and 5 minutes,
  // total 35.00, average 11.67. The deviation 7.64 divides by n - 1: the square root of 116.67 /
  // 2.
  s.SetCompletedLotInfo(kCenter, 7, 3, At(1600), 60, 300, 10, true, false);
  s.SetCompletedLotInfo(kCenter, 7, 4, At(2200), 180, 300, 10, true, true);
  // Given after later unloads, though it happened earlier; the samples depend on the lot's own
  // times and not on the order of the calls. It is not a main-process step, so the main wafers are
  // 20, of which 10 are non-opt.
  s.SetCompletedLotInfo(kCenter, 8, 2, At(1300), 120, 120, 10, false, false);
  // Steps without a work centre: lots arrive but never load.
  s.InsertLot(-1, 5, 25, At(3600), At(3600), false, "");

  f.PeriodEnd(kT0, At(7200), false, 0);
  const std::vector<std::string> centre = f.Lines("stat_workcenter_0.csv");
  // A header and two centres. The centre for steps without one has id -1, so its row comes first,
  // with an empty name.
  ASSERT_EQ(centre.size(), 3u);
  // Lot 1 alone gives 1.00 and 25.00 lots and wafers; lots 2 to 4 add
  // 300 + 600 + 1200 lot-seconds over 7200 s, lot 5 3600.
  EXPECT_EQ(centre[1],
            "0,01/01/2024 00:00:00,01/01/2024 02:00:01,,0,0,0,0,0.00,0.00,0.00,0.00,0.00,0.00,"
            "0.00,0.00,0.00,0.50,12.50,0,0,1,25,0,0,0,,1,25,0,0,0,0,0,0,0,0.00");
  // The period ends at 7200 s but the row shows 02:00:01, one second later. The lot-seconds are
  // 7200 + 2100 = 9300, and 9300 / 7200 gives 1.29 lots.
  EXPECT_EQ(centre[2],
            "0,01/01/2024 00:00:00,01/01/2024 02:00:01,Etch,3,30,3,30,35.00,11.67,7.64,6.00,"
            "2.00,1.00,12.00,4.00,1.73,1.29,27.92,1,25,1,25,0,0,0,,3,30,0,0,0,20,10,0,2,1.50");
  const std::vector<std::string> eqpt = f.Lines("stat_workcenter_eqpt_0.csv");
  ASSERT_EQ(eqpt.size(), 3u);
  // Tool rows show the first period from 00:00:01, where the centre rows show 00:00:00.
  EXPECT_EQ(eqpt[1],
            "0,01/01/2024 00:00:01,01/01/2024 02:00:01,E7,Etch,2,20,2,20,30.00,15.00,7.07,"
            "4.00,2.00,1.41,10.00,5.00,0.00");
  // A single sample has a deviation of 0.00 rather than an empty cell or a division by zero.
  EXPECT_EQ(eqpt[2],
            "0,01/01/2024 00:00:01,01/01/2024 02:00:01,E8,Etch,1,10,1,10,5.00,5.00,0.00,"
            "2.00,2.00,0.00,2.00,2.00,0.00");

  const std::vector<WorkcenterKpi>& kpis = s.GetLastKpis();
  ASSERT_EQ(kpis.size(), 2u);
  // Index 0 is the centre with the empty name, as in the file. The record carries the same figures
  // as the row, already rounded to text, but with its times in ISO form.
  const WorkcenterKpi& k = kpis[1];
  EXPECT_EQ(std::vector<std::string>({k.workcenter_, k.period_number_, k.period_start_time_,
                                      k.period_end_time_, k.started_lot_count_,
                                      k.started_wafers_, k.avg_queue_time_, k.std_queue_time_,
                                      k.avg_cycle_time_, k.std_cycle_time_, k.completed_wafers_,
                                      k.completed_lot_count_, k.start_wip_wafers_,
                                      k.end_wip_wafers_, k.avg_wip_lots_, k.avg_wip_wafers_,
                                      k.arrival_lots_, k.arrival_wafers_}),
            std::vector<std::string>({"Etch", "0", "2024-01-01T00:00:00", "2024-01-01T02:00:01",
                                      "3", "30", "2.00", "1.00", "11.67", "7.64", "30", "3", "25",
                                      "25", "1.29", "27.92", "3", "30"}));

  // Without the reset the next period covers the run from its start and the
  // counts go on; a period ending at the run's end shows that end.
  f.PeriodEnd(kT0, Files::kSimEnd, false, 1);
  const std::vector<std::string> later = f.Lines("stat_workcenter_0.csv");
  // The file grows by two rows per period: the header, two rows of period 0 and two of period 1,
  // so index 4 is Etch in the second period.
  ASSERT_EQ(later.size(), 5u);
  // Searching backwards from position 0 makes this a prefix check. The starts and the 35.00
  // minutes are those of the first period, as nothing was cleared and no lot loaded since.
  EXPECT_EQ(later[4].rfind("1,01/01/2024 00:00:00,02/01/2024 00:00:00,Etch,3,30,3,30,35.00,", 0),
            0u);
  EXPECT_EQ(Cells(later[4])[19], "1");  // start WIP stays what was there before the start
}

TEST(WorkcenterStatTest, WithTheResetEachPeriodStartsFromTheLastEndWip) {
  Files f;
  WorkcenterStat& s = f.stat;
  Arrive(s, 1, 25, 0);
  Arrive(s, 2, 20, 100);
  s.SetStartLoadTime(kCenter, 7, 2, "E7", 0);
  // Closes the period while lot 2 is still loaded, so its start falls in the first period and its
  // completion in the second.
  f.PeriodEnd(kT0, At(3600), true, 0);
  s.SetCompletedLotInfo(kCenter, 7, 2, At(4000), 10, 20, 20, true, false);
  Arrive(s, 3, 5, 5000);
  f.PeriodEnd(At(3600), At(7200), true, 1);

  const std::vector<std::string> centre = f.Lines("stat_workcenter_0.csv");
  ASSERT_EQ(centre.size(), 3u);
  const std::vector<std::string> first = Cells(centre[1]);
  const std::vector<std::string> second = Cells(centre[2]);
  // StartedLots, CompletedLots, AvgWIPLots, StartWIP, EndWIP, ArrivalLots.
  auto pick = [](const std::vector<std::string>& row) {
    // The indexes are positions in the centre header: 17 is AvgWIPLots, 19 to 22 are the start and
    // end WIP, and 27 is ArrivalLots.
    return row[1] + " " + row[4] + " " + row[6] + " " + row[17] + " " + row[19] + "/" + row[20] +
           " " + row[21] + "/" + row[22] + " " + row[27];
  };
  // Lot 1 stays 3600 s and lot 2 3500 s: 7100 / 3600 = 1.97.
  EXPECT_EQ(pick(first), "01/01/2024 00:00:00 1 0 1.97 0/0 2/45 2");
  // Lot 1 stays 3600 s, lot 2 another 400 and lot 3 2200: 6200 / 3600 = 1.72. The wafers go 45 + 5
  // - 20 = 30. The start shows one second after the last period's end bound.
  EXPECT_EQ(pick(second), "01/01/2024 01:00:01 0 1 1.72 2/45 2/30 1");
  const std::vector<std::string> eqpt = f.Lines("stat_workcenter_eqpt_0.csv");
  ASSERT_EQ(eqpt.size(), 3u);
  // The tool keeps its record through the reset, with its counts cleared: 0 lots started and 1 lot
  // of 20 wafers completed.
  EXPECT_EQ(eqpt[2].rfind("1,01/01/2024 01:00:01,01/01/2024 02:00:01,E7,Etch,0,0,1,20,", 0), 0u);
}

TEST(WorkcenterStatTest, EachFileIsOpenedOncePerPeriodEnd) {
  Files f;
  WorkcenterStat& s = f.stat;
  for (int32_t center = 0; center < 8; ++center) {
    for (int32_t eqpt = 0; eqpt < 3; ++eqpt) {
      // Lot ids differ across centres, but tool ids 0 to 2 repeat in each of them, giving 24 tool
      // records in total.
      const int32_t lot = center * 10 + eqpt;
      s.InsertLot(center, lot, 25, At(0), At(0), false, "C" + std::to_string(center));
      s.SetStartLoadTime(center, eqpt, lot, "E" + std::to_string(eqpt), 0);
    }
  }
  EXPECT_EQ(f.stat.GetWorkcenterFile().GetOpenCount(), 1);  // the header
  EXPECT_EQ(f.stat.GetEqptFile().GetOpenCount(), 1);
  for (int32_t period = 0; period < 3; ++period)
    f.PeriodEnd(kT0, At(3600 * (period + 1)), false, period);
  // One open per period end, though each writes 8 centre rows or 24 tool rows; opening for each
  // row would give 25 and 73.
  EXPECT_EQ(f.stat.GetWorkcenterFile().GetOpenCount(), 1 + 3);
  EXPECT_EQ(f.stat.GetEqptFile().GetOpenCount(), 1 + 3);
  EXPECT_EQ(f.Lines("stat_workcenter_0.csv").size(), 1u + 3 * 8);
  EXPECT_EQ(f.Lines("stat_workcenter_eqpt_0.csv").size(), 1u + 3 * 8 * 3);
  // The end of the run has nothing left to write: no open.
  s.AppendToFile();
  // The rows were already written at the period ends, so these calls must neither repeat them nor
  // touch the files.
  s.AppendEqptToFile();
  EXPECT_EQ(f.stat.GetWorkcenterFile().GetOpenCount(), 4);
  EXPECT_EQ(f.stat.GetEqptFile().GetOpenCount(), 4);
}

// The report's gate: a period of a second or less closes nothing here, a
// longer one writes the rows at once.
TEST(WorkcenterStatTest, AReportOfOneSecondWritesNoRowAndSendsNoKpi) {
  ScratchFolder folder;
  // StatManager is shared by the whole process, so it is pointed at this test's folder here and
  // reset again at the end. The checks below are EXPECTs, which let the test run on to that last
  // reset; an ASSERT would leave before it.
  StatManager::ResetForTests(folder.Path());
  StatManager& stats = StatManager::GetInstance();
  stats.Initialize(kT0, kT0 + 86400, false, false);
  stats.EnableOutput(SWITCH_STAT_WORKCENTER);
  // Belongs to the manager, so it is used here just until the reset at the end.
  WorkcenterStat& s = *stats.GetWorkcenterStat();
  Arrive(s, 1, 25, 0);
  // Taken after the output is enabled, which writes the header, and kept to show that the short
  // report appends nothing.
  const std::string header = folder.Read("stat_workcenter_0.csv");

  testing::internal::CaptureStdout();
  // One second after the start: right on the limit that still writes no row.
  stats.GenerateEndReport(At(1));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(s.GetPeriodEndCount(), 0);
  EXPECT_TRUE(s.GetLastKpis().empty());
  EXPECT_EQ(folder.Read("stat_workcenter_0.csv"), header);

  testing::internal::CaptureStdout();
  stats.GenerateEndReport(At(7200));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(s.GetPeriodEndCount(), 1);
  EXPECT_EQ(s.GetLastKpis().size(), 1u);
  // Skips the header and compares the first 42 characters: the period number and the two times.
  // The number is still 0, so the short report did not use one up.
  EXPECT_EQ(folder.Read("stat_workcenter_0.csv").substr(header.size(), 42),
            "0,01/01/2024 00:00:00,01/01/2024 02:00:01,");
  StatManager::ResetForTests("");
}

}  // namespace workcenter_stat_test
