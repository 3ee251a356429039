#include "kernel/run/KernelDemo.h"

#include <memory>
#include <vector>

#include "kernel/LPManager.h"
#include "kernel/SimObj.h"

namespace {

constexpr int kStations = 4;

// Each station holds a lot for a fixed time, then hands it to the next one,
// and asks for the end of the instant whenever a lot arrives.
class Station : public SimObj {
 public:
  explicit Station(int64_t holdSeconds) : hold_(holdSeconds) {}
  void handleEvent(SimEvent* ev) override {
    const int lot = ev->key;
    free_event(ev, LOT_TO_MACHSET_EVENT);
    ++arrivals_;
    if (!inEndOfStep()) requestEndOfStep();
    pass(lot, getSimTime() + hold_);
  }
  void endOfStep() override { setEndOfStepFlag(false); }
  void pass(int lot, int64_t t) {
    SimEvent* ev = createEvent("Station", LOT_TO_MACHSET_EVENT, t, (getId() + 1) % kStations);
    ev->as<LotToMachSetData>() = {nullptr, 0, 0};
    ev->key = lot;
    ev->cancelled = 0;
    schedule(ev);
  }
  int64_t arrivals_ = 0;

 private:
  int64_t hold_;
};

}  // namespace

int64_t runKernelDemo(int64_t endTime) {
  LPManager::init();
  LPManager::setMaxSimObj(kStations);
  registerSimEventTypes();
  std::vector<std::unique_ptr<Station>> stations;
  for (int i = 0; i < kStations; ++i) {
    stations.push_back(std::make_unique<Station>(600 * (i + 1)));
    LPManager::add_simObj(stations.back().get());
  }
  for (int lot = 1; lot <= 25; ++lot) stations[lot % kStations]->pass(lot, 60 * lot);
  LPManager::setEndTime(endTime);
  LPManager::run();
  return LPManager::getEventCount();
}
