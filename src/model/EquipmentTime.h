#pragma once
// One process-time entry of the equipment_time table: the process-time and
// interval variables of a lot of one recipe, product and stage on one equipment
// (equipment set, group null) or on an equipment group (group set, equipment
// null). Times are in the unit the reader converted them to.
//
// Every lot start draws from an entry, long after the entry and its
// variables left the caches. So the entry also keeps, on its first line,
// what a draw needs of each variable: a constant of the variable's own as
// its value, or the distribution to sample. A draw then reads this line and,
// for a distribution, the distribution, not the variable records as well.
#include <map>

class Distribution;
class Equipment;
class EquipmentGroup;
class Product;
class RandomVariable;
class Recipe;
class Stage;
class EquipmentTime;

// The entries of one recipe, keyed by equipment id (or equipment group id, in
// the table by group), then product id, then stage id. A table is shared by
// every step of its recipe.
using EquipmentTimeTable = std::map<int, std::map<int, std::map<int, EquipmentTime*>>>;

class alignas(64) EquipmentTime {
 public:
  // One variable as a draw of a lot part reads it: with a distribution, a
  // sample of it (negative samples count as 0); without, `value`, which is
  // the variable's own constant (0 when negative) or, for a missing
  // variable, the default lot time.
  struct Part {
    Distribution* distribution = nullptr;
    double value = 0;
  };
  // The parts in the order of the four variables below.
  enum Which { kFullProcess, kFullInterval, kHalfProcess, kHalfInterval };

  // An entry (or none) as a draw reads it, with a copy of its flags and
  // full-lot parts. The finder of an entry keeps this copy beside its key,
  // so that a full lot's draw reads the finder's line instead of the entry's,
  // one cold line fewer a look-up. A half lot's part and a nominal time are
  // read from the entry itself. Copies stay valid: an entry's parts are fixed
  // when it is made.
  class Draw {
   public:
    Draw() = default;  // no entry: default times
    explicit Draw(const EquipmentTime* entry);

    const EquipmentTime* GetEntry() const { return entry_; }
    bool HasHalfProcess() const { return has_half_process_; }
    bool HasHalfInterval() const { return has_half_interval_; }
    // Only for a draw with an entry.
    const Part& GetPart(Which which) const {
      return which <= kFullInterval ? full_[which] : entry_->GetPart(which);
    }

   private:
    const EquipmentTime* entry_ = nullptr;
    bool has_half_process_ = false;
    bool has_half_interval_ = false;
    Part full_[2];
  };

  // An entry that names nothing and has no times.
  EquipmentTime();
  EquipmentTime(Equipment* equipment, EquipmentGroup* group, Product* product, Recipe* recipe,
                Stage* stage, RandomVariable* full_process_time, RandomVariable* full_interval,
                RandomVariable* half_process_time, RandomVariable* half_interval);

  int GetId() const { return id_; }
  Equipment* GetEquipment() const { return equipment_; }
  EquipmentGroup* GetGroup() const { return group_; }
  Product* GetProduct() const { return product_; }
  Recipe* GetRecipe() const { return recipe_; }
  Stage* GetStage() const { return stage_; }
  // The nominal full process time is the larger of the raw process time and
  // the interval.
  RandomVariable* GetFullProcessTime() const { return full_process_time_; }
  RandomVariable* GetFullInterval() const { return full_interval_; }
  // Null when the row gives no half-lot time.
  RandomVariable* GetHalfProcessTime() const { return half_process_time_; }
  RandomVariable* GetHalfInterval() const { return half_interval_; }

  const Part& GetPart(Which which) const { return parts_[which]; }
  // The half-lot variable of the process time (of the interval) exists with
  // a nominal value above 0.
  bool HasHalfProcess() const { return has_half_process_; }
  bool HasHalfInterval() const { return has_half_interval_; }

  // Advances the EquipmentTime id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  static Part PartOf(RandomVariable* variable);

  // The draws' line first (see the top of the file): a full lot reads the
  // flags and the first two parts.
  bool has_half_process_;
  bool has_half_interval_;
  Part parts_[4];
  Equipment* equipment_;
  EquipmentGroup* group_;
  Product* product_;
  Recipe* recipe_;
  Stage* stage_;
  RandomVariable* full_process_time_;
  RandomVariable* full_interval_;
  RandomVariable* half_process_time_;
  RandomVariable* half_interval_;
  int id_;
};
