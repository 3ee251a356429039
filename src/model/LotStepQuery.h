#pragma once
// Small read-only questions about a lot, a step, an equipment or a time
// window: the names and ids of what a lot's current step refers to,
// dedication-based counts of usable equipment, time-window data by id, batch
// sizes and setup times, sampling by lot attributes and the next member of a
// product chain.
//
// A lot's current step is the store's step at the lot's step id. A null lot,
// an id outside its vector and a missing record give the query's no-answer
// value: "" for a name, -1 for an id, null for a record, 0 for a count or
// number, unless a query says otherwise. Only the lookups that name the
// route and recipe getters print the store's messages for unknown ids.
// Strings are returned as copies.
#include <cstdint>
#include <string>
#include <vector>

class BatchSetup;
class Equipment;
class EquipmentStateView;
class Fab;
class Lot;
class ModelData;
class Product;
class ProductChain;
class ProductChainEntry;
class RandomVariable;
class RecipeGroup;
class Setup;
class Step;

class LotStepQuery {
 public:
  static constexpr int64_t kDefaultGroupTime = 1800;

  explicit LotStepQuery(const ModelData& model) : model_(model) {}

  // --- names ------------------------------------------------------------------
  std::string GetLotProductName(const Lot* lot) const;
  // Of the level-0 product group of the lot's product.
  std::string GetLotProductGroupName(const Lot* lot) const;
  std::string GetLotRouteName(const Lot* lot) const;
  // The rest are of the lot's current step: its group, recipe, stage, batch
  // setup, setup and operation.
  std::string GetLotGroupName(const Lot* lot) const;
  std::string GetLotRecipeName(const Lot* lot) const;
  std::string GetLotStageName(const Lot* lot) const;
  std::string GetLotBatchSetupName(const Lot* lot) const;
  std::string GetLotSetupName(const Lot* lot) const;
  std::string GetLotOperationName(const Lot* lot) const;
  std::string GetGroupName(int group_id) const;

  // --- ids and records --------------------------------------------------------
  int GetStepGroupId(int step_id) const;
  int GetStepStageId(int step_id) const;
  int GetLotBatchSetupId(const Lot* lot) const;
  int GetLotSetupId(const Lot* lot) const;
  int GetStepMainNumber(int step_id) const;
  // The step's group time when above 0, else (and for an unknown step)
  // kDefaultGroupTime seconds.
  int64_t GetStepGroupTime(int step_id) const;
  RecipeGroup* GetLotRecipeGroup(const Lot* lot) const;
  // The fab of the lot's route; an unknown route prints the store's message.
  Fab* GetLotRouteFab(const Lot* lot) const;
  Setup* GetSetup(int setup_id) const;
  ProductChainEntry* GetNextChainEntry(const ProductChain* chain, Product* product, Fab* fab) const;

  // --- time windows by id -----------------------------------------------------
  std::string GetTimeWindowName(int window_id) const;
  int64_t GetTimeWindowLimit(int window_id) const;
  int GetTimeWindowPriority(int window_id) const;
  int GetTimeWindowStartStepId(int window_id) const;
  int GetTimeWindowEndStepId(int window_id) const;
  // Trigger time n, the window's limit when n is outside its trigger times.
  int64_t GetTimeWindowTriggerTime(int window_id, int n) const;
  // Trigger priority n, 9999 when n is outside; the given default for an
  // unknown window.
  int GetTimeWindowTriggerPriority(int window_id, int n, int default_priority) const;
  // Append the ids of the windows starting (ending) at the lot's current step
  // (its group step for a sub-step) and of every window linked to them, each
  // once, ascending by id.
  void GetWindowsFromLotStep(const Lot* lot, std::vector<int>& window_ids) const;
  void GetWindowsToLotStep(const Lot* lot, std::vector<int>& window_ids) const;

  // --- dedication and equipment -----------------------------------------------
  // The dedication manager's answer; false when the model has no manager.
  bool IsLotAllowedOnEquipment(const Lot* lot, const Equipment* equipment) const;
  // The equipment of the group whose id the lot holds on which the lot is
  // allowed.
  int CountAllowedEquipment(const Lot* lot, const EquipmentStateView& state) const;
  // The decimal count of the equipment of the lot's current step's group on
  // which the lot is allowed and that are up; written into `text`, which is
  // returned.
  std::string& GetAvailableAllowedEquipmentText(std::string& text, const Lot* lot,
                                                const EquipmentStateView& state) const;
  // Batch sizes fall back to the model's "*" batch setup, then to 1 (also for
  // a null equipment).
  int GetMaxBatchSize(const Equipment* equipment, const BatchSetup* batch_setup) const;
  int GetMaxBatchSizeById(const Equipment* equipment, int batch_setup_id) const;
  // Setup times fall back to the model's "*" setup; 0 for a null equipment.
  double GetSetupTime(const Equipment* equipment, const Setup* from, const Setup* to) const;
  double GetSetupTimeById(const Equipment* equipment, int from_id, int to_id) const;

  // --- sampling by lot attributes ---------------------------------------------
  RandomVariable* GetSamplingVariable(const std::string& lot_name, const Step* step) const;
  int GetSamplingSize(const std::string& lot_name, const Step* step) const;

 private:
  const Step* CurrentStep(const Lot* lot) const;
  void AppendReachableWindows(const Lot* lot, bool starting, std::vector<int>& window_ids) const;
  // Whether the lot may run on the equipment; both list tests always run.
  bool Allowed(const Lot* lot, const Equipment* equipment) const;

  const ModelData& model_;
};
