// Pushes statistics records through the hand-off to a running statistics
// thread, as the simulation thread does: each record is allocated, given a
// type and submitted, with an hourly tick every 20000 records and a report
// interval end every 500000. The statistics manager has no collectors yet, so
// the statistics thread only receives and deletes. Reports records per second
// on the simulation thread's side (allocate, fill, submit) and end to end
// (until the statistics thread has deleted the last record).
#include <benchmark/benchmark.h>

#include <chrono>

#include "kernel/run/StatWriterThread.h"
#include "stats/StatManager.h"
#include "stats/TraceManager.h"

namespace {

constexpr int64_t kRecords = 10'000'000;

void BM_StatHandOff(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  TraceManager& trace = TraceManager::GetInstance();
  double submitSeconds = 0, totalSeconds = 0;
  for (auto _ : state) {
    trace.Reset();
    StatWriterThread writer(trace, StatManager::GetInstance());
    writer.Start();
    const Clock::time_point start = Clock::now();
    for (int64_t i = 0; i < kRecords; ++i) {
      auto* r = new StatRecord;
      r->time_ = i;
      r->lot_id_ = static_cast<int32_t>(i);
      r->type_ = StatEventType::LOT_TO_MACHSET_EVENT;
      if (i % 20000 == 19999) r->type_ = StatEventType::ROLLING_STAT_FREQ_EVENT;
      if (i % 500000 == 499999) r->type_ = StatEventType::REPORT_INTERVAL_END_EVENT;
      trace.SubmitStatRecord(r);
    }
    const Clock::time_point submitted = Clock::now();
    writer.Finish();
    const Clock::time_point drained = Clock::now();
    submitSeconds += std::chrono::duration<double>(submitted - start).count();
    totalSeconds += std::chrono::duration<double>(drained - start).count();
    state.SetIterationTime(std::chrono::duration<double>(submitted - start).count());
  }
  const double records = static_cast<double>(kRecords) * static_cast<double>(state.iterations());
  state.counters["submit_records_per_second"] = records / submitSeconds;
  state.counters["end_to_end_records_per_second"] = records / totalSeconds;
  trace.Reset();
}
BENCHMARK(BM_StatHandOff)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
