/*
 * Turns the cells of one row into a route and its two end steps by narrowing from fab to route to
 * steps, so a lookup runs only on what the one before it found. The step index lives in the
 * object, so its saving comes from reusing one object across the rows of a read.
 */
#include "input/RouteStretchCells.h"

#include "input/TableRow.h"
#include "model/ModelData.h"
#include "model/StepFinder.h"

// The model is held by reference and empty_fab as a bare pointer, so both must outlive this
// object.
RouteStretchCells::RouteStretchCells(ModelData& model, StretchColumns columns,
                                     const char* empty_fab)
    : model_(model), columns_(columns), empty_fab_(empty_fab) {}

bool RouteStretchCells::Resolve(const TableRow& row, StretchSteps& stretch) {
  Fab* fab = model_.FindFab(row.TextOr(columns_.fab, empty_fab_));
  if (fab == nullptr) return false;
  Route* route = model_.FindRouteInFab(fab, row.Text(columns_.route));
  if (route == nullptr) return false;
  Step* start = steps_.FindStep(route, row.Text(columns_.start_step),
                                row.TextOr(columns_.start_sub_step, kNoSubStep));
  Step* end = steps_.FindEndStep(route, row.Text(columns_.end_step),
                                 row.TextOr(columns_.end_sub_step, kNoSubStep));
  if (start == nullptr || end == nullptr) return false;
  // Assigned only once everything is found, so a false answer leaves the caller's stretch as it
  // was.
  stretch = StretchSteps{route, start, end};
  return true;
}
