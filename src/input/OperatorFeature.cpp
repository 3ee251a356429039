/*
 * Answers from the option flag alone, so callers must ask only after shift_info has been read.
 */
#include "input/OperatorFeature.h"

#include <string>
#include <vector>

#include "model/ModelData.h"

bool OperatorFeature::IsOnFor(ModelData& model, const char* table_name) {
  if (model.GetOption(OPTION_SHIFT)) return true;
  model.WriteWarningFile(table_name, {std::string(), "turn off operator feature"}, false);
  return false;
}
