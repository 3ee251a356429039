#include "stats/StatRecordDemand.h"

#include "stats/StatAction.h"
#include "stats/StatManager.h"

namespace {

using Need = StatRecordDemand::Need;

Need Whole(bool read) { return read ? Need::kWhole : Need::kNone; }

// Whether the dispatch of an action can reach anything written: a file, the
// console or state that a later wanted record reads.
Need NeedOfAction(StatAction action, const StatManager& stats) {
  using A = StatAction;
  const bool equipment = stats.IsEqptOutputOn();
  // The operator-group collector makes its groups at their first shift
  // start; without its output nothing reads them, and in a model without
  // operator groups there are no shift starts, so it has none and an
  // operator record changes nothing.
  const bool operators = stats.ReadsOperatorRecords();
  switch (action) {
    // The lot statistics follow every lot through these, whatever the
    // switches: they report records that do not fit the lot's state on the
    // console, and the other collectors read the lot's state.
    case A::ACTION_REGISTER_LOT:
    case A::ACTION_START_PRODUCT_CHAIN:
    case A::ACTION_PERMANENT_SPLIT:
    case A::ACTION_LOT_ARRIVAL:
    case A::ACTION_SPLIT:
    case A::ACTION_LOT_TRIGGER:
    case A::ACTION_LOT_COMPLETE:
    case A::ACTION_END_PRODUCT_CHAIN:
    case A::ACTION_COMPLETE_PROCESS:
    case A::ACTION_START_PROCESS:
    case A::ACTION_PARTIAL_COMPLETE:
    case A::ACTION_COMPLETE_INTERVAL:
    case A::ACTION_START_LOAD:
    case A::ACTION_START_UNLOAD:
    case A::ACTION_COMPLETE_UNLOAD:
    case A::ACTION_COMPLETE_LOAD:
    case A::ACTION_QUEUE_END:
    case A::ACTION_SKIP_STEP:
    case A::ACTION_REJOIN_QUEUE:
    case A::ACTION_REWORK:
    case A::ACTION_PAST_REWORK_TRIGGER:
    case A::ACTION_NEXT_EQPT_GROUP:
    case A::ACTION_HOLD_START:
    case A::ACTION_HOLD_END:
    case A::ACTION_SCRAP:
    case A::ACTION_TIME_WINDOW_START:
    case A::ACTION_TIME_WINDOW_END:
    case A::ACTION_CONSUME_KANBAN:
    case A::ACTION_RELEASE_KANBAN:
    // The report clocks and the console line of every period end.
    case A::ACTION_REPORT_PERIOD_END:
    case A::ACTION_FAB_PERIOD_END:
    case A::ACTION_ROLLING_PERIOD_END:
      return Need::kWhole;
    // Only the equipment statistics read these (and only they print about
    // them). A setup's start and end only open and close the equipment's
    // wait interval: its equipment, setup and time are all they need.
    case A::ACTION_SETUP_START:
    case A::ACTION_SETUP_END:
      return equipment ? Need::kKey : Need::kNone;
    case A::ACTION_WAIT_RETICLE:
    case A::ACTION_EQPT_SHIFT_START:
    case A::ACTION_EQPT_SHIFT_END:
    case A::ACTION_CONSUME_EXTRA_CHAMBER:
    case A::ACTION_RELEASE_CHAMBERS:
    case A::ACTION_DISPATCH_CALC:
      return Whole(equipment);
    // A down's start also notes the moment from which operators taken for
    // it wait; its end goes with it, so that the open downs stay paired.
    case A::ACTION_DOWN_START:
    case A::ACTION_DOWN_END:
      return Whole(equipment || operators);
    // A take also ends the operator wait that queue, load, process and
    // down-start records note; the notes are kept only for the operator
    // groups.
    case A::ACTION_CONSUME_OPERATOR:
    case A::ACTION_SHIFT_START:
    case A::ACTION_SHIFT_END:
    case A::ACTION_BREAK_START:
    case A::ACTION_BREAK_END:
    case A::ACTION_RELEASE_OPERATOR:
      return Whole(operators);
    case A::ACTION_TIME_WINDOW_EXCEED:
    case A::ACTION_TIME_WINDOW_TRIGGER:
      return Whole(stats.IsTimeWindowOutputOn());
    // Mapped to nothing, or not handled at all.
    case A::ACTION_NONE_12:
    case A::ACTION_SCHEDULED_DOWN:
    case A::ACTION_UNSCHEDULED_DOWN:
    case A::ACTION_NONE_17:
    case A::ACTION_ENGINEERING_DOWN:
    case A::ACTION_LOT_MERGE:
    case A::ACTION_NONE_43:
    case A::ACTION_NONE_44:
    case A::ACTION_NST_DOWN:
    case A::ACTION_NOT_HANDLED:
      return Need::kNone;
  }
  return Need::kWhole;
}

// Whether the handler of an action reads nothing in the record's tail.
bool ReadsNoTail(StatAction action) {
  switch (action) {
    case StatAction::ACTION_TIME_WINDOW_START:  // tw_constraint_
    case StatAction::ACTION_DOWN_START:         // counter_name_
    case StatAction::ACTION_DOWN_END:
      return false;
    default:
      return true;
  }
}

}  // namespace

StatRecordDemand StatRecordDemand::Of(const StatManager& stats) {
  StatRecordDemand demand;
  for (int value = 0; value < STAT_EVENT_TYPE_COUNT; ++value) {
    const StatAction action = GetStatAction(static_cast<StatEventType>(value));
    demand.needs_[static_cast<size_t>(value)] = NeedOfAction(action, stats);
    demand.read_part_only_[static_cast<size_t>(value)] = ReadsNoTail(action);
  }
  return demand;
}
