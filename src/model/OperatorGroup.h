#pragma once
// An operator group (operator_info, operator_shift): the operators available to
// load, unload and process in each shift.
#include <map>
#include <string>
#include <vector>

#include "model/RecordIdLess.h"

class Shift;

class OperatorGroup {
 public:
  explicit OperatorGroup(std::string name, int compliance_score = 0);

  // The name of the group that stands for "no operator" in the tables.
  static constexpr const char* kNoOperatorName = "DEFAULT_NO_VALUE";

  int GetId() const { return id_; }
  const std::string& GetName() const { return name_; }
  // Whether this group stands for "no operator" (by its name, which never
  // changes), so that hot paths need not compare names.
  bool IsNoOperator() const { return no_operator_; }
  int GetComplianceScore() const { return compliance_score_; }
  void SetComplianceScore(int value) { compliance_score_ = value; }

  // Enters the shift with its operator count and compliance score and returns
  // 1; returns 0 and changes nothing for null, a shift already entered, or a
  // shift whose period overlaps one already entered. Shifts that only touch
  // (one ends where the other starts) do not overlap.
  int AddShift(Shift* shift, int operators, double compliance);
  bool HasShift(const Shift* shift) const;
  int GetOperatorCount(const Shift* shift) const;        // 0 when none
  double GetComplianceScore(const Shift* shift) const;  // 0.0 when none
  // Ascending by start time.
  std::vector<Shift*> GetShifts() const { return shifts_; }
  const std::vector<Shift*>& ViewShifts() const { return shifts_; }
  std::map<int, Shift*> GetShiftsById() const { return shifts_by_id_; }

  // Advances the OperatorGroup id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  int id_;
  std::string name_;
  bool no_operator_;
  int compliance_score_;
  std::map<const Shift*, int, RecordIdLess> operators_by_shift_;
  std::map<const Shift*, double, RecordIdLess> compliance_by_shift_;
  std::vector<Shift*> shifts_;
  std::map<int, Shift*> shifts_by_id_;
};
