#pragma once
// A lot: wafers of one product moving step by step along a route. It holds the
// ids of model records (product, route, step, recipe), not pointers, so that it
// can be copied and handed to the dispatch plug-in as it is. Lots are created
// by the lot release and as children, and live until the process ends.
#include <cstdint>
#include <string>

class Lot {
 public:
  Lot(int product_id, int route_id, int step_id, int recipe_id, int quantity,
      int64_t release_time, int64_t due_date, std::string name, std::string lot_type);

  int GetId() const { return id_; }
  // For a lot split off or copied as a new lot, the id of the lot it came from.
  int GetRootId() const { return root_id_; }
  int GetProductId() const { return product_id_; }
  int GetRouteId() const { return route_id_; }
  int GetStepId() const { return step_id_; }
  int GetRecipeId() const { return recipe_id_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetLotType() const { return lot_type_; }
  int GetQuantity() const { return quantity_; }
  int GetWaferCount() const { return wafer_count_; }
  int64_t GetReleaseTime() const { return release_time_; }
  int64_t GetDueDate() const { return due_date_; }

  // Advances the lot id counter and returns the new value without creating a
  // lot.
  static int NextLotId();

 private:
  int id_;
  int root_id_;
  int product_id_;
  int route_id_;
  int step_id_;
  int recipe_id_;
  std::string name_;
  std::string lot_type_;
  int quantity_;
  int wafer_count_;
  int64_t release_time_;
  int64_t due_date_;
};
