#pragma once
// operator_info: the operator groups, in table order. A row whose group name
// is known already (an earlier row, or the default group that an empty cell
// names) creates nothing. COMPLIANCE_SCORE is an integer cell (2.9 reads 2).
class ModelData;

class OperatorInfoReader {
 public:
  static void Read(ModelData& model);
};
