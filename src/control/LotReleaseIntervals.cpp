// LotRelease: the report-interval ticks and the agent's pauses.
#include <cinttypes>
#include <string>

#include "control/LotRelease.h"
#include "equipment/Machine.h"
#include "factory/FactoryState.h"
#include "ipc/SimuEventKind.h"
#include "kernel/Console.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/RuleAttributeStore.h"
#include "platform/SystemStatus.h"
#include "stats/StatRecord.h"
#include "stats/TraceManager.h"
#include "services/AgentWait.h"
#include "services/ObjectDirectory.h"
#include "services/SignalGuard.h"

void LotRelease::ScheduleIntervalEvent(int64_t time, int64_t interval, int kind) {
  if (!building_) {
    // A tick that came back within its own instant would tick forever.
    if (interval <= 0) {
      consolePrintf("*DATA_ERROR* LotRelease: interval %" PRId64
                    " of report tick kind %d is not above 0, no further tick of that kind\n",
                    interval, kind);
      return;
    }
    if (__builtin_add_overflow(time, interval, &time)) return;
  }
  // A grid laid from a REPORT_START_TIME before the run starts first ticks at
  // its first point not before START_TIME: an earlier tick would close a
  // period or a rolling window that ends before the run began.
  const int64_t start = services_.model->GetStartTime();
  if (time < start && interval > 0) {
    int64_t behind = 0;
    int64_t ahead = 0;
    if (__builtin_sub_overflow(start, time, &behind)) return;
    const int64_t steps = behind / interval + (behind % interval != 0 ? 1 : 0);
    if (__builtin_mul_overflow(steps, interval, &ahead) ||
        __builtin_add_overflow(time, ahead, &time)) {
      return;
    }
  }
  if (time > services_.model->GetEndTime()) return;
  SimEvent* ev = CreateEvent(REPORT_INTERVAL_END_EVENT, time, getId());
  ev->SetReportIntervalData(time, kind);
  schedule(ev);
}

void LotRelease::ProcessIntervalEnd(SimEvent* ev) {
  const ModelData& model = *services_.model;
  const int kind = ev->key;
  const int64_t now = GetSimTime();
  const int64_t period = static_cast<int64_t>(model.GetReportIntervalHours()) * 3600;
  // Dispatch-rule attributes whose active end has passed leave the store,
  // and with them the batches they planned: a planned batch that must be
  // followed no longer holds back the ones after it. Nothing else need
  // happen on a schedule-driven tool for that, so each looks again now.
  if (services_.model->GetRuleAttributeStore().ExpireRuleAttributes(now)) {
    for (const Equipment* equipment : model.ViewAllEquipment()) {
      if (equipment == nullptr || !equipment->IsSchedulePolicy()) continue;
      const Machine* machine = services_.directory->GetMachine(equipment->GetId());
      if (machine == nullptr || !services_.signals->CheckSignal(machine->getId(), now)) continue;
      SimEvent* wake =
          createEvent("*DATA_ERROR* LotRelease", SIGNAL_SIMOBJ_EVENT, now, machine->getId());
      wake->SetValueData(now);
      schedule(wake);
    }
  }

  auto* record = new StatRecord();
  record->StampSystemTime();
  record->time_ = now;
  record->in_trace_window_ = model.IsInTracePeriod(now);

  int64_t interval = period;
  switch (kind) {
    case REPORT_INTERVAL_DAILY:
      record->type_ = StatEventType::REPORT_INTERVAL_FAB_END_EVENT;  // 'H'
      interval = 86400;
      break;
    case REPORT_INTERVAL_AGENT_STEP:
      record->type_ = StatEventType::IPC_CALLBACK_EVENT;  // 'S'
      if (now == model.GetStartTime()) {
        services_.agent->WaitIpcDecision(SIMU_EVENT_COMPLETE_INIT, std::string());
        ScheduleIntervalEvent(model.GetStartTime(), services_.agent->GetFixedInterval(),
                              REPORT_INTERVAL_AGENT_FIXED);
        if (services_.agent->IsPeriodEndCallbackOn()) {
          ScheduleIntervalEvent(model.GetReportStartTime(), period, REPORT_INTERVAL_AGENT_PERIOD);
        }
      } else {
        services_.agent->WaitIpcDecision(SIMU_EVENT_COMPLETE_RUN_STEP, std::string());
      }
      // The agent may have changed the step during the wait.
      interval = services_.agent->GetStepLength();
      break;
    case REPORT_INTERVAL_AGENT_FIXED:
      record->type_ = StatEventType::IPC_CALLBACK_EVENT;
      services_.agent->SendEgStateNow();
      services_.agent->WaitIpcDecision(SIMU_EVENT_FIXED_INTERVAL, std::string());
      interval = services_.agent->GetFixedInterval();
      break;
    case REPORT_INTERVAL_AGENT_PERIOD:
      record->type_ = StatEventType::IPC_CALLBACK_EVENT;
      services_.agent->WaitIpcDecision(SIMU_EVENT_END_REPORT_PERIOD, std::string());
      break;
    case REPORT_INTERVAL_HOURLY:
      record->type_ = StatEventType::ROLLING_STAT_FREQ_EVENT;  // 'W'
      interval = 3600;
      break;
    default:
      record->type_ = StatEventType::REPORT_INTERVAL_END_EVENT;  // '-'
      break;
  }
  // '-' and 'W' hand every record queued so far to the statistics thread.
  TraceManager::GetInstance().SubmitStatRecord(record);
  ScheduleIntervalEvent(now, interval, kind);
  services_.factory->LogNowLine("INTERVAL|" +
                                  platform::localTimeTextAt(now, "%Y-%m-%d %H:%M:%S"));
}
