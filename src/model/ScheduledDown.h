#pragma once
// One planned down of an equipment or of one of its chambers (down_schedule,
// and downs that the equipment models plan during the run). Times are
// seconds.
#include <cstddef>
#include <cstdint>
#include <string>

class OperatorGroup;
class RandomVariable;

class ScheduledDown {
 public:
  // down_type is the DOWN_TYPE text; see KindOf.
  ScheduledDown(int64_t start, int64_t scheduled_start, int64_t latest_start, int64_t duration,
                OperatorGroup* operator_group, double operator_fraction, int operator_quantity,
                const std::string& down_type, std::string remark, int trigger_latest_wip);
  // A down without times, operators or remark, of kind SD.
  ScheduledDown();
  ScheduledDown(const ScheduledDown&) = delete;
  ScheduledDown& operator=(const ScheduledDown&) = delete;

  // A model holds tens of thousands of planned downs: they come from a slot
  // pool (see SlotPool.h), as random variables do.
  static void* operator new(std::size_t size);
  static void operator delete(void* slot, std::size_t size);

  // "SD" 0, "ENG" 1, "UD" 2, "NST" 3; "TG", "CR" and any other text give 0,
  // since a planned down of those kinds is run as an SD.
  static int KindOf(const std::string& text);

  int64_t GetStart() const { return start_; }
  int64_t GetScheduledStart() const { return scheduled_start_; }
  int64_t GetLatestStart() const { return latest_start_; }
  int64_t GetDuration() const { return duration_; }
  int GetKind() const { return kind_; }
  OperatorGroup* GetOperatorGroup() const { return operator_group_; }
  double GetOperatorFraction() const { return operator_fraction_; }
  int GetOperatorQuantity() const { return operator_quantity_; }
  const std::string& GetRemark() const { return remark_; }
  // TRIGGER_LATEST_WIP; 0 means the down is never postponed for the queue.
  int GetTriggerLatestWip() const { return trigger_latest_wip_; }
  RandomVariable* GetProductionStartDelay() const { return production_start_delay_; }
  void SetProductionStartDelay(RandomVariable* delay) { production_start_delay_ = delay; }
  int GetId() const { return id_; }

  // Advances the ScheduledDown id counter and returns the new value without
  // creating a record. The first id is 1.
  static int NextId();

 private:
  int64_t start_;
  int64_t scheduled_start_;
  int64_t latest_start_;
  int64_t duration_;
  int kind_;
  OperatorGroup* operator_group_;
  double operator_fraction_;
  int operator_quantity_;
  std::string remark_;
  int trigger_latest_wip_;
  RandomVariable* production_start_delay_ = nullptr;
  int id_;
};
