#pragma once
// The random_seeds table: saved starting states of random streams, by scope
// (TYPE) and name. The model's own load does not read it, so every stream is
// seeded from the master engine unless a caller reads this table first.
class ModelData;

class RandomSeedsReader {
 public:
  // Stores each row's SEED text under TYPE "|" NAME ("Global" when the row
  // has no TYPE cell); a later row of the same key replaces the earlier one.
  static void Read(ModelData& model);
};
