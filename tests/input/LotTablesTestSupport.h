#pragma once
// Shared set-up of the tests of the lot tables (work in process and the
// snapshot): the process_flow set-up with a run of 1 January 2020, from
// start_ to end_, and products P, made on route R1 in FAB, and Q, made on R2
// only in fab F2.
#include <cstdint>
#include <string>
#include <tuple>

#include "ProcessFlowTestSupport.h"

class LotTablesTest : public ProcessFlowTest {
 protected:
  void SetUp() override {
    ProcessFlowTest::SetUp();
    std::tie(start_, end_) = SetRunWindow("01/01/2020 00:00:00", "01/02/2020 00:00:00");
    ReadProductRows("FAB,P,R1,G,\nF2,Q,R2,G,\n");
  }

  int64_t At(const std::string& date) const { return Model().ParseDateTime(date); }

  int64_t start_ = 0;
  int64_t end_ = 0;
};
