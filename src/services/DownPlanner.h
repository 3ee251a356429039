#pragma once
// What the equipment models ask of the down planning while they run: plan a
// down they created themselves (a usage counter's maintenance) and hand over
// every down that has begun, so that its repair starts once the maintenance
// operators are free. The planning belongs to the control objects; an
// equipment model reaches it only through this interface.
#include <string>

class Chamber;
class Equipment;
class ScheduledDown;
struct SimEvent;

class DownPlanner {
 public:
  virtual ~DownPlanner() = default;

  // Sends the down to the equipment at the down's start, with a new down id;
  // the name, when given, replaces the down's own. The down is read during
  // the call only: its event copies what it needs and keeps no pointer to it.
  virtual void ScheduleDown(Equipment* equipment, Chamber* chamber, const ScheduledDown* down,
                            const std::string* name) = 0;
  // The MACH_DOWN_EVENT with which the equipment began a down; only its
  // payload is read, the caller keeps the record.
  virtual void AddPendingDown(Equipment* equipment, const SimEvent* down) = 0;
  // Called as the equipment is handed a PLAN_MACH_SCHEDULE_DOWN or
  // MACH_UNSCHEDULE_DOWN, before it handles it: the planning may keep the
  // equipment's later planned downs out of the event list until then.
  virtual void DownArrived(Equipment* /*equipment*/, const SimEvent& /*down*/) {}
};
