#pragma once
// The distributions behind every stochastic quantity of the model. Each draw
// comes from the engine of the simulation object that samples, so an owner's
// sequence of values depends only on its own stream.
//
// Every sample uses the same uniform draw u = (x1 + x2 * 2^32) / 2^64 built
// from the next two 32-bit engine outputs, u in [0, 1); a constant consumes
// nothing. Samples are always finite: divisions that the data can make zero
// (a mean of 0, a triangle of width 0, a bin of probability 0) are guarded.
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/RandomEngine.h"

enum DistributionType : int {
  DIST_CONSTANT = 0,
  DIST_UNIFORM = 1,
  DIST_EXPONENTIAL = 2,
  DIST_WEIBULL = 3,
  DIST_TRIANGULAR = 4,
  DIST_NORMAL = 5,
  DIST_CUSTOM = 6,
};

// The uniform draw in [0, 1) that every distribution samples from; consumes
// exactly two engine outputs.
inline double DrawUniform(RandomEngine& engine) {
  const double x1 = static_cast<double>(engine());
  const double x2 = static_cast<double>(engine());
  const double u = (x1 + x2 * 4294967296.0) / 18446744073709551616.0;
  // The sum is rounded to 53 bits and can reach 2^64; keep u below 1 so that
  // ln(1 - u) stays finite.
  if (u >= 1.0) return std::nextafter(1.0, 0.0);
  return u;
}

class Distribution {
 public:
  virtual ~Distribution() = default;
  Distribution(const Distribution&) = delete;
  Distribution& operator=(const Distribution&) = delete;

  virtual double Sample(RandomEngine& engine) = 0;
  // Multiplies the parameters by factor (a change of unit) for every later
  // sample, and marks the distribution as scaled.
  virtual void Scale(double factor) = 0;

  bool GetScaled() const { return scaled_; }
  void SetScaled(bool scaled) { scaled_ = scaled; }
  int GetType() const { return type_; }
  // From one process-wide counter for every kind of distribution; first 0.
  int GetId() const { return id_; }

 protected:
  explicit Distribution(int type);

 private:
  bool scaled_ = false;
  int type_;
  int id_;
};

// Named distributions of the model, shared by every variable that names them.
using NamedDistributions = std::map<std::string, std::shared_ptr<Distribution>>;

class ConstantVariable : public Distribution {
 public:
  explicit ConstantVariable(double value);
  double Sample(RandomEngine& engine) override;
  void Scale(double factor) override;
  double GetValue() const { return value_; }
  void SetValue(double value) { value_ = value; }

 private:
  double value_;
};

class UniformVariable : public Distribution {
 public:
  UniformVariable(double a, double b);
  double Sample(RandomEngine& engine) override;
  void Scale(double factor) override;
  double GetMean() const { return (a_ + b_) / 2; }
  double GetA() const { return a_; }
  double GetB() const { return b_; }

 private:
  double a_;
  double b_;
  double lo_;  // sampling bounds: draws lie in [lo_, hi_)
  double hi_;
};

class ExponentialVariable : public Distribution {
 public:
  explicit ExponentialVariable(double mean);
  double Sample(RandomEngine& engine) override;
  void Scale(double factor) override;
  double GetMean() const { return mean_; }
  // The rate follows the mean; a mean of 0 or less leaves rate 0.
  void SetMean(double mean);

 private:
  double mean_;
  double rate_;  // 1 / mean_, or 0 when the mean is 0: then every sample is 0
};

class WeibullVariable : public Distribution {
 public:
  WeibullVariable(double k, double lambda);
  double Sample(RandomEngine& engine) override;
  // Scales lambda only: the shape k has no unit, and multiplying it would
  // change the distribution's form instead of its unit.
  void Scale(double factor) override;
  double GetShape() const { return k_; }
  double GetScale() const { return lambda_; }

 private:
  double k_;
  double lambda_;
  double sample_k_;  // sampling copies
  double sample_lambda_;
};

class TriangularVariable : public Distribution {
 public:
  TriangularVariable(double min, double max, double mode);
  double Sample(RandomEngine& engine) override;
  void Scale(double factor) override;
  double GetMin() const { return min_; }
  double GetMax() const { return max_; }
  double GetMode() const { return mode_; }
  // The value at quantile v of [0, 1]; min when the triangle has no width.
  double ValueAt(double v) const;

 private:
  double min_;
  double max_;
  double mode_;
  double lo_ = 0;  // draw range of v
  double hi_ = 1;
};

class NormalVariable : public Distribution {
 public:
  NormalVariable(double mean, double sd);
  // Polar method; every sample starts a new pair and consumes at least four
  // engine outputs. The second variate of the pair is held but never used.
  double Sample(RandomEngine& engine) override;
  void Scale(double factor) override;
  double GetMean() const { return mean_; }
  double GetSd() const { return sd_; }

 private:
  double mean_;
  double sd_;
  double sample_mean_;  // sampling copies
  double sample_sd_;
  double held_ = 0;
  bool has_held_ = false;
};

// One bin of an empirical distribution: values spread evenly over
// [low, high] with probability p.
struct CustomBin {
  double p;           // as given; -1 asks for an equal share of what is left
  double share;       // the probability used: p, or the share Cumulate computed
  double cumulative;  // running total of the shares up to this bin, capped at 1
  double low;
  double high;
};

class CustomVariable : public Distribution {
 public:
  explicit CustomVariable(std::string name);
  double Sample(RandomEngine& engine) override;
  void Scale(double factor) override;

  // Keeps the bins ordered by low value; equal lows keep their order of
  // addition.
  void AddBin(double p, double low, double high);
  // Computes every bin's share and cumulative probability. False when the
  // probabilities pass 1 or (at the last bin) fall short of it by more than
  // 0.01; the offending cumulatives are set to 1.
  bool Cumulate();
  // Index of the first bin whose cumulative probability is above x, the last
  // bin when x reaches it; -1 without bins.
  int FindBin(double x) const;
  // The value at quantile v: interpolated in the first bin whose cumulative
  // probability reaches v; 0 when none does.
  double ValueAt(double v) const;

  const CustomBin* GetBin(int index) const;
  int GetBinCount() const { return static_cast<int>(bins_.size()); }
  const std::string& GetName() const { return name_; }

 private:
  std::vector<CustomBin> bins_;
  double lo_ = 0;  // draw range of v
  double hi_ = 1.0;
  std::string name_;
};
