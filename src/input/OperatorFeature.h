#pragma once
// The gate of the tables that only mean something once shift_info gave the
// model a shift (option 7): shift_break, operator_shift and
// equipment_operator. While the option is off such a table is not read, and
// its warning file says why, whether or not the configuration lists it, so
// that a model whose shifts were all refused does not lose its operator
// tables without a trace.
class ModelData;

class OperatorFeature {
 public:
  // True when the option is on. Otherwise writes the table's warning file
  // (an empty line, then "turn off operator feature"; replacing the file,
  // only when warning files are on) and answers false.
  static bool IsOnFor(ModelData& model, const char* table_name);
};
