#pragma once
// A usage counter of an equipment or chamber (equipment_counter): what it
// counts, its lower and upper limits and the maintenance it triggers.
#include <string>

class Chamber;
class Equipment;
class OperatorGroup;
class RandomVariable;
class Recipe;

class EquipmentCounter {
 public:
  // A counter that counts nothing yet.
  explicit EquipmentCounter(std::string name);
  EquipmentCounter(std::string name, Equipment* equipment, Chamber* chamber, Recipe* recipe,
                   double increment_rate, int increment_unit, double low_spec, double high_spec,
                   double initial_value, RandomVariable* duration, OperatorGroup* operator_group,
                   double operator_fraction, int operator_quantity);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }
  Equipment* GetEquipment() const { return equipment_; }
  // Null when the counter belongs to the whole equipment.
  Chamber* GetChamber() const { return chamber_; }
  Recipe* GetRecipe() const { return recipe_; }
  double GetIncrementRate() const { return increment_rate_; }
  // Units of increment (UNIT_OF_INCREMENT): per lot, per batch, per wafer,
  // per second of processing.
  enum Unit : int { kPerLot = 0, kPerBatch = 1, kPerWafer = 2, kPerSecond = 3 };
  // The reader's code for the unit of increment.
  int GetIncrementUnit() const { return increment_unit_; }
  double GetLowSpec() const { return low_spec_; }
  double GetHighSpec() const { return high_spec_; }
  double GetInitialValue() const { return initial_value_; }
  RandomVariable* GetDuration() const { return duration_; }
  OperatorGroup* GetOperatorGroup() const { return operator_group_; }
  double GetOperatorFraction() const { return operator_fraction_; }
  int GetOperatorQuantity() const { return operator_quantity_; }

  // Whether a lot of the recipe counts: the counter's recipe is the wildcard
  // recipe or that recipe. The first form takes the wildcard from the store.
  bool AppliesTo(const Recipe* recipe) const;
  bool AppliesTo(const Recipe* recipe, const Recipe* wildcard_recipe) const {
    return Counts(recipe_, recipe, wildcard_recipe);
  }
  // The rule itself, for a copy of a counter's recipe: a counter without a
  // recipe counts nothing, even when no wildcard exists.
  static bool Counts(const Recipe* own, const Recipe* recipe, const Recipe* wildcard_recipe) {
    return own != nullptr && (own == wildcard_recipe || own == recipe);
  }
  bool ReachedLowSpec(double value) const { return value >= low_spec_; }
  bool ReachedHighSpec(double value) const { return value >= high_spec_; }

  // Advances the EquipmentCounter id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
  Equipment* equipment_;
  Chamber* chamber_;
  Recipe* recipe_;
  double increment_rate_;
  int increment_unit_;
  double low_spec_;
  double high_spec_;
  double initial_value_;
  RandomVariable* duration_;
  OperatorGroup* operator_group_;
  double operator_fraction_;
  int operator_quantity_;
};
