#pragma once
// One planned release of a lot: a row of wafer_start_schedule (a fixed start
// time), a rate-based row of wafer_start_dist, or an entry that the lot release
// makes at run time. One id counter serves every entry however it was made.
#include <cstdint>
#include <string>

class Fab;

class WaferStart {
 public:
  // A scheduled entry: its last release time is its start time.
  WaferStart(Fab* fab, std::string lot_id, std::string lot_type, int64_t start_time,
             int64_t due_date, int lot_size, int priority);

  int GetId() const { return id_; }
  Fab* GetFab() const { return fab_; }
  // LOT_ID: the name of the lot made from the entry.
  const std::string& GetLotId() const { return lot_id_; }
  const std::string& GetLotType() const { return lot_type_; }
  int64_t GetStartTime() const { return start_time_; }
  int64_t GetEndTime() const { return end_time_; }
  int64_t GetDueDate() const { return due_date_; }
  int GetLotSize() const { return lot_size_; }
  int GetPriority() const { return priority_; }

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
  int priority_;
};
