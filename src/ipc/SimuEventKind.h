#pragma once
// Why the simulator pauses for the external agent; the number is what the
// callers pass and what the notification carries.
enum SimuEventKind : int {
  SIMU_EVENT_COMPLETE_INIT = 0,
  SIMU_EVENT_COMPLETE_SIMULATION = 1,
  SIMU_EVENT_WAIT_DISPATCH_DECISION = 2,
  SIMU_EVENT_EXPIRE_DISPATCH_INTERVAL = 3,
  SIMU_EVENT_END_REPORT_PERIOD = 4,
  SIMU_EVENT_FIXED_INTERVAL = 5,
  SIMU_EVENT_COMPLETE_RUN_STEP = 6,
};
