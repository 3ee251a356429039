// EqptStat: the period end, the rows of "stat_eqpt.csv" and
// "stat_eqpt_chmbr.csv", and the equipment KPI records.
#include <array>
#include <string_view>

#include "ipc/IpcChannel.h"
#include "kernel/Console.h"
#include "platform/TimeText.h"
#include "stats/EqptGroupStat.h"
#include "stats/EqptStat.h"
#include "stats/StatUtil.h"

namespace {

constexpr std::array<std::string_view, EqptStat::COLUMN_COUNT> kEqptColumns = {
    "PeriodNumber",       "PeriodStartTime",      "PeriodEndTime",
    "Equipment",          "DispatchedLots",       "StartedLots",
    "StartedWafers",      "CompletedLots",        "CompletedWafers",
    "ScrappedCount",      "ScrappedWafers",       "TotalCycleTime",
    "AvgCycleTime",       "StdDevCycleTime",      "TotalQueueTime",
    "AvgQueueTime",       "StdDevQueueTime",      "AvgProcTime",
    "StdDevProcessTime",  "NoOperatorIdleTime",   "NoReticleIdleTime",
    "TotalProdTime",      "PROD(%)",              "TotalSDTime",
    "SD(%)",              "TotalUDTime",          "UD(%)",
    "TotalEngrTime",      "ENGR(%)",              "TotalIdleTime",
    "IDLE(%)",            "TotalNSTime",          "NST(%)",
    "TotalLoad/UnloadTime", "TotalSetupTime",     "AvgBatchSize",
    "StdDevBatchSize",    "MaxBatchSize",         "NoOfBatchFormed",
    "AvgTrainSize",       "MaxTrainSize",         "PartialCompleteLot",
    "StartWIPLots",       "StartWIPWafers",       "EndWIPLots",
    "EndWIPWafers",       "ChamberQty",           "TotalOperationTime",
    "TotalAvailProdLossTime", "AvgBatchEfficiency", "AvgIntervalTime",
    "TotalCRTime",        "CR(%)",                "DISPATCH_CNT",
    "DISPATCH_AVG_QUEUE", "TotalProcTime"};

constexpr std::array<std::string_view, EqptStat::CHAMBER_COLUMN_COUNT> kChamberColumns = {
    "PeriodNumber",  "PeriodStartTime", "PeriodEndTime",  "Equipment",     "Chamber",
    "StartedLots",   "StartedWafers",   "CompletedLots",  "CompletedWafers", "TotalProdTime",
    "PROD(%)",       "TotalSDTime",     "SD(%)",          "TotalUDTime",   "UD(%)",
    "TotalEngrTime", "ENGR(%)",         "TotalIdleTime",  "IDLE(%)",       "TotalNSTime",
    "NST(%)",        "TotalOperationTime", "TotalCRTime", "CR(%)"};

template <size_t N>
std::string EqptColumnLine(const std::array<std::string_view, N>& columns) {
  std::string line;
  for (std::string_view column : columns) {
    if (!line.empty()) line += ',';
    line += column;
  }
  return line;
}

double EqptMinutes(int64_t seconds) { return static_cast<double>(seconds) / 60.0; }

}  // namespace

void EqptStat::WriteHeader() { eqpt_file_.WriteHeader(EqptColumnLine(kEqptColumns)); }

void EqptStat::WriteChamberHeader() { chamber_file_.WriteHeader(EqptColumnLine(kChamberColumns)); }

void EqptStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                                bool statisticsReset, int32_t periodNumber,
                                EqptGroupStat* groupStat, int64_t statStart, int64_t simEnd) {
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
  stat_start_ = statStart;
  sim_end_ = simEnd;
  const int64_t shownStart = periodStart == statStart ? periodStart : periodStart + 1;
  const int64_t shownEnd = periodEnd == simEnd ? periodEnd : periodEnd + 1;
  kpis_.clear();
  for (auto& [eqptId, eqpt] : equipment_) {
    ClosePeriodIntervals(*eqpt, periodEnd);
    ProcessEqptChamberRecord(*eqpt, periodStart, periodEnd, statisticsReset, periodNumber);
    const Utilisation u = GetUtilisation(*eqpt, periodEnd);
    // Every group with a shift open on the equipment gets the same figures;
    // the shifts stay open.
    if (groupStat != nullptr) {
      for (const auto& [groupId, shiftStart] : eqpt->shift_start_times_) {
        groupStat->AddEqptStateTime(groupId, u.production, u.sd, u.ud, u.eng, u.idle, u.nst,
                                    u.handling, u.prod_loss, u.cr, u.batch_sizes,
                                    u.batch_efficiencies);
      }
    }
    AppendEqptRow(*eqpt, last_period_, shownStart, shownEnd);
    if (statisticsReset) eqpt->ResetPeriod();
  }
  eqpt_file_.Flush();
  chamber_file_.Flush();
  AppendStateLogToFile();
  IpcChannel::Instance().PushEquipmentKPI(kpis_);
}

void EqptStat::AppendEqptRow(const EqptStatInfo& e, const StatPeriod& period, int64_t shownStart,
                             int64_t shownEnd) {
  const double periodMinutes = static_cast<double>(period.length) / 60.0;
  auto percent = [periodMinutes](double minutes) { return minutes / periodMinutes * 100.0; };
  const double production = EqptMinutes(e.production_total_);
  const double sd = EqptMinutes(e.sd_total_);
  const double ud = EqptMinutes(e.ud_total_);
  const double eng = EqptMinutes(e.eng_total_);
  const double idle = EqptMinutes(e.idle_total_);
  const double nst = EqptMinutes(e.nst_total_);
  const double cr = EqptMinutes(e.cr_total_);

  std::array<std::string, COLUMN_COUNT> c;
  c[0] = IntToString(period.number);
  c[1] = TimeToString(shownStart);
  c[2] = TimeToString(shownEnd);
  c[3] = e.GetName();
  c[4] = IntToString(e.dispatched_lots_);
  c[5] = IntToString(e.started_lots_);
  c[6] = IntToString(e.started_wafers_);
  c[7] = IntToString(e.completed_lots_);
  c[8] = IntToString(e.completed_wafers_);
  c[9] = IntToString(e.scrapped_lots_);
  c[10] = IntToString(e.scrapped_wafers_);
  c[11] = DoubleToString(EqptMinutes(e.cycle_times_.Total()));
  c[12] = DoubleToString(e.cycle_times_.Mean() / 60.0);
  c[13] = DoubleToString(e.cycle_times_.StdDev() / 60.0);
  c[14] = DoubleToString(EqptMinutes(e.queue_times_.Total()));
  c[15] = DoubleToString(e.queue_times_.Mean() / 60.0);
  c[16] = DoubleToString(e.queue_times_.StdDev() / 60.0);
  c[17] = DoubleToString(e.process_times_.Mean() / 60.0);
  c[18] = DoubleToString(e.process_times_.StdDev() / 60.0);
  c[19] = DoubleToString(EqptMinutes(e.no_operator_idle_seconds_));
  c[20] = DoubleToString(EqptMinutes(e.no_reticle_idle_seconds_));
  c[21] = DoubleToString(production);
  c[22] = DoubleToString(percent(production));
  c[23] = DoubleToString(sd);
  c[24] = DoubleToString(percent(sd));
  c[25] = DoubleToString(ud);
  c[26] = DoubleToString(percent(ud));
  c[27] = DoubleToString(eng);
  c[28] = DoubleToString(percent(eng));
  c[29] = DoubleToString(idle);
  c[30] = DoubleToString(percent(idle));
  c[31] = DoubleToString(nst);
  c[32] = DoubleToString(percent(nst));
  c[33] = DoubleToString(EqptMinutes(e.handling_period_total_));
  c[34] = DoubleToString(EqptMinutes(e.GetWaitTotal()));
  c[35] = DoubleToString(e.period_batch_sizes_.Mean());
  c[36] = DoubleToString(e.period_batch_sizes_.StdDev());
  c[37] = IntToString(e.period_batch_sizes_.Max());
  c[38] = Int64ToString(e.period_batch_sizes_.Count());
  c[39] = DoubleToString(e.train_sizes_.Mean());
  c[40] = IntToString(e.train_sizes_.Max());
  c[41] = IntToString(e.partial_lots_);
  c[42] = IntToString(e.start_wip_lots_);
  c[43] = IntToString(e.start_wip_wafers_);
  c[44] = IntToString(e.end_wip_lots_);
  c[45] = IntToString(e.end_wip_wafers_);
  // c[46], ChamberQty, stays empty.
  c[47] = DoubleToString(periodMinutes);
  c[48] = DoubleToString(EqptMinutes(e.prod_loss_total_));
  c[49] = DoubleToString(e.period_batch_efficiencies_.Mean());
  c[50] = DoubleToString(e.interval_times_.Mean() / 60.0);
  c[51] = DoubleToString(cr);
  c[52] = DoubleToString(percent(cr));
  c[53] = DoubleToString(static_cast<double>(e.dispatch_count_));
  c[54] = DoubleToString(e.dispatch_count_ > 0 ? static_cast<double>(e.dispatch_queue_sum_) /
                                                     static_cast<double>(e.dispatch_count_)
                                               : 0.0);
  c[55] = DoubleToString(EqptMinutes(e.process_times_.Total()));

  EqKpi& kpi = kpis_.emplace_back();
  kpi.eq_name_ = c[3];
  kpi.period_number_ = c[0];
  kpi.period_start_time_ = FormatTimeUtc(shownStart);
  kpi.period_end_time_ = FormatTimeUtc(shownEnd);
  kpi.started_lot_count_ = c[5];
  kpi.prod_percentage_ = c[22];
  kpi.idle_percentage_ = c[30];
  kpi.total_setup_time_ = c[34];
  kpi.avg_batch_size_ = c[35];
  kpi.std_batch_size_ = c[36];
  kpi.max_batch_size_ = c[37];
  kpi.number_of_batch_formed_ = c[38];
  kpi.avg_batch_efficiency_ = c[49];
  kpi.avg_queue_time_ = c[15];
  kpi.std_queue_time_ = c[16];
  kpi.avg_cycle_time_ = c[12];
  kpi.std_cycle_time_ = c[13];
  kpi.completed_wafers_ = c[8];
  kpi.completed_lot_count_ = c[7];
  kpi.start_wip_wafers_ = c[43];
  kpi.end_wip_wafers_ = c[45];
  kpi.total_idle_time_ = c[29];
  kpi.total_production_time_ = c[21];
  kpi.total_down_time_ = DoubleToString(ud + sd + eng);

  for (const std::string& cell : c) eqpt_file_.AddCell(cell);
  eqpt_file_.EndRow();
}

void EqptStat::ProcessEqptChamberRecord(EqptStatInfo& eqpt, int64_t periodStart,
                                        int64_t periodEnd, bool statisticsReset,
                                        int32_t periodNumber) {
  const int64_t shownStart = periodStart == stat_start_ ? periodStart : periodStart + 1;
  const int64_t shownEnd = periodEnd == sim_end_ ? periodEnd : periodEnd + 1;
  for (const auto& [chamberId, chamber] : eqpt.GetChambers()) {
    double busy = 0.0, ud = 0.0, sd = 0.0, idle = 0.0, eng = 0.0, nst = 0.0, cr = 0.0;
    double total = 0.0;
    for (const auto& [state, seconds] : chamber->state_seconds) {
      const double value = static_cast<double>(seconds);
      switch (state) {
        case EQPT_STATE_BUSY: busy = value; break;
        case EQPT_STATE_UD: ud = value; break;
        case EQPT_STATE_SD: sd = value; break;
        case EQPT_STATE_IDLE: idle = value; break;
        case EQPT_STATE_ENG: eng = value; break;
        case EQPT_STATE_NST: nst = value; break;
        case EQPT_STATE_CR: cr = value; break;
        default:
          consolePrintf(
              "EqptStat::ProcessEqptChamberRecord: Chamber State cannot be found:%s,%d\n",
              chamber->name.c_str(), state);
          continue;
      }
      total += value;
    }
    auto percent = [total](double seconds) {
      return DoubleToString(total > 0.0 ? seconds / total * 100.0 : 0.0);
    };
    auto minutes = [](double seconds) { return DoubleToString(seconds / 60.0); };

    std::array<std::string, CHAMBER_COLUMN_COUNT> c;
    c[0] = IntToString(periodNumber);
    c[1] = TimeToString(shownStart);
    c[2] = TimeToString(shownEnd);
    c[3] = eqpt.GetName();
    c[4] = chamber->name;
    c[5] = IntToString(chamber->started_lots);
    c[6] = IntToString(chamber->started_wafers);
    c[7] = IntToString(chamber->completed_lots);
    c[8] = IntToString(chamber->completed_wafers);
    c[9] = minutes(busy);
    c[10] = percent(busy);
    c[11] = minutes(sd);
    c[12] = percent(sd);
    c[13] = minutes(ud);
    c[14] = percent(ud);
    c[15] = minutes(eng);
    c[16] = percent(eng);
    c[17] = minutes(idle);
    c[18] = percent(idle);
    c[19] = minutes(nst);
    c[20] = percent(nst);
    c[21] = minutes(total);
    c[22] = minutes(cr);
    c[23] = percent(cr);
    for (const std::string& cell : c) chamber_file_.AddCell(cell);
    chamber_file_.EndRow();

    if (statisticsReset) {
      chamber->started_lots = 0;
      chamber->started_wafers = 0;
      chamber->completed_lots = 0;
      chamber->completed_wafers = 0;
      for (auto& entry : chamber->state_seconds) entry.second = 0;
    }
  }
}
