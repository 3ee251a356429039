#pragma once
// Shared set-up of the flow-control table tests (time windows, kanbans,
// push-pull segments, bank steps): route R1 of fab "FAB" read through every
// process_flow pass, the route steps it gives by name, and a table writer.
//
//   R1 = S1 (G1), S2 with sub-steps A and B, an alternative group AG with
//        options X and Y that both run S3 then S4 (X on G1, Y on G2), S5, S6.
//
// Route positions: S1 0, S2/A 1, S2/B 2, S3/X 3, S4/X 4, S3/Y 5, S4/Y 6, S5 7,
// S6 8.
#include <string>

#include "ProcessFlowTestSupport.h"
#include "input/AlternativeGroupReader.h"
#include "input/BranchGroupReader.h"
#include "model/AlternativeOption.h"

class FlowControlTest : public ProcessFlowTest {
 protected:
  void SetUp() override {
    ProcessFlowTest::SetUp();
    AddFlow("process_flow.csv",
            Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "SUB_STEP", "ALTG_GROUP", "ALTG_OPTION",
                    "ALTG_RATE", "WORK_CENTER"}) +
                "\n"
                "R1,S1,G1\n"
                "R1,S2,G1,A\n"
                "R1,S2,G1,B\n"
                "R1,S3,G1,,AG,X,0.5\n"
                "R1,S4,G1,,AG,X,0.5\n"
                "R1,S3,G2,,AG,Y,0.5\n"
                "R1,S4,G2,,AG,Y,0.5\n"
                "R1,S5,G1\n"
                "R1,S6,G2\n");
    const RunResult read = Run([this] {
      ProcessFlowReader::Read(Model(), index_);
      BranchGroupReader::Read(Model(), index_);
      AlternativeGroupReader::Read(Model(), index_);
    });
    ASSERT_EQ(read.code, -1) << read.output;
    route_ = RouteNamed("R1");
  }

  // The route step of STEP with that sub-step (none: the only or first one)
  // in that option of AG (none: outside the group).
  Step* At(const std::string& step, const std::string& sub_step = "",
           const std::string& option = "") const {
    const Step* head = index_.FindHeadStep(route_, step);
    if (head == nullptr) return nullptr;
    for (Step* member : head->ViewMembers()) {
      const AlternativeOption* its = member->GetAlternativeOption();
      const bool in_option = its != nullptr ? its->GetName() == option : option.empty();
      if (in_option && (sub_step.empty() || member->GetName() == sub_step)) return member;
    }
    return nullptr;
  }

  Route* route_ = nullptr;
};
