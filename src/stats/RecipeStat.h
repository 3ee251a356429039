#pragma once
// Recipe statistics: per recipe and fab, per recipe and equipment, and per
// recipe and equipment group, with the files "stat_recipe.csv",
// "stat_eqpt_recipe.csv" and "stat_eqptgroup_recipe.csv", each under its own
// switch.
//
// Stand-in: the three switches and header writers are real, and a lot is
// held by a recipe from its arrival (InsertLot) until it is withdrawn
// (RemoveAltLotInfo) or its unload completes; the other updates do nothing
// yet and the period end only counts itself. The figures and the rows come
// with the full collector.
//
// Statistics thread during the run; simulation thread while the model is
// built and in the end report. No lock.
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "stats/StatOutputFile.h"
#include "stats/StatPeriod.h"

class RecipeStat {
 public:
  explicit RecipeStat(const std::string& outputFolder);
  RecipeStat(const RecipeStat&) = delete;
  RecipeStat& operator=(const RecipeStat&) = delete;

  // Each header (truncating its file) is written only while its switch is on.
  void SetRecipeOutput(bool on) { recipe_file_.SetOutput(on); }
  void SetEqptRecipeOutput(bool on) { eqpt_recipe_file_.SetOutput(on); }
  void SetEqptGroupRecipeOutput(bool on) { eqptgroup_recipe_file_.SetOutput(on); }
  bool IsRecipeOutputOn() const { return recipe_file_.IsOutputOn(); }
  bool IsEqptRecipeOutputOn() const { return eqpt_recipe_file_.IsOutputOn(); }
  bool IsEqptGroupRecipeOutputOn() const { return eqptgroup_recipe_file_.IsOutputOn(); }
  void WriteRecipeHeader();
  void WriteEqptRecipeHeader();
  void WriteEqptGroupRecipeHeader();

  void ProcessPeriodEnd(int64_t periodStart, int64_t periodEnd, int64_t periodLength,
                        bool statisticsReset, int32_t periodNumber);

  void InsertLot(int32_t recipeId, int32_t fabId, const std::string& recipeName,
                 const std::string& fabName, const std::string& workCenterName, int32_t rootLotId,
                 int64_t clampedTime, int32_t waferQty, bool beforeStart);
  void SetStartProcessInfo(int32_t recipeId, int32_t eqptId, int32_t eqptGroupId, int32_t fabId,
                           const std::string& recipeName, const std::string& eqptName,
                           const std::string& eqptGroupName, const std::string& fabName,
                           int32_t batchId);
  void SetLotCompleteUnloadTime(int32_t recipeId, int32_t eqptId, int32_t eqptGroupId,
                                int32_t batchId, int32_t fabId, int64_t queueTime,
                                int64_t processTime, int64_t stepCycleTime, int64_t intervalTime,
                                int32_t waferQty, int32_t lotId, int64_t time);
  void UpdateSplitLotInfo(int32_t recipeId, int32_t fabId, int32_t lotId, int32_t waferQty,
                          int64_t time);
  void UpdateTriggerParentLotInfo(int32_t recipeId, int32_t fabId, int32_t lotId, int64_t time);
  void RemoveAltLotInfo(int32_t recipeId, int32_t fabId, int32_t lotId, int64_t time);

  int32_t GetPeriodEndCount() const { return period_end_count_; }
  const StatPeriod& GetLastPeriod() const { return last_period_; }
  bool HoldsLot(int32_t recipeId, int32_t lotId) const {
    return lots_.count({recipeId, lotId}) != 0;
  }

 private:
  std::set<std::pair<int32_t, int32_t>> lots_;  // (recipe, lot) held now
  StatOutputFile recipe_file_;
  StatOutputFile eqpt_recipe_file_;
  StatOutputFile eqptgroup_recipe_file_;
  int32_t period_end_count_ = 0;
  StatPeriod last_period_;
};
