#pragma once
// How long a lot takes on an equipment now: the equipment's raw process or
// interval time for the process-time entry of the lot's current step (the
// model's default step when that step has none), divided by the equipment's
// current efficiency. Neither time is below 1 second; an equipment with
// efficiency 0 or below reads as never finishing.
//
// With `fixed` the equipment uses each variable's nominal value; without it
// every call draws from the equipment's own random engine.
#include <cstdint>

#include "model/EquipmentTime.h"

class Equipment;
class EquipmentStateView;
class Lot;
class ModelData;
class ProcessTimeEntryCache;

class ProcessTimeQuery {
 public:
  static constexpr double kNeverFinishes = 2147483647.0;

  explicit ProcessTimeQuery(const ModelData& model) : model_(model) {}
  // Keeps and reuses the entries of the cache's equipment in entries; the
  // times of other equipment are looked up as without it.
  ProcessTimeQuery(const ModelData& model, ProcessTimeEntryCache& entries)
      : model_(model), entries_(&entries) {}

  double GetProcessTime(const Lot& lot, Equipment& equipment, const EquipmentStateView& state,
                        bool fixed) const;
  // A null state means efficiency 1.0.
  double GetIntervalTime(const Lot& lot, Equipment& equipment, const EquipmentStateView* state,
                         bool fixed) const;
  // Both times of a lot start from one look-up of the entry, drawn in the
  // order of GetProcessTime then GetIntervalTime.
  struct StartTimes {
    double process;
    double interval;
  };
  StartTimes GetStartTimes(const Lot& lot, Equipment& equipment, const EquipmentStateView& state,
                           bool fixed) const;

  // The times of a detached copy of the lot placed on the step, averaged
  // over the equipment of the step's group, with nominal values; the running
  // sum is cut to whole seconds after each addition. 0 for an empty group or
  // a step without a route, recipe or group. The lot itself is unchanged.
  int64_t GetAverageProcessTime(int step_id, const Lot& lot,
                                const EquipmentStateView& state) const;
  int64_t GetAverageIntervalTime(int step_id, const Lot& lot,
                                 const EquipmentStateView& state) const;

 private:
  EquipmentTime::Draw FindDraw(const Lot& lot, const Equipment& equipment) const;
  const EquipmentTime* LookUpEntry(const Lot& lot, const Equipment& equipment) const;
  template <class TimeOf>
  int64_t Average(int step_id, const Lot& lot, const EquipmentStateView& state,
                  TimeOf time_of) const;

  const ModelData& model_;
  ProcessTimeEntryCache* entries_ = nullptr;
};
