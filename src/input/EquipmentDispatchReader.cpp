/*
 * Sets the dispatching of each equipment from the equipment_dispatch table. A row either switches
 * a policy flag and ends there, or adds a dispatch rule that is permanent or bound to a period.
 * Equipment must be loaded before, as rows naming an unknown one are skipped.
 */
#include "input/EquipmentDispatchReader.h"

#include <cstdint>
#include <string>

#include "input/TableReader.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/ModelData.h"

namespace {

enum Column : int { EQPT_ID, POLICY, RANK, START_TIME, END_TIME, COLUMN_COUNT };

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {POLICY, "POLICY", ColumnRule::kMandatory},
    {RANK, "RANK", ColumnRule::kMandatory},
    {START_TIME, "START_TIME", ColumnRule::kOptional},
    {END_TIME, "END_TIME", ColumnRule::kOptional},
});

}  // namespace

void EquipmentDispatchReader::Read(ModelData& model) {
  model.SetOption(OPTION_SCHEDULE_DISPATCH, false);
  TableReader reader(model, TABLE_EQUIPMENT_DISPATCH, kColumns);
  reader.Read([&model](const TableRow& row) {
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    if (equipment == nullptr) return;
    const std::string& policy = row.Text(POLICY);
    if (policy.empty()) return;
    if (policy == "SCHEDULE") {
      equipment->SetSchedulePolicy(true);
      model.SetOption(OPTION_SCHEDULE_DISPATCH, true);
      for (EquipmentGroup* group : model.GetGroupsOfEquipment(equipment)) group->SetSchedule();
      // "SCHEDULE" and "BATCH" rows return before RANK and the dates are read, so those cells have
      // no effect on them.
      return;
    }
    if (policy == "BATCH") {
      equipment->SetBatchPolicy(true);
      return;
    }

    // The header is line 1, so the data-line number is one less.
    const int rank = row.IsEmpty(RANK) ? row.GetLineNumber() - 1 : row.Int(RANK);
    const int64_t run_start = model.GetStartTime();
    const int64_t run_end = model.GetEndTime();
    const int64_t start = row.IsEmpty(START_TIME) ? run_start : row.Date(START_TIME);
    const int64_t end = row.IsEmpty(END_TIME) ? run_end : row.Date(END_TIME);
    // The values are compared, not the emptiness of the cells: a START_TIME that spells out the
    // run's start counts like an empty one. If only one end differs, the rule is time-bounded.
    if (start == run_start && end == run_end) {
      equipment->AddDispatchRule(policy, rank);
    } else {
      equipment->AddDispatchRuleEntry(policy, rank, start, end);
    }
    // Reached from both branches, so the flag is set for the equipment as a whole even when the
    // rule covers only part of the run.
    if (policy == "SelectFastEquipment") equipment->SetSelectFast(true);
  });
}
