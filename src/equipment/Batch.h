#pragma once
// One batch of a batch tool: the lots that are formed into one run, from the
// dispatch attempt that groups them until the run is unloaded. A formed
// batch is represented in events, pending lists, setups and statistics by a
// batch lot (a Lot of its own, made by the tool); the Batch keeps the
// members.
//
// The batch owns none of its lots, nor its equipment or batch setup.
#include <cstdint>
#include <memory>
#include <vector>

class BatchSetup;
class Equipment;
class Lot;

class Batch {
 public:
  // No batch number: the batch was not decided by the external agent.
  static constexpr int kNoBatchNumber = -1;

  Batch() = default;

  // Makes the batch empty again before a grouping attempt: equipment set,
  // not ready, earliest arrival at `end_time` (the run's end), no lots,
  // no batch setup, no batch number. The lot list keeps its storage.
  void Reset(Equipment* equipment, int64_t end_time);

  Equipment* GetEquipment() const { return equipment_; }
  void SetEquipment(Equipment* equipment) { equipment_ = equipment; }

  // Members in batch order.
  const std::vector<Lot*>& ViewLots() const { return lots_; }
  std::vector<Lot*>& MutableLots() { return lots_; }
  void AddLot(Lot* lot) { lots_.push_back(lot); }
  int CountLots() const { return static_cast<int>(lots_.size()); }
  bool IsEmpty() const { return lots_.empty(); }
  Lot* GetFirstLot() const { return lots_.empty() ? nullptr : lots_.front(); }
  // Sorts the members by lot id, ascending and stable.
  void SortLotsById();

  // The smallest step-arrival time of the members (for a start-of-run batch,
  // its process start).
  int64_t GetEarliestArrival() const { return earliest_arrival_; }
  void SetEarliestArrival(int64_t time) { earliest_arrival_ = time; }
  void LowerEarliestArrival(int64_t time) {
    if (time < earliest_arrival_) earliest_arrival_ = time;
  }

  bool IsReady() const { return ready_; }
  void SetReady(bool ready) { ready_ = ready; }

  BatchSetup* GetBatchSetup() const { return batch_setup_; }
  void SetBatchSetup(BatchSetup* batch_setup) { batch_setup_ = batch_setup; }

  // The batch lot of a formed batch: a new lot with the product, route,
  // step, recipe, group, name and lot type of the first member, the
  // members' wafers, released and due at `now`. Null for an empty batch.
  std::unique_ptr<Lot> MakeBatchLot(int64_t now) const;

  int GetBatchNumber() const { return batch_number_; }
  void SetBatchNumber(int number) { batch_number_ = number; }

 private:
  Equipment* equipment_ = nullptr;
  std::vector<Lot*> lots_;
  int64_t earliest_arrival_ = 0;
  bool ready_ = false;
  BatchSetup* batch_setup_ = nullptr;
  int batch_number_ = kNoBatchNumber;
};
