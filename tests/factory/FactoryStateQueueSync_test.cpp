// A queue handed to a dispatch policy and taken back. Whatever means put the
// same lots in another order, each lot must afterwards still leave its own
// place in every queue; a list whose lots changed must be refused.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/FreshModelStore.h"
#include "factory/FactoryState.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Route.h"

namespace factory_state_queue_sync_test {

namespace {

using LotList = FactoryState::LotList;

// E0 and E1 of group G0, each with a queue of its own; G1 has no equipment.
// Lots A, B, C and D wait at G0, so in G0's queue and in both own queues;
// lot F waits at G1 only.
class FactoryStateQueueSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    freshModelStore(0, 86400);
    route_ = new Route("R1", nullptr);
    Model().AddRoute(route_);
    for (int i = 0; i < 2; ++i) {
      e_.push_back(new Equipment("E" + std::to_string(i)));
      e_.back()->SetEquipmentType(2);
      Model().AddEquipment(e_.back());
    }
    g0_ = new EquipmentGroup(nullptr, nullptr, "G0");
    g1_ = new EquipmentGroup(nullptr, nullptr, "G1");
    Model().AddEquipmentGroup(g0_);
    Model().AddEquipmentGroup(g1_);
  }
  void TearDown() override {
    state_.reset();
    ModelData::ResetForTests();
  }
  static ModelData& Model() { return *ModelData::GetInstance(); }

  // A fresh state with the lots queued.
  void Fill() {
    state_ = std::make_unique<FactoryState>();
    state_->SetModelData(&Model());
    state_->Init(2, 2, Model().GetRouteCount());
    for (Equipment* equipment : e_) state_->AddEquipmentToGroup(nullptr, equipment, g0_);
    lots_.clear();
    for (const char* name : {"A", "B", "C", "D"}) lots_.push_back(Enqueue(name, g0_));
    foreign_ = Enqueue("F", g1_);
  }
  Lot* Enqueue(const std::string& name, EquipmentGroup* group) {
    Lot* lot = state_->CreateLot(0, route_->GetId(), -1, 0, 25, 0, 0, name, "P");
    lot->SetGroupId(group->GetId());
    state_->EnqueueLot(lot, group, nullptr);
    return lot;
  }
  static std::string Names(const LotList& lots) {
    std::string names;
    for (const Lot* lot : lots) names += lot != nullptr ? lot->GetName() : std::string("-");
    return names;
  }
  // The three queues the lots of G0 wait in: G0's, E0's and E1's.
  std::string Queues() const {
    return Names(state_->ViewGroupQueue(g0_)) + "|" + Names(state_->ViewEquipmentQueue(e_[0])) +
           "|" + Names(state_->ViewEquipmentQueue(e_[1]));
  }
  // The queue of the case: G0's, or E0's own.
  LotList& QueueOf(bool own) {
    return *const_cast<LotList*>(own ? &state_->ViewEquipmentQueue(e_[0])
                                     : &state_->ViewGroupQueue(g0_));
  }

  std::unique_ptr<FactoryState> state_;
  Route* route_ = nullptr;
  std::vector<Equipment*> e_;
  EquipmentGroup* g0_ = nullptr;
  EquipmentGroup* g1_ = nullptr;
  std::vector<Lot*> lots_;  // A, B, C, D
  Lot* foreign_ = nullptr;
};

using Change = std::function<void(LotList&, Lot* foreign)>;

void Rebuild(LotList& queue, Lot*) {
  const std::vector<Lot*> reversed(queue.rbegin(), queue.rend());
  queue.clear();
  for (Lot* lot : reversed) queue.push_back(lot);
}

TEST_F(FactoryStateQueueSyncTest, TheSameLotsInAnyOrderLeaveTheirOwnPlacesAfterwards) {
  const struct {
    const char* name;
    Change change;
  } changes[] = {
      {"reverse in place", [](LotList& q, Lot*) { q.reverse(); }},
      // The nodes stay, but hold other lots now.
      {"assign reversed", [](LotList& q, Lot*) {
         const std::vector<Lot*> reversed(q.rbegin(), q.rend());
         q.assign(reversed.begin(), reversed.end());
       }},
      // Every node freed and new ones made.
      {"rebuild reversed", Rebuild},
  };
  for (const bool own : {false, true}) {
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string(c.name) + (own ? " (own queue)" : " (group queue)"));
      Fill();
      LotList& queue = QueueOf(own);
      c.change(queue, foreign_);
      ASSERT_TRUE(state_->AdoptReorderedQueue(&queue, 4));
      EXPECT_EQ(Queues(), own ? "ABCD|DCBA|ABCD" : "DCBA|ABCD|ABCD");
      // B, then A: each leaves its own node in every queue.
      state_->WithdrawLot(lots_[1]);
      EXPECT_EQ(Queues(), own ? "ACD|DCA|ACD" : "DCA|ACD|ACD");
      state_->WithdrawLot(lots_[0]);
      EXPECT_EQ(Queues(), own ? "CD|DC|CD" : "DC|CD|CD");
      state_->WithdrawLot(lots_[2]);
      state_->WithdrawLot(lots_[3]);
      EXPECT_EQ(Queues(), "||");
      EXPECT_EQ(state_->GetGroupQueueSize(g0_), 0);
    }
  }
}

TEST_F(FactoryStateQueueSyncTest, ALotQueuedTwiceMayBeReorderedToo) {
  Fill();
  state_->EnqueueLot(lots_[0], g0_, nullptr);  // A at the end again
  LotList& queue = QueueOf(true);
  Rebuild(queue, nullptr);
  ASSERT_TRUE(state_->AdoptReorderedQueue(&queue, 5));
  EXPECT_EQ(Queues(), "ABCDA|ADCBA|ABCDA");
  state_->WithdrawLot(lots_[0]);  // its first occurrence in each queue
  EXPECT_EQ(Queues(), "BCDA|DCBA|BCDA");
  // The second occurrences, each through its own node.
  for (Equipment* equipment : e_) state_->RemoveFromEquipmentQueue(equipment, lots_[0]);
  state_->WithdrawLot(lots_[0]);
  EXPECT_EQ(Queues(), "BCD|DCB|BCD");
}

TEST_F(FactoryStateQueueSyncTest, AnyChangeOfTheLotsIsRefused) {
  const struct {
    const char* name;
    Change change;
  } changes[] = {
      {"emptied", [](LotList& q, Lot*) { q.clear(); }},
      {"a lot gone", [](LotList& q, Lot*) { q.pop_back(); }},
      {"a lot that waits elsewhere added", [](LotList& q, Lot* f) { q.push_front(f); }},
      {"a lot swapped for one that waits elsewhere",
       [](LotList& q, Lot* f) {
         q.pop_back();
         q.push_front(f);
       }},
      {"a lot doubled", [](LotList& q, Lot*) { q.push_back(q.front()); }},
      {"a lot doubled in place of another",
       [](LotList& q, Lot*) {
         q.pop_back();
         q.push_back(q.front());
       }},
      {"a null entry", [](LotList& q, Lot*) { q.push_back(nullptr); }},
  };
  for (const bool own : {false, true}) {
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string(c.name) + (own ? " (own queue)" : " (group queue)"));
      Fill();
      LotList& queue = QueueOf(own);
      Rebuild(queue, nullptr);
      c.change(queue, foreign_);
      EXPECT_FALSE(state_->AdoptReorderedQueue(&queue, 4));
    }
  }
}

}  // namespace

}  // namespace factory_state_queue_sync_test
