// The lot_attribute and lot_attribute_sampling tables on a route of two
// steps, the first an alternative group of two members: shared attribute
// records, the option flag, the sampling rows kept and dropped, and the
// lookup of a rate-released lot under its entry's name.
#include <gtest/gtest.h>

#include <string>

#include "ProcessFlowTestSupport.h"
#include "input/LotAttributeReader.h"
#include "input/LotAttributeSamplingReader.h"
#include "model/LotAttribute.h"
#include "model/LotAttributeTable.h"
#include "model/RandomVariable.h"
#include "model/StepFinder.h"

namespace lot_attribute_readers_test {

namespace {

const char kAttributeHeader[] = "LOT_ID,ATTR_ID,ATTR_VALUE\n";
const char kSamplingHeader[] =
    "FAB,ROUTE,STEP,SUB_STEP,ATTR_ID,ATTR_VALUE,SAMPLING_RATE,SAMPLING_RATE_DIST,SAMPLING_SIZE\n";

class LotAttributeReadersTest : public ProcessFlowTest {
 protected:
  // The flow has to be read before any sampling table, because sampling rows name a route and a
  // step that must already exist. Step A has two alternatives and so becomes a group step with two
  // members; B is a plain step.
  void SetUp() override {
    ProcessFlowTest::SetUp();
    AddFlow("process_flow.csv", Header({"ROUTE", "STEP", "ALTERNATIVE_NO", "EQPT_GROUP_NAME"}) +
                                    "\nR1,A,1,G1\nR1,A,2,G2\nR1,B,,G1\n");
    ASSERT_EQ(ReadFlow().code, -1);
    route_ = RouteNamed("R1");
    step_b_ = FindStep(route_, "B", kNoSubStep);
    ASSERT_NE(step_b_, nullptr);
  }
  static LotAttributeTable& Table() { return Model().GetLotAttributes(); }
  static RunResult ReadAttributes() { return Run([] { LotAttributeReader::Read(Model()); }); }
  static RunResult ReadSampling() { return Run([] { LotAttributeSamplingReader::Read(Model()); }); }

  Route* route_ = nullptr;
  Step* step_b_ = nullptr;
};

TEST_F(LotAttributeReadersTest, LotsShareOneRecordPerAttributeValue) {
  // Seven rows leave three distinct records: 7/red shared by L1 and L2, 7/blue for L1 alone, and
  // 0/big for L3.
  AddTable(TABLE_LOT_ATTRIBUTE, "a.csv",
           std::string(kAttributeHeader) +
               "L1,7,red\n"
               "L2,7,red\n"
               "L1,7,blue\n"   // a second value of the same attribute
               "L1,7,red\n"    // repeated: nothing changes
               "L3,size,big\n" // not a number: attribute 0
               "L4,,red\n"     // empty id or value: dropped
               "L4,7,\n");
  const RunResult result = ReadAttributes();
  EXPECT_EQ(result.code, -1);
  // Repeated and incomplete rows are passed over without a message, so an empty output doesn't
  // mean that every row was stored.
  EXPECT_EQ(result.output, "");

  LotAttribute* red = Table().FindValue(7, "red");
  ASSERT_NE(red, nullptr);
  // The pointers are compared, not the contents: both lots must refer to the one record that
  // FindValue returns. Sampling is attached to that record, so it then holds for every lot that
  // shares it.
  EXPECT_EQ(Table().Find("L1", 7, "red"), red);
  EXPECT_EQ(Table().Find("L2", 7, "red"), red);
  EXPECT_NE(Table().Find("L1", 7, "blue"), nullptr);
  EXPECT_EQ(Table().Find("L2", 7, "blue"), nullptr);
  EXPECT_NE(Table().Find("L3", 0, "big"), nullptr);
  EXPECT_FALSE(Table().HasLot("L4"));
  EXPECT_EQ(Table().FindById(red->GetId()), red);
  EXPECT_TRUE(Model().GetOption(OPTION_LOT_ATTRIBUTE));
}

TEST_F(LotAttributeReadersTest, OptionIsOnExactlyWhenSomeFileStoredARow) {
  struct Case {
    const char* first;
    const char* second;
    bool on;
  };
  // In the first case the second file stores nothing and must not clear the flag that the first
  // file set. In the second case the rows have empty cells and the other file is only a header, so
  // the flag must end up off.
  const Case cases[] = {
      {"L1,7,red\n", ",,\n", true},  // the second file stores nothing
      {",,\nL1,,x\n", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    // Starting with the option on makes the second case meaningful: it can end up off only if the
    // reader itself clears it.
    Model().SetOption(OPTION_LOT_ATTRIBUTE, true);  // cleared before the table
    AddTable(TABLE_LOT_ATTRIBUTE, "a1.csv", std::string(kAttributeHeader) + c.first);
    AddTable(TABLE_LOT_ATTRIBUTE, "a2.csv", std::string(kAttributeHeader) + c.second);
    ASSERT_EQ(ReadAttributes().code, -1);
    EXPECT_EQ(Model().GetOption(OPTION_LOT_ATTRIBUTE), c.on);
  }
}

TEST_F(LotAttributeReadersTest, SamplingRowsGiveRateAndSizeOrAreDropped) {
  AddTable(TABLE_LOT_ATTRIBUTE, "a.csv",
           std::string(kAttributeHeader) + "L1,1,a\nL1,2,b\nL1,3,c\nL1,4,d\nL2,5,e\n");
  // The attributes come first because sampling is attached to records that already exist. A
  // sampling row doesn't create one, which is why the row for value z is dropped.
  ASSERT_EQ(ReadAttributes().code, -1);
  // The size cell counts only with a rate below 1. Row 1/a has rate 0.2 and size 5 and keeps 5;
  // row 2/b has rate 1, so its 5 gives way to 50. Row 4/d has rate 0.2 but no size and also gets
  // 50, while an explicit 0, as in 5/e, drops the row instead of falling back to 50.
  AddTable(TABLE_LOT_ATTRIBUTE_SAMPLING, "s.csv",
           std::string(kSamplingHeader) +
               "FAB,R1,B,,1,a,0.2,0,5\n"    // rate below 1: its size
               "FAB,R1,B,,2,b,1,0,5\n"      // rate 1: every wafer, 50
               "FAB,R1,B,,3,c,,0,5\n"       // empty rate is 1: 50
               "FAB,R1,B,,4,d,0.2,0,\n"     // empty size: 50
               "FAB,R1,B,,5,e,0.2,0,0\n"    // size below 1: dropped
               "FAB,R1,B,,1,z,0.2,0,5\n"    // value never named: dropped
               "FAB,R1,B,,1,,0.2,0,5\n"     // empty value: dropped
               ",R1,B,,1,a,0.2,0,5\n"       // fab DEFAULT_NO_VALUE: dropped
               "FAB,R9,B,,1,a,0.2,0,5\n"    // unknown route
               "FAB,R1,NOPE,,1,a,0.2,0,5\n" // unknown step
  );
  const RunResult result = ReadSampling();
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  struct Expected {
    int attribute;
    const char* value;
    int size;        // 0: no sampling stored
    double rate;
  };
  const Expected expected[] = {
      {1, "a", 5, 0.2}, {2, "b", 50, 1}, {3, "c", 50, 1}, {4, "d", 50, 0.2}, {5, "e", 0, 0},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.value);
    const LotAttribute* record = Table().FindValue(e.attribute, e.value);
    // The record must exist even for 5/e, since it comes from the attribute table. Only its
    // sampling for step B is absent, which shows as size 0 and HasSampling false.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetSamplingSize(step_b_), e.size);
    EXPECT_EQ(record->HasSampling(step_b_), e.size != 0);
    if (e.size != 0) {
      ASSERT_NE(record->GetSamplingVariable(step_b_), nullptr);
      // Distribution code 0 makes the rate a constant, so GetValue can be compared with the rate
      // in the table.
      EXPECT_DOUBLE_EQ(record->GetSamplingVariable(step_b_)->GetValue(), e.rate);
    }
  }
}

TEST_F(LotAttributeReadersTest, AGroupStepPassesItsSamplingToEveryMember) {
  // The sampling row names only A, which resolves to the group step, so whatever the members hold
  // must have been passed down from it.
  Step* head = FindStep(route_, "A", kNoSubStep);
  ASSERT_NE(head, nullptr);
  ASSERT_EQ(head->ViewSubSteps().size(), 2u);
  AddTable(TABLE_LOT_ATTRIBUTE, "a.csv", std::string(kAttributeHeader) + "L1,1,a\n");
  ASSERT_EQ(ReadAttributes().code, -1);
  AddTable(TABLE_LOT_ATTRIBUTE_SAMPLING, "s.csv",
           std::string(kSamplingHeader) + "FAB,R1,A,,1,a,0.5,0,7\n");
  ASSERT_EQ(ReadSampling().code, -1);
  const LotAttribute* record = Table().FindValue(1, "a");
  RandomVariable* rate = record->GetSamplingVariable(head);
  ASSERT_NE(rate, nullptr);
  for (const Step* member : head->ViewSubSteps()) {
    // Equal pointers mean that head and members share one variable and not copies of it. Whoever
    // replaces or frees it for one step has to reckon with the others.
    EXPECT_EQ(record->GetSamplingVariable(member), rate);
    EXPECT_EQ(record->GetSamplingSize(member), 7);
  }
}

// A lot released from a rate entry is named "<LOT_ID>;<n>": its rate and its
// size both come from the entry's lot id.
TEST_F(LotAttributeReadersTest, RateReleasedLotsAnswerUnderTheirEntrysName) {
  AddTable(TABLE_LOT_ATTRIBUTE, "a.csv", std::string(kAttributeHeader) + "W,1,a\n");
  ASSERT_EQ(ReadAttributes().code, -1);
  AddTable(TABLE_LOT_ATTRIBUTE_SAMPLING, "s.csv",
           std::string(kSamplingHeader) + "FAB,R1,B,,1,a,0.3,0,4\n");
  ASSERT_EQ(ReadSampling().code, -1);
  // The lookup uses the name up to the first semicolon: "W;12" and "W;3;x" both become W, and a
  // name without a semicolon is used whole.
  for (const char* name : {"W", "W;12", "W;3;x"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Table().GetSamplingSize(name, step_b_), 4);
    EXPECT_NE(Table().GetSamplingVariable(name, step_b_), nullptr);
  }
  // W2 is not taken for W, so the part before the semicolon must match in full. ";1" leaves an
  // empty lot id, which has no attributes. Unknown lots answer with size 0 and a null variable.
  EXPECT_EQ(Table().GetSamplingSize("W2;1", step_b_), 0);
  EXPECT_EQ(Table().GetSamplingVariable(";1", step_b_), nullptr);
}

TEST_F(LotAttributeReadersTest, MissingColumnsStopTheRun) {
  // A header without data rows is enough, as the columns are checked even when there is nothing to
  // read.
  AddTable(TABLE_LOT_ATTRIBUTE, "a.csv", "LOT_ID,ATTR_ID\n");
  RunResult result = ReadAttributes();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/a.csv", "ATTR_VALUE"));

  // The store is not reset here: the sampling table is a separate one, so the stop on the first
  // table doesn't affect its own column check.
  AddTable(TABLE_LOT_ATTRIBUTE_SAMPLING, "s.csv",
           "FAB,ROUTE,STEP,SUB_STEP,ATTR_ID,ATTR_VALUE,SAMPLING_RATE,SAMPLING_RATE_DIST\n");
  result = ReadSampling();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/s.csv", "SAMPLING_SIZE"));
}

}  // namespace

}  // namespace lot_attribute_readers_test
