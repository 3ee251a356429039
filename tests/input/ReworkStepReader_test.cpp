/*
 * Checks the pass that, after the main read of the process_flow table, gives alternative steps
 * their rework: a rate, a target route and step, and a point to return to. The usual order is to
 * add flow tables, call ReadFlow, then ReadPass, since the pass works on the steps the main read
 * has stored. Results are read back from the steps themselves and from process_flow.warning, to
 * which both reads write. The cases cover a small fixture with one situation per step, two files
 * read in one run, a missing column and a full-size model.
 */
#include "input/ReworkStepReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ProcessFlowTestSupport.h"
#include "input/EquipmentGroupInfoReader.h"
#include "input/ProductReader.h"
#include "model/RandomVariable.h"

namespace rework_step_reader_test {

namespace {

// The pass writes this line once per flow file, ahead of the refused cells it reports for that
// file.
constexpr const char* kMarker = "==============REWORK_STEP===========\n";

class ReworkStepTest : public ProcessFlowTest {
 protected:
  // Uses the inherited index_ as it stands, so ReadFlow comes first wherever stored steps are to
  // receive rework. The tests take code -1 as a run that was not stopped.
  RunResult ReadPass() {
    return Run([this] { ReworkStepReader::Read(Model(), index_); });
  }
  // The rework of the first alternative step of the route's step.
  StepRework ReworkOf(const std::string& route, const std::string& step) const {
    // Looks at the front sub step only, so the route step must have at least one, and rework given
    // to a later alternative would go unseen here.
    return RouteStepOf(RouteNamed(route), step)->ViewSubSteps().front()->GetRework();
  }
};

// tests/fixtures/rework_steps: R1 = A .. F and R3 = E .. H send lots to
// rework in their own route or in RW; R2 = P, Q holds a rate that cannot be
// represented and a row the main pass rejected.
TEST_F(ReworkStepTest, RowsGiveTheirAlternativeStepItsRework) {
  // With the warning file on, refused cells go to process_flow.warning, which is why the pass's
  // own output is expected to be empty below.
  WarningFileOn();
  AddFixtureTable(TABLE_PROCESS_FLOW, "rework_steps/process_flow.csv");
  ASSERT_EQ(ReadFlow().code, -1);
  // The main read turns this option on when it meets rework. Without it the pass would return with
  // nothing done and the table below would fail for the wrong reason.
  ASSERT_TRUE(Model().GetOption(OPTION_REWORK));
  const RunResult result = ReadPass();
  ASSERT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  Route* r1 = RouteNamed("R1");
  Route* r2 = RouteNamed("R2");
  Route* r3 = RouteNamed("R3");
  Route* rw = RouteNamed("RW");
  const struct {
    const char* label;
    StepRework rework;
    // Zero cannot mark the absence of rework, because an empty rate cell still gives a rework
    // whose rate is 0, as step D of R1 shows. The pointers after it default to null so that cases
    // without rework can leave them out.
    double rate;  // -1: no rework
    Route* route = nullptr;
    Step* step = nullptr;
    Route* return_route = nullptr;
    Step* return_step = nullptr;
  } cases[] = {
      {"empty REWORK_ROUTE", ReworkOf("R1", "A"), -1},
      {"earlier step of its own route: no return point, even when named", ReworkOf("R1", "B"),
       0.2, r1, RouteStepOf(r1, "A"), nullptr, nullptr},
      {"later step of its own route", ReworkOf("R1", "C"), -1},
      {"its own route step, empty rate", ReworkOf("R1", "D"), 0, r1, RouteStepOf(r1, "D"),
       nullptr, nullptr},
      {"unknown rework route", ReworkOf("R1", "E"), -1},
      {"unknown rework step", ReworkOf("R1", "F"), -1},
      {"empty return columns, the later of two rows", ReworkOf("R3", "E"), 0.4, rw,
       RouteStepOf(rw, "Y"), r3, RouteStepOf(r3, "F")},
      {"unknown return step: the row's route and its next step", ReworkOf("R3", "F"), 0.1, rw,
       RouteStepOf(rw, "X"), r3, RouteStepOf(r3, "G")},
      {"return route and step", ReworkOf("R3", "G"), 0.1, rw, RouteStepOf(rw, "Y"), r2,
       RouteStepOf(r2, "Q")},
      {"last route step, nowhere to return", ReworkOf("R3", "H"), -1},
      {"rate that cannot be represented", ReworkOf("R2", "P"), -1},
      {"row rejected by the main pass", ReworkOf("R2", "Q"), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A step without rework has a null rate, so the value checks further down must be skipped and
    // not merely expected to fail.
    if (c.rate < 0) {
      EXPECT_EQ(c.rework.rate, nullptr);
      EXPECT_EQ(c.rework.route, nullptr);
      continue;
    }
    // Stops the test before the two dereferences that follow.
    ASSERT_NE(c.rework.rate, nullptr);
    // The nominal and the drawn value must both equal the cell, so the rate is a constant and not
    // a spread around it.
    EXPECT_EQ(c.rework.rate->GetNominalValue(), c.rate);
    EXPECT_EQ(c.rework.rate->GetValue(), c.rate);
    EXPECT_EQ(c.rework.route, c.route);
    EXPECT_EQ(c.rework.step, c.step);
    EXPECT_EQ(c.rework.return_route, c.return_route);
    EXPECT_EQ(c.rework.return_step, c.return_step);
  }

  // The main pass's lines, then the marker and the refused cell after it.
  const std::string path = FixturePath("rework_steps/process_flow.csv");
  // 1e999 is beyond the range of a double, so the row of R2's step P is refused with one line. The
  // row of step Q, already rejected by the main read, adds no second line here.
  EXPECT_EQ(ReadFile("process_flow.warning"),
            "\n" + path + "\n" + kMarker + path +
                " line 15 column REWORK_RATE : value 1e999 cannot be represented, row skipped\n");
}

// Two files, the second's row naming the rework step given; what the pass
// appended to process_flow.warning.
class ReworkStepFilesTest : public ReworkStepTest {
 protected:
  // Both files name step B of R1, but only the second gives it a rework route. The rework step
  // comes from the caller, and an empty string leaves that cell blank.
  std::string ReadTwoFiles(const std::string& rework_step) {
    WarningFileOn();
    AddFlow("first.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME"}) + "\nR1,A,G1\nR1,B,G1\n");
    AddFlow("second.csv",
            Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "REWORK_ROUTE", "REWORK_STEP"}) +
                "\nR1,B,G1,R1," + rework_step + "\n");
    EXPECT_EQ(ReadFlow().code, -1);
    const std::string main_pass = ReadFile("process_flow.warning");
    EXPECT_EQ(ReadPass().code, -1);
    // Cuts off what the main read wrote, so the pass must append to the file. Had it started the
    // file afresh, the cut would give wrong text or throw.
    return ReadFile("process_flow.warning").substr(main_pass.size());
  }
};

// REWORK_ROUTE is filled in here, yet a blank REWORK_STEP keeps the option off, so not even the
// marker is written.
TEST_F(ReworkStepFilesTest, WithoutReworkStepThePassDoesNothing) {
  EXPECT_EQ(ReadTwoFiles(""), "");
  EXPECT_FALSE(Model().GetOption(OPTION_REWORK));
  EXPECT_EQ(ReworkOf("R1", "B").rate, nullptr);
}

// The first file has no rework row and still gets its marker, hence two in a row.
TEST_F(ReworkStepFilesTest, EachFileAppendsTheMarker) {
  EXPECT_EQ(ReadTwoFiles("A"), std::string(kMarker) + kMarker);
  EXPECT_NE(ReworkOf("R1", "B").rate, nullptr);
}

TEST_F(ReworkStepTest, MissingMandatoryColumnEndsTheRun) {
  // Set by hand because ReadFlow is not called here. With the option off the pass would return
  // before it looked at the header.
  Model().SetOption(OPTION_REWORK, true);
  std::string header = Header({"ROUTE", "STEP", "EQPT_GROUP_NAME"});
  // Removes the column name together with its leading comma, so the columns left still form a
  // well-formed header. The name must be present, or erase throws.
  header.erase(header.find(",REWORK_RETURN_STEP"), std::string(",REWORK_RETURN_STEP").size());
  AddFlow("flow.csv", header + "\nR1,A,G1\n");
  const RunResult result = ReadPass();
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/flow.csv", "REWORK_RETURN_STEP"));
  EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
}

// The full-size model of the shared models, read in place: its 14 rework rows
// each send the lot two steps back in its own route, so each is stored with
// no return point.
TEST_F(ReworkStepTest, FullSizeModelGivesEachReworkRowItsStep) {
  const std::string folder = ZELMORIA_SHARED_MODELS "/smt2020-hvlm/";
  SKIP_WITHOUT_FULL_SIZE_MODEL(folder + "process_flow.csv");
  Model().AddTableFile(TABLE_PRODUCT, folder + "product.csv");
  Model().AddTableFile(TABLE_EQUIPMENTGROUP_INFO, folder + "equipmentgroup_info.csv");
  Model().AddTableFile(TABLE_PROCESS_FLOW, folder + "process_flow.csv");
  ASSERT_EQ(Run([] {
              ProductReader::Read(Model());
              EquipmentGroupInfoReader::Read(Model());
            }).code,
            -1);
  ASSERT_EQ(ReadFlow().code, -1);
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(ReadPass().code, -1);
  // The time is only recorded with the test result; no limit is checked, so a slow machine cannot
  // fail the test.
  RecordProperty("rework_pass_seconds",
                 std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                              began)
                                    .count()));

  int reworked = 0;
  for (const Step* step : Model().ViewAllSteps()) {
    const StepRework rework = step->GetRework();
    if (rework.rate == nullptr) continue;
    ++reworked;
    // Climbs two levels from the stored step so that a failure names the step of the route.
    SCOPED_TRACE(step->GetRoute()->GetName() + " " +
                 step->GetGroupStep()->GetGroupStep()->GetName());
    EXPECT_EQ(rework.route, step->GetRoute());
    // Positions count along the route: a step at position 10 must send its lots to position 8.
    EXPECT_EQ(rework.step->GetPosition(), step->GetPosition() - 2);
    EXPECT_EQ(rework.return_step, nullptr);
    EXPECT_GT(rework.rate->GetNominalValue(), 0.004);
    EXPECT_LT(rework.rate->GetNominalValue(), 0.019);
  }
  // Without this count the loop would pass even if no step had received any rework.
  EXPECT_EQ(reworked, 14);
}

}  // namespace

}  // namespace rework_step_reader_test
