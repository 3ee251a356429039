#include "input/DownScheduleReader.h"

#include <cstdint>
#include <string>

#include "input/DownTableCells.h"
#include "input/DownScheduleTable.h"
#include "input/TableReader.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/ScheduledDown.h"

namespace {

using namespace down_schedule_table;

// The three dates of a row are mostly the same text: a date equal to the
// start's text takes the start's value without a second parse.
int64_t DateOrStart(const TableRow& row, int column, int64_t start) {
  if (row.IsEmpty(column) || row.Text(column) == row.Text(START_TIME)) return start;
  return row.Date(column);
}

}  // namespace

void DownScheduleReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_DOWN_SCHEDULE, kColumns);
  const int64_t run_start = model.GetStartTime();
  // The rows of one tool come one after the other (about ninety each): the
  // name is looked up once per run of rows.
  std::string last_name;
  Equipment* last_equipment = nullptr;
  reader.Read([&](const TableRow& row) {
    if (row.Text(EQPT_ID) != last_name || last_equipment == nullptr) {
      last_name = row.Text(EQPT_ID);
      last_equipment = model.FindEquipment(last_name);
    }
    Equipment* equipment = last_equipment;
    if (equipment == nullptr) return;
    const int64_t duration = row.IsEmpty(DURATION_IN_MINS) ? 0 : row.Seconds(DURATION_IN_MINS, 60);
    if (duration < 1) return;
    Chamber* chamber = nullptr;
    if (!DownTableCells::FindChamber(row, CHAMBER, *equipment, chamber)) return;
    DownTableCells::Operators operators;
    if (!DownTableCells::ReadOperators(row, OP_GROUP, OP_DOWN_FRACTION, OP_DOWN_QTY, operators)) {
      return;
    }

    const int64_t start = DownTableCells::TimeOr(row, START_TIME, run_start);
    const int64_t scheduled_start = DateOrStart(row, SCHEDULED_START, start);
    int64_t latest_start = DateOrStart(row, LATEST_START, start);
    if (latest_start < start) latest_start = start;
    const int trigger_wip = row.IsEmpty(TRIGGER_LATEST_WIP) ? 0 : row.Int(TRIGGER_LATEST_WIP);
    const double delay_minutes = DownTableCells::Minutes(row, DELAY_PRODUCTION_START, 1);

    RandomVariable* delay =
        DownTableCells::MakeDelay(model, row, DELAY_PRODUCTION_START_DIST, delay_minutes);
    if (start < run_start) return;

    auto* down = new ScheduledDown(start, scheduled_start, latest_start, duration, operators.group,
                                   operators.fraction, operators.quantity, row.Text(DOWN_TYPE),
                                   row.Text(REMARK), trigger_wip);
    down->SetProductionStartDelay(delay);
    model.AddScheduledDown(down);
    equipment->AddScheduledDown(chamber, down);
  });
}
