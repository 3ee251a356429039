/*
 * Turns each row of the equipmentgroup_info table into an EquipmentGroup. The row's location and
 * fab are found or added on the way, so they need not exist before, and the finished group goes
 * into the model's store and list before its times and dispatch policy are set.
 */
#include "input/EquipmentGroupInfoReader.h"

#include <string>

#include "input/TableReader.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Location.h"
#include "model/ModelData.h"
#include "kernel/TimeUnits.h"

namespace {

enum Column : int {
  FAB,
  EQPT_GROUP_NAME,
  DISPATCH_POLICY,
  LOCATION,
  MAX_QUEUE_TIME_IN_MINS,
  MIN_ELAPSE_TIME,
  MAX_PREFETCH_BUFFER,
  REMARK,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {EQPT_GROUP_NAME, "EQPT_GROUP_NAME", ColumnRule::kMandatory},
    {DISPATCH_POLICY, "DISPATCH_POLICY", ColumnRule::kOptional},
    {LOCATION, "LOCATION", ColumnRule::kMandatory},
    {MAX_QUEUE_TIME_IN_MINS, "MAX_QUEUE_TIME_IN_MINS", ColumnRule::kOptional},
    {MIN_ELAPSE_TIME, "MIN_ELAPSE_TIME", ColumnRule::kOptional},
    {MAX_PREFETCH_BUFFER, "MAX_PREFETCH_BUFFER", ColumnRule::kOptional},
    {REMARK, "REMARK", ColumnRule::kOptional},
});


}  // namespace

void EquipmentGroupInfoReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_EQUIPMENTGROUP_INFO, kColumns);
  reader.Read([&model](const TableRow& row) {
    // The option depends only on the column's presence in the row, so it is
    // set even by a row that is skipped below.
    if (row.Has(DISPATCH_POLICY)) model.SetOption(OPTION_GROUP_DISPATCH_POLICY, true);
    // The three times are written in minutes and kept in seconds, so 5 becomes 300. They are
    // converted before the name is checked, also for a row that is then skipped.
    const double max_queue_time = row.RealTimes(MAX_QUEUE_TIME_IN_MINS, kSecondsPerMinute);
    const double min_elapse_time = row.RealTimes(MIN_ELAPSE_TIME, kSecondsPerMinute);
    const double max_prefetch_buffer = row.RealTimes(MAX_PREFETCH_BUFFER, kSecondsPerMinute);

    const std::string location_name = row.TextOr(LOCATION, "DEFAULT_NO_VALUE");
    Location* location = model.FindOrAddLocation(location_name);
    // Location and fab are added before the name test, so even a row without a group name can
    // leave new ones in the model.
    Fab* fab = model.FindOrAddFab(row.TextOr(FAB, "FAB"));
    const std::string& name = row.Text(EQPT_GROUP_NAME);
    if (name.empty()) return;
    // A name has to be unique only within its fab. The fab's own name is used instead of the cell,
    // so a row that took the default "FAB" clashes with one that spells it out.
    if (model.FindEquipmentGroup(fab->GetName(), name) != nullptr) {
      row.Fatal("duplicated equipment group " + name);
    }

    auto* group = new EquipmentGroup(location, fab, name);
    model.AddEquipmentGroup(group);
    model.AppendToList(group);
    group->SetTimes(max_queue_time, min_elapse_time, max_prefetch_buffer);
    group->SetDispatchPolicy(row.Text(DISPATCH_POLICY));
    // "PREVIOUS" is also found or added above as a location of that name; the group gets this mark
    // in addition.
    if (location_name == "PREVIOUS") group->SetPreviousLocation();
  });
}
