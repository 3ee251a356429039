// The store itself: creation and sizing, the clock, the "====NOW," line and
// the memory inventory file.
#include "factory/FactoryState.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>

#include "kernel/Console.h"
#include "kernel/LostOutput.h"
#include "kernel/RunStop.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "model/Product.h"
#include "model/Workcenter.h"
#include "platform/FilePath.h"
#include "platform/SystemStatus.h"
#include "platform/TimeZone.h"

namespace {

// Null until Get or ResetForTests makes the object. Get tests and sets it without a lock, so the
// first calls must not come from two threads at once.
FactoryState* instance = nullptr;

// One slot per id of the listed records, and at least `at_least`.
template <class Record>
size_t SlotsFor(const std::vector<Record*>& records, size_t at_least) {
  // The floor holds even for an empty list. Ids 0, 2 and 7 with a floor of 3 give 8 slots, so that
  // id 7 still has a place.
  size_t slots = at_least;
  for (const Record* record : records) {
    // A null record or a negative id takes no slot. The test must come before the cast, which
    // would turn an id such as -2 into a huge slot count.
    if (record != nullptr && record->GetId() >= 0) {
      slots = std::max(slots, static_cast<size_t>(record->GetId()) + 1);
    }
  }
  return slots;
}

// --- mem_profile.csv ----------------------------------------------------------

constexpr int64_t kNoMinimum = 2147483647;

// The figures of one inventory row.
struct Inventory {
  int64_t dim1_total = 0;
  int64_t dim2_total = 0;
  int64_t dim2_max = 0;
  // Stays at kNoMinimum, and is written so, when the row had nothing to count.
  int64_t dim2_min = kNoMinimum;
  double dim2_avg = 0;
  // Decides in AppendRow whether the four third-level columns carry figures or stay empty.
  bool has_dim3 = false;
  int64_t dim3_total = 0;
  int64_t dim3_max = 0;
  int64_t dim3_min = kNoMinimum;
  double dim3_avg = 0;
};

// Total, largest and smallest of a run of counts (0 and kNoMinimum when the
// run is empty).
struct CountStats {
  int64_t count = 0;
  int64_t total = 0;
  int64_t max = 0;
  int64_t min = kNoMinimum;
  // The first count sets both max and min, whatever their starting values; this is why count goes
  // up last. The counts 3, 0 and 5 give total 8, max 5, min 0 and count 3.
  void Add(int64_t n) {
    total += n;
    max = count == 0 ? n : std::max(max, n);
    min = count == 0 ? n : std::min(min, n);
    ++count;
  }
};

// An empty container averages 0 instead of the NaN that 0.0 / 0.0 would give. The casts keep the
// fraction: 7 over 2 is 3.5.
double Average(int64_t total, int64_t count) {
  return count == 0 ? 0.0 : static_cast<double>(total) / static_cast<double>(count);
}

// The average divides by dim1, not by stats.count. The callers here pass a dim1 equal to the
// number of counts added, so that the average is per slot or key.
Inventory FromStats(int64_t dim1, const CountStats& stats) {
  Inventory row;
  row.dim1_total = dim1;
  row.dim2_total = stats.total;
  row.dim2_max = stats.max;
  row.dim2_min = stats.min;
  row.dim2_avg = Average(stats.total, dim1);
  return row;
}

// Slots of a vector, each counted by its element count.
template <class Slots>
Inventory SlotsRow(const Slots& slots) {
  // Empty slots count too and pull the minimum down to 0: slots of 2, 0 and 4 lots give
  // DIM_1_TOTAL 3, DIM_2_TOTAL 6, max 4, min 0 and average 2.
  CountStats stats;
  for (const auto& slot : slots) stats.Add(static_cast<int64_t>(slot.size()));
  return FromStats(static_cast<int64_t>(slots.size()), stats);
}

// Keys of a map, each counted by the size of its collection.
template <class Map>
Inventory CollectionsRow(const Map& map) {
  CountStats stats;
  for (const auto& entry : map) stats.Add(static_cast<int64_t>(entry.second.size()));
  return FromStats(static_cast<int64_t>(map.size()), stats);
}

// The lots' entries whose collection `size_of` counts above 0, each counted
// by that size: the row of a lot-keyed map that drops its empty entries.
template <class Places, class SizeOf>
Inventory NonEmptyRow(const Places& places, SizeOf size_of) {
  CountStats stats;
  for (const auto& held : places) {
    const auto size = static_cast<int64_t>(size_of(held.second));
    // An entry of size 0 is left out of the first level as well. Sizes 0, 2 and 1 give DIM_1_TOTAL
    // 2, DIM_2_TOTAL 3, min 1 and average 1.5.
    if (size != 0) stats.Add(size);
  }
  return FromStats(stats.count, stats);
}

// The set entries of an id-indexed vector (`none` marks an unset one), of
// which those not 0 pass the row's test: the row the map of the same
// entries gave.
Inventory SetupRow(const std::vector<int32_t>& entries, int32_t none) {
  Inventory row;
  for (const int32_t entry : entries) {
    // Only `none` means unset. A setup id of -1 is a set entry and, not being 0, also passes the
    // test.
    if (entry == none) continue;
    ++row.dim1_total;
    if (entry != 0) ++row.dim2_total;
  }
  // In a test row the minimum is only a mark: -1 when some set entry failed, kNoMinimum when none
  // did or none was set. The maximum stays 0. Entries of none, 0 and 4 give totals 2 and 1,
  // minimum -1 and average 0.5.
  row.dim2_min = row.dim2_total < row.dim1_total ? -1 : kNoMinimum;
  row.dim2_avg = Average(row.dim2_total, row.dim1_total);
  return row;
}

// Entries of a container, of which `valid` pass the row's test.
template <class Container, class Test>
Inventory ValidRow(const Container& entries, Test valid) {
  // DIM_2_TOTAL is the number of passing entries here, so the average is the share that passed: 3
  // of 5 gives 0.6, with minimum -1 because two failed.
  Inventory row;
  row.dim1_total = static_cast<int64_t>(entries.size());
  for (const auto& entry : entries) {
    if (valid(entry)) ++row.dim2_total;
  }
  row.dim2_min = row.dim2_total < row.dim1_total ? -1 : kNoMinimum;
  row.dim2_avg = Average(row.dim2_total, row.dim1_total);
  return row;
}

Inventory SizeOnlyRow(size_t entries) {
  Inventory row;
  row.dim1_total = static_cast<int64_t>(entries);
  return row;
}

// Slots holding maps of sets: the maps' sizes as the second level, the sets'
// sizes as the third.
template <class Slots>
Inventory TwoLevelsRow(const Slots& slots) {
  // The second level's total is the number of sets, and so the divisor of the third level's
  // average. One slot with sets of 2 and 1 and one empty slot give DIM_2_TOTAL 2, DIM_3_TOTAL 3
  // and DIM_3_AVG 1.5.
  Inventory row = SlotsRow(slots);
  CountStats sets;
  for (const auto& slot : slots) {
    for (const auto& entry : slot) sets.Add(static_cast<int64_t>(entry.second.size()));
  }
  row.has_dim3 = true;
  row.dim3_total = sets.total;
  row.dim3_max = sets.max;
  row.dim3_min = sets.min;
  row.dim3_avg = Average(sets.total, row.dim2_total);
  return row;
}

void AppendRow(std::string& out, const std::string& time, const char* name, const char* type1,
               const char* type2, const char* type3, const Inventory& row) {
  out += formatText("%s,%s,%s,%s,%s,%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%f,",
                    time.c_str(), name, type1, type2, type3, row.dim1_total, row.dim2_total,
                    row.dim2_max, row.dim2_min, row.dim2_avg);
  if (row.has_dim3) {
    out += formatText("%" PRId64 ",%" PRId64 ",%" PRId64 ",%f,\n", row.dim3_total, row.dim3_max,
                      row.dim3_min, row.dim3_avg);
  } else {
    // With the comma that ends the average, these three leave four empty fields, which keeps the
    // line at the header's 14 columns.
    out += ",,,\n";
  }
}

}  // namespace

FactoryState* FactoryState::Get() {
  if (instance == nullptr) instance = new FactoryState();
  return instance;
}

void FactoryState::ResetForTests() {
  // Works before the first Get as well, since deleting null does nothing. The new object has no
  // model, no sized tables and a clock of 0, so a test calls SetModelData and Init again.
  delete instance;
  instance = new FactoryState();
}

FactoryState::FactoryState() = default;

void FactoryState::Init(int32_t equipment_count, int32_t group_count, int32_t route_count) {
  // Clamped before the cast, because a negative count would become an enormous size_t.
  const size_t equipment = static_cast<size_t>(std::max(equipment_count, 0));
  const size_t groups = static_cast<size_t>(std::max(group_count, 0));
  const size_t routes = static_cast<size_t>(std::max(route_count, 0));
  // The product list leaves out the default product, which takes one more
  // slot; a record with a higher id widens the table rather than fall out.
  size_t products = 1;
  // Without a model these defaults stand: one product slot, no work centres, times from 0 and a
  // null toggle group.
  size_t workcenters = 0;
  int64_t start = 0;
  RecipeGroup* no_toggle_group = nullptr;
  if (model_data_ != nullptr) {
    const std::vector<Product*>& listed = model_data_->ViewAllProducts();
    // Three listed products with ids up to 3 give 4 slots; a listed id of 9 would widen the table
    // to 10.
    products = SlotsFor(listed, listed.size() + 1);
    const std::vector<Workcenter*>& centres = model_data_->ViewAllWorkcenters();
    workcenters = SlotsFor(centres, centres.size());
    start = model_data_->GetStartTime();
    no_toggle_group = model_data_->GetDefaultRecipeGroup();
  }

  // Each assign throws away what the table held. Lots must not be queued yet: lot_places_ keeps
  // iterators into these lists and is not cleared here.
  equipmentgroup_product_workload_.assign(groups, {});
  workcenter_queuelot_.assign(workcenters, {});
  equipmentgroup_queuelot_.assign(groups, {});
  group_queue_length_.assign(groups, 0);
  equipment_processinglot_.assign(equipment, {});
  equipment_contain_lot_.assign(equipment, {});
  route_lot_.assign(routes, {});
  product_lot_.assign(products, {});
  product_last_release_time_.assign(products, 0);
  product_release_count_.assign(products, 0);
  equipment_efficiency_.assign(equipment, 1.0);
  // Must agree with the efficiencies just set to 1.0, since process-time queries skip the table
  // while this is 0.
  efficiencies_not_one_ = 0;
  equipment_queuelot_.assign(equipment, {});
  // These point into the group and equipment queue tables, so they are cleared together with them.
  equipment_current_queue_.assign(equipment, nullptr);
  equipment_rerank_.assign(equipment, false);
  // Equipment reads as down until SetEquipmentState sets its bit.
  equipment_up_.assign(equipment, false);
  equipment_state_text_.assign(equipment, {});
  equipmentgroup_map_equipment_chamber_.assign(groups, {});
  equipmentgroup_map_equipment_.assign(groups, {});
  // Lists derived from the membership, such as the kept group queue facts, compare this number and
  // are made again after the tables were emptied.
  ++membership_version_;
  equipment_map_equipmentgroup_chamber_.assign(equipment, {});
  equipment_map_equipmentgroup_.assign(equipment, {});
  equipment_free_time_.assign(equipment, start);
  equipment_idle_start_time_.assign(equipment, start);
  equipment_togglegroup_.assign(equipment, no_toggle_group);
  equipment_timewindow_lot_state_.assign(equipment, {});
  equipmentgroup_workload_.assign(groups, 0);
}

void FactoryState::StopTimeBackwards(int64_t time, std::string_view caller) const {
  // The clock keeps its value. A call with 480 at now_ 500 prints "480:500" and the caller. A
  // string_view need not end in a null character, so its length is passed as the precision, which
  // printf formats take as an int.
  failureStop(formatText("FSM simulation time flow backwards %" PRId64 ":%" PRId64 ",%.*s\n", time,
                         now_, static_cast<int>(caller.size()), caller.data()));
}

std::string FactoryState::FormatSimTime(int64_t time) {
  platform::CalendarTime t;
  // The calendar fields are read only after the conversion succeeded.
  if (!platform::utcCalendarOf(time, t)) return std::string();
  return formatText("%d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                    t.second);
}

std::string FactoryState::FormatFileStamp(int64_t time) {
  platform::CalendarTime t;
  if (!platform::utcCalendarOf(time, t)) return std::string();
  // No colon or space, unlike FormatSimTime: Windows allows no colon in a file name.
  return formatText("%d-%02d-%02d_%02d-%02d-%02d", t.year, t.month, t.day, t.hour, t.minute,
                    t.second);
}

void FactoryState::LogNowLine(const std::string& text) const {
  // The null test comes first, so a state without a model prints the line instead of reading
  // switches through a null pointer.
  if (model_data_ != nullptr && !model_data_->IsOutputOn(SWITCH_TRACE_TIME_MEMORY)) return;
  consoleWrite(formatText("====NOW,%s,%zu,%s,MEMORY:%" PRId64 "\n",
                          platform::localTimeText("%Y-%m-%d %H:%M:%S").c_str(),
                          current_lot_position_.size(), text.c_str(),
                          platform::usedPageFileBytes()));
}

void FactoryState::WriteMemProfile() {
  // Taken once from the factory clock, so the rows of one call share one TIME and can be grouped
  // by it.
  const std::string time = FormatFileStamp(now_);
  std::string rows;
  if (!mem_profile_started_) {
    rows +=
        "TIME,NAME,DIM_1_TYPE,DIM_2_TYPE,DIM_3_TYPE,DIM_1_TOTAL,DIM_2_TOTAL,DIM_2_MAX,DIM_2_MIN,"
        "DIM_2_AVG,DIM_3_TOTAL,DIM_3_MAX,DIM_3_MIN,DIM_3_AVG\n";
  }
  AppendRow(rows, time, "equipmentgroup_queuelot_", "EquipmentGroup*", "Lot*", "",
            SlotsRow(equipmentgroup_queuelot_));
  AppendRow(rows, time, "equipment_processinglot_", "Equipment*", "Lot*", "",
            SlotsRow(equipment_processinglot_));
  AppendRow(rows, time, "current_lot_position_", "Lot*", "EquipmentGroup*", "",
            ValidRow(current_lot_position_,
                     [](const auto& entry) { return entry.second != nullptr; }));
  // A lot taken off its equipment leaves a null entry behind, so DIM_2_TOTAL counts the lots held
  // now and DIM_1_TOTAL the entries kept.
  AppendRow(rows, time, "current_lot_inequipment_", "Lot*", "Equipment*", "",
            ValidRow(current_lot_inequipment_,
                     [](const auto& entry) { return entry.second != nullptr; }));
  AppendRow(rows, time, "equipment_contain_lot_", "Equipment*", "Lot*", "",
            SlotsRow(equipment_contain_lot_));
  // A stage passes only with a nonzero id and a nonzero count. Stage 0 with 4 lots, stage 7 with 0
  // and stage 9 with 2 give totals 3 and 1.
  AppendRow(rows, time, "stage_lot_count_", "int", "int", "",
            ValidRow(stage_lot_count_, [](const auto& entry) {
              return entry.first != 0 && entry.second != 0;
            }));
  AppendRow(rows, time, "pushpull_wait_signal_lot_", "int", "Lot*", "",
            SlotsRow(pushpull_wait_signal_lot_));
  AppendRow(rows, time, "equipment_queuelot_", "int", "Lot*", "", SlotsRow(equipment_queuelot_));
  // The queueing and fast equipment of the lots, kept with their list nodes.
  AppendRow(rows, time, "equipment_queuelot_ranked_", "Lot*", "Equipment*", "",
            NonEmptyRow(lot_places_, [](const LotPlaces& p) { return p.queueing.size(); }));
  // Each size is 1 or 0, so both totals equal the number of lots that have a fast equipment.
  AppendRow(rows, time, "current_lot_fast_eq_", "Lot*", "Equipment*", "",
            NonEmptyRow(lot_places_, [](const LotPlaces& p) { return p.fast != nullptr ? 1 : 0; }));
  AppendRow(rows, time, "updateduedatebydownname_", "string", "", "",
            SizeOnlyRow(updateduedatebydownname_.size()));
  AppendRow(rows, time, "all_lot_in_factory_", "Lot*", "", "",
            SizeOnlyRow(current_lot_position_.size()));
  AppendRow(rows, time, "equipmentgroup_map_equipment_chamber_", "EquipmentGroup*", "Equipment*",
            "Chamber*", TwoLevelsRow(equipmentgroup_map_equipment_chamber_));
  // The equipment-side table is listed under the group-side name as well.
  AppendRow(rows, time, "equipmentgroup_map_equipment_chamber_", "EquipmentGroup*", "Equipment*",
            "Chamber*", TwoLevelsRow(equipment_map_equipmentgroup_chamber_));
  AppendRow(rows, time, "equipmentgroup_map_equipment_", "EquipmentGroup*", "Equipment*", "",
            SlotsRow(equipmentgroup_map_equipment_));
  AppendRow(rows, time, "equipment_map_equipmentgroup_", "EquipmentGroup*", "Equipment*", "",
            SlotsRow(equipment_map_equipmentgroup_));
  AppendRow(rows, time, "equipment_current_setupid_", "int", "int", "",
            SetupRow(equipment_current_setupid_, kNoSetupEntry));
  // Counts holders, not users: an equipment that keeps a reticle with use count 0 is included.
  AppendRow(rows, time, "equipment_current_reticle_", "Reticle*", "Equipment*", "",
            CollectionsRow(equipment_current_reticle_));

  const std::string folder = model_data_ != nullptr ? model_data_->GetModelFolder() : "";
  const std::string path = platform::joinPath(folder, "mem_profile.csv");
  // Until a call has succeeded the file is truncated, which also replaces one left by an earlier
  // run; afterwards rows are appended. Binary mode keeps the line ends as written on Windows.
  std::ofstream file(path, mem_profile_started_ ? std::ios::binary | std::ios::app
                                                : std::ios::binary | std::ios::trunc);
  if (!file) {
    // The header stays due, so the next call that can open the file starts it.
    reportLostOutput("", path);
    return;
  }
  file << rows;
  // Pushes the buffered rows out now, so that a full disk shows in the test below. Left to the
  // destructor, the failure would pass unnoticed.
  file.flush();
  if (!file) {
    reportLostOutput("", path);
    return;
  }
  // Set only after a complete write. When the first write fails, the next call truncates the file
  // and writes the header again, so no partial start remains.
  mem_profile_started_ = true;
}

const Step* FactoryState::StepOf(const Lot* lot) const {
  // A null lot gives null too, so callers need to test only the result.
  return model_data_ != nullptr && lot != nullptr ? model_data_->GetStep(lot->GetStepId())
                                                  : nullptr;
}
