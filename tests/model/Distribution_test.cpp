/*
 * Pins the random distributions by giving them engines of a known seed, so that their samples can
 * be predicted. A distribution keeps its parameters, while the engine passed to Sample holds the
 * random state; two engines with the same seed therefore give matching draws. DrawUniform turns
 * two engine outputs into one number in [0, 1), and several tests compare engine states to see how
 * much was used up. CustomVariable needs its bins added and then Cumulate called before values are
 * read from it.
 */
#include "model/Distribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "model/IdCounter.h"

namespace distribution_test {

namespace {

// Engines start from the generator's default seed, as every owner's stream
// does before it is given its own.
RandomEngine FreshEngine() { return RandomEngine(5489u); }

// The first uniform draw of a 5489-seeded engine, from outputs 3499211612
// and 581869302.
constexpr double kFirstDraw = 0.1354770042967805;

TEST(DrawUniform, CombinesTwoEngineOutputs) {
  // The second output carries the high part: 581869302 / 2^32 is about 0.1354770041, and the first
  // output, divided by 2^64, adds the rest. Discarding two outputs on the reference then shows
  // that the draw took just two.
  RandomEngine engine = FreshEngine();
  EXPECT_NEAR(DrawUniform(engine), kFirstDraw, 1e-15);
  RandomEngine reference = FreshEngine();
  reference.discard(2);
  EXPECT_EQ(engine, reference);
}

// The inverse of the generator's output tempering, to plant chosen outputs.
uint32_t UndoShiftRight(uint32_t y, int shift) {
  uint32_t x = y;
  // The top bits of y, as many as the shift, are already those of x, and each pass settles at
  // least as many again. For a shift of 11, the passes at i = 0, 11 and 22 cover all 32 bits.
  for (int i = 0; i < 32; i += shift) x = y ^ (x >> shift);
  return x;
}
uint32_t UndoShiftLeft(uint32_t y, int shift, uint32_t mask) {
  uint32_t x = y;
  // The same from the low end: for a shift of 7 the lowest 7 bits are right at once, and five
  // passes settle the others.
  for (int i = 0; i < 32; i += shift) x = y ^ ((x << shift) & mask);
  return x;
}
uint32_t Untemper(uint32_t y) {
  // Tempering shifts by 11, 7, 15 and 18 in that order, so the undoing has to run from 18 back to
  // 11.
  y = UndoShiftRight(y, 18);
  y = UndoShiftLeft(y, 15, 0xefc60000u);
  y = UndoShiftLeft(y, 7, 0x9d2c5680u);
  return UndoShiftRight(y, 11);
}

// An engine whose next two outputs are both 2^32 - 1: the exact sum rounds
// to 2^64, so an unclamped draw would be 1 and ln(1 - u) infinite.
TEST(DrawUniform, StaysBelowOneForTheLargestOutputs) {
  uint32_t words[RandomEngine::state_size] = {};
  words[0] = words[1] = Untemper(0xffffffffu);
  RandomEngine engine(RandomEngine::NoState{});
  engine.SetWords(words, 0);  // position 0: the next output is word 0
  RandomEngine probe = engine;
  ASSERT_EQ(probe(), 0xffffffffu);
  ASSERT_EQ(probe(), 0xffffffffu);
  EXPECT_LT(DrawUniform(engine), 1.0);
  // The draw above has consumed the two planted words, and the exponential sample needs an engine
  // that still has them.
  RandomEngine again(RandomEngine::NoState{});
  again.SetWords(words, 0);
  ExponentialVariable e(10);
  EXPECT_TRUE(std::isfinite(e.Sample(again)));
}

struct FirstSampleCase {
  const char* name;
  std::function<std::shared_ptr<Distribution>()> make;
  double first;
  double second;
};

// Expected values computed independently from the generator's published
// outputs and the sampling formulas.
TEST(Distribution, FirstSamplesOfASeededEngine) {
  // Kinds that draw once per sample see u = 0.1354770 and then 0.8350086. The triangular case
  // thereby takes both sides of its mode, whose quantile is (3 - 1) / (7 - 1) = 1/3: the first
  // sample is 1 + sqrt(u * 6 * 2), the second 7 - sqrt((1 - u) * 6 * 4).
  const std::vector<FirstSampleCase> cases = {
      {"constant", [] { return std::make_shared<ConstantVariable>(4.5); }, 4.5, 4.5},
      {"uniform", [] { return std::make_shared<UniformVariable>(2, 6); }, 2.5419080171871222,
       2 + 4 * 0.8350085899945795},
      {"exponential", [] { return std::make_shared<ExponentialVariable>(10); }, 1.455773742088416,
       -std::log(1 - 0.8350085899945795) * 10},
      {"weibull", [] { return std::make_shared<WeibullVariable>(2, 3); }, 1.1446380947179655,
       3 * std::sqrt(-std::log(1 - 0.8350085899945795))},
      {"triangular", [] { return std::make_shared<TriangularVariable>(1, 7, 3); }, 2.2750388431578727,
       7 - std::sqrt((1 - 0.8350085899945795) * 6 * 4)},
      // Every normal sample starts a new pair: the second is not the held
      // partner of the first.
      {"normal", [] { return std::make_shared<NormalVariable>(100, 15); }, 97.804273282154156,
       71.929235343840958},
  };
  for (const FirstSampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<Distribution> d = c.make();
    RandomEngine engine = FreshEngine();
    EXPECT_NEAR(d->Sample(engine), c.first, 1e-9);
    EXPECT_NEAR(d->Sample(engine), c.second, 1e-9);
  }
}

TEST(Distribution, TypeCodes) {
  EXPECT_EQ(ConstantVariable(1).GetType(), 0);
  EXPECT_EQ(UniformVariable(0, 1).GetType(), 1);
  EXPECT_EQ(ExponentialVariable(1).GetType(), 2);
  EXPECT_EQ(WeibullVariable(1, 1).GetType(), 3);
  EXPECT_EQ(TriangularVariable(0, 1, 0.5).GetType(), 4);
  EXPECT_EQ(NormalVariable(0, 1).GetType(), 5);
  EXPECT_EQ(CustomVariable("c").GetType(), 6);
}

TEST(Distribution, IdsComeFromOneCounterForAllKinds) {
  // Other tests in the same program create distributions too, so the counter has to be reset for
  // the ids to start at 0.
  IdCounter::ResetAll();
  ConstantVariable first(1);
  UniformVariable second(0, 1);
  CustomVariable third("c");
  EXPECT_EQ(first.GetId(), 0);
  EXPECT_EQ(second.GetId(), 1);
  EXPECT_EQ(third.GetId(), 2);
}

TEST(ConstantVariable, ConsumesNoEngineOutput) {
  ConstantVariable c(7);
  RandomEngine engine = FreshEngine();
  EXPECT_EQ(c.Sample(engine), 7);
  EXPECT_EQ(c.Sample(engine), 7);
  EXPECT_NEAR(DrawUniform(engine), kFirstDraw, 1e-15);
}

TEST(Distribution, EveryScaleMarksTheDistribution) {
  std::vector<std::shared_ptr<Distribution>> all = {
      std::make_shared<ConstantVariable>(1),      std::make_shared<UniformVariable>(0, 1),
      std::make_shared<ExponentialVariable>(1),   std::make_shared<WeibullVariable>(1, 1),
      std::make_shared<TriangularVariable>(0, 1, 0.5), std::make_shared<NormalVariable>(0, 1),
      std::make_shared<CustomVariable>("c")};
  for (const auto& d : all) {
    SCOPED_TRACE(d->GetType());
    EXPECT_FALSE(d->GetScaled());
    d->Scale(2);
    EXPECT_TRUE(d->GetScaled());
  }
}

// Sampling a scaled distribution with the same engine state gives factor
// times the unscaled sample for every kind whose parameters all carry the
// unit.
TEST(Distribution, ScalingChangesTheUnitOfEverySample) {
  // Factories rather than objects, because Scale changes a distribution in place and the plain one
  // must stay as it was.
  const std::vector<std::function<std::shared_ptr<Distribution>()>> makers = {
      [] { return std::make_shared<ConstantVariable>(4); },
      [] { return std::make_shared<UniformVariable>(2, 6); },
      [] { return std::make_shared<ExponentialVariable>(10); },
      [] { return std::make_shared<WeibullVariable>(2, 3); },
      [] { return std::make_shared<TriangularVariable>(1, 7, 3); },
      [] { return std::make_shared<NormalVariable>(100, 15); },
  };
  for (const auto& make : makers) {
    std::shared_ptr<Distribution> plain = make();
    std::shared_ptr<Distribution> scaled = make();
    SCOPED_TRACE(plain->GetType());
    scaled->Scale(60);
    RandomEngine e1 = FreshEngine();
    RandomEngine e2 = FreshEngine();
    // Both engines advance together, so each scaled sample uses the same draws as its plain
    // partner: the first of uniform(2, 6) is 2.5419, and 152.5145 when scaled.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(scaled->Sample(e2), 60 * plain->Sample(e1), 1e-9);
  }
}

TEST(UniformVariable, ScaledByHalfSamplesInTheHalvedRange) {
  UniformVariable u(2, 6);
  u.Scale(0.5);
  EXPECT_EQ(u.GetA(), 1);
  EXPECT_EQ(u.GetB(), 3);
  EXPECT_EQ(u.GetMean(), 2);
  RandomEngine engine = FreshEngine();
  for (int i = 0; i < 1000; ++i) {
    const double x = u.Sample(engine);
    ASSERT_GE(x, 1);
    ASSERT_LT(x, 3);
  }
}

TEST(WeibullVariable, ScaleKeepsTheShape) {
  WeibullVariable w(2, 3);
  // The shape is an exponent without a unit, so Scale multiplies the scale parameter alone: 3 * 60
  // = 180.
  w.Scale(60);
  EXPECT_EQ(w.GetShape(), 2);
  EXPECT_EQ(w.GetScale(), 180);
}

TEST(ExponentialVariable, MeanSetterFollowsTheRate) {
  ExponentialVariable e(10);
  e.SetMean(20);
  RandomEngine engine = FreshEngine();
  EXPECT_NEAR(e.Sample(engine), 2 * 1.455773742088416, 1e-9);
  EXPECT_EQ(e.GetMean(), 20);
}

// Parameters that make a formula divide by zero or take the root of a
// negative number still give finite samples, and still consume the draw.
TEST(Distribution, DegenerateParametersGiveFiniteSamples) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<Distribution>()> make;
    double expected;  // NAN: only finiteness is checked
  };
  const std::vector<Case> cases = {
      {"exponential mean 0", [] { return std::make_shared<ExponentialVariable>(0); }, 0},
      {"exponential scaled by 0",
       [] {
         auto e = std::make_shared<ExponentialVariable>(5);
         e->Scale(0);
         return e;
       },
       0},
      {"exponential mean set to -3",
       [] {
         auto e = std::make_shared<ExponentialVariable>(5);
         e->SetMean(-3);
         return e;
       },
       0},
      {"weibull shape 0", [] { return std::make_shared<WeibullVariable>(0, 3); }, 0},
      {"weibull negative shape", [] { return std::make_shared<WeibullVariable>(-1, 3); }, NAN},
      {"triangular of width 0", [] { return std::make_shared<TriangularVariable>(4, 4, 4); }, 4},
      {"triangular with bounds reversed", [] { return std::make_shared<TriangularVariable>(10, 0, 5); },
       NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<Distribution> d = c.make();
    RandomEngine engine = FreshEngine();
    for (int i = 0; i < 200; ++i) {
      const double x = d->Sample(engine);
      ASSERT_TRUE(std::isfinite(x)) << x;
      // NAN compares unequal to everything, itself included, so the cases without a fixed value
      // have to be found with isnan.
      if (!std::isnan(c.expected)) {
        ASSERT_EQ(x, c.expected);
      }
    }
    RandomEngine reference = FreshEngine();
    // 200 samples of two outputs each. A degenerate distribution that skipped its draw would shift
    // all later samples taken from the same engine.
    reference.discard(400);
    EXPECT_EQ(engine, reference);
  }
}

TEST(TriangularVariable, ValueAtFollowsBothSidesOfTheMode) {
  // The mode's quantile is (4 - 0) / (10 - 0) = 0.4. Below it the value is measured up from the
  // low bound, sqrt(0.1 * 10 * 4) = 2; above it, down from the high bound, 10 - sqrt(18), about
  // 5.76.
  TriangularVariable t(0, 10, 4);
  EXPECT_DOUBLE_EQ(t.ValueAt(0), 0);
  EXPECT_DOUBLE_EQ(t.ValueAt(0.4), 4);  // the mode's quantile
  EXPECT_DOUBLE_EQ(t.ValueAt(0.1), std::sqrt(0.1 * 10 * 4));
  EXPECT_DOUBLE_EQ(t.ValueAt(0.7), 10 - std::sqrt(0.3 * 10 * 6));
  EXPECT_DOUBLE_EQ(t.ValueAt(1), 10);
}

TEST(NormalVariable, SamplesHaveTheGivenMeanAndSpread) {
  NormalVariable n(50, 4);
  RandomEngine engine = FreshEngine();
  const int count = 20000;
  double sum = 0, squares = 0;
  for (int i = 0; i < count; ++i) {
    const double x = n.Sample(engine);
    sum += x;
    squares += x * x;
  }
  const double mean = sum / count;
  // With 20000 samples the standard error of the mean is 4 / sqrt(20000), about 0.03, well inside
  // 0.15, and the fixed seed repeats the same samples on each run.
  EXPECT_NEAR(mean, 50, 0.15);
  EXPECT_NEAR(std::sqrt(squares / count - mean * mean), 4, 0.15);
}

// Bins (0.2, 0..10), (-1, 10..20), (-1, 20..30): the two -1 bins share the
// 0.8 that is left.
void AddThreeBins(CustomVariable& c) {
  c.AddBin(0.2, 0, 10);
  c.AddBin(-1, 10, 20);
  c.AddBin(-1, 20, 30);
}

std::vector<double> Cumulatives(const CustomVariable& c) {
  std::vector<double> out;
  for (int i = 0; i < c.GetBinCount(); ++i) out.push_back(c.GetBin(i)->cumulative);
  return out;
}

TEST(CustomVariable, CumulatesEqualSharesOfWhatIsLeft) {
  CustomVariable c("three");
  AddThreeBins(c);
  EXPECT_TRUE(c.Cumulate());
  // The two open bins get (1 - 0.2) / 2 = 0.4 each. The value at 0.4 lies halfway through the
  // second bin, which runs from 0.2 to 0.6, hence 10 + 0.5 * 10 = 15.
  const std::vector<double> cum = Cumulatives(c);
  ASSERT_EQ(cum.size(), 3u);
  EXPECT_DOUBLE_EQ(cum[0], 0.2);
  EXPECT_DOUBLE_EQ(cum[1], 0.6);
  EXPECT_DOUBLE_EQ(cum[2], 1.0);
  EXPECT_DOUBLE_EQ(c.ValueAt(0.4), 15);
  EXPECT_EQ(c.GetBin(1)->p, -1);  // the given probability is kept
  EXPECT_DOUBLE_EQ(c.GetBin(1)->share, 0.4);
}

TEST(CustomVariable, CumulateReportsTotalsAwayFromOne) {
  struct Case {
    std::vector<double> p;
    bool ok;
    std::vector<double> cumulative;
  };
  // A total more than 0.01 away from 1 gives false, but the cumulatives still end at 1: they are
  // capped there, and a last one that falls short is raised. Within the tolerance they stay as
  // summed, 0.995 here.
  const std::vector<Case> cases = {
      {{0.7, 0.5}, false, {0.7, 1.0}},             // over 1: capped
      {{0.5, 0.3}, false, {0.5, 1.0}},             // short of 1 at the last bin
      {{0.7, 0.5, 0.2}, false, {0.7, 1.0, 1.0}},   // bins after an overflow stay at 1
      {{0.5, 0.495}, true, {0.5, 0.995}},          // within 0.01
      {{0.3, 0.3, 0.3}, false, {0.3, 0.6, 1.0}},
      {{}, true, {}},
  };
  for (const Case& c : cases) {
    CustomVariable v("v");
    // Bins are sorted by their low value, so it rises with i to keep the cumulatives in the order
    // of p.
    for (size_t i = 0; i < c.p.size(); ++i) v.AddBin(c.p[i], static_cast<double>(i), i + 1.0);
    EXPECT_EQ(v.Cumulate(), c.ok);
    const std::vector<double> cum = Cumulatives(v);
    ASSERT_EQ(cum.size(), c.cumulative.size());
    for (size_t i = 0; i < cum.size(); ++i) EXPECT_NEAR(cum[i], c.cumulative[i], 1e-12) << i;
  }
}

TEST(CustomVariable, CumulatingAgainStartsFromTheGivenProbabilities) {
  CustomVariable c("again");
  c.AddBin(-1, 0, 1);
  EXPECT_TRUE(c.Cumulate());
  // The first Cumulate gave the single open bin the whole 1. With a second open bin both must get
  // 0.5, which works because p keeps its -1 and the share is stored beside it.
  c.AddBin(-1, 1, 2);
  EXPECT_TRUE(c.Cumulate());
  EXPECT_DOUBLE_EQ(c.GetBin(0)->cumulative, 0.5);
  EXPECT_DOUBLE_EQ(c.GetBin(1)->cumulative, 1.0);
}

TEST(CustomVariable, FindBinGivesTheFirstBinAboveX) {
  // Binary fractions, so that the cumulatives 0.25, 0.75, 1.0 are exact.
  CustomVariable c("quarters");
  c.AddBin(0.25, 0, 1);
  c.AddBin(0.5, 1, 2);
  c.AddBin(0.25, 2, 3);
  ASSERT_TRUE(c.Cumulate());
  // A value equal to a cumulative belongs to the next bin, so 0.25 gives bin 1. Values past the
  // ends go to the first or last bin.
  const std::vector<std::pair<double, int>> cases = {
      {0.0, 0}, {0.24, 0}, {0.25, 1}, {0.74, 1}, {0.75, 2}, {1.0, 2}, {5.0, 2}, {-1.0, 0}};
  for (const auto& [x, index] : cases) EXPECT_EQ(c.FindBin(x), index) << x;
  EXPECT_EQ(CustomVariable("empty").FindBin(0.5), -1);
}

TEST(CustomVariable, BinsAreKeptInOrderOfTheirLowValue) {
  CustomVariable c("order");
  c.AddBin(0.1, 20, 30);
  c.AddBin(0.2, 0, 10);
  c.AddBin(0.3, 10, 20);
  c.AddBin(0.4, 10, 15);  // equal low: after the earlier one
  ASSERT_EQ(c.GetBinCount(), 4);
  EXPECT_EQ(c.GetBin(0)->low, 0);
  EXPECT_EQ(c.GetBin(1)->p, 0.3);
  EXPECT_EQ(c.GetBin(2)->p, 0.4);
  EXPECT_EQ(c.GetBin(3)->low, 20);
  EXPECT_EQ(c.GetBin(4), nullptr);
  EXPECT_EQ(c.GetBin(-1), nullptr);
}

TEST(CustomVariable, ValueAtEdgesAndDegenerateBins) {
  CustomVariable zeroFirst("zero");
  zeroFirst.AddBin(0, 5, 6);
  zeroFirst.AddBin(1, 10, 20);
  zeroFirst.Cumulate();
  // Unlike FindBin, ValueAt takes the first bin whose cumulative reaches v, equality included, so
  // v = 0 finds the bin of probability 0. With no share to interpolate over, the low value is the
  // result.
  EXPECT_EQ(zeroFirst.ValueAt(0), 5);  // a bin of probability 0 is its low value
  EXPECT_DOUBLE_EQ(zeroFirst.ValueAt(0.5), 15);

  CustomVariable uncumulated("raw");
  uncumulated.AddBin(1, 10, 20);
  EXPECT_EQ(uncumulated.ValueAt(0.5), 0);  // no bin reaches v
  EXPECT_EQ(CustomVariable("empty").ValueAt(0.5), 0);
}

TEST(CustomVariable, SampleAndScale) {
  CustomVariable c("three");
  AddThreeBins(c);
  c.Cumulate();
  RandomEngine engine = FreshEngine();
  // u = 0.1355 falls in the first bin, which spans 0.2 of probability.
  EXPECT_NEAR(c.Sample(engine), 10 * kFirstDraw / 0.2, 1e-9);
  // Scaling multiplies the bin bounds and leaves the cumulatives, so 15 becomes 150 without
  // another Cumulate.
  c.Scale(10);
  EXPECT_DOUBLE_EQ(c.ValueAt(0.4), 150);
  EXPECT_EQ(c.GetName(), "three");

  CustomVariable empty("empty");
  RandomEngine other = FreshEngine();
  EXPECT_EQ(empty.Sample(other), 0);
}

}  // namespace

}  // namespace distribution_test
