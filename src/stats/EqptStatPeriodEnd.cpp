// EqptStat: the period end, the rows of "stat_eqpt.csv" and
// "stat_eqpt_chmbr.csv", and the equipment KPI records.
#include <array>
#include <string_view>

#include "ipc/IpcChannel.h"
#include "kernel/Console.h"
#include "platform/TimeText.h"
#include "stats/EqptGroupStat.h"
#include "stats/EqptStat.h"
#include "stats/StatRowCells.h"
#include "stats/StatUtil.h"

namespace {

// Position is the only link between these names and the values: AppendEqptRow writes its cells in
// this same order, and its View numbers count from 0 here, so StartedLots is 5 and PROD(%) is 22.
// A name put in the middle shifts each later index. A list shorter than COLUMN_COUNT still
// compiles and ends in empty names.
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

// Must keep the order of the cells c[0] to c[23] in ProcessEqptChamberRecord.
constexpr std::array<std::string_view, EqptStat::CHAMBER_COLUMN_COUNT> kChamberColumns = {
    "PeriodNumber",  "PeriodStartTime", "PeriodEndTime",  "Equipment",     "Chamber",
    "StartedLots",   "StartedWafers",   "CompletedLots",  "CompletedWafers", "TotalProdTime",
    "PROD(%)",       "TotalSDTime",     "SD(%)",          "TotalUDTime",   "UD(%)",
    "TotalEngrTime", "ENGR(%)",         "TotalIdleTime",  "IDLE(%)",       "TotalNSTime",
    "NST(%)",        "TotalOperationTime", "TotalCRTime", "CR(%)"};

// Joins the names with commas and quotes nothing, so a name must not hold a comma itself. The
// empty-line test finds the first column, which works as long as the first name is not empty.
template <size_t N>
std::string EqptColumnLine(const std::array<std::string_view, N>& columns) {
  std::string line;
  for (std::string_view column : columns) {
    if (!line.empty()) line += ',';
    line += column;
  }
  return line;
}

// The cast comes before the division, so fractions survive: 90 seconds give 1.5 minutes.
double EqptMinutes(int64_t seconds) { return static_cast<double>(seconds) / 60.0; }

// Every line of an equipment record.
constexpr size_t kRecordLines = (sizeof(EqptStatInfo) + PREFETCH_LINE - 1) / PREFETCH_LINE;

}  // namespace

void EqptStat::WriteHeader() { eqpt_file_.WriteHeader(EqptColumnLine(kEqptColumns)); }

void EqptStat::WriteChamberHeader() { chamber_file_.WriteHeader(EqptColumnLine(kChamberColumns)); }

// Closes one period for the whole equipment table. For each equipment the open intervals are
// closed first, then the chamber rows, the group figures and the equipment row read the totals,
// and the reset comes last because it would wipe what those steps read. The files are flushed and
// the KPI records pushed once, after the loop.
void EqptStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                                bool statisticsReset, int32_t periodNumber,
                                EqptGroupStat* groupStat, int64_t statStart, int64_t simEnd) {
  ++period_end_count_;
  // These members are set before the loop because the row code reads them: AppendEqptRow gets
  // last_period_, and ProcessEqptChamberRecord compares with stat_start_ and sim_end_.
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
  stat_start_ = statStart;
  sim_end_ = simEnd;
  // Inner boundaries are shown one second later, while the outer ends of the run stay as they are.
  // With a run from 0 to 7200 and a boundary at 3600, the rows show 0 to 3601 and 3601 to 7200.
  // Only the shown texts move; the figures use the unshifted times and the given length.
  const int64_t shownStart = periodStart == statStart ? periodStart : periodStart + 1;
  const int64_t shownEnd = periodEnd == simEnd ? periodEnd : periodEnd + 1;
  // Made once per period end, since all equipment rows and KPI records share the same texts.
  const PeriodTexts texts{IntToString(periodNumber), TimeToString(shownStart),
                          TimeToString(shownEnd), FormatTimeUtc(shownStart),
                          FormatTimeUtc(shownEnd)};
  kpi_count_ = 0;
  // The period end reads nearly every line of each record, and the records
  // were last read hours before, each on lines of its own: the next but one
  // is asked for whole while this one is handled, and the open down of the
  // next, which its record points at, once that record's line has come.
  const size_t count = equipment_.size();
  // The loop asks only for the record at i + 2, so records 0 and 1 have to be asked for here.
  for (size_t i = 0; i < count && i < 2; ++i) PrefetchObject(equipment_[i].get(), kRecordLines);
  for (size_t i = 0; i < count; ++i) {
    EqptStatInfo* const eqpt = equipment_[i].get();
    if (i + 2 < count) PrefetchObject(equipment_[i + 2].get(), kRecordLines);
    if (i + 1 < count) {
      if (const StateInterval* down = equipment_[i + 1]->down_) PrefetchLine(down);
    }
    // Has to precede everything below that reads the totals, so that time still running at
    // periodEnd is counted in this period.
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
    AppendEqptRow(*eqpt, last_period_, texts);
    // Without a reset the totals carry on into the next period's row.
    if (statisticsReset) eqpt->ResetPeriod();
  }
  // Drops records left from an earlier period end that had more equipment, so that they are not
  // pushed again.
  kpis_.resize(kpi_count_);
  eqpt_file_.Flush();
  // The chamber file has no header: without chambers it stays empty.
  chamber_file_.FlushCreating();
  AppendStateLogToFile();
  IpcChannel::Instance().PushEquipmentKPI(kpis_);
}

// Writes one row into row_text_, then fills a KPI record from the cells just written, so both
// carry the same texts, and finally hands the row to the file. The order of the writes is the
// order of kEqptColumns.
void EqptStat::AppendEqptRow(const EqptStatInfo& e, const StatPeriod& period,
                             const PeriodTexts& texts) {
  const double periodMinutes = static_cast<double>(period.length) / 60.0;
  // Shares are taken of the period length, not of the sum of the states. For a length of 86400
  // seconds, which is 1440 minutes, 21600 seconds of production are 360 minutes, or 25 percent.
  auto percent = [periodMinutes](double minutes) { return minutes / periodMinutes * 100.0; };
  const double production = EqptMinutes(e.production_total_);
  const double sd = EqptMinutes(e.sd_total_);
  const double ud = EqptMinutes(e.ud_total_);
  const double eng = EqptMinutes(e.eng_total_);
  const double idle = EqptMinutes(e.idle_total_);
  const double nst = EqptMinutes(e.nst_total_);
  const double cr = EqptMinutes(e.cr_total_);

  row_text_.clear();
  StatRowCells<COLUMN_COUNT> c(row_text_);
  c.Text(texts.number);
  c.Text(texts.start);
  c.Text(texts.end);
  c.Text(e.GetName());
  // Cells 4 to 10.
  for (int64_t value : {e.dispatched_lots_, e.started_lots_, e.started_wafers_, e.completed_lots_,
                        e.completed_wafers_, e.scrapped_lots_, e.scrapped_wafers_})
    c.Int(value);
  // Cells 11 to 36. Totals, means and deviations of times are kept in seconds and turned into
  // minutes here; the batch sizes at the end are plain numbers and are not divided.
  for (double value :
       {EqptMinutes(e.cycle_times_.Total()), e.cycle_times_.Mean() / 60.0,
        e.cycle_times_.StdDev() / 60.0, EqptMinutes(e.queue_times_.Total()),
        e.queue_times_.Mean() / 60.0, e.queue_times_.StdDev() / 60.0,
        e.process_times_.Mean() / 60.0, e.process_times_.StdDev() / 60.0,
        EqptMinutes(e.no_operator_idle_seconds_), EqptMinutes(e.no_reticle_idle_seconds_),
        production, percent(production), sd, percent(sd), ud, percent(ud), eng, percent(eng),
        idle, percent(idle), nst, percent(nst), EqptMinutes(e.handling_period_total_),
        EqptMinutes(e.GetWaitTotal()), e.period_batch_sizes_.Mean(),
        e.period_batch_sizes_.StdDev()})
    c.Fixed2(value);
  c.Int(e.period_batch_sizes_.Max());
  c.Int(e.period_batch_sizes_.Count());
  c.Fixed2(e.train_sizes_.Mean());
  // Cells 40 to 45. The casts give the braced list a single element type, which the loop needs to
  // deduce it.
  for (int64_t value : {int64_t{e.train_sizes_.Max()}, int64_t{e.partial_lots_},
                        int64_t{e.start_wip_lots_}, int64_t{e.start_wip_wafers_},
                        int64_t{e.end_wip_lots_}, int64_t{e.end_wip_wafers_}})
    c.Int(value);
  // The skipped cell still counts as number 46, which keeps the later indexes, such as 49 for the
  // batch efficiency, in place.
  c.Next();  // ChamberQty stays empty.
  // Cells 47 to 55. An equipment without dispatches gets an average queue of 0 instead of a
  // division by zero.
  for (double value :
       {periodMinutes, EqptMinutes(e.prod_loss_total_), e.period_batch_efficiencies_.Mean(),
        e.interval_times_.Mean() / 60.0, cr, percent(cr),
        static_cast<double>(e.dispatch_count_),
        e.dispatch_count_ > 0 ? static_cast<double>(e.dispatch_queue_sum_) /
                                    static_cast<double>(e.dispatch_count_)
                              : 0.0,
        EqptMinutes(e.process_times_.Total())})
    c.Fixed2(value);
  c.End();

  // The records of the last period end are written over field by field:
  // their texts keep their room, so a period end allocates none of them
  // again.
  if (kpi_count_ == kpis_.size()) kpis_.emplace_back();
  // Taken only after the possible emplace_back, which may move the records and would leave an
  // earlier reference dangling.
  EqKpi& kpi = kpis_[kpi_count_++];
  kpi.eq_name_ = e.GetName();
  kpi.period_number_ = texts.number;
  kpi.period_start_time_ = texts.start_utc;
  kpi.period_end_time_ = texts.end_utc;
  // The numbers are column indexes into kEqptColumns, not the order of the KPI fields.
  kpi.started_lot_count_ = c.View(5);
  kpi.prod_percentage_ = c.View(22);
  kpi.idle_percentage_ = c.View(30);
  kpi.total_setup_time_ = c.View(34);
  kpi.avg_batch_size_ = c.View(35);
  kpi.std_batch_size_ = c.View(36);
  kpi.max_batch_size_ = c.View(37);
  kpi.number_of_batch_formed_ = c.View(38);
  kpi.avg_batch_efficiency_ = c.View(49);
  kpi.avg_queue_time_ = c.View(15);
  kpi.std_queue_time_ = c.View(16);
  kpi.avg_cycle_time_ = c.View(12);
  kpi.std_cycle_time_ = c.View(13);
  kpi.completed_wafers_ = c.View(8);
  kpi.completed_lot_count_ = c.View(7);
  kpi.start_wip_wafers_ = c.View(43);
  kpi.end_wip_wafers_ = c.View(45);
  kpi.total_idle_time_ = c.View(29);
  kpi.total_production_time_ = c.View(21);
  // No single cell holds this sum, so it is formatted here: 30 minutes of ud, 20 of sd and 10 of
  // eng give 60. The nst and cr times are not part of it.
  kpi.total_down_time_ = DoubleToString(ud + sd + eng);

  eqpt_file_.AppendRowText(row_text_, true);
}

// Writes one row per chamber, and on a reset clears that chamber's counters straight after its
// row.
void EqptStat::ProcessEqptChamberRecord(EqptStatInfo& eqpt, int64_t periodStart,
                                        int64_t periodEnd, bool statisticsReset,
                                        int32_t periodNumber) {
  // Same shift as in ProcessPeriodEnd, so chamber rows and equipment rows of a period show equal
  // times.
  const int64_t shownStart = periodStart == stat_start_ ? periodStart : periodStart + 1;
  const int64_t shownEnd = periodEnd == sim_end_ ? periodEnd : periodEnd + 1;
  for (const auto& [chamberId, chamber] : eqpt.GetChambers()) {
    // A state that the chamber's table does not keep is never visited and stays at 0.
    double busy = 0.0, ud = 0.0, sd = 0.0, idle = 0.0, eng = 0.0, nst = 0.0, cr = 0.0;
    double total = 0.0;
    chamber->state_seconds.ForEach([&](int32_t state, int64_t seconds) {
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
          // Leaves only this visit: the unknown state is missing from the total, and the remaining
          // states are still read.
          return;
      }
      total += value;
    });
    // Here the base is the sum of the known states, unlike the equipment row. With 5400 busy and
    // 1800 idle seconds the total is 7200, giving 75 and 25 percent. A chamber without any time
    // gets 0.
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
      // The seconds come by reference, so this clears the table itself while its set of kept codes
      // stays.
      chamber->state_seconds.ForEach([](int32_t, int64_t& seconds) { seconds = 0; });
    }
  }
}
