// The two distribution tables, which fill one map of named distributions.
#include <gtest/gtest.h>

#include <string>

#include "input/BinBasedDistributionReader.h"
#include "input/CommonDistributionReader.h"
#include "ReaderTestSupport.h"
#include "kernel/RunStop.h"
#include "model/Distribution.h"

namespace distribution_readers_test {

namespace {

// Runs the bin-based and the common distribution reader over small CSV tables and checks the named
// distributions they leave in the shared model. A test registers its tables first and then calls
// the readers, bin-based before common, which settles who wins when both tables define a name.
// Results come back through a lookup by name that also checks the kind. The tests cover merged
// bins, duplicate names, type codes, absent columns and refused numbers.
class DistributionReadersTest : public ReaderTest {
 protected:
  void ReadFixtures() {
    AddFixtureTable(TABLE_BIN_BASED_DISTRIBUTION, "distributions/bin_based_distribution.csv");
    AddFixtureTable(TABLE_BIN_BASED_DISTRIBUTION, "distributions/bin_based_distribution_2.csv");
    AddFixtureTable(TABLE_COMMON_DISTRIBUTION, "distributions/common_distribution.csv");
    // The bin-based table is read first, so the name BOTH is already taken when the common table
    // offers it. FirstDefinitionOfANameWins depends on this order.
    BinBasedDistributionReader::Read(Model());
    CommonDistributionReader::Read(Model());
  }
  template <class Kind>
  static Kind* Named(const std::string& name) {
    // The cast gives null for an absent name and equally for a distribution of another kind, so a
    // non-null result proves both presence and type.
    return dynamic_cast<Kind*>(Model().FindNamedDistribution(name));
  }
};

TEST_F(DistributionReadersTest, BinsOfOneNameOverFilesFormOneDistribution) {
  ReadFixtures();
  CustomVariable* bins = Named<CustomVariable>("BINS");
  ASSERT_NE(bins, nullptr);
  ASSERT_EQ(bins->GetBinCount(), 2);
  // Kept in the order of their lower bound, and cumulated after the file.
  EXPECT_EQ(bins->GetBin(0)->low, 0);
  // The running sum grows by 0.5 per bin and ends at 1.0; both values are exact in binary, so
  // plain equality works.
  EXPECT_EQ(bins->GetBin(0)->cumulative, 0.5);
  EXPECT_EQ(bins->GetBin(1)->low, 10);
  EXPECT_EQ(bins->GetBin(1)->cumulative, 1.0);
  // A bin from 0 to 0 is no bin, whatever its probability.
  EXPECT_EQ(Model().FindNamedDistribution("ZERO_BIN"), nullptr);
}

TEST_F(DistributionReadersTest, FirstDefinitionOfANameWins) {
  ReadFixtures();
  UniformVariable* a = Named<UniformVariable>("NAME_A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetA(), 2);
  EXPECT_EQ(a->GetB(), 8);
  // Defined in both tables: the bin-based one.
  EXPECT_NE(Named<CustomVariable>("BOTH"), nullptr);
}

TEST_F(DistributionReadersTest, EveryTypeCode) {
  ReadFixtures();
  ASSERT_NE(Named<ExponentialVariable>("EXPO"), nullptr);
  EXPECT_EQ(Named<ExponentialVariable>("EXPO")->GetMean(), 4);
  ASSERT_NE(Named<WeibullVariable>("WEIB"), nullptr);
  EXPECT_EQ(Named<WeibullVariable>("WEIB")->GetShape(), 1.5);
  EXPECT_EQ(Named<WeibullVariable>("WEIB")->GetScale(), 2);
  ASSERT_NE(Named<TriangularVariable>("TRI"), nullptr);
  EXPECT_EQ(Named<TriangularVariable>("TRI")->GetMax(), 9);
  EXPECT_EQ(Named<TriangularVariable>("TRI")->GetMode(), 3);
  // Codes 5 and 7 define nothing; a word reads as 0 (constant of PARAM_1)
  // and 1.5 as 1 (uniform).
  EXPECT_EQ(Model().FindNamedDistribution("NORMAL"), nullptr);
  EXPECT_EQ(Model().FindNamedDistribution("SEVEN"), nullptr);
  ASSERT_NE(Named<ConstantVariable>("WORD"), nullptr);
  EXPECT_EQ(Named<ConstantVariable>("WORD")->GetValue(), 6);
  ASSERT_NE(Named<UniformVariable>("HALF"), nullptr);
  EXPECT_EQ(Named<UniformVariable>("HALF")->GetB(), 4);
}

TEST_F(DistributionReadersTest, EmptyLineIsAConstantZeroUnderTheEmptyName) {
  // The blank second line still counts as a row of empty cells: its type reads as 0, a constant,
  // and without a PARAM_1 column the value is 0.
  AddTable(TABLE_COMMON_DISTRIBUTION, "common.csv", "DIST_NAME,DIST_TYPE\n\n");
  CommonDistributionReader::Read(Model());
  ConstantVariable* empty = Named<ConstantVariable>("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetValue(), 0);
}

TEST_F(DistributionReadersTest, MissingColumnsStop) {
  struct Case {
    TableId table;
    const char* header;
    std::string expected;
  };
  // Column names are matched with their case, so dist_name does not stand in for DIST_NAME.
  const Case cases[] = {
      {TABLE_COMMON_DISTRIBUTION, "DIST_NAME,PARAM_1", MissingColumnStop(Folder() + "/t.csv", "DIST_TYPE")},
      {TABLE_COMMON_DISTRIBUTION, "dist_name,DIST_TYPE", MissingColumnStop(Folder() + "/t.csv", "DIST_NAME")},
      {TABLE_BIN_BASED_DISTRIBUTION, "DISTRIBUTION_NAME,START_X,END_X", MissingColumnStop(Folder() + "/t.csv", "PDF")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    // The model is shared between passes, so each case starts from a reset one and sets the folder
    // again before adding its table.
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    AddTable(c.table, "t.csv", std::string(c.header) + "\n");
    const RunResult result = Run([] {
      // In the first two cases the bin-based reader has no table and prints nothing, so the output
      // is the common reader's stop message alone.
      BinBasedDistributionReader::Read(Model());
      CommonDistributionReader::Read(Model());
    });
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
  }
}

TEST_F(DistributionReadersTest, ParametersThatCannotBeRepresentedDropTheRow) {
  // 1e999 overflows a double, so the first X row is dropped before it can claim the name, and the
  // second X row defines a constant of 3.
  AddTable(TABLE_COMMON_DISTRIBUTION, "common.csv",
           "DIST_NAME,DIST_TYPE,PARAM_1,PARAM_2,PARAM_3,PARAM_4\nX,1,0,1e999\nX,0,3\n");
  AddTable(TABLE_BIN_BASED_DISTRIBUTION, "bins.csv",
           "DISTRIBUTION_NAME,PDF,START_X,END_X\nB,nan,0,5\nB,1,0,5\n");
  const RunResult result = Run([] {
    BinBasedDistributionReader::Read(Model());
    CommonDistributionReader::Read(Model());
  });
  // A refused cell does not end the run, unlike a missing column. The bins message comes first
  // because that reader runs first, although its table was added second.
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output,
            Folder() + "/bins.csv line 2 column PDF : value nan cannot be represented, row skipped\n" +
                Folder() + "/common.csv line 2 column PARAM_2 : value 1e999 cannot be represented, "
                           "row skipped\n");
  ASSERT_NE(Named<ConstantVariable>("X"), nullptr);
  ASSERT_NE(Named<CustomVariable>("B"), nullptr);
  EXPECT_EQ(Named<CustomVariable>("B")->GetBinCount(), 1);
}

}  // namespace

}  // namespace distribution_readers_test
