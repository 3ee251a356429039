#pragma once
// A fresh model store, factory state, statistics and kernel per test, a
// manager built on demand, and a simulation object that records the events
// it is handed: shared by the tests of the manager's run-time services.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "../support/RunStateReset.h"
#include "factory/FactoryState.h"
#include "kernel/LPManager.h"
#include "kernel/SimObj.h"
#include "kernel/run/ManufManager.h"
#include "model/Lot.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "stats/StatManager.h"
#include "stats/TraceManager.h"

// Remembers (type, time) of every event it handles and gives the record back.
class RecordingObject : public SimObj {
 public:
  struct Handled {
    uint32_t type;
    int64_t time;
    bool operator==(const Handled&) const = default;
  };
  void handleEvent(SimEvent* ev) override {
    handled.push_back({ev->type, ev->time});
    free_event(ev, static_cast<int>(ev->type));
  }
  std::vector<Handled> handled;
};

class ManufManagerServicesTest : public testing::Test {
 protected:
  static constexpr int64_t kStart = 1704067200;  // 2024-01-01 00:00:00 UTC

  void SetUp() override {
    resetRunState(folder_.Path());
    auto config = std::make_unique<ModelConfig>();
    config->SetStartTime(kStart);
    config->SetEndTime(kStart + 30 * 86400);
    config->SetReportStartTime(kStart);
    config->SetReportIntervalHours(24);
    Model().SetModelConfig(std::move(config));
  }
  void TearDown() override {
    manager_.reset();
    lots_.clear();
    LPManager::init();
    ModelData::ResetForTests();
    FactoryState::ResetForTests();
    TraceManager::GetInstance().Reset();
  }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  // A manager without a build, with one recording object as the only
  // simulation object (id 0).
  ManufManager& Manager() {
    if (!manager_) {
      LPManager::setMaxSimObj(1);
      LPManager::add_simObj(&recorder_);
      manager_ = std::make_unique<ManufManager>();
    }
    return *manager_;
  }
  // A built manager over whatever the test put into the model; the
  // recording object comes after the built objects.
  ManufManager& Built() {
    LPManager::setMaxSimObj(static_cast<int>(Model().ViewAllEquipmentGroups().size() +
                                             Model().ViewAllEquipment().size() +
                                             Model().ViewAllLithoClusters().size()) +
                            6);
    manager_ = std::make_unique<ManufManager>();
    manager_->Build();
    LPManager::add_simObj(&recorder_);
    return *manager_;
  }

  // An event of the type addressed to the recording object, not scheduled.
  SimEvent* NewEvent(int type, int64_t time) {
    return recorder_.createEvent("RecordingObject", type, time, recorder_.getId());
  }

  // A lot the test owns.
  Lot* NewLot(const std::string& name) {
    lots_.push_back(std::make_unique<Lot>(0, 0, 0, 0, 25, kStart, kStart, name, "P"));
    return lots_.back().get();
  }

  // Destroys a lot NewLot made.
  void DropLot(const Lot* lot) {
    std::erase_if(lots_, [lot](const std::unique_ptr<Lot>& own) { return own.get() == lot; });
  }

  static void SetClock(int64_t time) { FactoryState::Get()->AdvanceTime(time, "test"); }

  ScratchFolder folder_;
  RecordingObject recorder_;
  std::unique_ptr<ManufManager> manager_;
  std::vector<std::unique_ptr<Lot>> lots_;
};
