// The equipment_counter table: units, limits in seconds for "H", the first
// row of a key, chamber counters and the operator needs of the maintenance.
#include "input/EquipmentCounterReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "model/Chamber.h"
#include "model/Distribution.h"
#include "model/Equipment.h"
#include "model/EquipmentCounter.h"
#include "model/OperatorGroup.h"
#include "model/RandomVariable.h"
#include "model/Recipe.h"

namespace equipment_counter_reader_test {

namespace {

// E1 with chamber C1 at position 1, and recipe rA beside the default "*".
class EquipmentCounterReaderTest : public ReaderTest {
 protected:
  // Sets up the objects the rows refer to, since the reader looks them up and drops a row that
  // names an unknown one. The chamber is registered twice, in its slot on the equipment and in the
  // model's own list.
  void SetUp() override {
    ReaderTest::SetUp();
    Model().CreateDefaultObjects();
    equipment_ = new Equipment("E1");
    Model().AddEquipment(equipment_);
    Model().AppendToList(equipment_);
    chamber_ = new Chamber("C1", equipment_, 1);
    equipment_->SetChamber(chamber_);
    Model().AddChamber(chamber_);
    Model().FindOrAddRecipe("rA");
  }

  // The table must have been added before this call, and the tests look at the model afterwards.
  static RunResult ReadCounters() {
    return Run([] { EquipmentCounterReader::Read(Model()); });
  }

  static std::vector<std::string> Names(const std::vector<EquipmentCounter*>& counters) {
    std::vector<std::string> names;
    for (const EquipmentCounter* counter : counters) {
      names.push_back(counter->GetName() + "/" + counter->GetRecipe()->GetName());
    }
    return names;
  }

  Equipment* equipment_ = nullptr;
  Chamber* chamber_ = nullptr;
};

TEST_F(EquipmentCounterReaderTest, RowsBecomeCountersOfTheirEquipmentOrChamber) {
  AddFixtureTable(TABLE_EQUIPMENT_COUNTER, "equipment_counter/equipment_counter.csv");
  const RunResult result = ReadCounters();
  ASSERT_EQ(result.code, -1) << result.output;
  // Dropped rows are not reported, so the lists below are the only sign of them.
  EXPECT_EQ(result.output, "");

  // Dropped: a unit that is not exactly one of L, B, W, H; a rate of 0; a
  // repeated key; an unknown chamber, equipment, recipe or operator group.
  EXPECT_EQ(Names(Model().GetAllEquipmentCounters()),
            (std::vector<std::string>{"HOURS/*", "LOTS/rA", "HOURS/*", "HOURS/rA", "OPS/rA",
                                      "OPS_NO_QTY/rA", "OPS_LOW_FRACTION/rA", "NO_DURATION/rA"}));
  // A chamber's counter goes to the chamber and not to its equipment as well: of the eight
  // counters in the model, one is on C1 and the other seven are on E1.
  EXPECT_EQ(Names(chamber_->GetCounters()), std::vector<std::string>{"HOURS/*"});
  // The key joins equipment, chamber, counter and recipe with semicolons. For a counter of the
  // equipment itself the chamber part stays empty, as in "E1;;LOTS;rA".
  EXPECT_EQ(chamber_->GetCounters()[0], Model().FindEquipmentCounter("E1;C1;HOURS;*"));
  EXPECT_EQ(chamber_->GetCounters()[0]->GetChamber(), chamber_);
  EXPECT_EQ(Names(equipment_->GetCounters()),
            (std::vector<std::string>{"HOURS/*", "LOTS/rA", "HOURS/rA", "OPS/rA", "OPS_NO_QTY/rA",
                                      "OPS_LOW_FRACTION/rA", "NO_DURATION/rA"}));
}

TEST_F(EquipmentCounterReaderTest, HourLimitsAreKeptInSeconds) {
  AddFixtureTable(TABLE_EQUIPMENT_COUNTER, "equipment_counter/equipment_counter.csv");
  ReadCounters();
  struct Case {
    const char* key;
    int unit;
    double rate, low, high, initial;
  };
  // Unit 3 is the one whose limits are held in seconds, here 600 and 720, while its initial value
  // stays 5. The unit comes from the row and not from the counter's name: the other two counters
  // called HOURS have units 2 and 1 and the plain limits 1 and 2.
  const Case cases[] = {
      // The first row of the key stays; the initial value is never scaled.
      {"E1;;HOURS;*", 3, 1, 600, 720, 5},
      {"E1;;LOTS;rA", 0, 2, 10, 12, 5},
      {"E1;C1;HOURS;*", 2, 1, 1, 2, 0},
      {"E1;;HOURS;rA", 1, 1, 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const EquipmentCounter* counter = Model().FindEquipmentCounter(c.key);
    ASSERT_NE(counter, nullptr);
    // This holds for the counter of C1 too: a chamber counter still knows the equipment of its
    // chamber.
    EXPECT_EQ(counter->GetEquipment(), equipment_);
    EXPECT_EQ(counter->GetIncrementUnit(), c.unit);
    EXPECT_DOUBLE_EQ(counter->GetIncrementRate(), c.rate);
    EXPECT_DOUBLE_EQ(counter->GetLowSpec(), c.low);
    EXPECT_DOUBLE_EQ(counter->GetHighSpec(), c.high);
    EXPECT_DOUBLE_EQ(counter->GetInitialValue(), c.initial);
  }
  const EquipmentCounter* hours = Model().FindEquipmentCounter("E1;;HOURS;*");
  ASSERT_NE(hours->GetDuration(), nullptr);
  // The duration is held in seconds, so 1800 stands for 30 minutes.
  EXPECT_DOUBLE_EQ(hours->GetDuration()->GetValue(), 1800);
  // The repeated key neither replaced the counter nor added another one under that key.
  EXPECT_EQ(Model().FindEquipmentCounter("E1;;HOURS;*"), Model().GetAllEquipmentCounters()[0]);
  // -1 minute with an empty distribution cell: no duration at all.
  EXPECT_EQ(Model().FindEquipmentCounter("E1;;NO_DURATION;rA")->GetDuration(), nullptr);
}

TEST_F(EquipmentCounterReaderTest, OperatorGroupNeedsAQuantityAndAFraction) {
  AddFixtureTable(TABLE_EQUIPMENT_COUNTER, "equipment_counter/equipment_counter.csv");
  ReadCounters();
  struct Case {
    const char* key;
    const OperatorGroup* group;
    double fraction;
    int quantity;
  };
  // The group is set only where both quantity and fraction are good enough. With quantity 0, or
  // with a fraction of 0.000001, the group is null, yet the fraction and quantity themselves are
  // still stored. LOTS shows the values of a counter without operator needs.
  const Case cases[] = {
      // The default operator group is the only one known this early.
      {"E1;;OPS;rA", Model().GetDefaultOperatorGroup(), 0.5, 2},
      {"E1;;OPS_NO_QTY;rA", nullptr, 0.5, 0},
      {"E1;;OPS_LOW_FRACTION;rA", nullptr, 0.000001, 3},
      {"E1;;LOTS;rA", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const EquipmentCounter* counter = Model().FindEquipmentCounter(c.key);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->GetOperatorGroup(), c.group);
    EXPECT_DOUBLE_EQ(counter->GetOperatorFraction(), c.fraction);
    EXPECT_EQ(counter->GetOperatorQuantity(), c.quantity);
  }
  // Distribution "2" with the duration as its mean.
  const RandomVariable* duration = Model().FindEquipmentCounter("E1;;OPS;rA")->GetDuration();
  // Stops the test here if there is no duration, because the next line dereferences it.
  ASSERT_NE(duration, nullptr);
  EXPECT_EQ(duration->GetDistribution()->GetType(), DIST_EXPONENTIAL);
}

TEST_F(EquipmentCounterReaderTest, NamedDurationIsSharedAndNotRescaled) {
  // The named distribution must be in the model before the read, as the row refers to it by name.
  // The test keeps its own shared pointer, so the object outlives the read and can be compared by
  // address.
  auto named = std::make_shared<ConstantVariable>(7.0);
  Model().AddNamedDistribution("PM", named);
  AddTable(TABLE_EQUIPMENT_COUNTER, "c.csv",
           "EQPT_ID,CHAMBER,COUNTER,RECIPE,INCREMENT_RATE,UNIT_OF_INCREMENT,LOW_SPEC,HIGH_SPEC,"
           "COUNTER_INITIAL_VALUE,DURATION_IN_MINS,DURATION_DIST,OP_GROUP,OP_DOWN_FRACTION,"
           "OP_DOWN_QTY\n"
           "E1,,PM,*,1,W,1,2,0,7,PM,,,\n");
  ReadCounters();
  const EquipmentCounter* counter = Model().FindEquipmentCounter("E1;;PM;*");
  ASSERT_NE(counter, nullptr);
  // The counter points to the very object registered as "PM", not to a copy.
  EXPECT_EQ(counter->GetDuration()->GetDistribution(), named.get());
  // A duration given in minutes would become 7 * 60 = 420 seconds. The shared object must stay at
  // 7 and unscaled, since other users of the name would see the change as well.
  EXPECT_DOUBLE_EQ(named->GetValue(), 7.0);
  EXPECT_FALSE(named->GetScaled());
}

TEST_F(EquipmentCounterReaderTest, MissingColumnStopsTheRun) {
  // Only the last column, OP_DOWN_QTY, is left out. The run stops at the header, so the row makes
  // no counter.
  AddTable(TABLE_EQUIPMENT_COUNTER, "c.csv",
           "EQPT_ID,CHAMBER,COUNTER,RECIPE,INCREMENT_RATE,UNIT_OF_INCREMENT,LOW_SPEC,HIGH_SPEC,"
           "COUNTER_INITIAL_VALUE,DURATION_IN_MINS,DURATION_DIST,OP_GROUP,OP_DOWN_FRACTION\n"
           "E1,,X,*,1,W,1,2,0,1,,,\n");
  const RunResult result = ReadCounters();
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/c.csv", "OP_DOWN_QTY"));
  EXPECT_EQ(result.code, 2);
  EXPECT_TRUE(Model().GetAllEquipmentCounters().empty());
}

}  // namespace

}  // namespace equipment_counter_reader_test
