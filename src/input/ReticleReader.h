#pragma once
// The reticle table: the reticles of the fab and how many copies of each
// there are (QUANTITY, its leading integer; empty is 0, a negative count is
// kept as read). The first row of a name wins and later ones are ignored
// without a word; the placeholder reticle "DEFAULT_NO_VALUE" is such a name
// already, so a row naming it changes nothing. Table reticles take ids from
// 1, after the placeholder.
class ModelData;

class ReticleReader {
 public:
  static void Read(ModelData& model);
};
