#pragma once
// One failure process of an equipment or chamber (down_unschedule): times to
// failure and to repair drawn from their variables, in minutes as the table
// gives them, active between start and end (seconds).
#include <cstdint>
#include <string>

class OperatorGroup;
class RandomVariable;

class UnscheduledDown {
 public:
  // down_type is the DOWN_TYPE text; see KindOf.
  UnscheduledDown(RandomVariable* time_to_failure, RandomVariable* time_to_repair, int64_t start,
                  int64_t end, OperatorGroup* operator_group, double operator_fraction,
                  int operator_quantity, const std::string& down_type, std::string remark);
  // A failure process without variables, period, operators or remark, of
  // kind UD.
  UnscheduledDown();

  // "SD" 0, "ENG" 1, "UD" 2, "NST" 3; "TG", "CR" and any other text give 2,
  // since a failure of those kinds is run as a UD.
  static int KindOf(const std::string& text);

  RandomVariable* GetTimeToFailure() const { return time_to_failure_; }
  RandomVariable* GetTimeToRepair() const { return time_to_repair_; }
  int64_t GetStart() const { return start_; }
  int64_t GetEnd() const { return end_; }
  // Also the key under which the equipment indexes the down.
  int GetId() const { return id_; }
  OperatorGroup* GetOperatorGroup() const { return operator_group_; }
  double GetOperatorFraction() const { return operator_fraction_; }
  int GetOperatorQuantity() const { return operator_quantity_; }
  int GetKind() const { return kind_; }
  const std::string& GetRemark() const { return remark_; }
  RandomVariable* GetProductionStartDelay() const { return production_start_delay_; }
  void SetProductionStartDelay(RandomVariable* delay) { production_start_delay_ = delay; }

  // Advances the UnscheduledDown id counter and returns the new value without
  // creating a record. The first id is 1.
  static int NextId();

 private:
  RandomVariable* time_to_failure_;
  RandomVariable* time_to_repair_;
  int64_t start_;
  int64_t end_;
  int id_;
  OperatorGroup* operator_group_;
  double operator_fraction_;
  int operator_quantity_;
  int kind_;
  std::string remark_;
  RandomVariable* production_start_delay_ = nullptr;
};
