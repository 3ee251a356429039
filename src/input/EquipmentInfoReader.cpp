/*
 * Builds the model's equipment from table rows. Each row is first converted by Convert into a
 * plain EquipmentRow with the defaults for empty cells filled in; Read then settles the fab, drops
 * nameless and repeated equipment, registers the new Equipment and fills it through its setters.
 * On the way TypesOf picks the two type numbers and MakeTime builds the load and unload times.
 * Named distributions are shared through the model, so a row can change one that other tables use
 * too.
 */
#include "input/EquipmentInfoReader.h"

#include <cstdint>
#include <string>
#include <vector>

#include "input/TableReader.h"
#include "model/Distribution.h"
#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/RandomVariable.h"
#include "kernel/TimeUnits.h"

namespace {

// The values count up from 0, so COLUMN_COUNT has to stay last: it is the number of columns and
// sizes kColumns.
enum Column : int {
  FAB,
  EQPT_ID,
  LOCATION,
  CAPACITY,
  EQPT_TYPE,
  MAX_WAIT_MAX_BATCH_IN_MINS,
  MAX_WAIT_MIN_BATCH_IN_MINS,
  MIN_BATCH_SIZE,
  MAX_BATCH_SIZE,
  CONCURRENT_WAFERS,
  MODE_TYPE,
  LOAD_TIME,
  LOAD_TIME_DIST,
  UNLOAD_TIME,
  UNLOAD_TIME_DIST,
  BATCH_WAIT_BY_EARLIEST_ARRIVAL,
  RESUME_PTIME,
  BATCH_SIZE_TYPE,
  BATCH_FORM_MARGIN,
  BATCH_WAIT_TIMEOUT,
  PREEMPTION,
  PRELOAD_TYPE,
  CASCADE_TIME,
  // The row logic walks PARAM_1 to PARAM_10 as a range.
  PARAM_1,
  PARAM_2,
  PARAM_3,
  PARAM_4,
  PARAM_5,
  PARAM_6,
  PARAM_7,
  PARAM_8,
  PARAM_9,
  PARAM_10,
  DISPATCH_MAX_QLOT,
  DISPATCH_INTERVAL_COUNT,
  WAIT_FOR_FULL_OP_MODE,
  COLUMN_COUNT,
};

// The order is also the order of the warning lines.
constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {LOCATION, "LOCATION", ColumnRule::kMandatory},
    {CAPACITY, "CAPACITY", ColumnRule::kMandatory},
    {EQPT_TYPE, "EQPT_TYPE", ColumnRule::kMandatory},
    {MAX_WAIT_MAX_BATCH_IN_MINS, "MAX_WAIT_MAX_BATCH_IN_MINS", ColumnRule::kMandatory},
    {MAX_WAIT_MIN_BATCH_IN_MINS, "MAX_WAIT_MIN_BATCH_IN_MINS", ColumnRule::kMandatory},
    {MIN_BATCH_SIZE, "MIN_BATCH_SIZE", ColumnRule::kMandatory},
    {MAX_BATCH_SIZE, "MAX_BATCH_SIZE", ColumnRule::kMandatory},
    {CONCURRENT_WAFERS, "CONCURRENT_WAFERS", ColumnRule::kMandatory},
    {MODE_TYPE, "MODE_TYPE", ColumnRule::kMandatory},
    {LOAD_TIME, "LOAD_TIME", ColumnRule::kMandatory},
    {LOAD_TIME_DIST, "LOAD_TIME_DIST", ColumnRule::kOptionalWarning},
    {UNLOAD_TIME, "UNLOAD_TIME", ColumnRule::kMandatory},
    {UNLOAD_TIME_DIST, "UNLOAD_TIME_DIST", ColumnRule::kOptionalWarning},
    {BATCH_WAIT_BY_EARLIEST_ARRIVAL, "BATCH_WAIT_BY_EARLIEST_ARRIVAL",
     ColumnRule::kOptionalWarning},
    {RESUME_PTIME, "RESUME_PTIME", ColumnRule::kOptionalWarning},
    {BATCH_SIZE_TYPE, "BATCH_SIZE_TYPE", ColumnRule::kOptionalWarning},
    {BATCH_FORM_MARGIN, "BATCH_FORM_MARGIN", ColumnRule::kOptionalWarning},
    {BATCH_WAIT_TIMEOUT, "BATCH_WAIT_TIMEOUT", ColumnRule::kOptionalWarning},
    {PREEMPTION, "PREEMPTION", ColumnRule::kOptionalWarning},
    {PRELOAD_TYPE, "PRELOAD_TYPE", ColumnRule::kOptionalWarning},
    {CASCADE_TIME, "CASCADE_TIME", ColumnRule::kOptionalWarning},
    {PARAM_1, "PARAM_1", ColumnRule::kOptionalWarning},
    {PARAM_2, "PARAM_2", ColumnRule::kOptionalWarning},
    {PARAM_3, "PARAM_3", ColumnRule::kOptionalWarning},
    {PARAM_4, "PARAM_4", ColumnRule::kOptionalWarning},
    {PARAM_5, "PARAM_5", ColumnRule::kOptionalWarning},
    {PARAM_6, "PARAM_6", ColumnRule::kOptionalWarning},
    {PARAM_7, "PARAM_7", ColumnRule::kOptionalWarning},
    {PARAM_8, "PARAM_8", ColumnRule::kOptionalWarning},
    {PARAM_9, "PARAM_9", ColumnRule::kOptionalWarning},
    {PARAM_10, "PARAM_10", ColumnRule::kOptionalWarning},
    {DISPATCH_MAX_QLOT, "DISPATCH_MAX_QLOT", ColumnRule::kOptionalWarning},
    {DISPATCH_INTERVAL_COUNT, "DISPATCH_INTERVAL_COUNT", ColumnRule::kOptionalWarning},
    {WAIT_FOR_FULL_OP_MODE, "WAIT_FOR_FULL_OP_MODE", ColumnRule::kOptionalWarning},
});

// Gives 10 as long as PARAM_1 to PARAM_10 stay adjacent and in order. A column put between them
// would be counted and read as a parameter.
constexpr int kParamCount = PARAM_10 - PARAM_1 + 1;

// Equipment type and processor type of an EQPT_TYPE value.
struct Types {
  int equipment_type;
  int processor_type;
};

// Unlisted values keep the starting pair 1, 1. The batch rule comes after the switch so that it
// overrides the processor type of every case: type 5 with a maximum batch of 1 gives 5, 2, and
// with a maximum batch of 4 it gives 5, 3.
Types TypesOf(int eqpt_type, int max_batch_size) {
  Types types{1, 1};
  switch (eqpt_type) {
    case 2:
      types = {2, 1};
      break;
    case 3:
      types = {3, 0};
      break;
    case 4:
      types = {4, 0};
      break;
    case 5:
      types = {5, 2};
      break;
    default:
      break;
  }
  // A batch tool is built as a batch model whatever its time rule.
  if (max_batch_size > 1) types.processor_type = 3;
  return types;
}

// Every cell of a row converted, before the row changes the store.
struct EquipmentRow {
  // Convert assigns nearly all fields, so a default changed here has no effect unless it is
  // changed there too. Only cascade_time and param can keep the values given here.
  int capacity = 100;
  int eqpt_type = 0;
  int64_t max_wait_max_batch = kSecondsPerDay;
  int64_t max_wait_min_batch = kSecondsPerDay;
  int min_batch_size = 1;
  int max_batch_size = 1;
  int concurrent_wafers = 25;
  int mode_type = 1;
  double load_time = 0;
  double unload_time = 0;
  int batch_wait_by_earliest_arrival = 1;
  int resume_ptime = 0;
  int batch_size_type = 0;
  double batch_form_margin = 0;
  int64_t batch_wait_timeout = Equipment::kUnlimited;
  bool preemption = false;
  int preload_type = 0;
  int64_t cascade_time = 0;
  bool has_param[kParamCount] = {};
  // Entry n belongs to column PARAM_1 + n and counts only where has_param[n] is true.
  double param[kParamCount] = {};
  int dispatch_max_qlot = static_cast<int>(Equipment::kUnlimited);
  int dispatch_interval_count = 0;
  bool wait_for_full_op_mode = false;
};

// Works on the row alone and never touches the model. Read calls it before looking at EQPT_ID, so
// the cells of a row that is later skipped are converted as well.
EquipmentRow Convert(const TableRow& row) {
  EquipmentRow r;
  // Keeps an empty cell apart from a written 0: an empty CAPACITY gives 100, a written 0 gives 0.
  auto int_or = [&row](int column, int empty) {
    return row.IsEmpty(column) ? empty : row.Int(column);
  };
  // Cells are minutes, but the fallback is already in seconds and is not scaled. For a maximum
  // wait, a cell of 30 gives 1800 and an empty one gives a full day.
  auto seconds_or = [&row](int column, int64_t empty) {
    return row.IsEmpty(column) ? empty : row.Seconds(column, kSecondsPerMinute);
  };
  r.capacity = int_or(CAPACITY, 100);
  r.eqpt_type = row.Int(EQPT_TYPE);
  r.max_wait_max_batch = seconds_or(MAX_WAIT_MAX_BATCH_IN_MINS, kSecondsPerDay);
  r.max_wait_min_batch = seconds_or(MAX_WAIT_MIN_BATCH_IN_MINS, kSecondsPerDay);
  r.min_batch_size = int_or(MIN_BATCH_SIZE, 1);
  r.max_batch_size = int_or(MAX_BATCH_SIZE, 1);
  r.concurrent_wafers = int_or(CONCURRENT_WAFERS, 25);
  // Only 0 and 1 are mode types; any other value reads as 0.
  r.mode_type = int_or(MODE_TYPE, 1) == 1 ? 1 : 0;
  // Load and unload times stay real numbers, so parts of a second survive: 0.125 minutes is 7.5
  // seconds. The waits above are whole seconds.
  r.load_time = row.RealTimes(LOAD_TIME, kSecondsPerMinute);
  r.unload_time = row.RealTimes(UNLOAD_TIME, kSecondsPerMinute);
  // On unless the cell is N, so an empty cell means on. PREEMPTION works the other way round and
  // needs a Y.
  r.batch_wait_by_earliest_arrival = row.Text(BATCH_WAIT_BY_EARLIEST_ARRIVAL) == "N" ? 0 : 1;
  r.resume_ptime = row.Int(RESUME_PTIME);
  r.batch_size_type = row.Int(BATCH_SIZE_TYPE);
  r.batch_form_margin = row.Real(BATCH_FORM_MARGIN);
  r.batch_wait_timeout = seconds_or(BATCH_WAIT_TIMEOUT, Equipment::kUnlimited);
  r.preemption = row.Text(PREEMPTION) == "Y";
  r.preload_type = row.Int(PRELOAD_TYPE);
  // The cascade time belongs to the preload: without one it is not read.
  if (r.preload_type != 0) r.cascade_time = row.Seconds(CASCADE_TIME, kSecondsPerMinute);
  for (int n = 0; n < kParamCount; ++n) {
    // Only a cell that the row has gives the parameter a value (empty: 0).
    r.has_param[n] = row.Has(PARAM_1 + n);
    if (r.has_param[n]) r.param[n] = row.Real(PARAM_1 + n);
  }
  r.dispatch_max_qlot = int_or(DISPATCH_MAX_QLOT, static_cast<int>(Equipment::kUnlimited));
  r.dispatch_interval_count = row.Int(DISPATCH_INTERVAL_COUNT);
  r.wait_for_full_op_mode = row.IsOne(WAIT_FOR_FULL_OP_MODE);
  return r;
}

// The variable of a time and its _DIST cell. A named distribution is written
// in minutes: it is rescaled to seconds the first time any cell uses it, and
// never again, since every variable naming it shares it.
RandomVariable* MakeTime(ModelData& model, const std::string& dist, double seconds) {
  // The same text serves to make the variable and to look up the named distribution, so an empty
  // cell is treated exactly like a written 0.
  const std::string text = dist.empty() ? std::string("0") : dist;
  RandomVariable* variable = model.MakeDistribution(text, seconds, 0);
  if (variable == nullptr) return nullptr;
  variable->SetNominalValue(seconds);
  Distribution* named = model.FindNamedDistribution(text);
  // Rescales only if the variable really uses the distribution of that name and nobody has
  // rescaled it yet. A mean of 2 minutes becomes 120 seconds; without the GetScaled test the next
  // cell naming it would turn that into 7200.
  if (named != nullptr && variable->GetDistribution() == named && !named->GetScaled()) {
    named->Scale(kSecondsPerMinute);
  }
  return variable;
}

}  // namespace

void EquipmentInfoReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_EQUIPMENT_INFO, kColumns);
  reader.WithPathInMessages().Read([&model](const TableRow& row) {
    const EquipmentRow r = Convert(row);

    Fab* fab = model.FindOrAddFab(row.TextOr(FAB, "FAB"));
    const std::string& name = row.Text(EQPT_ID);
    // The row stops here before its location and times are handled, so a skipped row creates no
    // location and rescales no named distribution.
    if (name.empty() || model.FindEquipment(name) != nullptr) return;

    // Registered at once: the record's random stream is seeded in creation
    // order.
    auto* equipment = new Equipment(name);
    model.AddEquipment(equipment);
    Location* location = model.FindOrAddLocation(row.TextOr(LOCATION, "DEFAULT_NO_VALUE"));
    // If both cells name the same distribution, the load time rescales it and the unload time
    // finds it already done.
    RandomVariable* load_time = MakeTime(model, row.Text(LOAD_TIME_DIST), r.load_time);
    RandomVariable* unload_time = MakeTime(model, row.Text(UNLOAD_TIME_DIST), r.unload_time);

    const Types types = TypesOf(r.eqpt_type, r.max_batch_size);
    // The processor type is passed before the equipment type, the reverse of their order in Types.
    // Both are int, so the compiler would not notice a swap.
    equipment->SetInfo(location, r.capacity, types.processor_type, types.equipment_type,
                       r.concurrent_wafers, r.mode_type, r.batch_wait_by_earliest_arrival, fab,
                       load_time, unload_time);
    equipment->SetBatchParams(model.GetDefaultBatchSetup(), r.min_batch_size, r.max_batch_size,
                              r.max_wait_max_batch, r.max_wait_min_batch, r.batch_wait_timeout);
    equipment->SetBatchSizeType(r.batch_size_type);
    equipment->SetBatchFormMargin(r.batch_form_margin);
    equipment->SetWaitForFullOperatingMode(r.wait_for_full_op_mode);
    equipment->SetInitialState(nullptr, model.GetStartTime());
    // The flag is only ever switched on here; zero or a negative value leaves it as the
    // constructor set it.
    if (r.resume_ptime > 0) equipment->SetResumeProcessTime(true);
    equipment->SetPreemption(r.preemption);
    for (int n = 0; n < kParamCount; ++n) {
      // SetParam numbers the parameters from 1, so index 0 goes in as parameter 1. Without a cell
      // the setter is not called, which differs from setting 0.
      if (r.has_param[n]) equipment->SetParam(n + 1, r.param[n]);
    }
    // The preload table's reader ignores equipment whose preload type is 0, so this table has to
    // be read before that one.
    if (r.preload_type != 0) {
      equipment->SetPreloadType(r.preload_type);
      equipment->SetCascadeTime(r.cascade_time);
    }
    equipment->SetDispatchMaxQueueLots(r.dispatch_max_qlot);
    equipment->SetDispatchIntervalCount(r.dispatch_interval_count);
    // The equipment joins the list only once it is filled in, although the store has known it
    // since AddEquipment.
    model.AppendToList(equipment);
  });
}
