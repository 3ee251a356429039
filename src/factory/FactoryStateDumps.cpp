// FactoryState: the diagnostic dumps of the tables.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "kernel/LostOutput.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/RecordId.h"
#include "model/Route.h"
#include "model/RuleAttribute.h"
#include "model/Step.h"
#include "platform/FilePath.h"

namespace {

// The dispatch trace keeps its rows until this many have collected.
constexpr int32_t kFsmTraceRowsPerWrite = 5000;


// The lots of a hash table keyed by lot id, in id order.
std::vector<Lot*> LotsInIdOrder(const FactoryState::IdHashSet<Lot>& lots) {
  std::vector<Lot*> ordered;
  ordered.reserve(lots.size());
  for (const auto& [id, lot] : lots) {
    // Null entries are dropped here because the sort below and the callers dereference each
    // pointer without a test.
    if (lot != nullptr) ordered.push_back(lot);
  }
  // A hash table gives no fixed iteration order, so without this sort two dumps of the same lots
  // could list their rows differently.
  std::sort(ordered.begin(), ordered.end(),
            [](const Lot* a, const Lot* b) { return a->GetId() < b->GetId(); });
  return ordered;
}

// Writes the text to the file, truncating or appending; a file that cannot
// be written is reported as lost output.
void WriteText(const std::string& path, const std::string& text, bool truncate) {
  // Binary mode writes each "\n" as it stands, so the bytes do not depend on the platform's line
  // ending.
  std::ofstream file(path, std::ios::binary | (truncate ? std::ios::trunc : std::ios::app));
  if (file) {
    file << text;
    // Closing flushes what the stream still buffers, and a failed flush sets the stream's error
    // state. The test below must therefore come after it; the same test also catches a file that
    // never opened.
    file.close();
  }
  if (!file) reportLostOutput("", path);
}

}  // namespace

// Adds one row for each lot, equipment and step of the time window entries to a buffer that lives
// across calls. The buffer goes to disk on the first write, once enough rows have collected, or
// when flush is set.
void FactoryState::WriteFsmTrace(bool flush) {
  if (model_data_ == nullptr || !model_data_->IsInTracePeriod(now_)) return;
  const std::string now = FormatSimTime(now_);
  for (const auto& [lot, by_equipment] : lot_timewindow_entry_) {
    // The step the lot stands at, as its route names it: the outermost group.
    const Step* current = StepOf(lot);
    const Step* top = current != nullptr ? current->GetTopGroupStep() : nullptr;
    const std::string current_name = RecordName(top != nullptr ? top : current);
    for (const auto& [equipment, by_step] : by_equipment) {
      for (const auto& [step, row] : by_step) {
        // The state is worked out anew by this call; the stored row supplies just the batch id,
        // with -1 standing for a null row.
        const int64_t state = GetTimeWindowEntryState(equipment, lot, step);
        // A started entry holds its start time; due or not due a flag.
        const std::string on_off =
            state > kEntryDue ? FormatSimTime(state) : std::to_string(state);
        fsm_trace_buffer_ += now + "," + equipment->GetName() + "," +
                             std::to_string(row != nullptr ? row->GetBatchId() : -1) + "," +
                             lot->GetName() + "," + RecordName(step) + "," + on_off + "," +
                             current_name + "\n";
        ++fsm_trace_rows_;
      }
    }
  }
  const std::string path = platform::joinPath(
      platform::joinPath(model_data_->GetModelFolder(), "trace_lotdispatch"), "fsm_debug.csv");
  // The first write of the run starts the file, whatever has collected.
  if (!fsm_trace_written_) {
    // Truncating replaces the file of an earlier run, and the file is created even when no row has
    // collected yet. Later writes append.
    WriteText(path, fsm_trace_buffer_, true);
    fsm_trace_buffer_.clear();
    fsm_trace_rows_ = 0;
    fsm_trace_written_ = true;
  }
  // The count is tested once per call, after all its rows are in, so a write can exceed the limit:
  // with 4990 rows held and 30 added, 5020 go out together. Right after the first write the count
  // is 0, so just flush leads here, with an empty text.
  if (fsm_trace_rows_ >= kFsmTraceRowsPerWrite || flush) {
    WriteText(path, fsm_trace_buffer_, false);
    fsm_trace_buffer_.clear();
    fsm_trace_rows_ = 0;
  }
}

// Appends a snapshot of the queue and position tables, built as one text and written in one go.
// The first call truncates the file and puts the header on top.
void FactoryState::WriteProfile(const std::string& remark) {
  const bool first = profile_calls_ == 0;
  // Raised on the first call alone, so within this method the counter works as a flag for the
  // header and the truncation.
  if (first) ++profile_calls_;
  std::string text;
  if (first) text = "REMARK,TIME,STRUCT_NAME,DIM_1,DIM_2,DIM_3\n";
  // Every row of one call shares this remark and time, which ties the rows of a snapshot together.
  const std::string prefix = remark + "," + FormatFileStamp(now_) + ",";
  const auto row = [&](const char* table, const std::string& dim1, const std::string& dim2,
                       const std::string& dim3) {
    text += prefix + table + "," + dim1 + "," + dim2 + "," + dim3 + "\n";
  };
  // The position in the queue table doubles as the record id, so the name is looked up by index.
  // Without a model or a matching group the name stays empty and the row is still written.
  const auto group_name = [this](size_t index) {
    const EquipmentGroup* group =
        model_data_ != nullptr ? model_data_->GetEquipmentGroup(static_cast<int>(index)) : nullptr;
    return group != nullptr ? group->GetName() : std::string();
  };
  const auto equipment_name = [this](size_t index) {
    const Equipment* equipment =
        model_data_ != nullptr ? model_data_->GetEquipment(static_cast<int>(index)) : nullptr;
    return equipment != nullptr ? equipment->GetName() : std::string();
  };
  for (size_t index = 0; index < equipmentgroup_queuelot_.size(); ++index) {
    for (const Lot* lot : equipmentgroup_queuelot_[index]) {
      row("equipmentgroup_queuelot_", group_name(index), std::to_string(lot->GetId()),
          lot->GetName());
    }
  }
  for (size_t index = 0; index < equipment_queuelot_.size(); ++index) {
    for (const Lot* lot : equipment_queuelot_[index]) {
      row("equipment_queuelot_", equipment_name(index), std::to_string(lot->GetId()),
          lot->GetName());
    }
  }
  const std::vector<Lot*> lots = LotsInIdOrder(current_lot_position_);
  for (const Lot* lot : lots) {
    row("all_lot_in_factory_", "FAB", std::to_string(lot->GetId()), lot->GetName());
  }
  // A lot gives one row per equipment it queues at: queued at three, it appears three times, and
  // without places not at all. The equipment name stands in DIM_2 here, not in DIM_1 as in the
  // equipment queue rows.
  for (const Lot* lot : lots) {
    const LotPlaces* places = FindPlaces(lot);
    if (places == nullptr) continue;
    for (const Equipment* equipment : places->queueing) {
      row("current_lot_queue_position_equipment_", std::to_string(lot->GetId()),
          equipment->GetName(), lot->GetName());
    }
  }
  const std::string folder = model_data_ != nullptr ? model_data_->GetModelFolder() : "";
  WriteText(platform::joinPath(folder, "profile_factory_state.csv"), text, first);
}

// Prints one AFL row per lot in id order. The string argument is unnamed and has no effect on the
// output.
void FactoryState::DumpAllLots(const std::string&) const {
  consoleWrite("===ALL_FACTORY_LOT===\n");
  consoleWrite("AFL,SIM_TIME,LOTNAME,LOTID,ROUTE,STEP,EG,EQLIST\n");
  const std::string now = FormatSimTime(now_);
  for (const Lot* lot : LotsInIdOrder(current_lot_position_)) {
    std::string route;
    std::string step;
    std::string group;
    // Without a model the route, step and group stay empty, but the row keeps its eight columns.
    if (model_data_ != nullptr) {
      // Only a missing route is reported ("Not able to find route :<id>").
      if (const Route* found = model_data_->GetRoute(lot->GetRouteId())) route = found->GetName();
      step = RecordName(model_data_->GetStep(lot->GetStepId()));
      if (const EquipmentGroup* found = model_data_->GetEquipmentGroup(lot->GetGroupId())) {
        group = found->GetName();
      }
    }
    std::string equipment_list;
    if (const LotPlaces* places = FindPlaces(lot)) {
      // Each name is followed by a bar, the last one too, so two equipments E1 and E2 print as
      // "E1|E2|".
      for (const Equipment* equipment : places->queueing) equipment_list += equipment->GetName() + "|";
    }
    consoleWrite("AFL," + now + "," + lot->GetName() + "," + std::to_string(lot->GetId()) + "," +
                 route + "," + step + "," + group + "," + equipment_list + "\n");
  }
}

void FactoryState::WriteAllLots(const std::string& folder) const {
  std::ofstream file(platform::joinPath(folder, "dump_all_lot_in_factory.csv"),
                     std::ios::binary | std::ios::trunc);
  // A file that cannot be opened is reported on stderr and marked as lost output, while a failure
  // during writing goes through the report at the end.
  if (!file) {
    std::fputs("failed to create file!\n", stderr);
    markLostOutput();
    return;
  }
  std::string text = "Lot_Name\n";
  for (const Lot* lot : LotsInIdOrder(current_lot_position_)) text += lot->GetName() + "\n";
  file << text;
  // Closed before the test, so that an error in the final flush is seen as well.
  file.close();
  if (!file) reportLostOutput("", platform::joinPath(folder, "dump_all_lot_in_factory.csv"));
}
