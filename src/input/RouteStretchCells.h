#pragma once
// The six cells by which the push-pull, time-window and kanban tables name a
// stretch of a route: FAB, ROUTE, START_STEP with START_SUB_STEP and END_STEP
// with END_SUB_STEP. An empty sub-step cell means no sub-step; an empty FAB
// cell names the fab the table gives (its own default). The start is found
// as FindStep finds it, the end as FindEndStep (the head step's last member
// when no sub-step is named), through one StepNameIndex per table read, so a
// route is walked once however many rows name it.
//
// Resolve answers false, silently, for an unknown fab or route or a step the
// route does not have; it does not compare the two ends (each table has its
// own rule for that). A route without steps ends the run (FindStep).
#include <string>

#include "model/StepNameIndex.h"

class ModelData;
class Route;
class Step;
class TableRow;

// What an empty FAB or sub-step cell names in these tables (the kanban table
// names the fab "FAB" instead).
inline constexpr const char* kEmptyCellName = "DEFAULT_NO_VALUE";

// The numbers of the six columns in a reader's column list.
struct StretchColumns {
  int fab;
  int route;
  int start_step;
  int start_sub_step;
  int end_step;
  int end_sub_step;
};

struct StretchSteps {
  Route* route = nullptr;
  Step* start = nullptr;
  Step* end = nullptr;
};

class RouteStretchCells {
 public:
  RouteStretchCells(ModelData& model, StretchColumns columns, const char* empty_fab);

  bool Resolve(const TableRow& row, StretchSteps& stretch);

 private:
  ModelData& model_;
  StretchColumns columns_;
  const char* empty_fab_;
  StepNameIndex steps_;
};
