// The location_time_matrix table: directional pairs of known locations, the
// minutes in seconds, pairs without a variable, and the stop on a repeated
// pair in one file or across files.
#include "input/LocationTimeMatrixReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "model/Distribution.h"
#include "model/Location.h"
#include "model/RandomVariable.h"

namespace location_time_matrix_reader_test {

namespace {

// The four columns stand in the order in which the data rows below give their cells: origin,
// destination, minutes, distribution code.
const char* const kHeader = "FROM_LOCATION,TO_LOCATION,TRAVEL_TIME_IN_MINS,TRAVEL_TIME_DIST\n";
const char* const kRepeat = "repeated entry for from to location\n";

// Locations A and B beside the placeholder "DEFAULT_NO_VALUE".
class LocationTimeMatrixReaderTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Fill();
  }
  // A fresh store with the locations, for the next case of a table.
  void Restart() const {
    // The reset drops what the previous case entered, so the pairs of one case can't count as
    // repeats in the next. Folder and locations are then given again, because rows naming an
    // unknown location enter no pair.
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    Fill();
  }
  static void Fill() {
    Model().CreateDefaultObjects();
    Model().FindOrAddLocation("A");
    Model().FindOrAddLocation("B");
  }
  static RunResult ReadMatrix() {
    return Run([] { LocationTimeMatrixReader::Read(Model()); });
  }
  // A null answer has two meanings: the pair was never entered, or it was entered without a
  // variable. RepeatedPairEndsTheRun tells them apart by entering such a pair a second time.
  static const RandomVariable* Travel(const char* from, const char* to) {
    return Model().FindTravelTime(Model().FindLocation(from), Model().FindLocation(to));
  }
};

TEST_F(LocationTimeMatrixReaderTest, RowsEnterDirectionalPairsInSeconds) {
  AddTable(TABLE_LOCATION_TIME_MATRIX, "t.csv",
           std::string(kHeader) +
               "A,B,1.5,0\n"
               "B,A,,0\n"
               "A,A,2,1\n"
               "DEFAULT_NO_VALUE,B,3,2\n"
               "X,A,1,0\n"  // unknown origin
               "A,Y,1,0\n"  // unknown destination
               "B,B,-1,NOT_A_DISTRIBUTION\n"
               "B,DEFAULT_NO_VALUE,1e400,0\n");
  const RunResult result = ReadMatrix();
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, InFolder("$FOLDER/t.csv line 9 column TRAVEL_TIME_IN_MINS : value 1e400 "
                                    "cannot be represented, row skipped\n"));

  struct Case {
    const char* from;
    const char* to;
    int type;  // -1: no variable
    double value;
  };
  // Minutes become seconds: 1.5 * 60 = 90 and 3 * 60 = 180, while an empty cell counts as 0. The
  // codes 0, 1 and 2 give the constant, uniform and exponential forms. The pair B to
  // DEFAULT_NO_VALUE is null because its row was skipped, and A to DEFAULT_NO_VALUE because no row
  // names it.
  const Case cases[] = {
      {"A", "B", DIST_CONSTANT, 90},
      {"B", "A", DIST_CONSTANT, 0},
      {"A", "A", DIST_UNIFORM, 120},
      {"DEFAULT_NO_VALUE", "B", DIST_EXPONENTIAL, 180},
      {"B", "B", -1, 0},  // entered without a variable
      {"B", "DEFAULT_NO_VALUE", -1, 0},
      {"A", "DEFAULT_NO_VALUE", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    const RandomVariable* travel = Travel(c.from, c.to);
    if (c.type < 0) {
      EXPECT_EQ(travel, nullptr);
      continue;
    }
    ASSERT_NE(travel, nullptr);
    EXPECT_EQ(travel->GetType(), c.type);
    EXPECT_DOUBLE_EQ(travel->GetValue(), c.value);
  }
  // The uniform form runs from 0 to the travel time.
  const auto* uniform = static_cast<const UniformVariable*>(Travel("A", "A")->GetDistribution());
  // GetValue gives 120 for this pair, which is the upper bound of the range and not its mean of
  // 60.
  EXPECT_DOUBLE_EQ(uniform->GetA(), 0);
  EXPECT_DOUBLE_EQ(uniform->GetB(), 120);
}

TEST_F(LocationTimeMatrixReaderTest, RepeatedPairEndsTheRun) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    const char* output;
    int code;
  };
  const Case cases[] = {
      {"same file", {"A,B,1,0\nA,B,2,0\n"}, kRepeat, 2},
      {"later file", {"A,B,1,0\n", "B,A,1,0\nA,B,2,0\n"}, kRepeat, 2},
      {"a pair without a variable is entered", {"A,B,-1,NONE\nA,B,1,0\n"}, kRepeat, 2},
      {"both directions and the same place", {"A,B,1,0\nB,A,1,0\nA,A,1,0\nB,B,1,0\n"}, "", -1},
      {"unknown names are no pair", {"A,X,1,0\nA,X,1,0\nX,Y,1,0\n"}, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    for (size_t i = 0; i < c.files.size(); ++i) {
      // Each string becomes a file of its own with its own header, t0.csv, t1.csv and so on, so a
      // repeat can lie within one file or between two.
      AddTable(TABLE_LOCATION_TIME_MATRIX, "t" + std::to_string(i) + ".csv", kHeader + c.files[i]);
    }
    const RunResult result = ReadMatrix();
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.code, c.code);
  }
}

TEST_F(LocationTimeMatrixReaderTest, EveryColumnIsMandatory) {
  for (const char* column :
       {"FROM_LOCATION", "TO_LOCATION", "TRAVEL_TIME_IN_MINS", "TRAVEL_TIME_DIST"}) {
    SCOPED_TRACE(column);
    std::string header = kHeader;
    // Only the name changes. The column keeps its place and the data row its four cells, so the
    // stop can come only from the missing name.
    header.replace(header.find(column), std::string(column).size(), "OTHER");
    Restart();
    AddTable(TABLE_LOCATION_TIME_MATRIX, "t.csv", header + "A,B,1,0\n");
    const RunResult result = ReadMatrix();
    EXPECT_EQ(result.output, MissingColumnStop(InFolder("$FOLDER/t.csv"), column));
    EXPECT_EQ(result.code, 2);
  }
}

}  // namespace

}  // namespace location_time_matrix_reader_test
