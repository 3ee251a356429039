/*
 * Checks that a lot attribute keeps one sampling variable and one size per step, and that a step
 * without an entry answers null and 0.
 */
#include "model/LotAttribute.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/ModelData.h"
#include "model/RandomVariable.h"
#include "model/Step.h"

namespace lot_attribute_test {

namespace {

TEST(LotAttribute, SamplingIsKeptPerStep) {
  ModelData::ResetForTests();
  LotAttribute attribute(3, "HOT");
  Step sampled("S1", nullptr);
  Step other("S2", nullptr);
  RandomVariable first(std::make_shared<ConstantVariable>(0.5));
  RandomVariable second(std::make_shared<ConstantVariable>(0.25));
  attribute.AddSampling(&sampled, &first, 5);
  attribute.AddSampling(&sampled, &second, 7);  // replaces both entries
  EXPECT_TRUE(attribute.HasSampling(&sampled));
  // The address is compared, so a stored copy with the same 0.25 would fail.
  EXPECT_EQ(attribute.GetSamplingVariable(&sampled), &second);
  EXPECT_EQ(attribute.GetSamplingSize(&sampled), 7);
  EXPECT_FALSE(attribute.HasSampling(&other));
  EXPECT_EQ(attribute.GetSamplingVariable(&other), nullptr);
  EXPECT_EQ(attribute.GetSamplingSize(&other), 0);
}

}  // namespace

}  // namespace lot_attribute_test
