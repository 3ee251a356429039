#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "FactoryStateTestAccess.h"
#include "factory/EquipmentState.h"
#include "factory/FactoryState.h"
#include "factory/ReticleError.h"
#include "kernel/RunStop.h"
#include "model/Chamber.h"
#include "model/DownKind.h"
#include "model/Equipment.h"
#include "model/Lot.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/Recipe.h"
#include "model/Reticle.h"
#include "model/Route.h"
#include "model/Step.h"

namespace factory_state_equipment_test {

namespace {

constexpr int64_t kStart = 500;

// Equipment E0..E7 (ids 0..7), one route with one step, the clock at 1000.
class FactoryStateEquipmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    auto config = std::make_unique<ModelConfig>();
    config->SetStartTime(kStart);
    Model().SetModelConfig(std::move(config));
    route_ = new Route("R1", nullptr);
    Model().AddRoute(route_);
    step_ = new Step("S1", route_);
    Model().AddStep(step_);
    route_->AddStep(step_);
    for (int i = 0; i < 8; ++i) {
      equipment_.push_back(new Equipment("E" + std::to_string(i)));
      equipment_.back()->SetEquipmentType(2);
      Model().AddEquipment(equipment_.back());
    }
    state_.SetModelData(&Model());
    state_.Init(8, 0, 1);
    state_.AdvanceTime(1000, "test");
  }
  void TearDown() override { ModelData::ResetForTests(); }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  Lot* NewLot(const std::string& name, int64_t release = 0, int64_t due = 0, int product_id = 0,
              int recipe_id = 0) {
    lots_.push_back(std::make_unique<Lot>(product_id, route_->GetId(), step_->GetId(), recipe_id,
                                          25, release, due, name, "P"));
    return lots_.back().get();
  }

  // Downs with a start, over the fixture's equipment and every kind.
  int RecordedDowns(const FactoryState& state) const {
    int count = 0;
    for (const Equipment* equipment : equipment_) {
      for (int kind = DOWN_SD; kind <= DOWN_NOT_DEFINED; ++kind) {
        if (state.GetEquipmentDownStart(equipment, kind).has_value()) ++count;
      }
    }
    return count;
  }

  FactoryState state_;
  FactoryStateTestAccess access_{state_};
  Route* route_ = nullptr;
  Step* step_ = nullptr;
  std::vector<Equipment*> equipment_;
  std::vector<std::unique_ptr<Lot>> lots_;
};

// --- states and downs ----------------------------------------------------------

TEST_F(FactoryStateEquipmentTest, EachCodeStoresItsTextAndRecordsItsDown) {
  constexpr int kNone = -1;
  const struct {
    int code;
    const char* text;  // stored text; null: the code stores none
    int kind;          // down recorded; kNone: none
  } cases[] = {
      {EQUIPMENT_IDLE, "IDLE", kNone},
      {EQUIPMENT_BUSY, "BUSY", kNone},
      {EQUIPMENT_SD, "SD", DOWN_SD},
      {EQUIPMENT_UD, "UD", DOWN_UD},
      {EQUIPMENT_ENG, "ENG", DOWN_ENG},
      {EQUIPMENT_NST, "NST", DOWN_NST},
      {EQUIPMENT_TG, "TG", DOWN_TG},
      {EQUIPMENT_CR, "CR", DOWN_CR},
      {EQUIPMENT_PENDING_DOWN, "PENDING_DOWN", kNone},
      {9, nullptr, kNone},
      {-1, nullptr, kNone},
  };
  for (const auto& c : cases) {
    FactoryState state;
    state.SetModelData(&Model());
    state.Init(8, 0, 1);
    state.AdvanceTime(1000, "test");
    Equipment* e1 = equipment_[1];
    state.SetEquipmentState(e1, IsUpState(c.code), c.code, 600);

    EXPECT_EQ(state.GetEquipmentStateText(e1), c.text != nullptr ? c.text : "") << c.code;
    EXPECT_EQ(EquipmentStateName(c.code), c.text != nullptr ? c.text : "") << c.code;
    EXPECT_EQ(state.IsEquipmentUp(e1), c.code < EQUIPMENT_SD || c.code > EQUIPMENT_CR) << c.code;
    EXPECT_EQ(RecordedDowns(state), c.kind == kNone ? 0 : 1) << c.code;
    if (c.kind == kNone) continue;
    EXPECT_EQ(state.GetEquipmentDownStart(e1, c.kind), 1000) << c.code;
    EXPECT_EQ(state.GetEquipmentDownDuration(e1, c.kind), 600) << c.code;
    EXPECT_EQ(state.GetEquipmentDownEnd(e1, c.kind), 1600) << c.code;
  }
}

TEST_F(FactoryStateEquipmentTest, AnUnknownCodeKeepsTheTextAndSetsOnlyTheUpBit) {
  Equipment* e1 = equipment_[1];
  state_.SetEquipmentState(e1, true, EQUIPMENT_BUSY);
  state_.SetEquipmentState(e1, false, 9, 600);
  EXPECT_EQ(state_.GetEquipmentStateText(e1), "BUSY");
  EXPECT_FALSE(state_.IsEquipmentUp(e1));
  EXPECT_EQ(RecordedDowns(state_), 0);
}

TEST_F(FactoryStateEquipmentTest, ALaterDownOfTheSameKindReplacesTheRecord) {
  Equipment* e1 = equipment_[1];
  state_.SetEquipmentState(e1, false, EQUIPMENT_UD, 600);
  state_.AdvanceTime(5000, "test");
  state_.SetEquipmentState(e1, false, EQUIPMENT_UD, 60);
  state_.SetEquipmentState(e1, false, EQUIPMENT_SD, 30);
  EXPECT_EQ(state_.GetEquipmentDownStart(e1, DOWN_UD), 5000);
  EXPECT_EQ(state_.GetEquipmentDownDuration(e1, DOWN_UD), 60);
  EXPECT_EQ(state_.GetEquipmentDownEnd(e1, DOWN_UD), 5060);
  EXPECT_EQ(state_.GetEquipmentDownEnd(e1, DOWN_SD), 5030);
  EXPECT_EQ(RecordedDowns(state_), 2);

  // A waiting down that starts late moves only its end.
  state_.SetEquipmentDownEnd(e1, DOWN_UD, 9000);
  EXPECT_EQ(state_.GetEquipmentDownEnd(e1, DOWN_UD), 9000);
  EXPECT_EQ(state_.GetEquipmentDownStart(e1, DOWN_UD), 5000);
  // An end set for a kind without a down stands alone.
  state_.SetEquipmentDownEnd(e1, DOWN_ENG, 7000);
  EXPECT_EQ(state_.GetEquipmentDownEnd(e1, DOWN_ENG), 7000);
  EXPECT_EQ(state_.GetEquipmentDownStart(e1, DOWN_ENG), std::nullopt);
  EXPECT_EQ(state_.GetEquipmentDownDuration(e1, DOWN_ENG), std::nullopt);
  EXPECT_EQ(RecordedDowns(state_), 2);
}

TEST_F(FactoryStateEquipmentTest, RecordEquipmentDownNamesOddKindsAndHoldsTheEndInRange) {
  Equipment* e2 = equipment_[2];
  state_.RecordEquipmentDown(e2, 17, 100, 5);
  EXPECT_EQ(state_.GetEquipmentDownEnd(e2, DOWN_NOT_DEFINED), 105);
  EXPECT_EQ(state_.GetEquipmentDownEnd(e2, -3), 105);  // any odd code reads the same record
  // A duration from a wild distribution draw must not overflow the end.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  state_.RecordEquipmentDown(e2, DOWN_TG, 100, kMax);
  EXPECT_EQ(state_.GetEquipmentDownEnd(e2, DOWN_TG), kMax);
  state_.RecordEquipmentDown(nullptr, DOWN_TG, 100, 5);
  state_.SetEquipmentState(nullptr, false, EQUIPMENT_UD, 5);
  EXPECT_EQ(RecordedDowns(state_), 2);
  EXPECT_EQ(state_.GetEquipmentDownEnd(nullptr, DOWN_TG), std::nullopt);
  EXPECT_EQ(state_.GetEquipmentStateText(nullptr), "");
  // Downs are kept for equipment beyond the sized tables too.
  Equipment* late = new Equipment("E8");
  Model().AddEquipment(late);
  equipment_.push_back(late);
  state_.RecordEquipmentDown(late, DOWN_SD, 10, 20);
  EXPECT_EQ(state_.GetEquipmentDownEnd(late, DOWN_SD), 30);
  EXPECT_EQ(state_.GetEquipmentDownEnd(equipment_[3], DOWN_SD), std::nullopt);
}

// E1 is the only select-fast candidate of a lot in its own queue; the lot's
// fast equipment shows when the factory state re-chose it.
class EquipmentFastRefreshTest : public FactoryStateEquipmentTest {
 protected:
  void SetUp() override {
    FactoryStateEquipmentTest::SetUp();
    e1_ = equipment_[1];
    e1_->SetSelectFast(true);
    lot_ = NewLot("L");
    access_.OwnQueue(*e1_).push_back(lot_);
    access_.Rank(*lot_, e1_);
  }
  bool Fast() const { return state_.IsLotFastEquipment(lot_, e1_); }
  Equipment* e1_ = nullptr;
  Lot* lot_ = nullptr;
};

TEST_F(EquipmentFastRefreshTest, OnlyAChangeOfTheUpBitRechoosesTheFastEquipment) {
  state_.SetEquipmentState(e1_, false, EQUIPMENT_SD, 10);  // was down already
  EXPECT_FALSE(Fast());
  state_.SetEquipmentState(e1_, true, EQUIPMENT_IDLE);  // comes up
  EXPECT_TRUE(Fast());

  // IDLE to BUSY keeps the bit: the entry is not recomputed, even though E1
  // no longer qualifies.
  e1_->SetSelectFast(false);
  state_.SetEquipmentState(e1_, true, EQUIPMENT_BUSY);
  EXPECT_TRUE(Fast());
  state_.SetEquipmentState(e1_, true, 9);
  EXPECT_TRUE(Fast());
  // An unknown code still moves the bit, and the bit change refreshes.
  state_.SetEquipmentState(e1_, false, 9);
  EXPECT_FALSE(Fast());
}

TEST_F(EquipmentFastRefreshTest, AChamberChangeRechoosesForItsEquipmentQueue) {
  access_.SetUp(*e1_, true);
  Chamber c0("C0", e1_, 1);
  state_.SetChamberState(&c0, true);  // new chambers read as up: no change
  EXPECT_FALSE(Fast());
  state_.SetChamberState(&c0, false);
  EXPECT_TRUE(Fast());
}

// --- chambers ------------------------------------------------------------------

TEST_F(FactoryStateEquipmentTest, TheChamberTableGrowsOnDemandWithChambersUp) {
  std::vector<std::unique_ptr<Chamber>> chambers;
  for (int i = 0; i < 7; ++i) {
    chambers.push_back(std::make_unique<Chamber>("C" + std::to_string(i), equipment_[0], i + 1));
  }
  ASSERT_EQ(chambers[5]->GetId(), 5);
  state_.SetChamberState(chambers[5].get(), false);
  EXPECT_EQ(access_.ChamberBits(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(state_.IsChamberUp(chambers[i].get())) << i;
  EXPECT_FALSE(state_.IsChamberUp(chambers[5].get()));
  EXPECT_FALSE(state_.IsChamberUp(chambers[6].get()));  // beyond the table
  state_.SetChamberState(chambers[5].get(), true);
  EXPECT_TRUE(state_.IsChamberUp(chambers[5].get()));
  EXPECT_FALSE(state_.IsChamberUp(nullptr));
  state_.SetChamberState(nullptr, true);
  EXPECT_EQ(access_.ChamberBits(), 6u);
}

// --- free times and setups -----------------------------------------------------

TEST_F(FactoryStateEquipmentTest, TheFreeTimeOnlyRisesUnlessForcedAndNeverReadsBeforeNow) {
  Equipment* e = equipment_[3];
  EXPECT_EQ(state_.GetStoredEquipmentFreeTime(e), kStart);  // Init's start time
  EXPECT_EQ(state_.GetEquipmentFreeTime(e), 1000);           // raised to now
  const struct {
    int64_t time;
    bool force;
    int64_t stored;
  } steps[] = {
      {2000, false, 2000}, {1500, false, 2000}, {1500, true, 1500}, {700, true, 700}, {900, false, 900},
  };
  for (const auto& s : steps) {
    state_.SetEquipmentFreeTime(e, s.time, s.force);
    EXPECT_EQ(state_.GetStoredEquipmentFreeTime(e), s.stored) << s.time;
    EXPECT_EQ(state_.GetEquipmentFreeTime(e), std::max<int64_t>(s.stored, 1000)) << s.time;
  }
  // Unknown equipment: reads 0, writes ignored.
  Equipment outside("E99");
  state_.SetEquipmentFreeTime(&outside, 5000, true);
  EXPECT_EQ(state_.GetEquipmentFreeTime(&outside), 0);
  EXPECT_EQ(state_.GetEquipmentFreeTime(nullptr), 0);
}

TEST_F(FactoryStateEquipmentTest, SetupEntriesReadMinusOneUntilSet) {
  Equipment* e = equipment_[4];
  EXPECT_EQ(state_.GetEquipmentSetupId(e), -1);
  EXPECT_EQ(state_.GetEquipmentSetupRecipe(e), -1);
  state_.InitEquipmentSetup(e, 7, -1);  // the setup it starts with
  EXPECT_EQ(state_.GetEquipmentSetupId(e), 7);
  EXPECT_EQ(state_.GetEquipmentSetupRecipe(e), -1);
  state_.InitEquipmentSetup(e, 3, 12);  // a lot of recipe 12 brought setup 3
  EXPECT_EQ(state_.GetEquipmentSetupId(e), 3);
  EXPECT_EQ(state_.GetEquipmentSetupRecipe(e), 12);
  EXPECT_EQ(state_.GetEquipmentSetupId(equipment_[5]), -1);
  state_.InitEquipmentSetup(nullptr, 1, 1);
  EXPECT_EQ(state_.GetEquipmentSetupId(nullptr), -1);
}

// --- reticles ------------------------------------------------------------------

class FactoryStateReticleTest : public FactoryStateEquipmentTest {
 protected:
  Reticle* AddReticle(const std::string& name, int quantity) {
    auto* reticle = new Reticle(name, quantity);
    Model().AddReticle(reticle);
    return reticle;
  }
  // "E3:0 E7:1": the holders with their use counts.
  std::string Holders(const Reticle* reticle) const {
    const auto* holders = state_.ViewReticleHolders(reticle);
    if (holders == nullptr) return "none";
    std::string text;
    for (const auto& holder : *holders) {
      text += holder.first->GetName() + ":" + std::to_string(holder.second) + " ";
    }
    return text;
  }
  Equipment* E(int i) { return equipment_[static_cast<size_t>(i)]; }
};

TEST_F(FactoryStateReticleTest, AGrabTakesTheLastCopyFromAnIdleHolder) {
  Reticle* r = AddReticle("R1", 1);
  EXPECT_EQ(state_.GrabReticle(E(3), r), nullptr);
  state_.ReleaseReticle(E(3), r);
  EXPECT_EQ(Holders(r), "E3:0 ");
  EXPECT_EQ(state_.CountReticleUsers(r), 0u);

  EXPECT_EQ(state_.GrabReticle(E(7), r), E(3));
  EXPECT_EQ(Holders(r), "E7:1 ");
  EXPECT_EQ(state_.CountReticleUsers(r), 1u);
  // A second lot on the same holder just adds a use.
  EXPECT_EQ(state_.GrabReticle(E(7), r), nullptr);
  EXPECT_EQ(Holders(r), "E7:2 ");
  EXPECT_EQ(state_.GrabReticle(E(7), nullptr), nullptr);
}

TEST_F(FactoryStateReticleTest, TheIdleHolderOfTheLowestIdGivesUpTheCopy) {
  Reticle* r = AddReticle("R2", 2);
  state_.GrabReticle(E(5), r);
  EXPECT_EQ(state_.GrabReticle(E(2), r), nullptr);  // a copy was still free
  state_.ReleaseReticle(E(5), r);
  EXPECT_EQ(state_.GrabReticle(E(6), r), E(5));  // E2 is busy: E5 gives it up
  EXPECT_EQ(Holders(r), "E2:1 E6:1 ");
  state_.ReleaseReticle(E(2), r);
  state_.ReleaseReticle(E(6), r);
  EXPECT_EQ(state_.GrabReticle(E(7), r), E(2));  // both idle: the lower id
  EXPECT_EQ(Holders(r), "E6:0 E7:1 ");
}

TEST_F(FactoryStateReticleTest, AGrabWithEveryCopyInUseStopsWithTheTableUnchanged) {
  Reticle* r = AddReticle("R1", 1);
  state_.GrabReticle(E(3), r);
  testing::internal::CaptureStdout();
  EXPECT_THROW(state_.GrabReticle(E(7), r), ReticleError);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "E7 not able to grab reticle R1\n");
  EXPECT_EQ(Holders(r), "E3:1 ");
  // Not a RunStop: the entry routine's generic handler ends the run.
  static_assert(!std::is_base_of_v<RunStop, ReticleError>);
}

TEST_F(FactoryStateReticleTest, ReleasesStopAtZeroAndAStrangerIsRefused) {
  Reticle* r = AddReticle("R1", 2);
  state_.GrabReticle(E(3), r);
  testing::internal::CaptureStdout();
  state_.ReleaseReticle(E(3), r);
  state_.ReleaseReticle(E(3), r);  // a second release changes nothing
  state_.ReleaseReticle(E(3), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Holders(r), "E3:0 ");

  testing::internal::CaptureStdout();
  EXPECT_THROW(state_.ReleaseReticle(E(4), r), ReticleError);
  Reticle* never = AddReticle("R9", 1);
  EXPECT_THROW(state_.ReleaseReticle(E(4), never), ReticleError);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "R1 reticle not in equipment E4\nR9 reticle not in equipment E4\n");
  EXPECT_EQ(Holders(r), "E3:0 ");
  EXPECT_EQ(Holders(never), "none");
}

// The count of users is kept by the grabs and releases: after each step it
// is still the number of holders with a use, through second uses, idle
// holders, a moved copy and the refused calls.
TEST_F(FactoryStateReticleTest, TheCountOfUsersFollowsEveryGrabAndRelease) {
  Reticle* r = AddReticle("R1", 2);
  const struct {
    char op;  // g grab, r release, G a grab refused, R a release refused
    int equipment;
    const char* holders;
    unsigned users;
  } steps[] = {
      {'g', 3, "E3:1 ", 1},      {'g', 3, "E3:2 ", 1},      {'r', 3, "E3:1 ", 1},
      {'g', 5, "E3:1 E5:1 ", 2}, {'r', 3, "E3:0 E5:1 ", 1}, {'r', 3, "E3:0 E5:1 ", 1},
      {'g', 6, "E5:1 E6:1 ", 2},  // E3's idle copy moves to E6
      {'G', 7, "E5:1 E6:1 ", 2}, {'R', 4, "E5:1 E6:1 ", 2}, {'r', 5, "E5:0 E6:1 ", 1},
      {'r', 6, "E5:0 E6:0 ", 0}, {'g', 5, "E5:1 E6:0 ", 1},
  };
  testing::internal::CaptureStdout();
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(1, step.op) + "E" + std::to_string(step.equipment));
    switch (step.op) {
      case 'g': state_.GrabReticle(E(step.equipment), r); break;
      case 'r': state_.ReleaseReticle(E(step.equipment), r); break;
      case 'G': EXPECT_THROW(state_.GrabReticle(E(step.equipment), r), ReticleError); break;
      default: EXPECT_THROW(state_.ReleaseReticle(E(step.equipment), r), ReticleError); break;
    }
    EXPECT_EQ(Holders(r), step.holders);
    EXPECT_EQ(state_.CountReticleUsers(r), step.users);
  }
  testing::internal::GetCapturedStdout();
  // A reticle never grabbed has no holders and no users.
  Reticle* never = AddReticle("R9", 1);
  EXPECT_EQ(Holders(never), "none");
  EXPECT_EQ(state_.CountReticleUsers(never), 0u);
  EXPECT_EQ(state_.CountReticleUsers(nullptr), 0u);
}

TEST_F(FactoryStateReticleTest, EquipmentHoldsReticleAnswersTrueForUnknownIds) {
  Reticle* r = AddReticle("R1", 1);
  EXPECT_TRUE(state_.EquipmentHoldsReticle(E(1), 999));
  EXPECT_FALSE(state_.EquipmentHoldsReticle(E(1), r->GetId()));
  state_.GrabReticle(E(1), r);
  state_.ReleaseReticle(E(1), r);
  EXPECT_TRUE(state_.EquipmentHoldsReticle(E(1), r->GetId()));
  EXPECT_FALSE(state_.EquipmentHoldsReticle(E(2), r->GetId()));
}

// A lot of product P at step S1 with recipe RCP; the step's needs for P are
// set per case.
class SelectReticleTest : public FactoryStateReticleTest {
 protected:
  void SetUp() override {
    FactoryStateReticleTest::SetUp();
    product_ = new Product("P", nullptr, nullptr, 0);
    Model().AddProduct(product_);
    recipe_ = new Recipe("RCP");
    Model().AddRecipe(recipe_);
    lot_ = NewLot("L", 0, 0, product_->GetId(), recipe_->GetId());
  }
  void Needs(std::initializer_list<Reticle*> reticles) {
    ReticleNeeds* needs = Model().ReticleTableAt(recipe_, step_);
    for (Reticle* r : reticles) (*needs)[product_->GetId()].insert(r);
  }
  Product* product_ = nullptr;
  Recipe* recipe_ = nullptr;
  Lot* lot_ = nullptr;
};

TEST_F(SelectReticleTest, ChoosesTheFirstReticleHeldHereOrWithAFreeCopy) {
  EXPECT_EQ(state_.SelectReticle(lot_, E(1)), Model().GetDefaultReticle());  // needs none

  Reticle* none = AddReticle("R0", 0);  // no copies at all
  Reticle* one = AddReticle("R1", 1);
  Reticle* two = AddReticle("R2", 2);
  Needs({none, one, two});
  EXPECT_EQ(state_.SelectReticle(lot_, E(1)), one);  // R0 is never chosen

  state_.GrabReticle(E(2), one);
  EXPECT_EQ(state_.SelectReticle(lot_, E(1)), two);
  EXPECT_EQ(state_.SelectReticle(lot_, E(2)), one);  // E2 holds it already
  state_.GrabReticle(E(3), two);
  state_.GrabReticle(E(4), two);
  EXPECT_EQ(state_.SelectReticle(lot_, E(1)), nullptr);  // every copy in use
  // An idle copy counts as free.
  state_.ReleaseReticle(E(3), two);
  EXPECT_EQ(state_.SelectReticle(lot_, E(1)), two);
  EXPECT_EQ(state_.GrabReticle(E(1), two), E(3));
}

// --- due-date shift ------------------------------------------------------------

TEST_F(FactoryStateEquipmentTest, AFactoryWideDownShiftsEveryLotOncePerName) {
  Lot* a = NewLot("A", 100, 1000);
  Lot* b = NewLot("B", 200, 2000);
  access_.Place(a);
  access_.Place(b);
  const struct {
    const char* name;
    int64_t duration;
    int64_t a_release, a_due, b_release, b_due;
  } calls[] = {
      {"PM_LT_SCHEDULE_DOWN_ALL_WEEK1", 50, 150, 1050, 250, 2050},
      {"PM_LT_SCHEDULE_DOWN_ALL_WEEK1", 50, 150, 1050, 250, 2050},  // seen before
      {"LT_SCHEDULE_DOWN_ALL", 10, 160, 1060, 260, 2060},           // another name
      {"PM_WEEK2", 10, 160, 1060, 260, 2060},                        // not factory-wide
      {"pm_lt_schedule_down_all", 10, 160, 1060, 260, 2060},         // case matters
  };
  for (const auto& c : calls) {
    state_.UpdateDueDateByDown(c.name, c.duration);
    EXPECT_EQ(a->GetReleaseTime(), c.a_release) << c.name;
    EXPECT_EQ(a->GetDueDate(), c.a_due) << c.name;
    EXPECT_EQ(b->GetReleaseTime(), c.b_release) << c.name;
    EXPECT_EQ(b->GetDueDate(), c.b_due) << c.name;
  }
}

}  // namespace

}  // namespace factory_state_equipment_test
