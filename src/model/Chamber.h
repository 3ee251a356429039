#pragma once
// One chamber of a cluster tool (equipment_chamber_info). Positions 1 to 18 are
// usable chamber positions. The downs and counters of the chamber are attached
// through its equipment (Equipment::AddScheduledDown and the like), which
// decides whether a down belongs to the chamber or to the whole tool.
#include <string>
#include <vector>

class CapacityReduction;
class Equipment;
class EquipmentCounter;
class ScheduledDown;
class UnscheduledDown;

class Chamber {
 public:
  Chamber(std::string name, Equipment* equipment, int position);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }
  int GetPosition() const { return position_; }
  Equipment* GetEquipment() const { return equipment_; }

  void AddScheduledDown(ScheduledDown* down) { scheduled_downs_.push_back(down); }
  void AddUnscheduledDown(UnscheduledDown* down) { unscheduled_downs_.push_back(down); }
  void AddCapacityReduction(CapacityReduction* reduction) {
    capacity_reductions_.push_back(reduction);
  }
  void AddCounter(EquipmentCounter* counter) { counters_.push_back(counter); }

  // Copies, in the order of addition.
  std::vector<ScheduledDown*> GetScheduledDowns() const { return scheduled_downs_; }
  std::vector<UnscheduledDown*> GetUnscheduledDowns() const { return unscheduled_downs_; }
  std::vector<CapacityReduction*> GetCapacityReductions() const { return capacity_reductions_; }
  std::vector<EquipmentCounter*> GetCounters() const { return counters_; }
  // The same list without a copy: read at every processing start.
  const std::vector<EquipmentCounter*>& ViewCounters() const { return counters_; }

  // Advances the Chamber id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
  int position_;
  Equipment* equipment_;
  std::vector<ScheduledDown*> scheduled_downs_;
  std::vector<UnscheduledDown*> unscheduled_downs_;
  std::vector<CapacityReduction*> capacity_reductions_;
  std::vector<EquipmentCounter*> counters_;
};
