/*
 * Drives the equipment collector one update at a time and compares what its record holds
 * afterwards. Lot moves are written as Op values with times relative to the statistics start;
 * Apply carries each out at once, in the order given, and Summary prints the record as text, so a
 * case states the whole outcome and not just the figure it is about. Messages on standard output
 * are compared as well. Further tests cover batches, trains, period resets, repeated registration,
 * unusual ids, the pools of reusable records and the buffered state log.
 */
#include "stats/EqptStat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"

namespace eqpt_stat_test {

namespace {

constexpr int64_t kT0 = 1704067200;  // 2024-01-01 00:00:00 UTC, the statistics start
constexpr int32_t kEqpt = 1;
// The fixture registers these two in descending order, while Summary prints them ascending.
constexpr int32_t kC1 = 11;
constexpr int32_t kC2 = 12;

// One update of the collector, times as seconds after kT0.
struct Op {
  enum Kind {
    QUEUE_END,     // arrival = at, now = t
    LOAD,          // before-start when at != 0
    LOAD_DONE,
    START,
    // The same collector call as START, with its extra-chamber flag set: the lot is already
    // processing, so no lot, batch member or train entry is added for the equipment.
    EXTRA,
    // Ends the lot's interval. If the lot is still processing, the production loss starts counting
    // here.
    INTERVAL,
    COMPLETE,
    // Takes the lot off the equipment before it is complete. Its wafers field is the number booked
    // as partial.
    PARTIAL,
    UNLOAD,
    UNLOAD_END,
    SCRAP,
    DISPATCH,      // queue size = wafers
    RETICLE_WAIT,
    CHAMBER_DOWN,  // sets the first chamber's state to 2 directly
    RELEASE,       // a processing lot gives up chambers at re-timing
    DOWN_START,    // a UD down of the first chamber, down id = lot
    DOWN_END,
  };
  Kind kind;
  // Doubles as the down id in the two down kinds. For RELEASE and EXTRA it may also be a batch id,
  // in which case the update counts for each lot of that batch on the chamber.
  int32_t lot = -1;
  int64_t t = 0;
  // The down kinds and CHAMBER_DOWN read only the first entry, so the list must not be empty
  // there.
  std::vector<int32_t> chambers = {};
  // With -1 the lot runs outside a batch, so no batch record is opened for it.
  int32_t batch = -1;
  // The capacity factor from this update on: production seconds are multiplied by it, so 200 s at
  // 0.5 book 100. The down kinds pass it as the factor of the down or of its end.
  double thp = 1.0;
  int32_t wafers = 25;
  int32_t recipe = 1;
  // For QUEUE_END this is the arrival, which defaults to the statistics start. For LOAD only zero
  // or non-zero matters: the -50 in the table marks an early load and is not used as a time.
  int64_t at = 0;
};

// Every update goes to the one registered equipment. An Op carries more fields than any single
// kind needs; those a kind does not pass on can stay at their defaults.
void Apply(EqptStat& stat, const Op& op) {
  const int64_t t = kT0 + op.t;
  switch (op.kind) {
    case Op::QUEUE_END:
      stat.SetEndLotQueueForMachTime(kEqpt, op.lot, op.batch, kT0 + op.at, t);
      break;
    case Op::LOAD:
      stat.SetStartLoadTime(kEqpt, op.lot, op.batch, op.wafers, op.chambers, t, op.recipe,
                            op.at != 0);
      break;
    case Op::LOAD_DONE:
      stat.SetCompleteLoadTime(kEqpt, op.lot, op.batch, t);
      break;
    case Op::START:
    // Both kinds share the call and differ in one flag. The trailing 0 and 4 are the batch basis
    // (lots) and the maximum batch size, so a batch of two lots has an efficiency of 2 / 4 = 0.5.
    case Op::EXTRA:
      stat.SetStartProcessLotInfo(kEqpt, op.lot, op.batch, op.recipe, op.chambers, t,
                                  op.kind == Op::EXTRA, op.thp, op.wafers, 0, 4);
      break;
    case Op::INTERVAL:
      stat.SetCompleteIntervalTime(kEqpt, op.lot, t);
      break;
    case Op::COMPLETE:
      stat.SetCompleteProcessLotInfo(kEqpt, op.lot, op.chambers, t, op.thp, op.wafers);
      break;
    case Op::PARTIAL:
      stat.SetPartialCompleteLot(kEqpt, op.lot, op.batch, op.wafers, op.chambers, t, op.thp);
      break;
    case Op::UNLOAD:
      stat.SetStartUnloadTime(kEqpt, op.lot, op.batch, t);
      break;
    case Op::UNLOAD_END:
      stat.SetEndMachBusyTime(kEqpt, op.lot, op.batch, op.wafers, t);
      break;
    case Op::SCRAP:
      stat.AddScrappedLot(kEqpt, op.wafers);
      break;
    case Op::DISPATCH:
      stat.AddDispatch(kEqpt, op.wafers);
      break;
    case Op::RETICLE_WAIT:
      stat.SetNoReticleIdleStart(kEqpt, t);
      break;
    case Op::CHAMBER_DOWN:
      // Writes the state straight into the chamber's open interval. No down is registered and no
      // time is booked, which lets a case begin with a chamber that is neither busy nor idle.
      stat.GetEqptStatInfo(kEqpt)->FindChamber(op.chambers[0])->current->state = EQPT_STATE_UD;
      break;
    case Op::RELEASE:
      stat.SetReleaseChambers(kEqpt, op.chambers, t, op.lot);
      break;
    case Op::DOWN_START:
      // Unlike CHAMBER_DOWN this goes through the collector, which books the time so far and drops
      // the lots on the chamber.
      stat.SetStartMachDownTime(kEqpt, op.chambers[0], op.lot, t, "UD", op.thp, "");
      break;
    case Op::DOWN_END:
      stat.SetEndMachDownTime(kEqpt, op.chambers[0], op.lot, t, "UD", op.thp);
      break;
  }
}

// Count and total together show both a missing sample and a wrong one: "0/0" means no sample,
// while "1/0" is one sample of zero seconds.
std::string Figures(const SampleAggregate<int64_t>& s) {
  return std::to_string(s.Count()) + "/" + std::to_string(s.Total());
}

// What the record holds after the updates, times relative to kT0.
std::string Summary(const EqptStatInfo& e) {
  // Each line groups counters that the same updates change, so a failing comparison points to the
  // part of the record that differs. The text must match the tables exactly, spaces included.
  std::ostringstream out;
  out << "dispatched " << e.dispatched_lots_ << " started " << e.started_lots_ << "/"
      << e.started_wafers_ << " completed " << e.completed_lots_ << "/" << e.completed_wafers_
      << " startwip " << e.start_wip_lots_ << "/" << e.start_wip_wafers_ << " partial "
      << e.partial_lots_ << "/" << e.partial_wafers_ << "\n";
  out << "queue " << Figures(e.queue_times_) << " cycle " << Figures(e.cycle_times_)
      << " process " << Figures(e.process_times_) << " interval " << Figures(e.interval_times_)
      << "\n";
  out << "production " << e.production_seconds_ << " loss " << e.prod_loss_seconds_
      << " handling " << e.handling_time_total_ << " open";
  // A null pointer means that no production interval is open. Otherwise "100x1" reads as open
  // since 100 s at factor 1. Its seconds are not yet in the production figure, which stays 0 until
  // the interval is cut or closed.
  if (e.production_ != nullptr)
    out << " " << e.production_->start - kT0 << "x" << e.production_->factor;
  else
    out << " none";
  // Zero stands for no loss running and prints as -1, so that it can't be confused with a loss
  // that began at offset 0.
  out << " lossstart " << (e.prod_loss_start_ != 0 ? e.prod_loss_start_ - kT0 : -1) << "\n";
  // These are the sizes of the tables of open items. A number above zero at the end of a case
  // means that something is still waiting for its closing update, such as a lot with a load but no
  // unload end.
  out << "arrivals " << e.queue_arrivals_.Size() << " starts " << e.process_start_times_.Size()
      << " batches " << e.open_batches_.Size() << " handlingopen "
      << e.handling_start_times_.Size() << "\n";
  // Chamber seconds are booked when a state interval ends. An untouched chamber therefore prints
  // "state 4@0" with idle 0, however late the last update was. The at() calls rely on registration
  // having created an entry for both states.
  for (const auto& [id, c] : e.GetChambers()) {
    out << c->name << " state " << c->current->state << "@" << c->current->start - kT0 << " on "
        << c->lots_on << " started " << c->started_lots << " completed " << c->completed_lots
        << " busy " << c->state_seconds.at(EQPT_STATE_BUSY) << " idle "
        << c->state_seconds.at(EQPT_STATE_IDLE) << "\n";
  }
  return out.str();
}

class EqptStatTest : public testing::Test {
 protected:
  void SetUp() override {
    // Statistics start at kT0, so the first idle interval of each chamber opens at offset 0.
    stat_.AddEquipment(kEqpt, "T1", "FAB", {{kC2, "C2"}, {kC1, "C1"}}, kT0);
  }
  EqptStatInfo& Eqpt() { return *stat_.GetEqptStatInfo(kEqpt); }

  ScratchFolder out_;
  EqptStat stat_{out_.Path()};
};

}  // namespace

// In the first case the lot arrives at 0 and is dispatched at 100 (queue 100). It processes from
// 150 to 700 (process and production 550, chamber idle 150 before that), ends its interval at 400
// (interval 250, then loss 300 until the completion) and leaves at 800 (cycle 800). Handling is
// the load of 30 s plus the unload of 50 s, 80 in all.
TEST_F(EqptStatTest, LotMovesLeaveTheirCountsSamplesAndChamberStates) {
  struct Case {
    const char* name;
    // Run in order against a collector that has seen nothing else.
    std::vector<Op> ops;
    // The complete text of Summary, so a case also fails when an update changes a figure it has no
    // business with.
    const char* summary;
    // Everything the updates print, with an empty string where they must stay silent.
    const char* printed;
  };
  // The chamber's lot count decides when it turns idle. Loads do not raise it, starts do, and
  // completions, releases and partial completions of a started lot lower it; the chamber is idle
  // again at zero. In the partial case the chamber is busy from 100 to 300, while handling runs on
  // from the load at 50 and gives 250.
  const Case cases[] = {
      {"one lot from queue to unload on one chamber",
       {{Op::QUEUE_END, 5, 100},
        {Op::LOAD, 5, 100, {kC1}},
        {Op::LOAD_DONE, 5, 130},
        {Op::START, 5, 150, {kC1}},
        {Op::INTERVAL, 5, 400},
        {Op::COMPLETE, 5, 700, {kC1}},
        {Op::UNLOAD, 5, 750},
        {Op::UNLOAD_END, 5, 800}},
       "dispatched 1 started 1/25 completed 1/25 startwip 0/0 partial 0/0\n"
       "queue 1/100 cycle 1/800 process 1/550 interval 1/250\n"
       "production 550 loss 300 handling 80 open none lossstart -1\n"
       "arrivals 0 starts 0 batches 0 handlingopen 0\n"
       "C1 state 4@700 on 0 started 1 completed 1 busy 550 idle 150\n"
       "C2 state 4@0 on 0 started 0 completed 0 busy 0 idle 0\n",
       ""},
      {"a queue arrival after the dispatch takes no sample but counts the lot",
       {{Op::QUEUE_END, 5, 100, {}, -1, 1.0, 25, 1, 200}},
       "dispatched 1 started 0/0 completed 0/0 startwip 0/0 partial 0/0\n"
       "queue 0/0 cycle 0/0 process 0/0 interval 0/0\n"
       "production 0 loss 0 handling 0 open none lossstart -1\n"
       "arrivals 1 starts 0 batches 0 handlingopen 0\n"
       "C1 state 4@0 on 0 started 0 completed 0 busy 0 idle 0\n"
       "C2 state 4@0 on 0 started 0 completed 0 busy 0 idle 0\n",
       "[Eqpt STat]: SetEndLotQueueForMachTime: QT is < 0, Curr Time:01/01/2024 00:01:40, "
       "Arrival Time 01/01/2024 00:03:20\n"},
      {"a load before the statistics start is start-of-period WIP",
       {{Op::LOAD, 5, 0, {kC1, kC2}, -1, 1.0, 20, 1, -50}, {Op::UNLOAD_END, 5, 900}},
       "dispatched 0 started 0/0 completed 1/25 startwip 1/20 partial 0/0\n"
       "queue 0/0 cycle 1/900 process 0/0 interval 0/0\n"
       "production 0 loss 0 handling 900 open none lossstart -1\n"
       "arrivals 0 starts 0 batches 0 handlingopen 0\n"
       "C1 state 4@0 on 0 started 0 completed 0 busy 0 idle 0\n"
       "C2 state 4@0 on 0 started 0 completed 0 busy 0 idle 0\n",
       ""},
      {"a chamber that is down counts the lot but keeps its state; an unknown chamber is named",
       {{Op::CHAMBER_DOWN, -1, 0, {kC2}}, {Op::START, 5, 60, {kC2, 99}}},
       "dispatched 0 started 0/0 completed 0/0 startwip 0/0 partial 0/0\n"
       "queue 0/0 cycle 0/0 process 0/0 interval 0/0\n"
       "production 0 loss 0 handling 0 open 60x1 lossstart -1\n"
       "arrivals 0 starts 1 batches 0 handlingopen 0\n"
       "C1 state 4@0 on 0 started 0 completed 0 busy 0 idle 0\n"
       "C2 state 2@0 on 1 started 1 completed 0 busy 0 idle 0\n",
       " EqptStat::SetStartProcessLotInfo. Chamber state is neither busy nor idle: "
       "C2,5,1704067260,2\n"
       " EqptStat::SetStartProcessLotInfo. Chamber ID cannot be found: 99\n"},
      // Production: 99 s at full capacity, then 301 s at half (150.5,
      // truncated to 150), then 200 s at half. Loss: from the interval end at
      // 250 to the first completion, then on to the second, at half.
      {"overlapping lots keep the production interval open and weight it",
       {{Op::LOAD, 5, 0, {kC1}},
        {Op::LOAD, 6, 0, {kC2}},
        {Op::START, 5, 100, {kC1}},
        {Op::START, 6, 199, {kC2}, -1, 0.5},
        {Op::INTERVAL, 5, 250},
        {Op::COMPLETE, 5, 500, {kC1}, -1, 0.5},
        {Op::COMPLETE, 6, 700, {kC2}, -1, 0.5}},
       "dispatched 0 started 2/50 completed 0/0 startwip 0/0 partial 0/0\n"
       "queue 0/0 cycle 0/0 process 2/901 interval 1/150\n"
       "production 349 loss 225 handling 0 open none lossstart -1\n"
       "arrivals 0 starts 0 batches 0 handlingopen 2\n"
       "C1 state 4@500 on 0 started 1 completed 1 busy 400 idle 100\n"
       "C2 state 4@700 on 0 started 1 completed 1 busy 501 idle 199\n",
       ""},
      {"an extra chamber joins the lot's process without a second start",
       {{Op::LOAD, 5, 0, {kC1}},
        {Op::START, 5, 100, {kC1}},
        {Op::EXTRA, 5, 150, {kC2}},
        {Op::COMPLETE, 5, 400, {kC1, kC2}}},
       "dispatched 0 started 1/25 completed 0/0 startwip 0/0 partial 0/0\n"
       "queue 0/0 cycle 0/0 process 1/300 interval 0/0\n"
       "production 300 loss 0 handling 0 open none lossstart -1\n"
       "arrivals 0 starts 0 batches 0 handlingopen 1\n"
       "C1 state 4@400 on 0 started 1 completed 1 busy 300 idle 100\n"
       "C2 state 4@400 on 0 started 1 completed 1 busy 250 idle 150\n",
       ""},
      {"a partial completion ends the lot's stay and frees its chamber",
       {{Op::QUEUE_END, 5, 50},
        {Op::LOAD, 5, 50, {kC1}, 3},
        {Op::START, 5, 100, {kC1}, 3},
        {Op::PARTIAL, 5, 300, {kC1}, 3, 1.0, 10}},
       "dispatched 1 started 1/25 completed 0/0 startwip 0/0 partial 1/10\n"
       "queue 1/50 cycle 0/0 process 0/0 interval 0/0\n"
       "production 200 loss 0 handling 250 open none lossstart -1\n"
       "arrivals 0 starts 0 batches 0 handlingopen 0\n"
       "C1 state 4@300 on 0 started 1 completed 0 busy 200 idle 100\n"
       "C2 state 4@0 on 0 started 0 completed 0 busy 0 idle 0\n",
       ""},
      {"a partial completion of a lot never queued still frees the chamber",
       {{Op::LOAD, 5, 0, {kC1}}, {Op::START, 5, 100, {kC1}}, {Op::PARTIAL, 5, 300, {kC1, 99}}},
       "dispatched 0 started 1/25 completed 0/0 startwip 0/0 partial 0/0\n"
       "queue 0/0 cycle 0/0 process 0/0 interval 0/0\n"
       "production 0 loss 0 handling 0 open 100x1 lossstart -1\n"
       "arrivals 0 starts 1 batches 0 handlingopen 1\n"
       "C1 state 4@300 on 0 started 1 completed 0 busy 200 idle 100\n"
       "C2 state 4@0 on 0 started 0 completed 0 busy 0 idle 0\n",
       " [SET PARTIAL COMPLETE LOT]. Lot id cannot be found: 5for equipment:T1\n"
       " EqptStat::SetPartialCompleteLot. Chamber ID cannot be found: 99\n"},
      // A chamber produces from the process start, as the equipment does:
      // the next lot's load, begun before the current lot ends, is idle
      // time there, like a load on an idle chamber.
      {"the next lot's load is idle time on the chamber, as on the equipment",
       {{Op::LOAD, 5, 0, {kC1}},
        {Op::START, 5, 100, {kC1}},
        {Op::LOAD, 6, 350, {kC1}},
        {Op::COMPLETE, 5, 400, {kC1}},
        {Op::START, 6, 500, {kC1}},
        {Op::COMPLETE, 6, 700, {kC1}}},
       "dispatched 0 started 2/50 completed 0/0 startwip 0/0 partial 0/0\n"
       "queue 0/0 cycle 0/0 process 2/500 interval 0/0\n"
       "production 500 loss 0 handling 0 open none lossstart -1\n"
       "arrivals 0 starts 0 batches 0 handlingopen 2\n"
       "C1 state 4@700 on 0 started 2 completed 2 busy 500 idle 200\n"
       "C2 state 4@0 on 0 started 0 completed 0 busy 0 idle 0\n",
       ""},
      {"a lot stopped while loading onto an idle chamber leaves no lot on it",
       {{Op::QUEUE_END, 6, 0},
        {Op::LOAD, 6, 0, {kC1}},
        {Op::PARTIAL, 6, 50, {kC1}},
        {Op::LOAD, 7, 100, {kC1}},
        {Op::START, 7, 150, {kC1}},
        {Op::COMPLETE, 7, 400, {kC1}}},
       "dispatched 1 started 2/50 completed 0/0 startwip 0/0 partial 1/25\n"
       "queue 1/0 cycle 0/0 process 1/250 interval 0/0\n"
       "production 250 loss 0 handling 50 open none lossstart -1\n"
       "arrivals 0 starts 0 batches 0 handlingopen 1\n"
       "C1 state 4@400 on 0 started 1 completed 1 busy 250 idle 150\n"
       "C2 state 4@0 on 0 started 0 completed 0 busy 0 idle 0\n",
       ""},
      {"a lot stopped while loading leaves the chamber busy with the lot processing there",
       {{Op::LOAD, 5, 0, {kC1}},
        {Op::START, 5, 100, {kC1}},
        {Op::QUEUE_END, 6, 200},
        {Op::LOAD, 6, 200, {kC1}},
        {Op::PARTIAL, 6, 250, {kC1}},
        {Op::COMPLETE, 5, 400, {kC1}}},
       "dispatched 1 started 2/50 completed 0/0 startwip 0/0 partial 1/25\n"
       "queue 1/200 cycle 0/0 process 1/300 interval 0/0\n"
       "production 300 loss 0 handling 50 open none lossstart -1\n"
       "arrivals 0 starts 0 batches 0 handlingopen 1\n"
       "C1 state 4@400 on 0 started 1 completed 1 busy 300 idle 100\n"
       "C2 state 4@0 on 0 started 0 completed 0 busy 0 idle 0\n",
       ""},
      // Its completion lists only the chamber it kept, so before the
      // release C2 stayed busy for ever.
      {"a lot re-timed onto fewer chambers frees those it gave up",
       {{Op::LOAD, 5, 0, {kC1, kC2}},
        {Op::START, 5, 100, {kC1, kC2}},
        {Op::RELEASE, 5, 250, {kC2}},
        {Op::COMPLETE, 5, 400, {kC1}}},
       "dispatched 0 started 1/25 completed 0/0 startwip 0/0 partial 0/0\n"
       "queue 0/0 cycle 0/0 process 1/300 interval 0/0\n"
       "production 300 loss 0 handling 0 open none lossstart -1\n"
       "arrivals 0 starts 0 batches 0 handlingopen 1\n"
       "C1 state 4@400 on 0 started 1 completed 1 busy 300 idle 100\n"
       "C2 state 4@250 on 0 started 1 completed 0 busy 150 idle 100\n",
       ""},
      {"a released chamber another lot holds stays busy; a down one keeps its state",
       {{Op::CHAMBER_DOWN, -1, 0, {kC2}},
        {Op::LOAD, 5, 0, {kC1}},
        {Op::LOAD, 6, 0, {kC1}},
        {Op::START, 5, 100, {kC1}},
        {Op::START, 6, 100, {kC1}},
        {Op::RELEASE, 5, 250, {kC1, kC2, 99}}},
       "dispatched 0 started 2/50 completed 0/0 startwip 0/0 partial 0/0\n"
       "queue 0/0 cycle 0/0 process 0/0 interval 0/0\n"
       "production 0 loss 0 handling 0 open 100x1 lossstart -1\n"
       "arrivals 0 starts 2 batches 0 handlingopen 2\n"
       "C1 state 1@250 on 1 started 2 completed 0 busy 150 idle 100\n"
       "C2 state 2@0 on 0 started 0 completed 0 busy 0 idle 0\n",
       " EqptStat::SetReleaseChambers. Chamber ID cannot be found: 99\n"},
      // On a batch cluster tool each lot of the batch starts and completes
      // on the chambers by itself, while the batch's own lot (id 9, the
      // batch id) takes a chamber back after its down, or gives one up when
      // re-timed, once for all of them. Counted once, the chamber ran out of
      // lots before the batch ended, and stayed busy after the next batch.
      {"a batch back on a chamber after its down holds it for each of its lots",
       {{Op::START, 5, 100, {kC1, kC2}, 9},
        {Op::START, 6, 100, {kC1, kC2}, 9},
        {Op::DOWN_START, 1, 200, {kC1}},
        {Op::RELEASE, 9, 200, {kC1}},
        {Op::DOWN_END, 1, 300, {kC1}},
        {Op::EXTRA, 9, 300, {kC1}},
        {Op::COMPLETE, 5, 500, {kC1, kC2}},
        {Op::COMPLETE, 6, 500, {kC1, kC2}},
        {Op::START, 7, 600, {kC1, kC2}, 10},
        {Op::COMPLETE, 7, 800, {kC1, kC2}}},
       "dispatched 0 started 0/0 completed 0/0 startwip 0/0 partial 0/0\n"
       "queue 0/0 cycle 0/0 process 3/1000 interval 0/0\n"
       "production 600 loss 0 handling 0 open none lossstart -1\n"
       "arrivals 0 starts 0 batches 2 handlingopen 0\n"
       "C1 state 4@800 on 0 started 5 completed 3 busy 500 idle 200\n"
       "C2 state 4@800 on 0 started 3 completed 3 busy 600 idle 200\n",
       ""},
      // The batch's own lot starts once on a chamber it takes on the way,
      // with all the batch's wafers; each lot then completes there.
      {"a batch taking a chamber on the way starts each of its lots there",
       {{Op::START, 5, 100, {kC1}, 9},
        {Op::START, 6, 100, {kC1}, 9},
        {Op::EXTRA, 9, 300, {kC2}, -1, 1.0, 50},
        {Op::COMPLETE, 5, 500, {kC1, kC2}},
        {Op::COMPLETE, 6, 500, {kC1, kC2}}},
       "dispatched 0 started 0/0 completed 0/0 startwip 0/0 partial 0/0\n"
       "queue 0/0 cycle 0/0 process 2/800 interval 0/0\n"
       "production 400 loss 0 handling 0 open none lossstart -1\n"
       "arrivals 0 starts 0 batches 1 handlingopen 0\n"
       "C1 state 4@500 on 0 started 2 completed 2 busy 400 idle 100\n"
       "C2 state 4@500 on 0 started 2 completed 2 busy 200 idle 300\n",
       ""},
      {"a batch re-timed off a chamber frees it of every lot of the batch",
       {{Op::START, 5, 100, {kC1, kC2}, 9},
        {Op::START, 6, 100, {kC1, kC2}, 9},
        {Op::RELEASE, 9, 250, {kC1}},
        {Op::COMPLETE, 5, 400, {kC2}},
        {Op::COMPLETE, 6, 400, {kC2}}},
       "dispatched 0 started 0/0 completed 0/0 startwip 0/0 partial 0/0\n"
       "queue 0/0 cycle 0/0 process 2/600 interval 0/0\n"
       "production 300 loss 0 handling 0 open none lossstart -1\n"
       "arrivals 0 starts 0 batches 1 handlingopen 0\n"
       "C1 state 4@250 on 0 started 2 completed 0 busy 150 idle 100\n"
       "C2 state 4@400 on 0 started 2 completed 2 busy 300 idle 100\n",
       ""},
      // The chamber's down dropped the lot; its completion there must not
      // leave a debt that keeps the next lot's chamber busy for ever.
      {"a lot completing on a chamber whose down dropped it leaves no lot there",
       {{Op::START, 5, 100, {kC1}},
        {Op::DOWN_START, 1, 200, {kC1}},
        {Op::DOWN_END, 1, 300, {kC1}},
        {Op::COMPLETE, 5, 400, {kC1}},
        {Op::START, 6, 500, {kC1}},
        {Op::COMPLETE, 6, 700, {kC1}}},
       "dispatched 0 started 0/0 completed 0/0 startwip 0/0 partial 0/0\n"
       "queue 0/0 cycle 0/0 process 2/500 interval 0/0\n"
       "production 500 loss 0 handling 0 open none lossstart -1\n"
       "arrivals 0 starts 0 batches 0 handlingopen 0\n"
       "C1 state 4@700 on 0 started 2 completed 2 busy 300 idle 300\n"
       "C2 state 4@0 on 0 started 0 completed 0 busy 0 idle 0\n",
       ""},
      {"a completion without a production interval is reported",
       {{Op::COMPLETE, 5, 100, {99}}},
       "dispatched 0 started 0/0 completed 0/0 startwip 0/0 partial 0/0\n"
       "queue 0/0 cycle 0/0 process 0/0 interval 0/0\n"
       "production 0 loss 0 handling 0 open none lossstart -1\n"
       "arrivals 0 starts 0 batches 0 handlingopen 0\n"
       "C1 state 4@0 on 0 started 0 completed 0 busy 0 idle 0\n"
       "C2 state 4@0 on 0 started 0 completed 0 busy 0 idle 0\n",
       " [SET COMPLETE PROCESS]. Current Prod Time is null for equipment: T1\n"
       " EqptStat::SetCompleteProcessLotInfo. Chamber ID cannot be found: 99\n"},
  };
  // For the batch that returns after a down, C1 is busy 100 to 200, 300 to 500 and 600 to 800,
  // which makes 500. Its five starts are two lots, the same two again on their return, and the
  // lone lot of the next batch. The two batches stay open because no unload end follows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new collector for each case keeps counts and open intervals from leaking into the next
    // one. Output is left off, so sharing the fixture's folder does no harm.
    EqptStat stat(out_.Path());
    stat.AddEquipment(kEqpt, "T1", "FAB", {{kC2, "C2"}, {kC1, "C1"}}, kT0);
    // Capturing begins after the registration, so only the messages of the updates are compared.
    testing::internal::CaptureStdout();
    for (const Op& op : c.ops) Apply(stat, op);
    // Fetching the text also ends the capture, which has to happen before the next case starts
    // another.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(Summary(*stat.GetEqptStatInfo(kEqpt)), c.summary);
  }
}

TEST_F(EqptStatTest, ScrapDispatchAndReticleWaitsAddUp) {
  // An Op is filled by position, so the fields before the wafers have to be spelled out to reach
  // them.
  Apply(stat_, {Op::SCRAP, 5, 0, {}, -1, 1.0, 7});
  Apply(stat_, {Op::DISPATCH, -1, 0, {}, -1, 1.0, 12});
  Apply(stat_, {Op::DISPATCH, -1, 0, {}, -1, 1.0, 3});
  Apply(stat_, {Op::RETICLE_WAIT, -1, 40});
  Apply(stat_, {Op::RETICLE_WAIT, -1, 50});  // overwrites the open start
  // The dispatch closes the reticle wait: 80 - 50 = 30 s. Had the second start not replaced the
  // first, it would be 40.
  Apply(stat_, {Op::QUEUE_END, 5, 80});
  Apply(stat_, {Op::QUEUE_END, 6, 90});  // no wait open any more
  EXPECT_EQ(Eqpt().scrapped_lots_, 1);
  EXPECT_EQ(Eqpt().scrapped_wafers_, 7);
  EXPECT_EQ(Eqpt().dispatch_count_, 2);
  EXPECT_EQ(Eqpt().dispatch_queue_sum_, 15);
  EXPECT_EQ(Eqpt().no_reticle_idle_seconds_, 30);
  // Zero marks that no wait is open, which is why the dispatch at 90 added nothing.
  EXPECT_EQ(Eqpt().wait_reticle_start_time_, 0);

  // An equipment never registered changes nothing and prints nothing.
  testing::internal::CaptureStdout();
  // Calls for an unknown id return without creating a record. The three chosen here are also
  // silent about it, while other calls, such as those for shifts, print a message.
  stat_.AddScrappedLot(kEqpt + 1, 3);
  stat_.SetEndMachBusyTime(kEqpt + 1, 5, -1, 25, kT0);
  stat_.SetCompleteProcessLotInfo(kEqpt + 1, 5, std::vector<int32_t>{kC1}, kT0, 1.0, 25);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The efficiency is the batch size divided by the maximum and capped at 1.0: 2 of 4 lots give 0.5,
// 50 of 100 wafers give 0.5, and 30 of 25 wafers give 1.0 instead of 1.2.
TEST_F(EqptStatTest, ABatchGivesOneSizeAndOneEfficiencyAtItsUnloadEnd) {
  struct Case {
    const char* name;
    // 0 measures the batch in lots, 1 in wafers. This decides both the recorded size and what the
    // maximum is compared with.
    int32_t basis;
    // 0 means that there is no maximum. The size is still recorded, but no efficiency, as there is
    // nothing to divide by.
    int32_t max;
    std::vector<int32_t> wafers;  // one entry per lot
    int32_t size;
    // Number of efficiency samples expected, 0 or 1. When it is 0 the value below is not looked
    // at.
    int64_t efficiencies;
    double efficiency;
    // Only the wafer basis reports a batch over its maximum. The message gives the number of lots,
    // 2, although the comparison was made with 30 wafers.
    const char* printed;
  };
  const Case cases[] = {
      {"two lots of four", 0, 4, {25, 25}, 2, 1, 0.5, ""},
      {"lots over the maximum", 0, 1, {25, 25}, 2, 1, 1.0, ""},
      {"no maximum: a size only", 0, 0, {25}, 1, 0, 0.0, ""},
      {"wafers under the maximum", 1, 100, {25, 25}, 50, 1, 0.5, ""},
      {"thirty wafers against twenty-five", 1, 25, {20, 10}, 30, 1, 1.0,
       "EqptStat [SetEndMachBusyTime]. Batch Lot Size is greater than max batch size: "
       "T1,Batch size:2,maxbatchsize: 25\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EqptStat stat(out_.Path());
    stat.AddEquipment(kEqpt, "T1", "FAB", {}, kT0);
    int32_t lot = 5;
    // Lots get consecutive ids from 5 and share batch 40, so all starts after the first join the
    // batch that is already open.
    for (int32_t wafers : c.wafers) {
      stat.SetStartProcessLotInfo(kEqpt, lot++, 40, 1, {}, kT0 + 10, false, 1.0, wafers, c.basis,
                                  c.max);
    }
    EqptStatInfo& e = *stat.GetEqptStatInfo(kEqpt);
    EXPECT_EQ(e.current_train_size_, 1);  // a batch is one start of the train
    testing::internal::CaptureStdout();
    // The first lot to end its unload closes the batch. The ends that follow find no open batch
    // and must not record a second size.
    for (int32_t l = 5; l < lot; ++l) stat.SetEndMachBusyTime(kEqpt, l, 40, 25, kT0 + 100);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(e.batch_sizes_, std::vector<int32_t>{c.size});
    // An assertion, not an expectation, because element 0 is read next and would not exist in an
    // empty vector.
    ASSERT_EQ(static_cast<int64_t>(e.batch_efficiencies_.size()), c.efficiencies);
    if (c.efficiencies > 0) {
      EXPECT_DOUBLE_EQ(e.batch_efficiencies_[0], c.efficiency);
    }
    EXPECT_TRUE(e.open_batches_.Empty());
    // Closing the batch must also hand its record back to the pool, or each batch would keep one
    // in use for good.
    EXPECT_EQ(stat.GetBatchPool().InUseCount(), 0u);
  }
}

TEST_F(EqptStatTest, ARecipeChangeAtAProcessStartClosesTheTrain) {
  // The start compares its recipe with that of the latest load.
  struct Step {
    // Only LOAD and START occur. A load sets the recipe to compare with but does not change the
    // running train itself.
    Op::Kind kind;
    int32_t lot;
    int32_t recipe;
    int32_t train;  // the running train after the step
  };
  const Step steps[] = {
      {Op::START, 1, 1, 1},  // no load yet: no recipe to differ from
      {Op::LOAD, 2, 1, 1},   {Op::START, 2, 1, 2},
      {Op::START, 3, 2, 1},  // differs from the load's: a train of 2 ends
      {Op::LOAD, 4, 2, 1},   {Op::START, 4, 2, 2},
      {Op::LOAD, 5, 1, 2},   {Op::START, 5, 3, 1},
  };
  int64_t t = 10;
  for (const Step& s : steps) {
    // The increment spaces the updates 10 s apart, so each happens after the one before.
    Apply(stat_, {s.kind, s.lot, t += 10, {}, -1, 1.0, 25, s.recipe});
    EXPECT_EQ(Eqpt().current_train_size_, s.train) << "lot " << s.lot;
  }
  // Two trains of two lots were closed, by the starts of lots 3 and 5. The train that lot 5 began
  // is still running and is not in the samples yet.
  EXPECT_EQ(Eqpt().train_sizes_.Count(), 2);
  EXPECT_EQ(Eqpt().train_sizes_.Total(), 4);
  EXPECT_EQ(Eqpt().train_sizes_.Max(), 2);
}

TEST_F(EqptStatTest, ALotTakingAnExtraChamberIsStillOneLotOfItsTrainAndBatch) {
  // Lot 5 runs alone; a down ends its train; it then takes the other chamber,
  // and lot 6 of the same recipe starts a train of its own.
  Apply(stat_, {Op::LOAD, 5, 0, {kC1}});
  Apply(stat_, {Op::START, 5, 100, {kC1}});
  // The down of a single chamber is enough to end the equipment's train, here after one lot.
  stat_.SetStartMachDownTime(kEqpt, kC1, 1, kT0 + 200, "SD", 0.0, "");
  Apply(stat_, {Op::EXTRA, 5, 200, {kC2}});
  // Still 0: the extra chamber does not open a train. If it did, lot 6 would extend that train to
  // two and the maximum below would be 2.
  EXPECT_EQ(Eqpt().current_train_size_, 0);
  Apply(stat_, {Op::LOAD, 6, 300, {kC2}});
  Apply(stat_, {Op::START, 6, 300, {kC2}});
  // Closes lot 6's train by hand so that it enters the samples next to lot 5's.
  Eqpt().CloseTrain();
  EXPECT_EQ(Eqpt().train_sizes_.Count(), 2);
  EXPECT_EQ(Eqpt().train_sizes_.Max(), 1);

  // Within a batch: the extra chamber adds neither a lot nor wafers to it.
  Apply(stat_, {Op::START, 7, 400, {}, 40});
  Apply(stat_, {Op::START, 8, 400, {}, 40});
  Apply(stat_, {Op::EXTRA, 7, 450, {}, 40});
  // Two lots started in one batch and one took an extra chamber, yet the train has grown by a
  // single start.
  EXPECT_EQ(Eqpt().current_train_size_, 1);
  // One lot's unload end is enough to close the batch. It holds lots 7 and 8, so the size is 2
  // and, with Apply's maximum of 4, the efficiency 0.5.
  Apply(stat_, {Op::UNLOAD_END, 7, 900, {}, 40});
  EXPECT_EQ(Eqpt().batch_sizes_, std::vector<int32_t>{2});
  ASSERT_EQ(Eqpt().batch_efficiencies_.size(), 1u);
  EXPECT_DOUBLE_EQ(Eqpt().batch_efficiencies_[0], 0.5);
}

TEST_F(EqptStatTest, ThePeriodEndResetsTheFiguresOnlyWithStatisticsReset) {
  Apply(stat_, {Op::QUEUE_END, 5, 100});
  Apply(stat_, {Op::LOAD, 5, 100, {kC1}});
  Apply(stat_, {Op::START, 5, 150, {kC1}});
  // The end WIP is set by hand to show where it goes: the resetting period end below moves it to
  // the start WIP and clears it.
  Eqpt().end_wip_lots_ = 1;
  Eqpt().end_wip_wafers_ = 25;
  // With chamber -1 and factor 0.0 the whole equipment stops while lot 5 is still processing on
  // it.
  stat_.SetStartMachDownTime(kEqpt, -1, 1, kT0 + 200, "UD", 0.0, "");
  // Reset is off here, so samples and totals must survive the call.
  stat_.ProcessPeriodEnd(kT0, kT0 + 86400, 86400, false, 0, nullptr, kT0, kT0 + 86400);
  EXPECT_EQ(Eqpt().queue_times_.Count(), 1);
  EXPECT_EQ(Eqpt().started_lots_, 1);
  // The down stops production at 200 (factor 0) and takes the rest.
  EXPECT_EQ(Eqpt().production_total_, 50);
  // The whole day is accounted for: idle 0 to 150, production 150 to 200, down from 200 to 86400,
  // which makes 150 + 50 + 86200 = 86400.
  EXPECT_EQ(Eqpt().ud_total_, 86200);
  EXPECT_EQ(Eqpt().idle_total_, 150);

  // Ending the same period once more adds no time, because the first call has already booked
  // everything up to this point. What changes is the work of the reset alone.
  stat_.ProcessPeriodEnd(kT0, kT0 + 86400, 86400, true, 1, nullptr, kT0, kT0 + 86400);
  EXPECT_EQ(Eqpt().ud_total_, 0);
  EXPECT_EQ(Eqpt().idle_total_, 0);
  EXPECT_EQ(Eqpt().queue_times_.Count(), 0);
  EXPECT_EQ(Eqpt().started_lots_, 0);
  EXPECT_EQ(Eqpt().dispatched_lots_, 0);
  // -1 means that no recipe is known, so the first start of the new period has nothing to differ
  // from and closes no train.
  EXPECT_EQ(Eqpt().last_recipe_, -1);
  EXPECT_EQ(Eqpt().start_wip_lots_, 1);
  EXPECT_EQ(Eqpt().start_wip_wafers_, 25);
  EXPECT_EQ(Eqpt().end_wip_lots_, 0);
  // What is still on the equipment carries over; the down closed the train.
  EXPECT_EQ(Eqpt().current_train_size_, 0);
  // Lot 5 is still processing. Without its start time and arrival the later completion and unload
  // could not give their process and cycle samples.
  EXPECT_EQ(Eqpt().process_start_times_.Size(), 1u);
  EXPECT_EQ(Eqpt().queue_arrivals_.Size(), 1u);
  // The production interval has to stay open too, since a completion that finds none reports it
  // and books nothing.
  EXPECT_NE(Eqpt().production_, nullptr);
}

TEST_F(EqptStatTest, ASecondRegistrationKeepsTheFirstRecord) {
  Apply(stat_, {Op::SCRAP, 5, 0});
  // Name, area, chambers and start time all differ from the first registration, and none of them
  // may get through: no chamber 13, no renamed C1, and no start moved on by 500 s.
  stat_.AddEquipment(kEqpt, "OTHER", "FAB2", {{kC1, "X"}, {13, "C3"}}, kT0 + 500);
  EXPECT_EQ(Eqpt().GetName(), "T1");
  EXPECT_EQ(Eqpt().scrapped_lots_, 1);
  EXPECT_EQ(Eqpt().GetChambers().size(), 2u);
  EXPECT_EQ(Eqpt().GetChambers().at(kC1)->name, "C1");
  EXPECT_EQ(Eqpt().last_utilisation_point_, kT0);
  // The equipment and its chambers keep differently sized tables of state seconds, five entries
  // against seven. A repeated registration must not add to either.
  EXPECT_EQ(Eqpt().state_seconds_.size(), 5u);
  EXPECT_EQ(Eqpt().GetChambers().at(kC2)->state_seconds.size(), 7u);
}

// Lot records without an equipment ask with -1; an equipment whose id the
// index cannot hold is still found in the table.
TEST_F(EqptStatTest, IdsOutsideTheIndexFindOnlyWhatWasRegistered) {
  // The lookup returns null for an unknown id, so callers have to check before they use the
  // result.
  EXPECT_EQ(stat_.GetEqptStatInfo(-1), nullptr);
  // One id below the index's range and the first one beyond it.
  for (const int32_t id : {-7, IdIndex<EqptStatInfo>::ID_LIMIT}) {
    SCOPED_TRACE(id);
    stat_.AddEquipment(id, "FAR", "FAB1", {}, kT0);
    ASSERT_NE(stat_.GetEqptStatInfo(id), nullptr);
    EXPECT_EQ(stat_.GetEqptStatInfo(id)->GetName(), "FAR");
    // Still null after another negative id was registered: -1 must not be mistaken for it.
    EXPECT_EQ(stat_.GetEqptStatInfo(-1), nullptr);
  }
}

// A record released twice must not come back from two acquires, and the
// batch pool keeps no more than its cap of free records.
TEST_F(EqptStatTest, ThePoolsGiveBackOnlyRecordsInUse) {
  // The registered chambers already hold an interval each, so the counts below are taken relative
  // to this number.
  const size_t chambers = stat_.GetIntervalPool().InUseCount();
  StateInterval* interval = stat_.AcquireInterval();
  // Gives the record some content, so that the release can be seen to clear it.
  interval->remark = "down";
  stat_.ReleaseInterval(interval);
  // The state set by the first release marks the record as free, which lets this second one be
  // ignored. Otherwise it would be in the free list twice, and two owners would share it.
  stat_.ReleaseInterval(interval);
  EXPECT_EQ(interval->state, EQPT_STATE_RELEASED);
  EXPECT_EQ(interval->remark, "");
  EXPECT_EQ(stat_.GetIntervalPool().FreeCount(), 1u);
  // The free record is used before a new one is made. The next acquire finds the list empty and
  // must give a different record.
  EXPECT_EQ(stat_.AcquireInterval(), interval);
  EXPECT_NE(stat_.AcquireInterval(), interval);
  EXPECT_EQ(stat_.GetIntervalPool().InUseCount(), chambers + 2);

  BatchStatInfo* batch = stat_.AcquireBatch();
  batch->lots = 3;
  stat_.ReleaseBatch(batch);
  stat_.ReleaseBatch(batch);
  // A batch record has no state field; a reserved value of its basis tells that it is free.
  EXPECT_EQ(batch->basis, BatchStatInfo::BASIS_FREE);
  EXPECT_EQ(batch->lots, 0);
  EXPECT_EQ(stat_.GetBatchPool().FreeCount(), 1u);
  BatchStatInfo* first = stat_.AcquireBatch();
  EXPECT_EQ(first, batch);
  // From here on two batch records are in use and none is free.
  EXPECT_NE(stat_.AcquireBatch(), first);

  std::vector<BatchStatInfo*> held;
  // As nothing is free, each acquire creates a record, and the pool owns MAX_FREE_BATCHES + 7 in
  // the end.
  for (size_t i = 0; i < EqptStat::MAX_FREE_BATCHES + 5; ++i) held.push_back(stat_.AcquireBatch());
  // Once the free list is full, the remaining five are deleted, so their pointers in held must not
  // be touched again.
  for (BatchStatInfo* b : held) stat_.ReleaseBatch(b);
  EXPECT_EQ(stat_.GetBatchPool().FreeCount(), EqptStat::MAX_FREE_BATCHES);
  // The free ones up to the cap plus the two still in use from above.
  EXPECT_EQ(stat_.GetBatchPool().OwnedCount(), EqptStat::MAX_FREE_BATCHES + 2);
  // The front was released first and so is among the records that were kept; the back of the list
  // would already be gone.
  stat_.ReleaseBatch(held.front());  // already free: neither deleted nor pushed again
  EXPECT_EQ(stat_.GetBatchPool().FreeCount(), EqptStat::MAX_FREE_BATCHES);
}

// ---- State log

TEST_F(EqptStatTest, StateLogRowsNameTheDownStatesAndOnlyWhileOn) {
  // With the trace off the row is dropped at once, not held back until the trace is switched on.
  stat_.AddStateLog("T1", "", EQPT_STATE_UD, kT0, kT0 + 60, "x");
  EXPECT_EQ(stat_.GetStateLogBuffer(), "");
  EXPECT_FALSE(out_.Exists("trace_equipment_0.csv"));

  // Switching on already creates the file with its header, before there is a row to write.
  stat_.SetEqptTrace(true);
  EXPECT_EQ(out_.Read("trace_equipment_0.csv"),
            "Equipment,Chamber,State,StartTime,EndTime,Remark\n");
  struct Case {
    int32_t state;
    const char* name;
  };
  // Only the five down states have a name. Busy (1), idle (4) and the other numbers leave the
  // State cell empty, but the row is still written.
  const Case cases[] = {{2, "UD"}, {3, "SD"}, {6, "ENG"}, {7, "NST"}, {8, "CR"},
                        {1, ""},   {4, ""},   {5, ""},    {0, ""}};
  std::string want;
  for (const Case& c : cases) {
    // 3661 s is one hour, one minute and one second, so a mix-up of the time fields would show in
    // the end time.
    stat_.AddStateLog("T1", "C1", c.state, kT0, kT0 + 3661, "pm");
    want += std::string("T1,C1,") + c.name + ",01/01/2024 00:00:00,01/01/2024 01:01:01,pm\n";
  }
  // Nine rows are far below the row limit, so all of them are still in memory.
  EXPECT_EQ(stat_.GetStateLogBuffer(), want);
  // The period end empties the buffer into the file even though the limit was not reached.
  stat_.ProcessPeriodEnd(kT0, kT0 + 86400, 86400, true, 0, nullptr, kT0, kT0 + 86400);
  EXPECT_EQ(out_.Read("trace_equipment_0.csv"),
            "Equipment,Chamber,State,StartTime,EndTime,Remark\n" + want);

  stat_.SetEqptTrace(false);
  // Switched off again, the log takes no row, and the period end that follows leaves the file as
  // it was.
  stat_.AddStateLog("T1", "", EQPT_STATE_UD, kT0, kT0 + 60, "x");
  stat_.ProcessPeriodEnd(kT0, kT0 + 86400, 86400, true, 1, nullptr, kT0, kT0 + 86400);
  EXPECT_EQ(stat_.GetStateLogBuffer(), "");
  EXPECT_EQ(out_.Read("trace_equipment_0.csv"),
            "Equipment,Chamber,State,StartTime,EndTime,Remark\n" + want);
}

TEST_F(EqptStatTest, TheStateLogFlushesAtItsRowLimitAndStartsAFileEvery200Flushes) {
  stat_.SetEqptTrace(true);
  // Counting from 1 adds one row less than the limit, which must not flush yet.
  for (int32_t i = 1; i < EqptStat::STATE_LOG_ROW_LIMIT; ++i) stat_.AppendStateLogRow("r");
  EXPECT_EQ(stat_.GetStateLogFlushes(), 0);
  // The row that reaches the limit is itself part of the flush, so the buffer is empty afterwards
  // and not left with one row.
  stat_.AppendStateLogRow("r");
  EXPECT_EQ(stat_.GetStateLogFlushes(), 1);
  EXPECT_EQ(stat_.GetStateLogRows(), 0);

  // Flush 199 queues the header that flush 200 starts the next file with,
  // and that header counts towards the row limit.
  while (stat_.GetStateLogFlushes() < EqptStat::STATE_LOG_FLUSHES_PER_FILE - 1)
    stat_.AppendStateLogToFile();
  // Flushes of an empty buffer count as well, which is how the loop gets to 199 without adding
  // rows. The one row now waiting is the header of the next file.
  EXPECT_EQ(stat_.GetStateLogRows(), 1);
  // With the header already counted, limit - 1 rows fill the buffer and set off flush 200, the
  // first to go to file number 1.
  for (int32_t i = 1; i < EqptStat::STATE_LOG_ROW_LIMIT; ++i) stat_.AppendStateLogRow("s");
  EXPECT_EQ(stat_.GetStateLogFlushes(), EqptStat::STATE_LOG_FLUSHES_PER_FILE);
  EXPECT_EQ(stat_.GetStateLogFileNumber(), 1);
  const std::string second = out_.Read("trace_equipment_1.csv");
  // The header takes 49 characters with its newline, and the first row "s" with its own takes two
  // more.
  EXPECT_EQ(second.substr(0, 51), "Equipment,Chamber,State,StartTime,EndTime,Remark\ns\n");
  // 4999 rows and not 5000, since the header used up one place in the buffer.
  EXPECT_EQ(second.size(), 49 + 2 * size_t{4999});
  // The first file holds its header and the 5000 rows of the first flush; the empty flushes added
  // nothing, and the next file's header did not end up here.
  EXPECT_EQ(out_.Read("trace_equipment_0.csv").size(), 49 + 2 * size_t{5000});
}

}  // namespace eqpt_stat_test
