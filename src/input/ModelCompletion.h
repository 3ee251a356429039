#pragma once
// The last step of loading: what the run needs derived from the tables as a
// whole.
//
// Operator assignments: for every shift that has operator groups and every
// equipment, which group of the shift loads, unloads and processes there
// (one row per shift and activity, one slot per equipment id: 8 bytes per
// shift, equipment and activity). A group serves an activity where its
// fraction for it is above 0; where none of the shift's groups does, the
// slot holds the default operator group. Two groups of one shift serving the
// same activity on the same equipment print "multiple operator are assigned
// to the same shift for the same group<shift> ; <second group>" and stop the
// run. A shift without groups gets no row.
//
// Operations per lot type: every step whose second operation slot the
// process flow left empty gets, for each lot type known now (ascending by
// name), the operation "<outermost step>|<lot type>", made once per name, so
// that the members of a group step share their group's operations.
class ModelData;

class ModelCompletion {
 public:
  static void Complete(ModelData& model);
  static void AssignShiftOperators(ModelData& model);
  static void AddLotTypeOperations(ModelData& model);
};
