#pragma once
// The simulation object that plans the downs of the equipment and their
// chambers and starts the repair of every down once its maintenance
// operators are free.
//
// At build time it sends the planned downs (down_schedule) to their
// equipment, draws the first failure of every MTTF/MTTR rule and starts the
// periodic capacity reductions. While the run goes on, the equipment asks
// it for the next failure of a rule after each repair (event 64), the
// capacity reductions renew themselves each period (event 66), and every
// down that begins waits here (AddPendingDown) until, at the end of an
// instant, its operator group is on shift with enough free operators: then
// the equipment's MACH_UP_EVENT is scheduled at the end of the repair.
//
// Down ids come from one serial, the first being 0. Simulation thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/DownStreams.h"
#include "equipment/Machine.h"
#include "kernel/EventCounts.h"
#include "kernel/SimObj.h"
#include "services/DownPlanner.h"
#include "services/RunServices.h"

class CapacityReduction;
class Chamber;
class Equipment;
class OperatorGroup;
class RandomVariable;
class UnscheduledDown;

class DownScheduler : public SimObj, public DownPlanner {
 public:
  // Reserves the engines of every equipment of the model (DownStreams).
  explicit DownScheduler(const RunServices& services);

  const EventCounts& GetEventCounts() const { return event_counts_; }

  // ---- Build time, in this order.
  // Every chamber's planned downs, then the equipment's own, by equipment,
  // take their down id and production delay. Each equipment's downs are
  // then kept in a table in event order, and only the first is scheduled:
  // the next one enters the event list as the equipment is handed the one
  // before (DownArrived), so the list does not hold two years of downs
  // from the start.
  void ScheduleDowns();
  // The first failure of every MTTF/MTTR rule of the equipment, then of the
  // chambers of cluster tools (processor types 4 and 5).
  void ScheduleUnscheduledDowns();
  // The first bucket of every capacity reduction, in the same order.
  void ScheduleCapacityReductions();

  // ---- DownPlanner. A down that starts before the run's start is skipped.
  // Kind UD becomes a MACH_UNSCHEDULE_DOWN, every other kind a
  // PLAN_MACH_SCHEDULE_DOWN.
  void ScheduleDown(Equipment* equipment, Chamber* chamber, const ScheduledDown* down,
                    const std::string* name) override;
  // A second down of one equipment prints "more than one equipment is down
  // <name> <time>" and is dropped.
  void AddPendingDown(Equipment* equipment, const SimEvent* down) override;
  // Schedules the equipment's next planned down of the table when down is
  // the one of the table in the event list.
  void DownArrived(Equipment* equipment, const SimEvent& down) override;

  // ---- The chains of failures and buckets.
  // Draws the next failure of the rule from start (0: the rule's start).
  void NextFailure(int down_id, Equipment* equipment, Chamber* chamber,
                   const UnscheduledDown* rule, int64_t start);
  // One bucket of the capacity reduction in the period from base (0: the
  // rule's start), and the event that plans the next period.
  void NextCapacityReduction(int id, Equipment* equipment, Chamber* chamber,
                             const CapacityReduction* rule, int64_t base);

  // When a failure drawn time_to_failure seconds apart falls: the first
  // start + k x floor(F), k >= 1, at or after both the run's and the rule's
  // start; for F below 1 (or NaN) the later of start and those two. Nullopt
  // when that lies after the rule's end or beyond 64 bits.
  static std::optional<int64_t> FailureTime(int64_t start, double time_to_failure,
                                            int64_t run_start, int64_t rule_start,
                                            int64_t rule_end);
  // The bucket's offset inside its period: a draw at or beyond the period
  // is wrapped back once.
  static int64_t BucketOffset(int64_t drawn, int64_t period) {
    return drawn >= period ? drawn - period : drawn;
  }

  // The downs waiting for their repair to start, oldest first.
  size_t CountPendingDowns() const { return pending_downs_.size(); }
  int LastDownId() const { return down_serial_; }
  DownStreams& Streams() { return streams_; }

  void handleEvent(SimEvent* ev) override;
  void print(std::ostream& os) const override;
  // Counts itself with the signal guard, then starts the repairs that can.
  void endOfStep() override;

 private:
  // A down that began and waits for its maintenance operators.
  struct PendingDown {
    Equipment* equipment = nullptr;
    Machine::DownRepair repair;
  };

  // A planned down of the table, its id and delay drawn at build time.
  struct PlannedDown {
    const ScheduledDown* down = nullptr;
    Chamber* chamber = nullptr;
    int64_t delay = 0;
    int32_t down_id = -1;
  };
  // Per equipment id: its range of planned_ and the down id of the one in
  // the event list (-1: none).
  struct PlannedRange {
    uint32_t next = 0;
    uint32_t end = 0;
    int32_t listed_id = -1;
  };

  int NextDownId() { return ++down_serial_; }
  // The event of a planned down: a MACH_UNSCHEDULE_DOWN for kind UD, else a
  // PLAN_MACH_SCHEDULE_DOWN, targeted at the equipment's object. The event
  // names origin as the down it comes from: a down of the model's table,
  // which lives through the run, or null.
  void SchedulePlannedDown(int32_t target, Chamber* chamber, const ScheduledDown& down,
                           const ScheduledDown* origin, const std::string& name, int64_t delay,
                           int32_t down_id);
  // Schedules the planned down at range.next of the equipment, if any.
  void ListNextPlannedDown(const Equipment* equipment, PlannedRange& range);
  // 62, 63, 64, 66 and 80 only; another type prints its line and gives null.
  SimEvent* CreateEvent(int type, int64_t time, int32_t target_id);
  int32_t MachineObjectId(const Equipment* equipment) const;
  // Whole seconds of variable draw x 60 with the engine; 0 without a
  // variable.
  int64_t DrawSeconds(RandomVariable* variable, DownStreams::Purpose purpose,
                      const Equipment* equipment, const Chamber* chamber, int kind);
  void ScheduleFailure(Equipment* equipment, Chamber* chamber, const UnscheduledDown* rule,
                       int64_t time, int64_t given_start, int64_t repair);
  // Records 18 and 80: a failure or bucket generated.
  void RecordGenerated(int32_t down_id, const Equipment* equipment, const Chamber* chamber,
                       int kind, int64_t time, bool bucket) const;
  // Starts the repair of every pending down whose operators are free.
  void SchedMaintenanceMachine();
  bool StartRepair(const PendingDown& down, int kind);

  const RunServices& services_;
  DownStreams streams_;
  std::vector<PlannedDown> planned_;           // by equipment, each in event order
  std::vector<PlannedRange> planned_ranges_;   // per equipment id
  std::vector<uint8_t> pending_by_equipment_;  // per equipment id: one is pending
  std::vector<PendingDown> pending_downs_;     // in arrival order
  EventCounts event_counts_;
  int64_t last_event_time_ = 0;
  int down_serial_ = -1;
};
