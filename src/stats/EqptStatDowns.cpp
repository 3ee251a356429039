// EqptStat: downs, equipment shifts and the conversion of open intervals into
// state time (see EqptStat.h for the model).
#include <algorithm>
#include <utility>

#include "kernel/Console.h"
#include "stats/EqptGroupStat.h"
#include "stats/EqptStat.h"
#include "stats/StatUtil.h"

namespace {

// A down record without a factor carries -1: nothing of the capacity keeps
// producing. A factor above 1 would make the down time negative.
double DownCapacityShare(double thp) {
  // Written as a negated comparison so that a NaN, for which the test is false, also ends up as 0
  // and never reaches the weighting.
  if (!(thp >= 0.0)) return 0.0;
  return thp > 1.0 ? 1.0 : thp;
}

// Down time weighted by the share of the capacity that is lost.
int64_t DownWeighted(const StateInterval& down, int64_t time) {
  // The factor is the part still producing, so the loss is its complement: 100 seconds at factor
  // 0.25 give 75 down seconds, and at factor 1 they give none.
  return EqptStat::Weighted(TimeDiff(time, down.start), 1.0 - down.factor);
}

}  // namespace

int32_t EqptStat::GetDownStateCode(const std::string& downKindName) {
  if (downKindName == "SD") return EQPT_STATE_SD;
  if (downKindName == "UD") return EQPT_STATE_UD;
  if (downKindName == "ENG") return EQPT_STATE_ENG;
  if (downKindName == "NST") return EQPT_STATE_NST;
  if (downKindName == "CR") return EQPT_STATE_CR;
  // An unlisted name still gets a code that state_seconds_ holds, so its time is booked as UD
  // instead of being dropped.
  return EQPT_STATE_UD;
}

// Only adds the stretch; it leaves the start where it was. A caller that keeps the chamber running
// must move current->start to time afterwards, or the next booking counts the same seconds again.
bool EqptStat::BookChamberState(ChamberStatInfo& chamber, int64_t time) {
  int64_t* seconds = chamber.state_seconds.Find(chamber.current->state);
  // A state without a counter books nothing; the false result lets the caller name the chamber in
  // its message.
  if (seconds == nullptr) return false;
  *seconds += TimeDiff(time, chamber.current->start);
  return true;
}

// Two records follow a down: down_ holds the capacity factor now in force on the equipment, while
// open_downs_ keeps one interval per down id with its own start and kind. Each running stretch is
// booked under its old factor before the new one is set.
void EqptStat::SetStartMachDownTime(int32_t eqptId, int32_t chamberId, int32_t downId,
                                    int64_t time, const std::string& downKindName, double thp,
                                    const std::string& downText) {
  EqptStatInfo* eqpt = GetEqptStatInfo(eqptId);
  if (eqpt == nullptr) return;
  const int32_t code = GetDownStateCode(downKindName);
  const double factor = DownCapacityShare(thp);

  // The stretch up to now belongs to the factor of the previous start or end record. After an end
  // with factor 1 the weight is 0, so the time between two downs adds nothing here.
  if (eqpt->down_ != nullptr) {
    const int64_t lost = DownWeighted(*eqpt->down_, time);
    if (lost > 0) eqpt->down_seconds_ += lost;
  } else {
    eqpt->down_ = AcquireInterval();
    // Without a current down no id should be open. The message only reports the mismatch, and the
    // down is recorded all the same.
    if (!eqpt->open_downs_.Empty()) {
      consolePrintf(
          "[SetStartMachDownTime]: Current down time is null but down id mapping with state is "
          "not empty,eqptid: %s,%s\n",
          eqpt->GetName().c_str(), TimeToString(time).c_str());
    }
  }
  StateInterval& down = *eqpt->down_;
  down.down_id = downId;
  down.factor = factor;
  down.start = time;
  down.state = code;
  down.remark = downText;

  // A chamber down names the same id once per chamber: the later record
  // replaces the earlier, which goes back to the pool.
  StateInterval* open = AcquireInterval();
  open->down_id = downId;
  open->start = time;
  open->state = code;
  open->factor = factor;
  open->remark = downText;
  if (StateInterval** earlier = eqpt->open_downs_.Find(downId)) {
    ReleaseInterval(*earlier);
    *earlier = open;
  } else {
    eqpt->open_downs_.Put(downId, open);
  }

  // A down changes the rate of running production, not its existence. With factor 1 for 600
  // seconds and then a down with factor 0.5, 600 seconds are booked here and each later second
  // counts half.
  if (eqpt->production_ != nullptr) {
    StateInterval& production = *eqpt->production_;
    eqpt->production_seconds_ += Weighted(TimeDiff(time, production.start), production.factor);
    if (eqpt->prod_loss_start_ != 0) {
      // Still uses the old factor, since the lost stretch lies before the down; production.factor
      // must therefore be replaced only after this.
      const int64_t lost =
          Weighted(TimeDiff(time, eqpt->prod_loss_start_), production.factor);
      if (lost > 0) eqpt->prod_loss_seconds_ += lost;
      eqpt->prod_loss_start_ = time;
    }
    production.start = time;
    production.factor = factor;
  }

  // The down ends the running train, and with last_recipe_ back at its initial -1 no recipe is
  // carried across it.
  eqpt->CloseTrain();
  eqpt->last_recipe_ = -1;

  // A down of the whole equipment leaves the chambers' own states and their lists of active downs
  // untouched.
  if (chamberId == -1) return;
  ChamberStatInfo* chamber = eqpt->FindChamber(chamberId);
  if (chamber == nullptr) return;
  chamber->lots_on = 0;
  // Has to run before the state and start are overwritten below, because it reads both to find
  // which counter gets the elapsed time.
  if (!BookChamberState(*chamber, time)) {
    consolePrintf("[SetStartMachDownTime]: State cannot be found for chamber id: %s\n",
                  chamber->name.c_str());
  }
  chamber->active_downs.push_back(downId);
  chamber->current->state = code;
  chamber->current->start = time;
}

// Ends one down id: books the weighted loss so far, puts the end record's factor in force, moves
// the id's open time to its kind's counter, and returns the chamber to an older down or to idle.
void EqptStat::SetEndMachDownTime(int32_t eqptId, int32_t chamberId, int32_t downId,
                                  int64_t time, const std::string& downKindName, double thp) {
  EqptStatInfo* eqpt = GetEqptStatInfo(eqptId);
  if (eqpt == nullptr) return;
  if (eqpt->down_ == nullptr) {
    consolePrintf("[SetEndMachDownTime]: Current down time is null, for eqptid: %s,%s\n",
                  eqpt->GetName().c_str(), TimeToString(time).c_str());
    return;
  }
  const int64_t lost = DownWeighted(*eqpt->down_, time);
  if (lost > 0) eqpt->down_seconds_ += lost;
  // The ending id is still in the map at this point, so down_ normally survives its own end and
  // carries the end record's factor on. It is given back only when no id was open at all.
  if (!eqpt->open_downs_.Empty()) {
    StateInterval& down = *eqpt->down_;
    down.down_id = downId;
    down.factor = DownCapacityShare(thp);
    down.start = time;
    down.state = GetDownStateCode(downKindName);
  } else {
    ReleaseInterval(eqpt->down_);
    eqpt->down_ = nullptr;
  }

  StateInterval** found = eqpt->open_downs_.Find(downId);
  // The loss and the factor above are already updated when the id is unknown; only the per-kind
  // seconds, the log row and the chamber are left alone.
  if (found == nullptr) {
    consolePrintf("[SetEndMachDownTime]: downid cannot be found: %d,%s\n", downId,
                  TimeToString(time).c_str());
    return;
  }
  StateInterval* ended = *found;
  // These seconds are unweighted. GetUtilisation uses them only as proportions to split the
  // weighted down_seconds_ among the kinds.
  if (int64_t* seconds = eqpt->state_seconds_.Find(ended->state)) {
    *seconds += TimeDiff(time, ended->start);
    AddStateLog(eqpt->GetName(), std::string(), ended->state, ended->start, time, ended->remark);
  } else {
    consolePrintf("[SetEndMachDownTime]: Eqpt State cannot be found for : %d,%d,%s\n", downId,
                  ended->state, TimeToString(time).c_str());
  }

  if (chamberId != -1) {
    if (ChamberStatInfo* chamber = eqpt->FindChamber(chamberId)) {
      if (!BookChamberState(*chamber, time)) {
        consolePrintf("[SetStartMachDownTime]: State cannot be found for chamber id: %s\n",
                      chamber->name.c_str());
      }
      // Removes every entry with this id, so an id pushed twice by repeated start records does not
      // keep the chamber down.
      std::erase(chamber->active_downs, downId);
      StateInterval& current = *chamber->current;
      if (!chamber->active_downs.empty()) {
        // Back to the most recent down still on the chamber; one the
        // equipment no longer holds leaves the state as it is.
        StateInterval** latest = eqpt->open_downs_.Find(chamber->active_downs.back());
        if (latest != nullptr && *latest != ended) {
          current.state = (*latest)->state;
          current.start = time;
        }
      } else {
        current.state = EQPT_STATE_IDLE;
        current.down_id = -1;
        current.start = time;
      }
    }
  }

  // Given back last, because the log row and the comparison with the latest down still read the
  // record. The map entry goes with it, so no id points at a record the pool may hand out again.
  ReleaseInterval(ended);
  eqpt->open_downs_.Erase(downId);
}

void EqptStat::SetEqptShiftTime(int32_t eqptId, int32_t eqptGroupId, int64_t time,
                                EqptGroupStat* groupStat, bool chamberMembership) {
  EqptStatInfo* eqpt = GetEqptStatInfo(eqptId);
  if (eqpt == nullptr) {
    consolePrintf("[SetEqptShiftTime]. Equipment ID cannot be found%d\n", eqptId);
    return;
  }
  // The count decides, not the call: three chambers joining one group take it from 1 to 3, and the
  // shift start stays that of the first.
  if (int32_t* open = eqpt->shift_memberships_.Find(eqptGroupId); open != nullptr && *open > 0) {
    ++*open;  // the shift is already open: another chamber joins it
    return;
  }
  // The time test skips an empty stretch, as when several chambers join at the same moment and the
  // first has already set the utilisation point.
  if (chamberMembership && groupStat != nullptr && time > eqpt->last_utilisation_point_) {
    // The open intervals must be booked up to time first; GetUtilisation sees only the gathered
    // counters and would take unbooked production for idle.
    AddEqptEndShiftTime(*eqpt, time);
    const Utilisation u = GetUtilisation(*eqpt, time);
    // Each open group receives the full minutes, not a part of them. The new group is added to the
    // map only after this loop, so it gets nothing from before it joined.
    for (const auto& [groupId, shiftStart] : eqpt->shift_start_times_) {
      groupStat->AddEqptStateTime(groupId, u.production, u.sd, u.ud, u.eng, u.idle, u.nst,
                                  u.handling, u.prod_loss, u.cr, u.batch_sizes,
                                  u.batch_efficiencies);
    }
  }
  eqpt->shift_memberships_.Put(eqptGroupId, 1);
  eqpt->shift_start_times_.Put(eqptGroupId, time);
}

void EqptStat::SetEqptShiftEndTime(int32_t eqptId, int32_t eqptGroupId, int64_t time,
                                   EqptGroupStat* groupStat) {
  EqptStatInfo* eqpt = GetEqptStatInfo(eqptId);
  if (eqpt == nullptr) {
    consolePrintf("[SetEqptShiftEndTime]. Equipment ID cannot be found%d\n", eqptId);
    return;
  }
  // A count of 1, or no entry, falls through and closes the shift.
  if (int32_t* open = eqpt->shift_memberships_.Find(eqptGroupId); open != nullptr && *open > 1) {
    --*open;  // another chamber keeps the shift open
    return;
  }
  // Runs even without a groupStat, so the period totals and the utilisation point still advance.
  AddEqptEndShiftTime(*eqpt, time);
  const Utilisation u = GetUtilisation(*eqpt, time);
  if (groupStat != nullptr) {
    groupStat->AddEqptStateTime(eqptGroupId, u.production, u.sd, u.ud, u.eng, u.idle, u.nst,
                                u.handling, u.prod_loss, u.cr, u.batch_sizes,
                                u.batch_efficiencies);
  }
  eqpt->shift_start_times_.Erase(eqptGroupId);
  eqpt->shift_memberships_.Erase(eqptGroupId);
}

void EqptStat::AddEqptEndShiftTime(EqptStatInfo& eqpt, int64_t time) {
  CloseOpenIntervals(eqpt, time, false);
}

// Adds to the shift-end booking what only a period end needs. The end WIP is a balance: 5 lots at
// the start, 20 started, 2 partial and 18 completed leave 5.
void EqptStat::ClosePeriodIntervals(EqptStatInfo& eqpt, int64_t end) {
  CloseOpenIntervals(eqpt, end, true);
  eqpt.CloseTrain();
  eqpt.end_wip_lots_ =
      eqpt.start_wip_lots_ + eqpt.started_lots_ - eqpt.partial_lots_ - eqpt.completed_lots_;
  eqpt.end_wip_wafers_ = eqpt.start_wip_wafers_ + eqpt.started_wafers_ - eqpt.partial_wafers_ -
                         eqpt.completed_wafers_;
}

// Every block follows one pattern: add the time since the start, then move the start to time. The
// intervals stay open, and a second call at the same time adds zero seconds.
void EqptStat::CloseOpenIntervals(EqptStatInfo& eqpt, int64_t time, bool atPeriodEnd) {
  for (const auto& [downId, down] : eqpt.open_downs_) {
    // A down across a period end gives one log row per period.
    if (atPeriodEnd)
      AddStateLog(eqpt.GetName(), std::string(), down->state, down->start, time, down->remark);
    if (int64_t* seconds = eqpt.state_seconds_.Find(down->state))
      *seconds += TimeDiff(time, down->start);
    down->start = time;
  }
  // The loss is weighted once for the equipment, through down_, while the loop above counts each
  // open down in full; overlapping downs therefore do not multiply the lost time.
  if (eqpt.down_ != nullptr) {
    const int64_t lost = DownWeighted(*eqpt.down_, time);
    if (lost > 0) eqpt.down_seconds_ += lost;
    eqpt.down_->start = time;
  }
  if (eqpt.production_ != nullptr) {
    StateInterval& production = *eqpt.production_;
    const int64_t produced = Weighted(TimeDiff(time, production.start), production.factor);
    if (produced > 0) eqpt.production_seconds_ += produced;
    production.start = time;
  }
  if (eqpt.prod_loss_start_ != 0) {
    const int64_t lost = TimeDiff(time, eqpt.prod_loss_start_);
    if (lost > 0) eqpt.prod_loss_seconds_ += lost;
    eqpt.prod_loss_start_ = time;
  }
  // Closing must come first, since an interval opens only when none is open.
  if (eqpt.IsWaitIntervalOpen()) {
    eqpt.CloseWaitInterval(time);
    eqpt.OpenWaitInterval(time);
  }
  // A shift end leaves this wait running; only a period end books it and restarts it at time.
  if (atPeriodEnd && eqpt.wait_reticle_start_time_ != 0) {
    const int64_t waited = TimeDiff(time, eqpt.wait_reticle_start_time_);
    if (waited > 0) eqpt.no_reticle_idle_seconds_ += waited;
    eqpt.wait_reticle_start_time_ = time;
  }
  for (const auto& [chamberId, chamber] : eqpt.GetChambers()) {
    if (!BookChamberState(*chamber, time)) {
      consolePrintf("EqptStat::AddEqptEndShiftTime: Chamber State cannot be found:%s,%d\n",
                    chamber->name.c_str(), chamber->current->state);
    }
    chamber->current->start = time;
  }
}

// Expects the intervals to be booked up to the same time. It reads the counters, converts them and
// clears them, so a second call at that time returns zero minutes.
EqptStat::Utilisation EqptStat::GetUtilisation(EqptStatInfo& eqpt, int64_t time) {
  const int64_t interval = TimeDiff(time, eqpt.last_utilisation_point_);

  int64_t downStateTotal = 0;
  int64_t sd = 0, ud = 0, eng = 0, nst = 0, cr = 0;
  // Each counter is copied out and zeroed in the same pass; the copies feed the shares below.
  eqpt.state_seconds_.ForEach([&](int32_t state, int64_t& seconds) {
    switch (state) {
      case EQPT_STATE_UD: ud = seconds; break;
      case EQPT_STATE_SD: sd = seconds; break;
      case EQPT_STATE_ENG: eng = seconds; break;
      case EQPT_STATE_NST: nst = seconds; break;
      case EQPT_STATE_CR: cr = seconds; break;
      default: seconds = 0; return;
    }
    downStateTotal += seconds;
    seconds = 0;
  });

  // Idle is the remainder: of 3600 elapsed seconds with 600 down and 2400 produced, 3000 are
  // available and 600 are idle.
  int64_t available = interval - eqpt.down_seconds_;
  if (available < 0) {
    consolePrintf(
        " [Get Utilisation] interval < total down time  %s, interval: %lld, Total down time: "
        "%lld\n",
        eqpt.GetName().c_str(), static_cast<long long>(interval),
        static_cast<long long>(eqpt.down_seconds_));
    available = 0;
  }
  const int64_t idle = std::max<int64_t>(available - eqpt.production_seconds_, 0);

  // Each kind's share of the weighted down time, by the time it was open.
  // The product comes before the division, so a kind that was open for all
  // of the down time gets all of it, not a hair less.
  auto share = [&](int64_t seconds) {
    // No down state was open, so there is nothing to split and the division by zero is avoided.
    if (downStateTotal <= 0) return 0.0;
    return static_cast<double>(seconds) * static_cast<double>(eqpt.down_seconds_) /
           static_cast<double>(downStateTotal);
  };
  // The same share in whole seconds, truncated, for the period totals; the
  // product is taken wide, since a long interval's seconds squared can pass
  // the 64-bit range.
  auto wholeShare = [&](int64_t seconds) -> int64_t {
    if (downStateTotal <= 0) return 0;
    __extension__ typedef __int128 Wide;
    // With 100 weighted down seconds and three kinds open 50 seconds each, every kind gets 33, so
    // the period totals can add up to slightly less than the down time; the minutes keep the
    // fraction.
    return static_cast<int64_t>(static_cast<Wide>(seconds) * eqpt.down_seconds_ /
                                downStateTotal);
  };
  const double sdShare = share(sd);
  const double udShare = share(ud);
  const double engShare = share(eng);
  const double nstShare = share(nst);
  const double crShare = share(cr);

  Utilisation u;
  u.production = static_cast<double>(eqpt.production_seconds_) / 60.0;
  u.sd = sdShare / 60.0;
  u.ud = udShare / 60.0;
  u.eng = engShare / 60.0;
  u.idle = static_cast<double>(idle) / 60.0;
  u.nst = nstShare / 60.0;
  // Handling is reported beside the other states and is not taken out of idle.
  u.handling = static_cast<double>(eqpt.handling_time_total_) / 60.0;
  u.prod_loss = static_cast<double>(eqpt.prod_loss_seconds_) / 60.0;
  u.cr = crShare / 60.0;

  eqpt.idle_total_ += idle;
  eqpt.production_total_ += eqpt.production_seconds_;
  eqpt.prod_loss_total_ += eqpt.prod_loss_seconds_;
  eqpt.handling_period_total_ += eqpt.handling_time_total_;
  eqpt.eng_total_ += wholeShare(eng);
  eqpt.sd_total_ += wholeShare(sd);
  eqpt.ud_total_ += wholeShare(ud);
  eqpt.nst_total_ += wholeShare(nst);
  eqpt.cr_total_ += wholeShare(cr);

  // The lists trade places with the returned ones, so neither allocates
  // once both have grown to a period's batches.
  utilisation_efficiencies_.clear();
  // Swapping with the list just cleared leaves the equipment an empty one that keeps its capacity.
  std::swap(utilisation_efficiencies_, eqpt.batch_efficiencies_);
  for (double efficiency : utilisation_efficiencies_)
    eqpt.period_batch_efficiencies_.Add(efficiency);
  utilisation_sizes_.clear();
  std::swap(utilisation_sizes_, eqpt.batch_sizes_);
  for (int32_t size : utilisation_sizes_) eqpt.period_batch_sizes_.Add(size);
  // The spans point into members shared by all equipment, so the next call for any of them
  // overwrites what they show.
  u.batch_sizes = utilisation_sizes_;
  u.batch_efficiencies = utilisation_efficiencies_;

  // Cleared only after the minutes and totals have read them; the next stretch is measured from
  // the new utilisation point.
  eqpt.production_seconds_ = 0;
  eqpt.down_seconds_ = 0;
  eqpt.handling_time_total_ = 0;
  eqpt.prod_loss_seconds_ = 0;
  eqpt.last_utilisation_point_ = time;
  return u;
}
