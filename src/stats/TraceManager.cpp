/*
 * Keeps one process-wide trace object that turns statistics records into CSV text in memory and
 * passes ready-made rows on to five folder writers. FormatTraceRow takes a record, drops it unless
 * it lies in the trace window, bounds the text and lets AppendTraceRow add the cells, with ids
 * resolved through the name registry. The finish flag has its own mutex, while the trace text has
 * no lock and relies on staying with one thread. A failure on the statistics side comes back
 * through the queue and is rethrown to the submitter.
 */
#include "stats/TraceManager.h"

#include <charconv>
#include <exception>
#include <string_view>

#include "stats/StatUtil.h"

namespace {
// Each thread has its own copy, false until that thread calls MarkStatisticsThread, so ClearTrace
// can tell its caller without a lock.
thread_local bool t_isStatisticsThread = false;

// The column order here must match the order of the calls in AppendTraceRow; nothing checks it, so
// a column is added or moved in both places together.
constexpr std::string_view kTraceHeader =
    "SystemTime,DateTime,Event,DownId,Lot,ParentLotId,"
    "Fab,Product,Route,Step,SubStep,AltStep,BatchId,"
    "LotName,EquipmentGroup,EquipmentFab,Equipment,"
    "Recipe,BatchName,Setup,Reticle,ReticleRemainingQty,Shift,OperatorGroup,"
    "OperatorQTY,RemainingOperatorQTY,WaferQty,TotalWaferQty,"
    "LotType,TimeWindow,TWConstraint,TWTrigger,TWPriority,FabDueDate,"
    "MaskLayer,WorkCenter,StatVar_1,StatVar_2,StatVar_3,StatVar_ProductEG,NextWorkCenter,"
    "EquipmentCounter,CounterValue,Kanban,KanbanQty,BranchOption,BranchGroup,Stage,"
    "NumberOfBatch,MaxLotInBatch,BatchWLType,DownType,ProductChain,LithoCluster,LithoClusterStep,"
    "AltOption,"
    "AltGroup,THP,TotalMaskLayers,ProductGroup,ProductGroup2,ReturnProduct,OptionalStep,"
    "NonValidStep,SPSMainFlag,IsLithoFlag,"
    "ProductNonOptionStepCount,ResumeReaminingPct,DispatchFilter,StepSeqNr,WorkloadEG,Workload,"
    "C1,C2,C3,C4,C5,C6,C7,C8,C9,C10,C11,C12,C13,C14,C15,C16,C17,C18\n";

// Appends the cells of one general trace row, each followed by ",".
class TraceCells {
 public:
  TraceCells(std::string& out, const TraceManager& names) : out_(out), names_(names) {}

  void Text(std::string_view text) {
    out_ += text;
    out_ += ',';
  }
  void Name(int32_t kind, int32_t id) { Text(names_.GetName(kind, id)); }
  void Int(int64_t value) {
    // The longest 64-bit value, the minimum, takes 20 characters with its sign, so the conversion
    // always fits and result.ptr marks its end; to_chars writes no terminating zero.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    Text(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
  }
  void Time(int64_t time) { Text(TimeToString(time)); }
  // Six decimals, as "%f" prints, whatever the locale.
  void Real(double value) {
    // Fixed notation writes out every integer digit: the largest double has 309, and with sign,
    // point and six decimals that makes 317 characters.
    char digits[400];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
    Text(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
  }
  void Flag(bool value) { Text(value ? "1" : "0"); }
  // The last cell ends the line instead.
  void EndRow() { out_.back() = '\n'; }

 private:
  std::string& out_;
  const TraceManager& names_;
};

}  // namespace

TraceManager& TraceManager::GetInstance() {
  // Allocated and never deleted, so no destructor runs at process exit while another thread may
  // still use the object. The language makes the first initialisation safe against concurrent
  // callers.
  static TraceManager* instance = new TraceManager();
  return *instance;
}

void TraceManager::ReportConsumerFailure() {
  // With no failure to take, this returns normally. The trace is emptied before the rethrow
  // because nothing after the rethrow would run.
  if (std::exception_ptr failure = queue_.TakeConsumerFailure()) {
    ClearTrace();
    std::rethrow_exception(failure);
  }
}

void TraceManager::SetFinished() {
  {
    // The inner scope gives the mutex back before Wake, and the flag is set first, so a thread
    // woken by it already finds IsFinished true.
    std::lock_guard<std::mutex> lock(finish_mutex_);
    simulation_finished_ = true;
  }
  queue_.Wake();
}

bool TraceManager::IsFinished() {
  std::lock_guard<std::mutex> lock(finish_mutex_);
  return simulation_finished_;
}

void TraceManager::SetName(int32_t kind, int32_t id, const std::string& name) {
  name_registry_.Set(kind, id, name);
}

const std::string& TraceManager::GetName(int32_t kind, int32_t id) const {
  return name_registry_.Get(kind, id);
}

void TraceManager::ClearTrace() {
  if (t_isStatisticsThread) return;
  // The row count and the last trace time stay as they are.
  trace_text_.clear();
}

void TraceManager::MarkStatisticsThread() { t_isStatisticsThread = true; }

void TraceManager::WriteTraceHeader() { trace_text_.assign(kTraceHeader); }

void TraceManager::FormatTraceRow(const StatRecord& record) {
  // Set ahead of the window test, so records outside the window move the time too.
  last_trace_time_ = record.time_;
  if (!record.in_trace_window_) return;
  // The count is of rows already added: with 5000 counted, the next row first empties the text and
  // then stands alone in it. The test for more than 0 keeps the header in front of the first row;
  // a later clearing drops it and does not write it again. Size is tested before appending, so the
  // last row may end beyond the limit.
  if ((trace_row_count_ > 0 && trace_row_count_ % TRACE_ROWS_KEPT == 0) ||
      trace_text_.size() >= TRACE_TEXT_BYTES)
    trace_text_.clear();
  AppendTraceRow(record);
  // Counts rows since the start, not rows still in the text, so clearing by size does not shift
  // the next clearing by count.
  ++trace_row_count_;
}

void TraceManager::AppendTraceRow(const StatRecord& r) {
  // The cells go straight into trace_text_ without a temporary row. Every call below fills the
  // next column, so a value that does not apply still needs an empty cell.
  TraceCells c(trace_text_, *this);
  c.Text("");  // SystemTime
  c.Time(r.time_);
  c.Text(StatEventTypeName(r.type_));
  c.Int(r.down_id_);
  c.Int(r.lot_id_);
  c.Int(r.parent_lot_id_);
  c.Name(STAT_NAME_FAB, r.fab_id_);
  c.Name(STAT_NAME_PRODUCT, r.product_id_);
  c.Name(STAT_NAME_ROUTE, r.route_id_);
  c.Name(STAT_NAME_STEP, r.step_id_);
  // Sub step, alternative step, branch group and alternative group share the name kind of steps,
  // so their ids are looked up among the step names.
  c.Name(STAT_NAME_STEP, r.sub_step_id_);
  c.Name(STAT_NAME_STEP, r.alt_step_id_);
  c.Int(r.batch_id_);
  c.Name(STAT_NAME_LOT, r.lot_name_id_);
  c.Name(STAT_NAME_EQPT_GROUP, r.eqpt_group_id_);
  c.Name(STAT_NAME_FAB, r.eqpt_fab_id_);
  c.Name(STAT_NAME_EQUIPMENT, r.eqpt_id_);
  c.Name(STAT_NAME_RECIPE, r.recipe_id_);
  c.Name(STAT_NAME_BATCH_SETUP, r.batch_name_id_);
  c.Name(STAT_NAME_SETUP, r.setup_id_);
  c.Name(STAT_NAME_RETICLE, r.reticle_id_);
  c.Int(r.reticle_remaining_qty_);
  c.Name(STAT_NAME_SHIFT, r.shift_id_);
  c.Name(STAT_NAME_OPERATOR_GROUP, r.operator_group_id_);
  c.Int(r.operator_qty_);
  c.Int(r.remaining_operator_qty_);
  c.Int(r.wafer_qty_);
  c.Int(r.total_wafer_qty_);
  c.Name(STAT_NAME_LOT_TYPE, r.lot_type_id_);
  c.Name(STAT_NAME_TIME_WINDOW, r.time_window_id_);
  c.Int(r.tw_constraint_);
  c.Int(r.tw_trigger_);
  c.Int(r.tw_priority_);
  // Zero stands for a missing date and would otherwise be printed as a time; both branches write
  // exactly one cell.
  if (r.fab_due_date_ == 0) {
    c.Text("");  // no due date
  } else {
    c.Time(r.fab_due_date_);
  }
  c.Int(r.mask_layer_);
  c.Name(STAT_NAME_WORK_CENTER, r.work_center_id_);
  c.Name(STAT_NAME_STAT_VARIABLE_VALUE, r.stat_var_1_id_);
  c.Name(STAT_NAME_STAT_VARIABLE_VALUE, r.stat_var_2_id_);
  c.Name(STAT_NAME_STAT_VARIABLE_VALUE, r.stat_var_3_id_);
  c.Name(STAT_NAME_STAT_VARIABLE_VALUE, r.stat_var_product_eg_id_);
  c.Name(STAT_NAME_WORK_CENTER, r.next_work_center_id_);
  // The counter name travels in the record as text, so it needs no registry lookup.
  c.Text(r.counter_name_.Str());
  c.Real(r.counter_value_);
  c.Name(STAT_NAME_KANBAN, r.kanban_id_);
  c.Int(r.kanban_qty_);
  c.Name(STAT_NAME_BRANCH_OPTION, r.branch_option_id_);
  c.Name(STAT_NAME_STEP, r.branch_group_id_);
  c.Name(STAT_NAME_STAGE, r.stage_id_);
  c.Int(r.number_of_batch_);
  c.Int(r.max_lot_in_batch_);
  c.Int(r.batch_wl_type_);
  c.Int(r.down_type_);
  c.Name(STAT_NAME_PRODUCT_CHAIN, r.product_chain_id_);
  c.Name(STAT_NAME_LITHO_CLUSTER, r.litho_cluster_id_);
  c.Int(r.litho_cluster_step_);
  c.Name(STAT_NAME_ALT_OPTION, r.alt_option_id_);
  c.Name(STAT_NAME_STEP, r.alt_group_id_);
  c.Real(r.thp_);
  c.Int(r.total_mask_layers_);
  c.Name(STAT_NAME_PRODUCT_GROUP, r.product_group_id_);
  c.Name(STAT_NAME_PRODUCT_GROUP, r.product_group_2_id_);
  c.Flag(r.return_product_);
  c.Flag(r.optional_step_);
  c.Flag(r.non_valid_step_);
  c.Flag(r.sps_main_flag_);
  c.Flag(r.is_litho_flag_);
  c.Int(r.product_non_option_step_count_);
  c.Real(r.resume_remaining_pct_);
  c.Int(r.dispatch_filter_);
  c.Int(r.step_seq_nr_);
  c.Name(STAT_NAME_EQPT_GROUP, r.workload_eqpt_group_id_);
  c.Real(r.workload_);
  // The calls above write 72 cells; the header's 90 columns are met only when this loop adds 18,
  // for C1 to C18.
  for (int32_t chamber : r.chamber_ids_) c.Name(STAT_NAME_CHAMBER, chamber);
  // Overwrites the comma after the last cell with the line end, so it must come after at least one
  // cell.
  c.EndRow();
}

void TraceManager::SetModelFolder(const std::string& modelFolder) {
  for (TraceFolderWriter* writer : TraceFolders()) writer->SetModelFolder(modelFolder);
}

void TraceManager::WriteTraceCreate(const TraceCreateRow& row) {
  trace_create_.AddRow(row.time, {row.text6, row.text1, row.text2, row.text3, row.text4, row.text5});
}

void TraceManager::WriteTraceLotQueue(const TraceLotQueueRow& row) {
  trace_lotqueue_.AddRow(row.time, {row.text1, row.text2});
}

void TraceManager::WriteTraceLotProcess(const TraceLotProcessRow& row) {
  trace_lotprocess_.AddRow(row.time, {row.text1, row.text2, row.text3});
}

void TraceManager::WriteTraceLotDispatch(const TraceLotDispatchRow& row) {
  trace_lotdispatch_.AddRow(row.time, {row.text3, row.text1, row.text4});
}

void TraceManager::WriteTraceLotAttribute(const TraceLotAttributeRow& row) {
  trace_lotattribute_.AddRow(row.time, {row.text4, row.text1, row.text2},
                             {"Equipment,LotName,LotId,", row.text3});
}

void TraceManager::FlushTraceFolders() {
  for (TraceFolderWriter* writer : TraceFolders()) writer->Flush();
}

void TraceManager::Reset() {
  queue_.Reset();
  // A default demand wants every record kind, so the next run has to set its own again.
  demand_ = StatRecordDemand();
  {
    std::lock_guard<std::mutex> lock(finish_mutex_);
    simulation_finished_ = false;
  }
  // Back at zero, the count lets a newly written header survive the first row again.
  trace_row_count_ = 0;
  last_trace_time_ = 0;
  name_registry_.Clear();
  // Cleared directly, not through ClearTrace, which does nothing on a thread marked as the
  // statistics thread.
  trace_text_.clear();
  for (TraceFolderWriter* writer : TraceFolders()) writer->Reset();
  SetModelFolder("");
}
