/*
 * Turns uniform draws from the caller's engine into values of each distribution: by inverting the
 * cumulative function where a formula or a bin table allows it, and by the polar method for the
 * normal one. Scale changes the parameters in place, so repeated calls multiply up. A custom
 * distribution needs all its bins added and then Cumulate before it can be sampled.
 */
#include "model/Distribution.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter distributionIds;  // one counter for every kind of distribution

// 2 ln 2: ln s of a pair scaled by 2^-e is ln s + e * kLn4.
constexpr double kLn4 = 1.3862943611198906;
}  // namespace

Distribution::Distribution(int type) : type_(type), id_(distributionIds.Next()) {}

ConstantVariable::ConstantVariable(double value) : Distribution(DIST_CONSTANT), value_(value) {}

double ConstantVariable::Sample(RandomEngine&) { return value_; }

void ConstantVariable::Scale(double factor) {
  value_ *= factor;
  SetScaled(true);
}

UniformVariable::UniformVariable(double a, double b)
    : Distribution(DIST_UNIFORM), a_(a), b_(b), lo_(a), hi_(b) {}

double UniformVariable::Sample(RandomEngine& engine) {
  return lo_ + (hi_ - lo_) * DrawUniform(engine);
}

void UniformVariable::Scale(double factor) {
  // The reported bounds and the sampling bounds are scaled together, so GetMean keeps describing
  // the values drawn.
  a_ *= factor;
  b_ *= factor;
  lo_ *= factor;
  hi_ *= factor;
  SetScaled(true);
}

ExponentialVariable::ExponentialVariable(double mean)
    : Distribution(DIST_EXPONENTIAL), mean_(mean), rate_(mean != 0 ? 1 / mean : 0) {}

double ExponentialVariable::Sample(RandomEngine& engine) {
  // Drawn before the zero test, so that the engine advances equally whatever the rate is.
  const double u = DrawUniform(engine);
  if (rate_ == 0) return 0;
  // Inverts the cumulative function: mean 10 gives rate 0.1, and u = 0.5 yields 6.93. Since u
  // stays below 1, the logarithm never sees 0.
  return -std::log(1 - u) / rate_;
}

void ExponentialVariable::Scale(double factor) {
  mean_ *= factor;
  rate_ = mean_ != 0 ? 1 / mean_ : 0;
  SetScaled(true);
}

void ExponentialVariable::SetMean(double mean) {
  mean_ = mean;
  rate_ = mean > 0 ? 1 / mean : 0;
}

WeibullVariable::WeibullVariable(double k, double lambda)
    : Distribution(DIST_WEIBULL), k_(k), lambda_(lambda), sample_k_(k), sample_lambda_(lambda) {}

double WeibullVariable::Sample(RandomEngine& engine) {
  const double u = DrawUniform(engine);
  // A shape of 0 defines no distribution; a negative one can raise 0 to a
  // negative power.
  if (sample_k_ == 0) return 0;
  // Inverse of the cumulative function: shape 2, lambda 10 and u = 0.5 give 10 * sqrt(0.693),
  // about 8.33.
  const double x = sample_lambda_ * std::pow(-std::log(1 - u), 1 / sample_k_);
  return std::isfinite(x) ? x : 0;
}

void WeibullVariable::Scale(double factor) {
  lambda_ *= factor;
  sample_lambda_ *= factor;
  SetScaled(true);
}

TriangularVariable::TriangularVariable(double min, double max, double mode)
    : Distribution(DIST_TRIANGULAR), min_(min), max_(max), mode_(mode) {}

double TriangularVariable::Sample(RandomEngine& engine) {
  return ValueAt(lo_ + (hi_ - lo_) * DrawUniform(engine));
}

double TriangularVariable::ValueAt(double v) const {
  // The mode splits the quantiles at (mode - min) / width. For min 0, max 10 and mode 4 that is
  // 0.4: v = 0.1 lies on the rising side and gives sqrt(0.1 * 10 * 4) = 2, v = 0.85 on the falling
  // side and gives 10 - sqrt(0.15 * 10 * 6) = 7.
  const double width = max_ - min_;
  if (width == 0) return min_;
  // Bounds given in the wrong order or a mode outside them can make the
  // product negative; its root is taken as 0 rather than NaN.
  if ((mode_ - min_) / width >= v) return min_ + std::sqrt(std::max(0.0, v * width * (mode_ - min_)));
  return max_ - std::sqrt(std::max(0.0, (1 - v) * width * (max_ - mode_)));
}

void TriangularVariable::Scale(double factor) {
  // lo_ and hi_ are quantiles without a unit, so they are left alone.
  min_ *= factor;
  max_ *= factor;
  mode_ *= factor;
  SetScaled(true);
}

NormalVariable::NormalVariable(double mean, double sd)
    : Distribution(DIST_NORMAL), mean_(mean), sd_(sd), sample_mean_(mean), sample_sd_(sd) {}

double NormalVariable::Sample(RandomEngine& engine) {
  has_held_ = false;
  double p, q, s;
  // Draws points in the square from -1 to 1 until one falls inside the unit circle and off both
  // axes. This keeps s above 0 for the division below, and makes the number of engine outputs used
  // vary.
  do {
    const double u1 = DrawUniform(engine);
    const double u2 = DrawUniform(engine);
    p = 2 * u1 - 1;
    q = 2 * u2 - 1;
    s = q * q + p * p;
  } while (!(s < 1 && p != 0 && q != 0));
  double lnS;
  if (s > 1e-4) {
    lnS = std::log(s);
  } else {
    // A tiny s loses precision in ln s; scale the pair by a power of two
    // first and add the exponent back.
    int e;
    // For a larger coordinate of 0.005 = 0.64 * 2^-7, e is -7 and the scaled one becomes 0.64; s
    // grows by 2^14, which adding e * kLn4 takes back out of the logarithm.
    std::frexp(std::max(std::fabs(q), std::fabs(p)), &e);
    p = std::ldexp(p, -e);
    q = std::ldexp(q, -e);
    s = q * q + p * p;
    lnS = std::log(s) + e * kLn4;
  }
  // Dividing by the scaled s is right because p and q were scaled with it, and p / sqrt(s) does
  // not change.
  const double f = std::sqrt(-2 * lnS / s);
  held_ = f * q;
  has_held_ = true;
  return f * p * sample_sd_ + sample_mean_;
}

void NormalVariable::Scale(double factor) {
  mean_ *= factor;
  sd_ *= factor;
  sample_mean_ *= factor;
  sample_sd_ *= factor;
  held_ = 0;
  has_held_ = false;
  SetScaled(true);
}

CustomVariable::CustomVariable(std::string name) : Distribution(DIST_CUSTOM), name_(std::move(name)) {}

double CustomVariable::Sample(RandomEngine& engine) {
  return ValueAt(lo_ + (hi_ - lo_) * DrawUniform(engine));
}

double CustomVariable::ValueAt(double v) const {
  for (const CustomBin& bin : bins_) {
    if (bin.cumulative < v) continue;
    // A bin without probability has no width to interpolate over.
    if (bin.share == 0) return bin.low;
    // With shares 0.25 over [0, 10] and 0.75 over [10, 40], v = 0.5 falls in the second bin and
    // gives 10 + 30 * 0.25 / 0.75 = 20.
    return bin.low + (bin.high - bin.low) * (v - (bin.cumulative - bin.share)) / bin.share;
  }
  return 0;
}

void CustomVariable::Scale(double factor) {
  for (CustomBin& bin : bins_) {
    bin.low *= factor;
    bin.high *= factor;
  }
  SetScaled(true);
}

void CustomVariable::AddBin(double p, double low, double high) {
  // The cumulative stays 0 until Cumulate runs, and sorting can move bins that already have one,
  // so Cumulate must run again after any addition.
  bins_.push_back(CustomBin{p, p, 0, low, high});
  std::stable_sort(bins_.begin(), bins_.end(),
                   [](const CustomBin& x, const CustomBin& y) { return x.low < y.low; });
}

bool CustomVariable::Cumulate() {
  bool ok = true;
  double sum = 0;
  double rest = 1.0;
  size_t left = bins_.size();
  for (size_t i = 0; i < bins_.size(); ++i) {
    CustomBin& bin = bins_[i];
    // The divisor counts this bin and all later ones, including those with a given p. For 0.5, -1,
    // -1 the open bins get 0.5 / 2 and then 0.25 / 1, so 0.25 each.
    bin.share = bin.p == -1 ? rest / static_cast<double>(left) : bin.p;
    sum += bin.share;
    rest -= bin.share;
    --left;
    const bool last = i + 1 == bins_.size();
    if (sum - 1 > 0.01 || (1 - sum > 0.01 && last)) {
      ok = false;
      sum = 1.0;
    }
    bin.cumulative = sum;
  }
  return ok;
}

int CustomVariable::FindBin(double x) const {
  if (bins_.empty()) return -1;
  const int lastIndex = static_cast<int>(bins_.size()) - 1;
  // A value equal to a cumulative belongs to the next bin, unlike in ValueAt: with cumulatives
  // 0.25 and 1, x = 0.25 gives index 1.
  int count = 0;
  while (count < lastIndex && x >= bins_[static_cast<size_t>(count)].cumulative) ++count;
  return count;
}

// The pointer leads into the bin vector and is valid only until the next AddBin.
const CustomBin* CustomVariable::GetBin(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= bins_.size()) return nullptr;
  return &bins_[static_cast<size_t>(index)];
}
