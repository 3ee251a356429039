#pragma once
// One kanban segment (kanban_info): the steps of a route between a start and an
// end step with a limit on the lots inside, and the WIP thresholds (in lots
// and in kanbans) that the kanban control works with.
#include <string>

class Route;
class Step;

class Kanban {
 public:
  // A kanban on no route.
  explicit Kanban(std::string name);
  Kanban(std::string name, Route* route, Step* start_step, Step* end_step, int max_lots);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }
  Route* GetRoute() const { return route_; }
  Step* GetStartStep() const { return start_step_; }
  Step* GetEndStep() const { return end_step_; }
  int GetMaxLots() const { return max_lots_; }

  // All 0 until the reader sets them.
  void SetWipThresholds(int lower_lot, int upper_lot, int lower_kanban, int upper_kanban);
  int GetWipThresholdLowerLot() const { return wip_threshold_lower_lot_; }
  int GetWipThresholdUpperLot() const { return wip_threshold_upper_lot_; }
  int GetWipThresholdLowerKanban() const { return wip_threshold_lower_kanban_; }
  int GetWipThresholdUpperKanban() const { return wip_threshold_upper_kanban_; }

  // Advances the Kanban id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
  Route* route_;
  Step* start_step_;
  Step* end_step_;
  int max_lots_;
  int wip_threshold_lower_lot_ = 0;
  int wip_threshold_upper_lot_ = 0;
  int wip_threshold_lower_kanban_ = 0;
  int wip_threshold_upper_kanban_ = 0;
};
