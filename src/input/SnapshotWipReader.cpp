#include "input/SnapshotWipReader.h"

#include <cstdint>
#include <string>
#include <vector>

#include "input/TableReader.h"
#include "model/Fab.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/SnapshotEvent.h"
#include "model/SnapshotLot.h"
#include "model/Step.h"
#include "model/StepFinder.h"

namespace {

enum Column : int {
  FAB,
  LOT_ID,
  FAB_START_DATE,
  PRODUCT,
  ROUTE,
  STEP,
  SUB_STEP,
  ALTERNATIVE_NO,
  EVENT_TIME,
  EVENT,
  ENTER_STEP_TIME,
  EQPT_ID,
  FAB_DUE_DATE,
  LOT_SIZE,
  LOT_TYPE,
  PRIORITY,
  COLUMN_COUNT,
};

// Also the order in which the snapshot writer writes the columns.
constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {LOT_ID, "LOT_ID", ColumnRule::kMandatory},
    {FAB_START_DATE, "FAB_START_DATE", ColumnRule::kMandatory},
    {PRODUCT, "PRODUCT", ColumnRule::kMandatory},
    {ROUTE, "ROUTE", ColumnRule::kMandatory},
    {STEP, "STEP", ColumnRule::kMandatory},
    {SUB_STEP, "SUB_STEP", ColumnRule::kMandatory},
    {ALTERNATIVE_NO, "ALTERNATIVE_NO", ColumnRule::kMandatory},
    {EVENT_TIME, "EVENT_TIME", ColumnRule::kMandatory},
    {EVENT, "EVENT", ColumnRule::kMandatory},
    {ENTER_STEP_TIME, "ENTER_STEP_TIME", ColumnRule::kMandatory},
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {FAB_DUE_DATE, "FAB_DUE_DATE", ColumnRule::kMandatory},
    {LOT_SIZE, "LOT_SIZE", ColumnRule::kMandatory},
    {LOT_TYPE, "LOT_TYPE", ColumnRule::kMandatory},
    {PRIORITY, "PRIORITY", ColumnRule::kMandatory},
});

// The member of a step with sub-steps at which the lot stands: the one that
// ALTERNATIVE_NO names, else the last.
Step* MemberNamed(Step* step, const std::string& name) {
  const std::vector<Step*>& sub_steps = step->ViewSubSteps();
  if (sub_steps.empty()) return step;
  for (Step* sub_step : sub_steps) {
    if (sub_step->GetName() == name) return sub_step;
  }
  return sub_steps.back();
}

}  // namespace

void SnapshotWipReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_SNAPSHOT_WIP, kColumns);
  reader.Read([&model](const TableRow& row) {
    Fab* fab = model.FindFab(row.TextOr(FAB, "FAB"));
    if (fab == nullptr) return;
    Product* product = model.FindProduct(row.Text(PRODUCT));
    if (product == nullptr) return;
    Route* route = product->GetRoute(fab);

    const int64_t start_time = model.GetStartTime();
    const int64_t end_time = model.GetEndTime();
    auto date_or = [&row](int column, int64_t empty) {
      return row.IsEmpty(column) ? empty : row.Date(column);
    };
    const int lot_size = row.Int(LOT_SIZE);
    const int priority = row.Int(PRIORITY);
    const int64_t event_time = date_or(EVENT_TIME, start_time);
    const SnapshotEvent event = SnapshotEventFromName(row.Text(EVENT));
    const int64_t fab_start_date = date_or(FAB_START_DATE, start_time);
    const int64_t fab_due_date = date_or(FAB_DUE_DATE, end_time);
    const int64_t step_entry_time = date_or(ENTER_STEP_TIME, end_time);

    Equipment* equipment = nullptr;
    if (!row.IsEmpty(EQPT_ID)) equipment = model.FindEquipment(row.Text(EQPT_ID));

    // A lot that has no route in its fab, or whose step the route does not
    // have, has nowhere to stand.
    if (route == nullptr) return;
    Step* step = FindStep(route, row.Text(STEP), row.Text(SUB_STEP));
    if (step == nullptr) return;
    step = MemberNamed(step, row.Text(ALTERNATIVE_NO));

    auto* lot = new SnapshotLot(row.Text(LOT_ID), product, route, step, fab_start_date,
                                fab_due_date, lot_size, priority, row.Text(LOT_TYPE));
    lot->SetEquipment(equipment);
    lot->SetStepEntryTime(step_entry_time);
    lot->SetEvent(event, event_time);
    model.RegisterLotName(row.Text(LOT_ID), LOT_NAME);
    model.RegisterLotName(row.Text(LOT_TYPE), LOT_TYPE_NAME);
    model.AddSnapshotLot(lot);
    model.AppendToList(lot);
  });
}
