/*
 * Tests which equipment, or which single chambers of it, belong to which equipment groups, along
 * with the idle start and efficiency held per equipment and the group averages built on them.
 * Membership is kept per pair of equipment and chamber, with a null chamber standing for the whole
 * equipment; an equipment is listed in a group while at least one such member remains. The fixture
 * fills the ModelData singleton first and then sizes the state, and tests change memberships
 * through the state and compare lists as name strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "factory/FactoryState.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Step.h"

namespace factory_state_membership_test {

namespace {

// Eight equipment E0..E7 (E0 with chambers CH2 and CH3) and three groups
// G0..G2.
class FactoryStateMembershipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    for (int i = 0; i < 8; ++i) {
      equipment_.push_back(new Equipment("E" + std::to_string(i)));
      Model().AddEquipment(equipment_.back());
    }
    for (int i = 0; i < 3; ++i) {
      groups_.push_back(new EquipmentGroup(nullptr, nullptr, "G" + std::to_string(i)));
      Model().AddEquipmentGroup(groups_.back());
    }
    ch2_ = new Chamber("CH2", equipment_[0], 2);
    ch3_ = new Chamber("CH3", equipment_[0], 3);
    Model().AddChamber(ch2_);
    Model().AddChamber(ch3_);
    state_.SetModelData(&Model());
    // Sized for the eight equipment and three groups just added; an equipment the model gains
    // later falls outside these tables, which the stray equipment test uses.
    state_.Init(8, 3, 1);
  }
  void TearDown() override { ModelData::ResetForTests(); }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  static std::string Names(const std::vector<Equipment*>& list) {
    std::string names;
    for (const Equipment* one : list) names += one->GetName() + " ";
    return names;
  }
  static std::string Names(const std::vector<EquipmentGroup*>& list) {
    std::string names;
    for (const EquipmentGroup* one : list) names += one->GetName() + " ";
    return names;
  }

  FactoryState state_;
  std::vector<Equipment*> equipment_;
  std::vector<EquipmentGroup*> groups_;
  Chamber* ch2_ = nullptr;
  Chamber* ch3_ = nullptr;
};

TEST_F(FactoryStateMembershipTest, AnEquipmentStaysInAGroupUntilItsLastChamberLeaves) {
  Equipment* e = equipment_[0];
  EquipmentGroup* g = groups_[1];
  EXPECT_TRUE(state_.AddEquipmentToGroup(ch2_, e, g));
  // Adding the same chamber twice is refused, so one removal is enough to take it out.
  EXPECT_FALSE(state_.AddEquipmentToGroup(ch2_, e, g));
  EXPECT_TRUE(state_.AddEquipmentToGroup(ch3_, e, g));
  EXPECT_EQ(Names(state_.GetGroupEquipment(g)), "E0 ");
  // Counts equipment, not chambers: E0 is in with two chambers and counts as 1.
  EXPECT_EQ(state_.CountGroupEquipment(g), 1);
  EXPECT_TRUE(state_.IsChamberInGroup(ch3_, e, g));
  // A null chamber asks for the whole equipment, which was not added, so two member chambers do
  // not make this true.
  EXPECT_FALSE(state_.IsChamberInGroup(nullptr, e, g));

  EXPECT_TRUE(state_.RemoveEquipmentFromGroup(ch2_, e, g));
  EXPECT_FALSE(state_.IsChamberInGroup(ch2_, e, g));
  EXPECT_EQ(Names(state_.GetGroupEquipment(g)), "E0 ");
  EXPECT_EQ(Names(state_.GetEquipmentGroups(e)), "G1 ");

  EXPECT_TRUE(state_.RemoveEquipmentFromGroup(ch3_, e, g));
  EXPECT_EQ(state_.CountGroupEquipment(g), 0);
  EXPECT_TRUE(state_.GetEquipmentGroups(e).empty());

  // Nothing left to remove: false, and nothing changes.
  EXPECT_FALSE(state_.RemoveEquipmentFromGroup(ch3_, e, g));
  EXPECT_TRUE(state_.AddEquipmentToGroup(nullptr, e, g));
  EXPECT_FALSE(state_.RemoveEquipmentFromGroup(ch2_, e, g));
  EXPECT_EQ(Names(state_.GetGroupEquipment(g)), "E0 ");
}

TEST_F(FactoryStateMembershipTest, TheWholeEquipmentAndOneChamberAreSeparateMembers) {
  Equipment* e = equipment_[0];
  EXPECT_TRUE(state_.AddEquipmentToGroup(nullptr, e, groups_[0]));
  EXPECT_TRUE(state_.AddEquipmentToGroup(ch2_, e, groups_[0]));
  EXPECT_TRUE(state_.AddEquipmentToGroup(ch2_, e, groups_[2]));
  // Taking out the whole equipment leaves the CH2 membership of G0, so G0 is still listed until
  // that goes too.
  EXPECT_TRUE(state_.RemoveEquipmentFromGroup(nullptr, e, groups_[0]));
  EXPECT_EQ(Names(state_.GetEquipmentGroups(e)), "G0 G2 ");
  EXPECT_TRUE(state_.RemoveEquipmentFromGroup(ch2_, e, groups_[0]));
  EXPECT_EQ(Names(state_.GetEquipmentGroups(e)), "G2 ");
}

TEST_F(FactoryStateMembershipTest, ListsComeInTheirFixedOrders) {
  equipment_[7]->SetSchedulePolicy(true);
  // Joined as E5, E7, E2 but listed as E7 E2 E5: schedule-policy equipment first, the rest in
  // ascending order and not by time of joining.
  for (int i : {5, 7, 2}) EXPECT_TRUE(state_.AddEquipmentToGroup(nullptr, equipment_[i], groups_[0]));
  EXPECT_EQ(Names(state_.GetGroupEquipment(groups_[0])), "E7 E2 E5 ");

  // Appending keeps what the caller's list holds.
  std::vector<Equipment*> list = {equipment_[1]};
  state_.AppendGroupEquipment(groups_[0], list);
  EXPECT_EQ(Names(list), "E1 E7 E2 E5 ");

  for (int i : {2, 0, 1}) EXPECT_TRUE(state_.AddEquipmentToGroup(nullptr, equipment_[3], groups_[i]));
  EXPECT_EQ(Names(state_.GetEquipmentGroups(equipment_[3])), "G0 G1 G2 ");
}

TEST_F(FactoryStateMembershipTest, NullAndUnknownRecordsChangeNothing) {
  auto* stray = new Equipment("STRAY");  // id 8: outside the sized tables
  Model().AddEquipment(stray);
  EXPECT_FALSE(state_.AddEquipmentToGroup(nullptr, nullptr, groups_[0]));
  EXPECT_FALSE(state_.AddEquipmentToGroup(nullptr, equipment_[0], nullptr));
  EXPECT_FALSE(state_.AddEquipmentToGroup(nullptr, stray, groups_[0]));
  EXPECT_FALSE(state_.RemoveEquipmentFromGroup(nullptr, stray, groups_[0]));
  EXPECT_EQ(state_.CountGroupEquipment(nullptr), 0);
  EXPECT_EQ(state_.CountGroupEquipment(groups_[0]), 0);
  EXPECT_TRUE(state_.GetEquipmentGroups(stray).empty());
  EXPECT_TRUE(state_.GetGroupEquipment(nullptr).empty());
}

TEST_F(FactoryStateMembershipTest, IdleStartOnlyRisesAndEfficiencyIsKeptPerEquipment) {
  Equipment* e = equipment_[1];
  // The starting value is read rather than assumed; a raise to start + 50 after start + 100 is
  // ignored, as only a later time counts.
  const int64_t start = state_.GetEquipmentIdleStart(e);
  state_.RaiseEquipmentIdleStart(e, start + 100);
  state_.RaiseEquipmentIdleStart(e, start + 50);
  EXPECT_EQ(state_.GetEquipmentIdleStart(e), start + 100);

  state_.SetEquipmentEfficiency(e, 0.5);
  EXPECT_DOUBLE_EQ(state_.GetEquipmentEfficiency(e), 0.5);
  EXPECT_DOUBLE_EQ(state_.GetEquipmentEfficiency(equipment_[2]), 1.0);
}

TEST_F(FactoryStateMembershipTest, EfficienciesReadBackAfterRepeatedAndRestoringSets) {
  // Lookups skip the table while no efficiency differs from 1.0, so a set
  // that repeats a value or restores 1.0 must not lose track of the others.
  Equipment* e = equipment_[1];
  Equipment* f = equipment_[2];
  // The rows run in order on the same state, each building on the one before. Restoring e to 1.0
  // twice while f is 2.0 is the telling case: were the repeat counted as a second restore, f would
  // wrongly read 1.0. The last row shows that 0.0 is kept as a real value and not taken as unset.
  const struct {
    Equipment* set;
    double value;
    double e_reads, f_reads;
  } steps[] = {
      {e, 0.5, 0.5, 1.0}, {e, 0.5, 0.5, 1.0}, {f, 2.0, 0.5, 2.0}, {e, 1.0, 1.0, 2.0},
      {e, 1.0, 1.0, 2.0}, {f, 3.0, 1.0, 3.0}, {f, 1.0, 1.0, 1.0}, {e, 0.0, 0.0, 1.0},
  };
  int step = 0;
  for (const auto& s : steps) {
    state_.SetEquipmentEfficiency(s.set, s.value);
    EXPECT_DOUBLE_EQ(state_.GetEquipmentEfficiency(e), s.e_reads) << "step " << step;
    EXPECT_DOUBLE_EQ(state_.GetEquipmentEfficiency(f), s.f_reads) << "step " << step;
    ++step;
  }
}

TEST_F(FactoryStateMembershipTest, GroupAveragesUseTheCurrentMembersAndEfficiencies) {
  auto* route = new Route("R1", nullptr);
  Model().AddRoute(route);
  auto* recipe = new Recipe("RC1");
  Model().AddRecipe(recipe);
  auto* step = new Step("S1", route);
  step->SetEquipmentGroup(groups_[0]);
  step->SetRecipe(recipe);
  Model().AddStep(step);
  route->AddStep(step);
  const Lot lot(0, route->GetId(), step->GetId(), recipe->GetId(), 25, 0, 0, "L1", "P");

  // A group without members averages to 0, so the empty case must not reach a division by the
  // member count.
  EXPECT_EQ(state_.GetGroupAverageProcessTime(step->GetId(), &lot), 0);  // no members yet
  EXPECT_EQ(state_.GetGroupAverageIntervalTime(step->GetId(), &lot), 0);

  // Without a time entry an equipment takes 1800 s; E2 runs twice as fast.
  for (int i : {1, 2}) {
    equipment_[i]->SetEquipmentType(2);
    state_.AddEquipmentToGroup(nullptr, equipment_[i], groups_[0]);
  }
  // Efficiency divides the time: 1800 / 2.0 = 900 s for E2, and with E1's 1800 s the mean is 2700
  // / 2 = 1350 s. Membership and efficiency are both set after the first query, so a remembered
  // result would show here.
  state_.SetEquipmentEfficiency(equipment_[2], 2.0);
  EXPECT_EQ(state_.GetGroupAverageProcessTime(step->GetId(), &lot), (1800 + 900) / 2);
  EXPECT_EQ(state_.GetGroupAverageIntervalTime(step->GetId(), &lot), (1800 + 900) / 2);
}

}  // namespace

}  // namespace factory_state_membership_test
