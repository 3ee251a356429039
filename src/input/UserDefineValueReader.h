#pragma once
// The user_define_value table: free named values for lots, equipment,
// operations, recipes, groups, products, product groups, time windows and the
// model as a whole, kept as text in the process-wide user-defined value store.
//
// An empty NAME is the name "*" (the scope's fallback entry). ENTITY must be
// one of the scope keywords exactly as written (case included); any other
// text drops the row silently. A later row for the same scope, name and key
// replaces the earlier value. Nothing is checked against the model.
class ModelData;

class UserDefineValueReader {
 public:
  static void Read(ModelData& model);
};
