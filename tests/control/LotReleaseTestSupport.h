#pragma once
// The machine tests' small simulation (group G1, equipment E1, route R1 of
// steps S1 and S2) with a product P1 on R1, helpers that add wafer-start
// entries and start-of-run rows, and a loop that runs only the lot release's
// own events: the group arrivals it sends are collected, not delivered, so
// that the tests see exactly what the release decided.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../equipment/MachineTestSupport.h"
#include "control/LotRelease.h"
#include "kernel/LPManager.h"
#include "model/Product.h"
#include "model/RandomVariable.h"
#include "model/SnapshotLot.h"
#include "model/WaferStart.h"
#include "model/WipLot.h"
#include "stats/StatEventType.h"

class LotReleaseTest : public MachineTest {
 protected:
  // A group arrival the release sent.
  struct Arrival {
    std::string lot;
    int64_t time;
    int step_id;
  };

  void SetUp() override {
    MachineTest::SetUp();
    product_ = new Product("P1", nullptr, nullptr, 10 * kDay);
    Model().AddProduct(product_);
    Model().AppendToList(product_);
    product_->SetRoute(fab_, route_);
  }

  RandomVariable* Constant(double value) {
    owned_variables_.push_back(std::make_unique<RandomVariable>(value));
    owned_variables_.back()->SetNominalValue(value);
    owned_variables_.back()->SetValue(value);
    return owned_variables_.back().get();
  }

  WaferStart* AddScheduleEntry(const std::string& lot_id, int64_t start, int size = 25) {
    auto* entry = new WaferStart(fab_, lot_id, "PROD", start, start + 5 * kDay, size, 9999);
    return File(entry);
  }
  WaferStart* AddRateEntry(const std::string& lot_id, int64_t start, int64_t end, double minutes,
                           int repeat = 1) {
    auto* entry =
        new WaferStart(fab_, lot_id, "PROD", start, end, Constant(minutes), 25, repeat, 9999);
    return File(entry);
  }
  WaferStart* File(WaferStart* entry) {
    Model().AddWaferStart(entry);
    Model().RegisterLotName(entry->GetLotId(), LOT_NAME);
    product_->AddWaferStart(entry);
    entry->SetProduct(product_);
    return entry;
  }

  LotRelease& Release() { return *manager_->GetLotRelease(); }

  // Handles the lot release's events in event order up to `end`, drops
  // every other event and collects the group arrivals.
  std::vector<Arrival> RunRelease(int64_t end) {
    std::vector<Arrival> arrivals;
    LotRelease& release = Release();
    while (!PriorityQ::isEmpty()) {
      SimEvent* ev = PriorityQ::removeTop();
      if (ev->time > end) {
        PriorityQ::insert(ev);
        break;
      }
      if (ev->type == LOT_TO_MACHSET_EVENT) {
        const Lot* lot = ev->as<LotToMachSetData>().lot;
        arrivals.push_back({lot->GetName(), ev->time, lot->GetStepId()});
        continue;
      }
      if (ev->target != &release) continue;
      release.setSimTime(ev->time);
      release.handleEvent(ev);
    }
    return arrivals;
  }

  static std::vector<std::string> Names(const std::vector<Arrival>& arrivals) {
    std::vector<std::string> names;
    for (const Arrival& arrival : arrivals) names.push_back(arrival.lot);
    return names;
  }
  // Every record submitted since the reset, handed over or not, oldest
  // first; without the ticks' own records unless asked for.
  static std::vector<const StatRecord*> AllRecords(bool with_ticks = false) {
    const StatQueue& queue = TraceManager::GetInstance().GetQueue();
    std::vector<const StatRecord*> all;
    for (const auto* list : {&queue.SharedList(), &queue.StagingList()}) {
      for (const StatRecord* record : *list) {
        const bool tick = record->type_ == StatEventType::REPORT_INTERVAL_END_EVENT ||
                          record->type_ == StatEventType::ROLLING_STAT_FREQ_EVENT ||
                          record->type_ == StatEventType::REPORT_INTERVAL_FAB_END_EVENT ||
                          record->type_ == StatEventType::IPC_CALLBACK_EVENT;
        if (with_ticks || !tick) all.push_back(record);
      }
    }
    return all;
  }
  static std::vector<StatEventType> RecordTypes() {
    std::vector<StatEventType> types;
    for (const StatRecord* record : AllRecords()) types.push_back(record->type_);
    return types;
  }
  static size_t CountRecords(StatEventType type) {
    size_t n = 0;
    for (const StatRecord* record : AllRecords()) n += record->type_ == type ? 1 : 0;
    return n;
  }
  // The lots of P1 in the factory.
  std::vector<Lot*> ProductLots() const {
    std::vector<Lot*> lots;
    for (Lot* lot : FactoryState::Get()->GetProductLots(product_)) lots.push_back(lot);
    return lots;
  }

  Product* product_ = nullptr;
  std::vector<std::unique_ptr<RandomVariable>> owned_variables_;
};
