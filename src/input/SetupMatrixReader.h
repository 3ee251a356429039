#pragma once
// The setup_matrix table: the time an equipment needs to change from one
// setup to another (minutes, kept as fractional seconds). Setups are found by
// name as written, an empty name included, and created when unknown; a later
// row for the same equipment and pair replaces the earlier time. Rows of an
// unknown equipment are skipped silently.
class ModelData;

class SetupMatrixReader {
 public:
  static void Read(ModelData& model);
};
