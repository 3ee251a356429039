#include "input/SnapshotWipReader.h"

#include <cstdint>
#include <string>
#include <vector>

#include "input/SnapshotWipTable.h"
#include "input/TableReader.h"
#include "kernel/Console.h"
#include "model/Fab.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/Route.h"
#include "model/SnapshotEvent.h"
#include "model/SnapshotLot.h"
#include "model/Step.h"
#include "model/StepFinder.h"

namespace {

using namespace snapshot_wip_table;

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
    // Empty SUB_STEP and ALTERNATIVE_NO cells stand for the placeholder
    // name, as in process_flow: the snapshot writer writes it so.
    const std::string sub_step = row.TextOr(SUB_STEP, kNoSubStep);
    Step* step = FindStep(route, row.Text(STEP), sub_step);
    if (step == nullptr) {
      // A lot missing from the restarted run: said on the console, not in
      // the warning file, which is often switched off.
      const std::string named_sub_step =
          sub_step == kNoSubStep ? std::string() : " with SUB_STEP " + sub_step;
      consolePrintf("%s line %d column %s : value %s%s names no step of route %s, lot %s is "
                    "left out of the run\n",
                    row.GetPath().c_str(), row.GetLineNumber(), row.ColumnName(STEP),
                    row.Text(STEP).c_str(), named_sub_step.c_str(), route->GetName().c_str(),
                    row.Text(LOT_ID).c_str());
      return;
    }
    step = MemberNamed(step, row.TextOr(ALTERNATIVE_NO, kNoSubStep));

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
