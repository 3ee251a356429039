/*
 * Turns rows of the bank_step_condition table into BankStepCondition objects attached to steps.
 * The fab cell leads to the route and a walk along the route leads to the step; a failed lookup
 * drops the row before anything is created. The option is cleared once at the start and set with
 * each stored condition, so it ends up on only if a row got through.
 */
#include "input/BankStepConditionReader.h"

#include <cstdint>
#include <string>
#include <unordered_set>

#include "input/RouteStretchCells.h"
#include "input/TableReader.h"
#include "kernel/TimeUnits.h"
#include "model/BankStepCondition.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Step.h"

namespace {

enum Column : int { FAB, ROUTE, STEP, IN_DAY, OUT_DAY, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {ROUTE, "ROUTE", ColumnRule::kMandatory},
    {STEP, "STEP", ColumnRule::kMandatory},
    {IN_DAY, "IN_DAY", ColumnRule::kMandatory},
    {OUT_DAY, "OUT_DAY", ColumnRule::kMandatory},
});

// The bank step of that name on the route; null when the walk meets none.
Step* FindBankStep(const Route* route, const std::string& name) {
  // A route can loop, for instance A, B, C and back to B. The walk stops at the first step seen
  // before; without this set an unknown name would never end it.
  std::unordered_set<const Step*> seen;
  for (Step* step = route->GetNextStep(nullptr); step != nullptr && seen.insert(step).second;
       step = route->GetNextStep(step)) {
    if (step->GetName() == name) return step;
    const Step* head = step->GetGroupStep();
    if (head != nullptr && head->GetName() == name) return head->GetFirstMember();
  }
  return nullptr;
}

void ReadRow(ModelData& model, const TableRow& row) {
  Fab* fab = model.FindFab(row.TextOr(FAB, kEmptyCellName));
  if (fab == nullptr) return;
  Route* route = model.FindRouteInFab(fab, row.Text(ROUTE));
  if (route == nullptr) return;
  Step* step = FindBankStep(route, row.Text(STEP));
  if (step == nullptr) return;
  // The test is on the days as read, not on the seconds: 0.00001 days passes and is then cut from
  // 0.864 to 0 seconds.
  if (!(row.Real(IN_DAY) > 0) || !(row.Real(OUT_DAY) > 0)) return;
  const int64_t in_time = row.Seconds(IN_DAY, kSecondsPerDay);
  const int64_t out_time = row.Seconds(OUT_DAY, kSecondsPerDay);
  auto* condition = new BankStepCondition(step, in_time, out_time);
  model.AddBankStepCondition(condition);
  model.SetBankStepCondition(step, condition);
  model.SetOption(OPTION_BANK_STEP, true);
}

}  // namespace

void BankStepConditionReader::Read(ModelData& model) {
  model.SetOption(OPTION_BANK_STEP, false);
  TableReader reader(model, TABLE_BANK_STEP_CONDITION, kColumns);
  reader.Read([&model](const TableRow& row) { ReadRow(model, row); });
}
