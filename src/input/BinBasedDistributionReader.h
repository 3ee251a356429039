#pragma once
// The bin_based_distribution table: empirical distributions, one bin per
// row. Rows of one DISTRIBUTION_NAME, over every file, form one
// distribution whose bins are kept in the order of their lower bound. Runs
// before common_distribution, so a name defined here keeps its bins.
class ModelData;

class BinBasedDistributionReader {
 public:
  // Adds one CustomVariable per name to the store's named distributions.
  // After each file every bin-based distribution is cumulated again from its
  // bins' probabilities; whether they add up to 1 is not checked here.
  static void Read(ModelData& model);
};
