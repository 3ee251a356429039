#pragma once
// The small model that the down-table tests share: a run of January 2020,
// a unit tool E1 (processor type 0) and a cluster tool K1 (type 4), each with
// a chamber CH1, and one operator group OPS. Helpers read a variable's
// distribution back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "../support/OperatorRecords.h"
#include "ReaderTestSupport.h"
#include "model/Chamber.h"
#include "model/Distribution.h"
#include "model/Equipment.h"
#include "model/OperatorGroup.h"
#include "model/RandomVariable.h"

class DownTableTest : public DayRunReaderTest {
 protected:
  void SetUp() override {
    DayRunReaderTest::SetUp();
    SetWarningFile(true);
    unit_ = AddTool("E1", 0);
    cluster_ = AddTool("K1", 4);
    operators_ = addOperatorGroup("OPS");
  }

  static Equipment* AddTool(const std::string& name, int processor_type) {
    auto* equipment = new Equipment(name);
    equipment->SetProcessorType(processor_type);
    Model().AddEquipment(equipment);
    Model().AppendToList(equipment);
    auto* chamber = new Chamber("CH1", equipment, 1);
    Model().AddChamber(chamber);
    Model().AppendToList(chamber);
    equipment->SetChamber(chamber);
    return equipment;
  }
  static int64_t At(const std::string& date) { return Model().ParseDateTime(date); }

  // The variable's distribution type and its defining number: the constant,
  // or the mean of an exponential.
  static void ExpectConstant(const RandomVariable* variable, double value) {
    ASSERT_NE(variable, nullptr);
    ASSERT_EQ(variable->GetType(), 0);
    EXPECT_EQ(static_cast<const ConstantVariable*>(variable->GetDistribution())->GetValue(), value);
  }
  static void ExpectExponential(const RandomVariable* variable, double mean) {
    ASSERT_NE(variable, nullptr);
    ASSERT_EQ(variable->GetType(), 2);
    EXPECT_EQ(static_cast<const ExponentialVariable*>(variable->GetDistribution())->GetMean(),
              mean);
  }

  // What the frame prints for a refused cell.
  std::string RefusedLine(const std::string& file, int line, const std::string& column,
                          const std::string& value) const {
    return Folder() + "/" + file + " line " + std::to_string(line) + " column " + column +
           " : value " + value + " cannot be represented, row skipped\n";
  }

  Equipment* unit_ = nullptr;
  Equipment* cluster_ = nullptr;
  OperatorGroup* operators_ = nullptr;
};
