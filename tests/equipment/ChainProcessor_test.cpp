// The litho-cluster chain: which queued lot enters, when the next may enter,
// what blocks a lot, and how downs on members send lots back to a queue.
//
// The fixture: cluster LC of E1, E2, E3 (groups G1, G2, G3) and route R1 of
// steps S1, S2, S3 at places 0, 1, 2, then S4 on G1 outside the cluster;
// every step runs 600 s, with the interval times below.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MachineTestSupport.h"
#include "equipment/ChainProcessor.h"
#include "equipment/UnitProcessor.h"
#include "kernel/RunStop.h"
#include "factory/EquipmentState.h"
#include "model/DedicationManager.h"
#include "model/LithoCluster.h"
#include "model/Recipe.h"
#include "services/MachineStates.h"

namespace chain_processor_test {

namespace {

// Runs an action when its event comes: a change made in the middle of a run.
class Injector : public SimObj {
 public:
  void At(int64_t time, std::function<void()> action) {
    actions_.push_back(std::move(action));
    SimEvent* ev = createEvent("Injector", SIGNAL_SIMOBJ_EVENT, time, getId());
    ev->SetValueData(static_cast<int64_t>(actions_.size() - 1));
    schedule(ev);
  }
  void handleEvent(SimEvent* ev) override {
    actions_[static_cast<size_t>(ev->as<ValueData>().value)]();
    free_event(ev, static_cast<int>(ev->type));
  }

 private:
  std::vector<std::function<void()>> actions_;
};

class ChainProcessorTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Model().SetDedicationManager(std::make_unique<DedicationManager>(&Model()));
    groups_ = {group_, AddGroup("G2"), AddGroup("G3")};
    members_ = {equipment_, AddEquipment("E2"), AddEquipment("E3")};
    cluster_ = new LithoCluster("LC");
    Model().AppendToList(cluster_);
    Model().AddLithoCluster(cluster_);
    for (Equipment* member : members_) {
      cluster_->AddEquipment(member);
      member->SetLithoCluster(cluster_);
      member->SetEquipmentType(2);
    }
    // MachineTest's S1 and S2 become the first two places; S3 and S4 follow.
    steps_ = {step1_, step2_, AddStep("S3", "STAGE_C"), AddStep("S4", "STAGE_D")};
    for (int i = 0; i < 4; ++i) {
      Step* step = steps_[static_cast<size_t>(i)];
      step->SetEquipmentGroup(groups_[static_cast<size_t>(i % 3)]);
      step->SetRecipe(Model().FindOrAddRecipe("RCP" + std::to_string(i)));
      Model().GetDedicationManager()->AddGroupRecipe(step);
      if (i < 3) step->SetLithoClusterOrder(i);
    }
  }

  // Process time 600 s on the step's member; intervals by member.
  void SetTimes(const std::vector<double>& intervals) {
    tables_.clear();
    auto constant = [this](double value) {
      variables_.push_back(
          std::make_unique<RandomVariable>(std::make_shared<ConstantVariable>(value)));
      variables_.back()->SetNominalValue(value);
      return variables_.back().get();
    };
    for (size_t i = 0; i < steps_.size(); ++i) {
      Equipment* member = members_[i % 3];
      time_entries_.push_back(std::make_unique<EquipmentTime>(
          nullptr, nullptr, nullptr, nullptr, nullptr, constant(600), constant(intervals[i % 3]),
          nullptr, nullptr));
      auto table = std::make_shared<EquipmentTimeTable>();
      (*table)[member->GetId()][Model().GetDefaultProduct()->GetId()]
              [Model().GetDefaultStage()->GetId()] = time_entries_.back().get();
      steps_[i]->SetEquipmentTimeTable(table, nullptr);
      tables_.push_back(table);
    }
  }

  void BuildChain() {
    // Groups, machines, the five single objects, the chain and the injector.
    LPManager::setMaxSimObj(static_cast<int>(Model().ViewAllEquipmentGroups().size() +
                                             Model().ViewAllEquipment().size()) +
                            5 + 2);
    manager_ = std::make_unique<ManufManager>();
    manager_->Build();
    FactoryState* factory = FactoryState::Get();
    for (size_t i = 0; i < 3; ++i) factory->AddEquipmentToGroup(nullptr, members_[i], groups_[i]);
    chain_ = manager_->GetChainProcessor(cluster_->GetId());
    ASSERT_NE(chain_, nullptr);
    injector_ = std::make_unique<Injector>();
    LPManager::add_simObj(injector_.get());
  }

  // A lot at the step (in the factory), queued at the step's group at
  // `arrival`, due at `due`.
  Lot* Queue(const std::string& name, int step_index, int64_t arrival, int64_t due) {
    const Step* step = steps_[static_cast<size_t>(step_index)];
    Lot* lot = NewLot(name, step);
    lot->SetPosition(route_->GetId(), step->GetId(), step->GetRecipe()->GetId(),
                     step->GetEquipmentGroup()->GetId());
    lot->SetArrivalTime(arrival);
    lot->SetDueDate(due);
    FactoryState::Get()->SetLotPosition(lot, false);
    FactoryState::Get()->EnqueueLot(lot, step->GetEquipmentGroup(), nullptr);
    return lot;
  }

  // Wakes the chain at kStart and runs to `end`.
  void Run(int64_t end) {
    SimEvent* ev = chain_->alloc_event(SIGNAL_SIMOBJ_EVENT);
    ev->type = SIGNAL_SIMOBJ_EVENT;
    ev->time = kStart;
    ev->sourceId = chain_->getId();
    ev->targetId = chain_->getId();
    ev->target = chain_;
    ev->SetValueData(kStart);
    SimObj::schedule(ev);
    LPManager::setEndTime(end);
    testing::internal::CaptureStdout();
    LPManager::run();
    testing::internal::GetCapturedStdout();
  }

  // "lot@equipment+seconds" of every process start at a cluster step,
  // oldest first.
  std::vector<std::string> Starts() const {
    std::vector<std::string> starts;
    for (const StatRecord* r : RecordsOfType(StatEventType::LOT_START_PROCESS_EVENT)) {
      if (r->step_id_ == steps_[3]->GetId()) continue;
      starts.push_back(std::to_string(r->lot_id_) + "@" + Model().GetEquipment(r->eqpt_id_)->GetName() +
                       "+" + std::to_string(r->time_ - kStart));
    }
    return starts;
  }
  static std::string At(const Lot* lot, const char* equipment, int64_t seconds) {
    return std::to_string(lot->GetId()) + "@" + equipment + "+" + std::to_string(seconds);
  }
  static bool Queued(const Lot* lot, const Equipment* equipment) {
    for (const Lot* queued : FactoryState::Get()->ViewEquipmentQueue(equipment)) {
      if (queued == lot) return true;
    }
    return false;
  }
  MachineStates& States() { return *manager_->Services().states; }

  std::vector<EquipmentGroup*> groups_;
  std::vector<Equipment*> members_;
  std::vector<Step*> steps_;
  LithoCluster* cluster_ = nullptr;
  ChainProcessor* chain_ = nullptr;
  std::unique_ptr<Injector> injector_;
  std::vector<std::shared_ptr<EquipmentTimeTable>> tables_;  // by step
};

TEST_F(ChainProcessorTest, ALotRunsThePlacesBackToBackAndTheNextEntersAfterTheInterval) {
  // Interval 300, 900, 300: the cluster interval is min(600, 900) = 600, so
  // B enters while A is still on E2.
  SetTimes({300, 900, 300});
  BuildChain();
  Lot* a = Queue("A", 0, kStart, kStart + kDay);
  Lot* b = Queue("B", 0, kStart, kStart + 2 * kDay);
  Run(kStart + 3000);

  EXPECT_EQ(Starts(), (std::vector<std::string>{At(a, "E1", 0), At(a, "E2", 600),
                                                 At(b, "E1", 600), At(a, "E3", 1200),
                                                 At(b, "E2", 1200), At(b, "E3", 1800)}));
  // One interval record per lot that entered, at the end of its interval.
  std::vector<int64_t> intervals;
  for (const StatRecord* r :
       RecordsOfType(StatEventType::LITHOCLUSTER_INTERVAL_COMPLETE_EVENT)) {
    EXPECT_EQ(r->litho_cluster_id_, cluster_->GetId());
    EXPECT_EQ(r->lot_id_, -1);
    EXPECT_EQ(r->eqpt_id_, -1);
    intervals.push_back(r->time_ - kStart);
  }
  EXPECT_EQ(intervals, (std::vector<int64_t>{600, 1200}));
  // Both left the cluster for S4 (E1's group); nothing stays reserved.
  EXPECT_EQ(a->GetStepId(), steps_[3]->GetId());
  for (Equipment* member : members_) EXPECT_FALSE(chain_->HasReservation(member));
}

TEST_F(ChainProcessorTest, TheLaterPlaceGoesFirstEvenWithALaterDueDate) {
  SetTimes({600, 600, 600});
  BuildChain();
  Lot* early = Queue("EARLY", 0, kStart, kStart + kDay);
  Lot* later = Queue("LATER", 1, kStart, kStart + 5 * kDay);
  Run(kStart + 300);
  EXPECT_EQ(Starts(), std::vector<std::string>{At(later, "E2", 0)});
  EXPECT_TRUE(Queued(early, members_[0]));
  EXPECT_FALSE(chain_->IsFree());
}

TEST_F(ChainProcessorTest, WhileTheClusterIsBusyAFreeMemberIsWokenForLotsOfOtherSteps) {
  SetTimes({600, 600, 600});
  BuildChain();
  Lot* inside = Queue("A", 1, kStart, kStart + kDay);     // enters at E2
  Lot* waiting = Queue("B", 0, kStart, kStart + kDay);    // the cluster is busy then
  Lot* other = Queue("X", 3, kStart, kStart + kDay);      // S4 on G1, outside the cluster
  Run(kStart + 300);
  EXPECT_EQ(Starts(), std::vector<std::string>{At(inside, "E2", 0)});
  EXPECT_TRUE(Queued(waiting, members_[0]));
  // E1 holds no reservation: its own dispatching took X.
  EXPECT_FALSE(Queued(other, members_[0]));
  EXPECT_EQ(FactoryState::Get()->GetLotEquipment(other), members_[0]);
}

TEST_F(ChainProcessorTest, LaterMembersThatAreDownKeepTheLotQueued) {
  const struct {
    const char* label;
    int place;      // of the lot
    int e3_state;   // of the last member
    bool started;
  } cases[] = {
      {"UD on a later member", 0, EQUIPMENT_UD, false},
      {"CR on a later member", 1, EQUIPMENT_CR, false},
      {"PENDING_DOWN blocks only a lot at place 2, and E3 is no later member there", 0,
       EQUIPMENT_PENDING_DOWN, true},
      {"PENDING_DOWN, place 1", 1, EQUIPMENT_PENDING_DOWN, true},
      {"IDLE", 0, EQUIPMENT_IDLE, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    SetTimes({600, 600, 600});
    BuildChain();
    Lot* lot = Queue("L", c.place, kStart, kStart + kDay);
    States().SetEquipmentState(members_[2], c.e3_state);
    Run(kStart + 300);
    EXPECT_EQ(!Starts().empty(), c.started);
    EXPECT_EQ(Queued(lot, members_[static_cast<size_t>(c.place)]), !c.started);
  }
}

// Every chain woken in an instant reads the same shared queue, and a pass
// whose lots, places, due dates and arrivals equal the previous pass's keeps
// its order. A due date changed while the same lots wait in the same queue
// order must still reorder the candidates: B and C wait at S1 while E3 is
// down; at +100 C's due date moves before B's and E3 comes up.
TEST_F(ChainProcessorTest, ADueDateChangedBetweenTwoPassesOverTheSameQueueReordersIt) {
  const struct {
    const char* label;
    bool move_due;
    const char* first;  // the lot that enters at +100
  } cases[] = {
      {"due dates kept", false, "B"},
      {"C due before B", true, "C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    SetTimes({600, 600, 600});
    BuildChain();
    Lot* b = Queue("B", 0, kStart, kStart + 2 * kDay);
    Lot* later = Queue("C", 0, kStart, kStart + 3 * kDay);
    States().SetEquipmentState(members_[2], EQUIPMENT_UD);
    ChainProcessor* chain = chain_;
    injector_->At(kStart + 100, [this, chain, later, c] {
      if (c.move_due) later->SetDueDate(kStart + kDay);
      States().SetEquipmentState(members_[2], EQUIPMENT_IDLE);
      SimEvent* ev = chain->alloc_event(SIGNAL_SIMOBJ_EVENT);
      ev->type = SIGNAL_SIMOBJ_EVENT;
      ev->time = kStart + 100;
      ev->sourceId = chain->getId();
      ev->targetId = chain->getId();
      ev->target = chain;
      ev->SetValueData(kStart + 100);
      SimObj::schedule(ev);
    });
    Run(kStart + 300);
    const Lot* first = std::string(c.first) == "B" ? b : later;
    EXPECT_EQ(Starts(), std::vector<std::string>{At(first, "E1", 100)});
  }
}

TEST_F(ChainProcessorTest, ALotWithoutAReticleStaysQueued) {
  SetTimes({600, 600, 600});
  NeedAMissingReticle(steps_[1]);  // S2
  BuildChain();
  Lot* lot = Queue("L", 0, kStart, kStart + kDay);
  lot->SetProductId(Model().GetDefaultProduct()->GetId());
  Run(kStart + 300);
  EXPECT_TRUE(Starts().empty());
  EXPECT_TRUE(Queued(lot, members_[0]));
  EXPECT_TRUE(chain_->IsFree());
}

// S2 (the exposure) needs reticle RP for the default product and RQ for
// product Q, one copy each; RP is in use on EX, a tool outside the cluster.
// A and B (default product) and C (Q) wait at S1 in due-date order. A short
// lot says nothing of a lot of another product at its step, and a release
// between two passes lets the short ones in again.
TEST_F(ChainProcessorTest, ALotShortOfItsReticleLetsALotOfAnotherProductPass) {
  const struct {
    const char* label;
    bool release_rp;  // EX gives RP back at +100
    std::vector<std::string> e1_starts;  // by lot name
  } cases[] = {
      {"RP stays in use", false, {"C+0"}},
      // A takes RP to E2 at +600; B then finds it held there.
      {"RP released between the passes", true, {"C+0", "A+600", "B+1200"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    SetTimes({600, 600, 600});
    auto* other = new Product("Q", nullptr, nullptr, 0);
    Model().AddProduct(other);
    const int plain = Model().GetDefaultProduct()->GetId();
    for (const auto& table : tables_) {
      for (auto& by_product : *table) by_product.second[other->GetId()] = by_product.second[plain];
    }
    Reticle* rp = new Reticle("RP", 1);
    Reticle* rq = new Reticle("RQ", 1);
    for (Reticle* reticle : {rp, rq}) {
      Model().AddReticle(reticle);
      Model().AppendToList(reticle);
    }
    auto* needs = new ReticleNeeds();
    (*needs)[plain].insert(rp);
    (*needs)[other->GetId()].insert(rq);
    reticle_needs_.reset(needs);
    steps_[1]->SetReticleNeeds(needs);
    Equipment* outside = AddEquipment("EX");
    BuildChain();
    FactoryState::Get()->GrabReticle(outside, rp);
    std::vector<Lot*> lots = {Queue("A", 0, kStart, kStart + kDay),
                              Queue("B", 0, kStart, kStart + 2 * kDay),
                              Queue("C", 0, kStart, kStart + 3 * kDay)};
    for (Lot* lot : lots) lot->SetProductId(plain);
    lots[2]->SetProductId(other->GetId());
    if (c.release_rp) {
      injector_->At(kStart + 100, [outside, rp] { FactoryState::Get()->ReleaseReticle(outside, rp); });
    }
    Run(kStart + 1500);

    std::vector<std::string> e1_starts;
    for (const StatRecord* r : RecordsOfType(StatEventType::LOT_START_PROCESS_EVENT)) {
      if (r->eqpt_id_ != members_[0]->GetId()) continue;
      for (const Lot* lot : lots) {
        if (lot->GetId() == r->lot_id_) {
          e1_starts.push_back(lot->GetName() + "+" + std::to_string(r->time_ - kStart));
        }
      }
    }
    EXPECT_EQ(e1_starts, c.e1_starts);
    // The copy each started lot took went to the exposing member.
    EXPECT_TRUE(FactoryState::Get()->EquipmentHoldsReticle(members_[1], rq->GetId()));
    EXPECT_EQ(FactoryState::Get()->EquipmentHoldsReticle(members_[1], rp->GetId()),
              c.release_rp);
  }
}

TEST_F(ChainProcessorTest, ASplitChildStartsAsItsFamilyHeadWithTheChildsQuantity) {
  SetTimes({600, 600, 600});
  BuildChain();
  Lot* parent = NewLot("P", steps_[0]);
  parent->SetPosition(route_->GetId(), steps_[0]->GetId(), steps_[0]->GetRecipe()->GetId(),
                      groups_[0]->GetId());
  FactoryState::Get()->SetLotPosition(parent, false);
  Lot* child = Queue("P.1", 0, kStart, kStart + kDay);
  child->SetQuantity(5);
  child->SetChild(true);
  child->SetParent(parent);
  Run(kStart + 300);
  EXPECT_EQ(Starts(), std::vector<std::string>{At(parent, "E1", 0)});
  EXPECT_EQ(parent->GetQuantity(), 5);
}

TEST_F(ChainProcessorTest, ANextMemberDownAtCompletionSendsTheLotToItsQueue) {
  SetTimes({600, 600, 600});
  BuildChain();
  Lot* lot = Queue("L", 0, kStart, kStart + kDay);
  injector_->At(kStart + 300, [this] { States().SetEquipmentState(members_[1], EQUIPMENT_UD); });
  Run(kStart + 900);
  EXPECT_EQ(Starts(), std::vector<std::string>{At(lot, "E1", 0)});
  EXPECT_EQ(lot->GetStepId(), steps_[1]->GetId());
  EXPECT_TRUE(Queued(lot, members_[1]));
  ASSERT_EQ(RecordsOfType(StatEventType::LOT_REJOIN_QUEUE).size(), 1u);
  EXPECT_EQ(RecordsOfType(StatEventType::LOT_REJOIN_QUEUE)[0]->eqpt_id_, members_[1]->GetId());
  for (Equipment* member : members_) EXPECT_FALSE(chain_->HasReservation(member)) << member->GetName();
  // The down member stays down, its capacity given back.
  EXPECT_EQ(States().GetEquipmentState(members_[1]), EQUIPMENT_UD);
  EXPECT_EQ(static_cast<UnitProcessor*>(manager_->GetMachine(members_[1]->GetId()))
                ->GetFreeCapacity(),
            members_[1]->GetCapacity());
}

TEST_F(ChainProcessorTest, AnUnscheduledDownOnTheProcessingMemberAbortsItsLots) {
  SetTimes({600, 600, 600});
  BuildChain();
  Lot* lot = Queue("L", 0, kStart, kStart + kDay);
  injector_->At(kStart + 300, [this] {
    States().SetEquipmentState(members_[0], EQUIPMENT_UD);
    chain_->SetSimTime(kStart + 300);
    chain_->AbortLotsOnEquipment(members_[0]);
  });
  Run(kStart + 1800);
  // The completion at +600 was cancelled: the lot never reached E2.
  EXPECT_EQ(Starts(), std::vector<std::string>{At(lot, "E1", 0)});
  EXPECT_EQ(lot->GetStepId(), steps_[0]->GetId());
  EXPECT_TRUE(Queued(lot, members_[0]));
  for (Equipment* member : members_) EXPECT_FALSE(chain_->HasReservation(member)) << member->GetName();
}

TEST_F(ChainProcessorTest, ALotWhoseRouteEndsAtTheClusterLeavesTheFactory) {
  SetTimes({600, 600, 600});
  // Route R2: its only step runs at the last place, on E3.
  auto* route = new Route("R2", fab_);
  Model().AddRoute(route);
  Model().AppendToList(route);
  auto* last = new Step("T", route);
  last->SetStepType(Step::kInRoute);
  last->SetEquipmentGroup(groups_[2]);
  last->SetStage(Model().FindOrAddStage("STAGE_C"));
  last->SetRecipe(steps_[2]->GetRecipe());
  last->SetLithoClusterOrder(2);
  last->SetEquipmentTimeTable(tables_[2], nullptr);
  Model().AddStep(last);
  route->AddStep(last);
  BuildChain();
  Lot* lot = NewLot("L", last);
  lot->SetPosition(route->GetId(), last->GetId(), last->GetRecipe()->GetId(), groups_[2]->GetId());
  FactoryState::Get()->SetLotPosition(lot, false);
  FactoryState::Get()->EnqueueLot(lot, groups_[2], nullptr);
  Run(kStart + 900);
  EXPECT_EQ(Starts(), std::vector<std::string>{At(lot, "E3", 0)});
  EXPECT_FALSE(FactoryState::Get()->IsLotInFactory(lot));
  EXPECT_FALSE(chain_->HasReservation(members_[2]));
}

TEST_F(ChainProcessorTest, ReleasingAReservationThatIsNotThereEndsTheRun) {
  SetTimes({600, 600, 600});
  BuildChain();
  Lot* lot = NewLot("L", steps_[0]);
  chain_->ReserveLot(members_[0], 0, lot);
  chain_->ReleaseLaterReservations(-1, lot);
  testing::internal::CaptureStdout();
  try {
    chain_->ReleaseReservation(members_[0], 0, lot);
    ADD_FAILURE() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.code(), 2);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "remove litho cluster lot is not the same lot:" + std::to_string(lot->GetId()) +
                ",E1\n");
}

}  // namespace

}  // namespace chain_processor_test
