#pragma once
// A product (PRODUCT of the product table), or the wildcard product "*". It has
// two product-group levels, always both present, at most one route per fab, a
// target cycle time that gives its lots their default due date, the settings
// the lot release and the equipment models read, and its planned releases.
// Every pointer it holds is non-owning; the store owns the records.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/RecordIdLess.h"

class EquipmentGroup;
class Fab;
class ProductGroup;
class Route;
class WaferStart;

class Product {
 public:
  // Every number starts at 0, the return-product flag false and the workload
  // group null; the product reader sets them.
  Product(std::string name, ProductGroup* group0, ProductGroup* group1, int64_t target_cycle_time);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }
  // The group of the level (0 or 1); null for any other level.
  ProductGroup* GetProductGroup(int level) const;
  int64_t GetTargetCycleTime() const { return target_cycle_time_; }

  // Routes, one per fab. SetRoute keeps an existing route of the fab and
  // then returns false.
  bool SetRoute(Fab* fab, Route* route);
  Route* GetRoute(Fab* fab) const;  // null when the fab has none
  std::map<Fab*, Route*, RecordIdLess> GetRoutes() const { return routes_; }

  // Planned releases, in the order added. The readers add each entry as they
  // make it, so ids ascend and FindWaferStart searches by halves; an entry
  // added out of order (or twice) makes it search from the newest back.
  void AddWaferStart(WaferStart* start);
  WaferStart* FindWaferStart(int id) const;  // null when none
  std::vector<WaferStart*> GetWaferStarts() const { return wafer_starts_; }

  int GetTotalMaskLayers() const { return total_mask_layers_; }
  void SetTotalMaskLayers(int layers) { total_mask_layers_ = layers; }
  // Scrapped wafers of a lot at which the equipment models ask for a
  // replacement lot (when RESTART_SCRAP_LOT is on).
  int GetScrapReleaseThreshold() const { return scrap_release_threshold_; }
  void SetScrapReleaseThreshold(int threshold) { scrap_release_threshold_ = threshold; }
  // Wafers of the replacement lot; 0 or less means no replacement.
  int GetScrapReleaseQuantity() const { return scrap_release_quantity_; }
  void SetScrapReleaseQuantity(int quantity) { scrap_release_quantity_ = quantity; }
  bool IsReturnProduct() const { return return_product_; }
  void SetReturnProduct(bool on) { return_product_ = on; }
  int GetNonOptionalSteps() const { return non_optional_steps_; }
  void SetNonOptionalSteps(int steps) { non_optional_steps_ = steps; }
  // In days, as the table gives it.
  double GetTotalRawProcessTime() const { return total_raw_process_time_; }
  void SetTotalRawProcessTime(double days) { total_raw_process_time_ = days; }
  EquipmentGroup* GetWorkloadGroup() const { return workload_group_; }
  void SetWorkloadGroup(EquipmentGroup* group) { workload_group_ = group; }
  double GetWorkloadTotal() const { return workload_total_; }
  void SetWorkloadTotal(double total) { workload_total_ = total; }

  // Advances the Product id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  std::map<int, ProductGroup*> product_groups_;
  int id_;
  std::map<Fab*, Route*, RecordIdLess> routes_;
  int64_t target_cycle_time_;
  int total_mask_layers_ = 0;
  int scrap_release_threshold_ = 0;
  int scrap_release_quantity_ = 0;
  std::vector<WaferStart*> wafer_starts_;
  bool wafer_start_ids_ascending_ = true;
  bool return_product_ = false;
  int non_optional_steps_ = 0;
  double total_raw_process_time_ = 0.0;
  EquipmentGroup* workload_group_ = nullptr;
  double workload_total_ = 0.0;
};
