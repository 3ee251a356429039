#pragma once
// One planned release of a lot: a row of wafer_start_schedule (a fixed start
// time), a rate-based row of wafer_start_dist, or an entry that the lot release
// makes at run time. One id counter serves every entry however it was made.
// Every pointer it holds is non-owning.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/RecordIdLess.h"
#include "model/TargetScrapPlan.h"

class EquipmentGroup;
class Fab;
class Product;
class ProductChain;
class RandomVariable;
class Step;

class WaferStart {
 public:
  static constexpr int kNoWipCap = 2147483647;

  // A scheduled entry: its last release time is its start time.
  WaferStart(Fab* fab, std::string lot_id, std::string lot_type, int64_t start_time,
             int64_t due_date, int lot_size, int priority);
  // A rate-based entry: releases from start to end time, one every sample of
  // the start-rate variable. Its lots get their due date at release, so the
  // entry's due date is 0.
  WaferStart(Fab* fab, std::string lot_id, std::string lot_type, int64_t start_time,
             int64_t end_time, RandomVariable* start_rate, int lot_size, int repeat_count,
             int priority);

  int GetId() const { return id_; }
  Fab* GetFab() const { return fab_; }
  // LOT_ID: the name of the lot made from the entry.
  const std::string& GetLotId() const { return lot_id_; }
  const std::string& GetLotType() const { return lot_type_; }
  int64_t GetStartTime() const { return start_time_; }
  void SetStartTime(int64_t time) { start_time_ = time; }
  int64_t GetEndTime() const { return end_time_; }
  int64_t GetDueDate() const { return due_date_; }
  void SetDueDate(int64_t time) { due_date_ = time; }
  int GetLotSize() const { return lot_size_; }
  int GetRepeatCount() const { return repeat_count_; }
  // Release interval of a rate-based entry; null for a scheduled one.
  RandomVariable* GetStartRate() const { return start_rate_; }
  // Due-time factor of a rate-based entry's lots; null when none.
  RandomVariable* GetDueTimeFactor() const { return due_time_factor_; }
  void SetDueTimeFactor(RandomVariable* factor) { due_time_factor_ = factor; }
  int GetPriority() const { return priority_; }
  Step* GetStartStep() const { return start_step_; }
  void SetStartStep(Step* step) { start_step_ = step; }
  Step* GetEndStep() const { return end_step_; }
  void SetEndStep(Step* step) { end_step_ = step; }
  bool IsActive() const { return active_; }
  void Deactivate() { active_ = false; }
  int GetWipCap() const { return wip_cap_; }
  void SetWipCap(int cap) { wip_cap_ = cap; }
  ProductChain* GetProductChain() const { return product_chain_; }
  void SetProductChain(ProductChain* chain) { product_chain_ = chain; }
  Product* GetProduct() const { return product_; }
  void SetProduct(Product* product) { product_ = product; }

  // Planned scrap: a step keeps the first quantity planned for it.
  void AddTargetScrap(Step* step, int quantity) { Extra().target_scrap.Add(step, quantity); }
  int GetTargetScrap(const Step* step) const {
    return extra_ != nullptr ? extra_->target_scrap.Get(step) : 0;
  }
  std::vector<Step*> GetTargetScrapSteps() const {
    return extra_ != nullptr ? extra_->target_scrap.GetSteps() : std::vector<Step*>();
  }

  // Per-group workload minimum of a rate-based entry; a later value for a
  // group replaces the earlier one.
  void SetGroupValue(EquipmentGroup* group, double value);
  std::map<EquipmentGroup*, double, RecordIdLess> GetGroupValues() const {
    return extra_ != nullptr ? extra_->group_values
                             : std::map<EquipmentGroup*, double, RecordIdLess>();
  }

  // Where a rate-based entry was read ("<path> line <n>"), for the messages
  // of the run about its releases; empty for other entries.
  const std::string& GetSourceRow() const;
  void SetSourceRow(std::string where) { Extra().source_row = std::move(where); }

  // Advances the WaferStart id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  Fab* fab_;
  std::string lot_id_;
  std::string lot_type_;
  int id_;
  int64_t start_time_;
  int64_t end_time_;
  int64_t due_date_;
  int lot_size_;
  int repeat_count_ = 0;
  RandomVariable* start_rate_ = nullptr;
  RandomVariable* due_time_factor_ = nullptr;
  int priority_;
  Step* start_step_ = nullptr;
  Step* end_step_ = nullptr;
  bool active_ = true;
  int wip_cap_ = kNoWipCap;
  ProductChain* product_chain_ = nullptr;
  Product* product_ = nullptr;

  // What few entries have, kept apart: a schedule of tens of thousands of
  // plain entries costs about half the memory without these in each one.
  struct Extras {
    TargetScrapPlan target_scrap;
    std::map<EquipmentGroup*, double, RecordIdLess> group_values;
    std::string source_row;  // "<path> line <n>" of a rate-based entry
  };
  Extras& Extra();  // made at the first write
  std::unique_ptr<Extras> extra_;
};
