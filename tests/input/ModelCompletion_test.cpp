// The last step of loading: per-shift operator assignments of every
// equipment and the operations per lot type.
#include "input/ModelCompletion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../support/OperatorRecords.h"
#include "ReaderTestSupport.h"
#include "model/Equipment.h"
#include "model/Operation.h"
#include "model/OperatorGroup.h"
#include "model/Shift.h"
#include "model/Step.h"

namespace model_completion_test {

namespace {

class ModelCompletionTest : public ReaderTest {
 protected:
  // The default objects are created before the shifts and groups of each test. No test gives E2
  // any operator needs, so it shows what completion does for equipment that no group serves.
  void SetUp() override {
    ReaderTest::SetUp();
    Model().CreateDefaultObjects();
    SetRunWindow("01/01/2024 00:00:00", "01/02/2024 00:00:00");
    for (const char* name : {"E1", "E2"}) AddEquipment(name);
  }
  // The equipment is both added to the store and appended to its list, two separate calls. The
  // store keeps the raw pointer, and nothing here deletes it.
  static Equipment* AddEquipment(const std::string& name) {
    auto* equipment = new Equipment(name);
    Model().AddEquipment(equipment);
    Model().AppendToList(equipment);
    return equipment;
  }
  static Shift* AddShift(const std::string& name, int64_t start, int64_t end) {
    return addShift(name, start, end);
  }
  static OperatorGroup* AddGroup(const std::string& name, Shift* shift) {
    OperatorGroup* group = addOperatorGroup(name);
    if (shift != nullptr) Join(group, shift);
    return group;
  }
  // The link is made on both sides, from group to shift and from shift to group. Setting only one
  // of them would leave the two records disagreeing about who works when.
  static void Join(OperatorGroup* group, Shift* shift) {
    group->AddShift(shift, 3, 1.0);
    shift->AddOperatorGroup(group);
  }
  // Fractions of load, unload and processing; one operator each.
  static void Needs(const char* equipment, OperatorGroup* group, double load, double unload,
                    double process) {
    // Fractions and operator counts alternate in the call: load, 1, unload, 1, process, 1. A
    // fraction of 0 means that the group does not serve that activity.
    Model().FindEquipment(equipment)->SetOperatorNeeds(group, load, 1, unload, 1, process, 1,
                                                       Equipment::kUnlimited);
  }
  // The group names of the three maps for the shift and equipment; "-" for none.
  static std::string Assigned(const Shift* shift, const char* equipment) {
    // The order is load, unload, process, so "LOADERS DEFAULT_NO_VALUE RUNNERS" means that only
    // unloading fell to the default group.
    std::string text;
    for (int activity : {OPERATOR_LOAD, OPERATOR_UNLOAD, OPERATOR_PROCESS}) {
      const OperatorGroup* group =
          Model().FindShiftOperator(activity, shift, Model().FindEquipment(equipment));
      text += (text.empty() ? "" : " ") + (group != nullptr ? group->GetName() : "-");
    }
    return text;
  }
  static RunResult Complete() {
    return Run([] { ModelCompletion::Complete(Model()); });
  }
  static constexpr const char* kDefault = "DEFAULT_NO_VALUE";
};

TEST_F(ModelCompletionTest, EachActivityGetsTheShiftsServingGroupOrTheDefaultGroup) {
  Shift* day = AddShift("DAY", 1000, 2000);
  Shift* night = AddShift("NIGHT", 2000, 3000);
  Shift* idle = AddShift("IDLE", 3000, 4000);  // no group: no entries
  // LOADERS works both shifts and RUNNERS only the day, so processing on E1 has a serving group by
  // day and falls to the default group by night.
  OperatorGroup* loaders = AddGroup("LOADERS", day);
  OperatorGroup* runners = AddGroup("RUNNERS", day);
  Join(loaders, night);
  Needs("E1", loaders, 0.5, 0, 0);
  Needs("E1", runners, 0, 0, 0.3);  // another activity on E1: no conflict
  ASSERT_EQ(Complete().code, -1);

  const std::string d = kDefault;
  EXPECT_EQ(Assigned(day, "E1"), "LOADERS " + d + " RUNNERS");
  EXPECT_EQ(Assigned(day, "E2"), d + " " + d + " " + d);
  EXPECT_EQ(Assigned(night, "E1"), "LOADERS " + d + " " + d);  // the same group again
  // A shift without groups gets no entry, not even the default group, so callers must be ready for
  // a null answer from FindShiftOperator.
  EXPECT_EQ(Assigned(idle, "E1"), "- - -");
  // The equipment models ask through the shifts in force.
  EXPECT_EQ(Model().GetOperatorGroupsForLoad({day}, Model().FindEquipment("E1")),
            (std::vector<OperatorGroup*>{loaders}));
}

TEST_F(ModelCompletionTest, TwoGroupsServingOneActivityOnOneEquipmentStopTheRun) {
  Shift* day = AddShift("DAY", 1000, 2000);
  OperatorGroup* first = AddGroup("FIRST", day);
  OperatorGroup* second = AddGroup("SECOND", day);
  // Both groups work DAY and both have an unload fraction above 0 on E1, so neither can be chosen.
  // The size of the fractions, 0.5 against 0.2, doesn't settle it.
  Needs("E1", first, 0, 0.5, 0);
  Needs("E1", second, 0, 0.2, 0);
  const RunResult run = Complete();
  EXPECT_EQ(run.code, EXIT_CODE_FAILURE);
  // The message names the shift and then the group that was met second, here SECOND, which joined
  // the shift after FIRST.
  EXPECT_EQ(run.output,
            "multiple operator are assigned to the same shift for the same groupDAY ; SECOND\n");
}

TEST_F(ModelCompletionTest, GroupStepMembersShareTheOperationsOfTheirLotTypes) {
  auto* group_step = new Step("G", nullptr);
  auto* member = new Step("S10", nullptr);
  auto* own = new Step("S20", nullptr);  // has its operation from the flow
  auto* plain = new Step("S30", nullptr);
  for (Step* step : {group_step, member, own, plain}) {
    Model().AddStep(step);
    Model().AppendToList(step);
  }
  // From here on the member takes its operations from G, so completion must make none under the
  // name S10.
  ASSERT_TRUE(member->SetGroupStep(group_step));
  Operation* flow = Model().FindOrAddOperation("FLOW");
  // The filled slot marks this step as already served by the flow, and completion then adds no
  // operations per lot type for it.
  own->SetOperationSlot(1, flow);
  // PROD is registered before ENG on purpose: the expected order, ENG first, then shows sorting by
  // name and not by registration.
  Model().RegisterLotName("PROD", LOT_TYPE_NAME);
  Model().RegisterLotName("ENG", LOT_TYPE_NAME);
  const int prod = Model().GetLotNumber("PROD", LOT_TYPE_NAME);
  const int eng = Model().GetLotNumber("ENG", LOT_TYPE_NAME);
  // The count is taken after FLOW was added, so the difference covers only what completion
  // creates.
  const size_t before = Model().ViewAllOperations().size();
  ASSERT_EQ(Complete().code, -1);

  const std::vector<Operation*>& operations = Model().ViewAllOperations();
  // Two steps times two lot types make four: G|ENG, G|PROD, S30|ENG and S30|PROD. S10 shares those
  // of G, and S20 has its own.
  ASSERT_EQ(operations.size(), before + 4);
  EXPECT_EQ(operations[before]->GetName(), "G|ENG");  // ascending by lot-type name
  EXPECT_EQ(operations[before + 1]->GetName(), "G|PROD");
  EXPECT_EQ(Model().FindOperationForLotType(eng, member), operations[before]);
  EXPECT_EQ(Model().FindOperationForLotType(prod, member), operations[before + 1]);
  EXPECT_EQ(Model().FindOperationForLotType(prod, group_step), operations[before + 1]);
  EXPECT_EQ(Model().FindOperationForLotType(prod, own), nullptr);
  EXPECT_EQ(Model().FindOperationForLotType(eng, plain)->GetName(), "S30|ENG");
}

}  // namespace

}  // namespace model_completion_test
