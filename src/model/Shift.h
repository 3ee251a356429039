#pragma once
// A shift of the shift_info table: its period, its breaks and the operator
// groups that work in it.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "model/RecordIdLess.h"

class OperatorGroup;
class ShiftBreak;

class Shift {
 public:
  explicit Shift(std::string name, int64_t start = 0, int64_t end = 0);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }
  int64_t GetStart() const { return start_; }
  int64_t GetEnd() const { return end_; }

  // Breaks in table order.
  void AddBreak(ShiftBreak* shift_break);
  std::vector<ShiftBreak*> GetBreaks() const { return breaks_; }
  const std::vector<ShiftBreak*>& ViewBreaks() const { return breaks_; }

  // Operator groups in the order they were added, each once.
  void AddOperatorGroup(OperatorGroup* group);
  bool HasOperatorGroup(const OperatorGroup* group) const;
  std::vector<OperatorGroup*> GetOperatorGroups() const { return operator_groups_; }
  const std::vector<OperatorGroup*>& ViewOperatorGroups() const { return operator_groups_; }

  // Advances the Shift id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
  int64_t start_;
  int64_t end_;
  std::vector<ShiftBreak*> breaks_;
  std::set<const OperatorGroup*, RecordIdLess> operator_group_set_;
  std::vector<OperatorGroup*> operator_groups_;
};

// Sorts records ascending by their start time (GetStart), keeping the order of
// records that start together; null entries go last.
template <class Record>
void SortByTime(std::vector<Record*>& records) {
  std::stable_sort(records.begin(), records.end(), [](const Record* a, const Record* b) {
    if (a == nullptr || b == nullptr) return a != nullptr && b == nullptr;
    return a->GetStart() < b->GetStart();
  });
}
