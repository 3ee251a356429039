// Hold model of the event kernel alone: a fixed number of lots stay in flight
// between tool objects, each handled event schedules the lot's next one.
// Measures handled events per second through the real run loop, with the
// real event order (many events share an instant, so payload keys are read).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "kernel/LPManager.h"
#include "kernel/PriorityQ.h"
#include "kernel/SimObj.h"

namespace {

constexpr int kObjects = 200;
// A lot cycles through arrival, load, interval, process and unload events.
constexpr SimEventType kCycle[] = {LOT_TO_MACHSET_EVENT, LOT_COMPLETE_LOAD_EVENT,
                                   MACH_INTERVAL_COMPLETE_EVENT, LOT_COMPLETE_PROCESS_EVENT,
                                   LOT_COMPLETE_UNLOAD_EVENT};
constexpr int kCycleLength = sizeof(kCycle) / sizeof(kCycle[0]);

uint64_t g_rng = 88172645463325252ull;
inline uint32_t nextRandom() {
  g_rng ^= g_rng << 13;
  g_rng ^= g_rng >> 7;
  g_rng ^= g_rng << 17;
  return static_cast<uint32_t>(g_rng);
}

class Tool : public SimObj {
 public:
  void handleEvent(SimEvent* ev) override {
    const int lotId = ev->key;
    int stage = 0;
    while (kCycle[stage] != ev->type) ++stage;
    free_event(ev, static_cast<int>(ev->type));
    sendNext(lotId, (stage + 1) % kCycleLength);
  }
  // Delays in whole minutes up to 30: many events share an instant.
  void sendNext(int lotId, int stage) {
    const int target = static_cast<int>(nextRandom() % kObjects);
    const int64_t t = getSimTime() + 60 * static_cast<int64_t>(nextRandom() % 30);
    SimEvent* ev = createEvent("Tool", kCycle[stage], t, target);
    ev->key = lotId;
    ev->cancelled = 0;
    schedule(ev);
  }
};

void BM_HoldModel(benchmark::State& state) {
  const int pending = static_cast<int>(state.range(0));
  const int64_t eventsPerRun = 2000000;
  int64_t handled = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LPManager::init();
    registerSimEventTypes();
    LPManager::setMaxSimObj(kObjects);
    std::vector<std::unique_ptr<Tool>> tools;
    for (int i = 0; i < kObjects; ++i) {
      tools.push_back(std::make_unique<Tool>());
      LPManager::add_simObj(tools.back().get());
    }
    for (int lot = 0; lot < pending; ++lot)
      tools[lot % kObjects]->sendNext(lot, static_cast<int>(nextRandom() % kCycleLength));
    // Mean delay 14.5 minutes: the end time that gives about eventsPerRun.
    LPManager::setEndTime(static_cast<int64_t>(870.0 * eventsPerRun / pending));
    std::FILE* saved = stdout;
    stdout = std::fopen("/dev/null", "w");
    state.ResumeTiming();
    LPManager::run();
    state.PauseTiming();
    std::fclose(stdout);
    stdout = saved;
    handled += LPManager::getEventCount();
    state.ResumeTiming();
  }
  state.counters["events_per_second"] =
      benchmark::Counter(static_cast<double>(handled), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HoldModel)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
