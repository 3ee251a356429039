#pragma once
// The reticle_param table: which reticles a product may use at the steps
// that run a recipe. Each row names a reticle, a product and a recipe (an
// unknown name, or "*" as product or recipe, drops the row without a word;
// FAB is read and not used) and a STEP:
// - "*" or an empty cell: every step that runs the recipe, in every route,
//   and the recipe's default-step table, which keeps the reticles given for
//   every step;
// - a name: the steps that run the recipe whose outermost step carries it,
//   so a member of a group step is reached only through its outermost
//   step's name. A row without a STEP cell (no such column, or a line that
//   ends before it) names the empty text, which no step carries: unlike an
//   empty cell, it reaches no step.
// Each step reached has its table in the store's recipe reticle tables
// (made on first use and made the step's reticle needs), where the reticle
// joins the product's candidates once, and its equipment group joins the
// groups that a returned copy of the reticle wakes. A recipe that a row
// names gets its default-step table even when the row reaches no step.
class ModelData;

class ReticleParamReader {
 public:
  static void Read(ModelData& model);
};
