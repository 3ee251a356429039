// The setup_matrix table: setup change times of an equipment.
#include "input/SetupMatrixReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "model/Equipment.h"
#include "model/Setup.h"

namespace setup_matrix_reader_test {

namespace {

class SetupMatrixReaderTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Model().CreateDefaultObjects();
    auto* equipment = new Equipment("E1");
    Model().AddEquipment(equipment);
    Model().AppendToList(equipment);
  }
  RunResult ReadMatrix(const std::string& rows) {
    AddTable(TABLE_SETUP_MATRIX, "setup_matrix.csv",
             "EQPT_ID,SETUP_FROM,SETUP_TO,SETUP_TIME_IN_MINS\n" + rows);
    return Run([] { SetupMatrixReader::Read(Model()); });
  }
  static double Time(const std::string& from, const std::string& to) {
    return Model().FindEquipment("E1")->GetSetupTime(Model().FindSetup(from), Model().FindSetup(to),
                                                     Model().GetDefaultSetup());
  }
  static std::vector<std::string> SetupNames() {
    std::vector<std::string> names;
    for (const ::Setup* setup : Model().ViewAllSetups()) names.push_back(setup->GetName());
    return names;
  }
};

TEST_F(SetupMatrixReaderTest, RowsSetChangeTimesAndCreateSetups) {
  const RunResult result = ReadMatrix(
      "E1,A,B,10\n"
      "E1,A,B,12\n"   // replaces the earlier time of the pair
      "E1,C,C,0.5\n"  // one new setup, to itself; not cut to whole seconds
      "E1,*,D,2\n"    // the default setup like any other name
      "E1,,A,1\n"     // an empty name is a setup of that name
      "E9,X,Y,1\n");  // unknown equipment: nothing, no setup
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(Time("A", "B"), 720.0);
  EXPECT_EQ(Time("C", "C"), 30.0);
  EXPECT_EQ(Time("*", "D"), 120.0);
  EXPECT_EQ(Time("", "A"), 60.0);
  EXPECT_EQ(SetupNames(), (std::vector<std::string>{"A", "B", "C", "D", ""}));
  EXPECT_EQ(Model().FindSetup("X"), nullptr);
  EXPECT_EQ(Model().FindSetup("*"), Model().GetDefaultSetup());
}

TEST_F(SetupMatrixReaderTest, EveryColumnIsMandatory) {
  AddTable(TABLE_SETUP_MATRIX, "setup_matrix.csv", "EQPT_ID,SETUP_FROM,SETUP_TO\nE1,A,B\n");
  const RunResult result = Run([] { SetupMatrixReader::Read(Model()); });
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/setup_matrix.csv", "SETUP_TIME_IN_MINS"));
  EXPECT_EQ(Model().FindSetup("A"), nullptr);
}

}  // namespace

}  // namespace setup_matrix_reader_test
