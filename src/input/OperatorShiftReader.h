#pragma once
// operator_shift: how many operators each group has in each shift, read only
// while option 7 is on (see OperatorFeature). A row of an unknown shift or
// group (an empty OP_GROUP names none), or one the group refuses because it
// overlaps a shift the group has already (the same shift again included;
// shifts that only touch are both taken), is dropped silently. An accepted
// row also puts the group on the shift. COMPLIANCE_SCORE is a decimal cell
// here (2.9 stays 2.9).
class ModelData;

class OperatorShiftReader {
 public:
  static void Read(ModelData& model);
};
