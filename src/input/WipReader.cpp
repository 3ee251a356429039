#include "input/WipReader.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "input/WipTable.h"
#include "input/TableReader.h"
#include "kernel/Console.h"
#include "model/Fab.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/Route.h"
#include "model/Step.h"
#include "model/StepFinder.h"
#include "model/StepNameIndex.h"
#include "model/WipLot.h"
#include "kernel/TimeUnits.h"

namespace {

using namespace wip_table;

constexpr int kDefaultPriority = 9999;

// Every time and number of a row, converted before the row changes the store.
struct WipRow {
  int hold_duration = 0;
  int lot_size = 0;
  int64_t arrival_time = 0;
  int64_t schedule_time = 0;
  bool in_process_time = false;
  int64_t start_process_time = 0;
  int64_t fab_start_date = 0;
  int64_t fab_due_date = 0;
  int64_t orig_plan_fab_out_date = 0;
  int64_t curr_plan_fab_out_date = 0;
  int64_t time_window_start = 0;
  int priority = kDefaultPriority;
  bool hold = false;
};

WipRow Convert(const TableRow& row, int64_t start_time, int64_t end_time) {
  WipRow r;
  const int64_t hold = row.Seconds(HOLD_DURATION, kSecondsPerMinute);
  if (hold > std::numeric_limits<int32_t>::max() || hold < std::numeric_limits<int32_t>::min()) {
    row.Refuse(row.ColumnName(HOLD_DURATION), row.Text(HOLD_DURATION));
  }
  r.hold_duration = static_cast<int>(hold);
  r.lot_size = row.Int(LOT_SIZE);

  // The base time: the arrival when it lies before the run's start, else the
  // start, so that a lot never seems to have entered the fab after the run
  // began.
  int64_t base_time = start_time;
  if (row.IsEmpty(ARRIVAL_TIME)) {
    r.arrival_time = start_time;
  } else {
    r.arrival_time = row.Date(ARRIVAL_TIME);
    if (r.arrival_time < start_time) base_time = r.arrival_time;
  }
  auto date_or = [&row](int column, int64_t empty) {
    return row.IsEmpty(column) ? empty : row.Date(column);
  };
  r.schedule_time = date_or(SCHEDULE_TIME, base_time);
  r.in_process_time = !row.IsEmpty(START_PROCESS_TIME);
  if (r.in_process_time) r.start_process_time = row.Date(START_PROCESS_TIME);
  r.fab_start_date = date_or(FAB_START_DATE, base_time);
  r.fab_due_date = date_or(FAB_DUE_DATE, end_time);
  r.orig_plan_fab_out_date = date_or(ORIG_PLAN_FAB_OUT_DATE, end_time);
  r.curr_plan_fab_out_date = date_or(CURR_PLAN_FAB_OUT_DATE, end_time);
  r.time_window_start = date_or(TW_START_TIME, 0);
  r.priority = row.IsEmpty(PRIORITY) ? kDefaultPriority : row.Int(PRIORITY);
  r.hold = row.Int(HOLD) == 1;
  return r;
}

// Where the lot stands: its current step and, when in process, the member
// of the step that runs on the equipment at the start-process time.
struct Placement {
  Step* step = nullptr;
  bool in_process = false;
};

Placement PlaceOnEquipment(const ModelData& model, Step* step, Equipment* equipment,
                           int64_t start_process_time) {
  const std::vector<Step*>& sub_steps = step->ViewSubSteps();
  if (sub_steps.empty()) {
    return {step,
            model.IsEquipmentInGroupAt(step->GetEquipmentGroup(), equipment, start_process_time)};
  }
  for (Step* sub_step : sub_steps) {
    if (model.IsEquipmentInGroupAt(sub_step->GetEquipmentGroup(), equipment, start_process_time)) {
      return {sub_step, true};
    }
  }
  return {step, false};
}

}  // namespace

void WipReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_WIP, kColumns);
  reader.OnFileEnd([&model] { model.SortWipList(); });
  // Thousands of lots stand on a few routes: each route is walked once, not
  // once per row. The pass places lots and changes no route link.
  StepNameIndex steps_by_name;
  reader.Read([&model, &steps_by_name](const TableRow& row) {
    Fab* fab = model.FindFab(row.TextOr(FAB, "FAB"));
    if (fab == nullptr) return;
    Product* product = model.FindProduct(row.Text(PRODUCT));
    if (product == nullptr) return;
    Route* route = product->GetRoute(fab);
    const WipRow r = Convert(row, model.GetStartTime(), model.GetEndTime());
    // A lot whose product is not made in its fab has no route to stand on
    // or to return to after rework.
    if (route == nullptr) return;

    Equipment* equipment = nullptr;
    if (!row.IsEmpty(EQPT_ID)) equipment = model.FindEquipment(row.Text(EQPT_ID));

    Route* rework_route = nullptr;
    Step* return_step = nullptr;
    Step* step = nullptr;
    if (!row.IsEmpty(REWORK_ROUTE)) {
      rework_route = model.FindRouteInFab(fab, row.Text(REWORK_ROUTE));
      if (rework_route == nullptr) return;
      step = steps_by_name.FindStep(rework_route, row.Text(STEP), kNoSubStep);
      if (step == nullptr) return;
      return_step = steps_by_name.FindStep(route, row.Text(REWORK_RETURN_STEP), kNoSubStep);
      // The lot then returns to the route's first step and runs all of it
      // again: most likely a misspelt step, which the user should hear of.
      if (return_step == nullptr && !row.IsEmpty(REWORK_RETURN_STEP)) {
        row.Warn(formatText("%s line %d column %s : value %s names no step of route %s, the lot "
                            "returns to the route's first step after its rework",
                            row.GetPath().c_str(), row.GetLineNumber(),
                            row.ColumnName(REWORK_RETURN_STEP),
                            row.Text(REWORK_RETURN_STEP).c_str(), route->GetName().c_str()));
      }
    } else {
      step = steps_by_name.FindStep(route, row.Text(STEP), row.TextOr(SUB_STEP, kNoSubStep));
      if (step == nullptr || step->GetStepType() == Step::kOutsideRoute) return;
    }
    Step* end_step = nullptr;
    if (!row.IsEmpty(END_STEP)) {
      end_step =
          steps_by_name.FindStep(route, row.Text(END_STEP), row.TextOr(END_SUB_STEP, kNoSubStep));
    }

    const std::string& lot_id = row.Text(LOT_ID);
    WipLot* lot = nullptr;
    Placement placement{step, false};
    if (r.in_process_time && equipment != nullptr) {
      placement = PlaceOnEquipment(model, step, equipment, r.start_process_time);
    }
    if (placement.in_process) {
      lot = new WipLot(fab, lot_id, product, r.fab_start_date, r.fab_due_date, r.arrival_time,
                       r.schedule_time, r.start_process_time, r.lot_size, placement.step, equipment,
                       WipLotState::InProcess);
    } else if (!r.in_process_time && r.hold) {
      lot = new WipLot(fab, lot_id, product, r.fab_start_date, r.fab_due_date, r.arrival_time,
                       r.lot_size, step, WipLotState::OnHold);
      lot->SetHoldDuration(r.hold_duration);
    } else {
      lot = new WipLot(fab, lot_id, product, r.fab_start_date, r.fab_due_date, r.arrival_time,
                       r.lot_size, step, WipLotState::Waiting);
    }
    lot->SetLotType(row.Text(LOT_TYPE));
    lot->SetPriority(r.priority);
    lot->SetOrigPlanFabOutDate(r.orig_plan_fab_out_date);
    lot->SetCurrPlanFabOutDate(r.curr_plan_fab_out_date);
    lot->SetTimeWindowStart(r.time_window_start);
    lot->SetEndStep(end_step);

    model.AppendToList(lot);
    model.AddWipLot(lot);
    model.RegisterLotName(lot_id, LOT_NAME);
    model.RegisterLotName(row.Text(LOT_TYPE), LOT_TYPE_NAME);
    if (rework_route != nullptr) lot->SetRework(rework_route, return_step);
    ProductChain* chain = model.FindProductChain(row.Text(PRODUCT_CHAIN));
    if (chain != nullptr) lot->SetProductChain(chain);
  });
}
