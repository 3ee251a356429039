#include "stats/RecipeStat.h"

#include <string_view>

namespace {

// Stand-in header lines; the full collector writes its columns.
constexpr std::string_view kRecipeHeader = "RecipeStat";
constexpr std::string_view kEqptRecipeHeader = "RecipeEqptStat";
constexpr std::string_view kEqptGroupRecipeHeader = "RecipeEqptGroupStat";

}  // namespace

RecipeStat::RecipeStat(const std::string& outputFolder)
    : recipe_file_(outputFolder, "stat_recipe.csv"),
      eqpt_recipe_file_(outputFolder, "stat_eqpt_recipe.csv"),
      eqptgroup_recipe_file_(outputFolder, "stat_eqptgroup_recipe.csv") {}

void RecipeStat::WriteRecipeHeader() { recipe_file_.WriteHeader(kRecipeHeader); }

void RecipeStat::WriteEqptRecipeHeader() { eqpt_recipe_file_.WriteHeader(kEqptRecipeHeader); }

void RecipeStat::WriteEqptGroupRecipeHeader() {
  eqptgroup_recipe_file_.WriteHeader(kEqptGroupRecipeHeader);
}

void RecipeStat::ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                                  bool statisticsReset, int32_t periodNumber) {
  ++period_end_count_;
  last_period_ = {periodStart, periodEnd, periodLength, statisticsReset, periodNumber};
}

void RecipeStat::InsertLot(int32_t recipeId, int32_t, const std::string&, const std::string&,
                           const std::string&, int32_t rootLotId, int64_t, int32_t, bool) {
  lots_.insert({recipeId, rootLotId});
}

void RecipeStat::SetStartProcessInfo(int32_t, int32_t, int32_t, int32_t, const std::string&,
                                     const std::string&, const std::string&, const std::string&,
                                     int32_t) {}

void RecipeStat::SetLotCompleteUnloadTime(int32_t recipeId, int32_t, int32_t, int32_t, int32_t,
                                          int64_t, int64_t, int64_t, int64_t, int32_t,
                                          int32_t lotId, int64_t) {
  lots_.erase({recipeId, lotId});
}

void RecipeStat::UpdateSplitLotInfo(int32_t, int32_t, int32_t, int32_t, int64_t) {}

void RecipeStat::UpdateTriggerParentLotInfo(int32_t, int32_t, int32_t, int64_t) {}

void RecipeStat::RemoveAltLotInfo(int32_t recipeId, int32_t, int32_t lotId, int64_t) {
  lots_.erase({recipeId, lotId});
}
