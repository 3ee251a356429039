#pragma once
// The common_distribution table: parametric distributions by name. The
// first definition of a name wins, over files and over both distribution
// tables; a row of any other DIST_TYPE than 0 to 4 defines nothing.
//
//   DIST_TYPE  distribution  parameters
//   0          constant      PARAM_1
//   1          uniform       PARAM_1 to PARAM_2
//   2          exponential   mean PARAM_1
//   3          Weibull       shape PARAM_1, scale PARAM_2
//   4          triangular    minimum PARAM_1, maximum PARAM_2, mode PARAM_3
class ModelData;

class CommonDistributionReader {
 public:
  static void Read(ModelData& model);
};
