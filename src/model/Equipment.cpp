/*
 * Collects what the model knows about one tool and answers questions from it: lot times, batch
 * limits, operator needs, operating modes, downs, setup times and dispatch rules. Setters fill
 * tables keyed mostly by the ids of other records, and a lookup that finds nothing falls back to a
 * neutral value such as 0, 1 or an empty set. Order matters twice: SetInfo must precede scheduled
 * downs, because the processor type routes them, and BuildOperatingModes must follow the last
 * chamber and mode, because subset lookups see only what the last build saw. Sampled lot times
 * advance the tool's own random stream.
 */
#include "model/Equipment.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <utility>

#include "model/BatchSetup.h"
#include "model/CapacityReduction.h"
#include "model/Chamber.h"
#include "model/EquipmentTime.h"
#include "model/IdCounter.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/OperatorGroup.h"
#include "model/RandomVariable.h"
#include "model/ReaderUtil.h"
#include "model/Recipe.h"
#include "model/RecipeGroup.h"
#include "model/ScheduledDown.h"
#include "model/Setup.h"
#include "model/UnscheduledDown.h"
#include "model/Workcenter.h"

namespace {
IdCounter equipmentIds;

// Equipment types: the rule that turns the time of a lot part into the
// lot's time.
constexpr int kPerLot = 1;
constexpr int kPerWafer = 3;
constexpr int kCascade = 4;
constexpr int kConcurrent = 5;

// A lot of at most kHalfLotWafers wafers runs on the half-lot times when the
// entry has them; the lot part's wafer count divides per-wafer times.
constexpr int kHalfLotWafers = 12;
constexpr int kFullLotWafers = 25;

// Processor types are a separate code from the equipment types above: 4 and 5 here are unrelated
// to kCascade and kConcurrent.
bool IsClusterTool(int processor_type) { return processor_type == 4 || processor_type == 5; }

// Ceiling of a / b for b > 0, in 64 bits so that no quantity overflows.
int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : a / b; }

int CountOnes(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '1'));
}

// The static string lets GetDispatchRule return a reference even for a tool without rules.
const std::string& FifoDispatch() {
  static const std::string rule = "FIFODispatch";
  return rule;
}
}  // namespace

Equipment::Equipment(std::string name) : name_(std::move(name)), id_(NextId()) {
  // Reads the member name_, because the parameter has already been moved from.
  stream_.Attach(*ModelData::GetInstance(), "Equipment", name_);
}

int Equipment::NextId() { return equipmentIds.Next(); }

// --- equipment_info ---------------------------------------------------------

void Equipment::SetInfo(Location* location, int capacity, int processor_type, int equipment_type,
                        int concurrent_wafers, int mode_type, int batch_wait_by_earliest_arrival,
                        Fab* fab, RandomVariable* load_time, RandomVariable* unload_time) {
  location_ = location;
  capacity_ = capacity;
  processor_type_ = processor_type;
  equipment_type_ = equipment_type;
  concurrent_wafers_ = concurrent_wafers;
  mode_type_ = mode_type;
  batch_wait_by_earliest_arrival_ = batch_wait_by_earliest_arrival;
  fab_ = fab;
  load_time_.Set(load_time);
  unload_time_.Set(unload_time);
}

// A variable that holds its own constant is read once here, so Sample returns it without using the
// stream. A later change of that constant shows only after the next Set. With a null variable
// constant_read_ stays false and Sample gives 0.
void Equipment::LotMoveTime::Set(RandomVariable* variable) {
  variable_ = variable;
  constant_read_ = variable != nullptr && variable->HoldsOwnConstant();
  constant_ = constant_read_ ? variable->OwnConstant() : 0.0;
}

double Equipment::LotMoveTime::Sample(RandomStream& stream) const {
  if (constant_read_) return constant_;
  return variable_ == nullptr ? 0.0 : variable_->Sample(stream);
}

double Equipment::GetParam(int number) const {
  auto it = params_.find(number);
  return it == params_.end() ? 0.0 : it->second;
}

// --- batch parameters -------------------------------------------------------

void Equipment::SetBatchParams(BatchSetup* batch_setup, int min_size, int max_size,
                               int64_t max_wait_max_batch, int64_t max_wait_min_batch,
                               int64_t batch_wait_timeout) {
  // The id becomes an index, so a negative one must be turned away before the cast makes it a huge
  // slot.
  if (batch_setup == nullptr || batch_setup->GetId() < 0) return;
  const auto slot = static_cast<size_t>(batch_setup->GetId());
  if (batch_params_.size() <= slot) batch_params_.resize(slot + 1);
  // Growing the table for id 7 also creates the slots below it. The leading true marks a slot as
  // really filled, so that FindBatchParams passes over the fillers and still reaches the star row.
  batch_params_[slot] = {true, min_size, max_size, max_wait_max_batch, max_wait_min_batch};
  max_waits_.insert(max_wait_max_batch);
  max_waits_.insert(max_wait_min_batch);
  // The tool keeps a single timeout, the smallest given so far: rows of 600, 300 and 900 leave at
  // most 300.
  batch_wait_timeout_ = std::min(batch_wait_timeout_, batch_wait_timeout);
}

// The setup's own row wins as a whole and the star row serves only when there is none; fields of
// the two are not mixed.
const Equipment::BatchParams* Equipment::FindBatchParams(const BatchSetup* batch_setup,
                                                         const BatchSetup* star) const {
  for (const BatchSetup* key : {batch_setup, star}) {
    if (key == nullptr) continue;
    // Through unsigned, an id of -1 becomes 4294967295 and fails the bound check below.
    const auto slot = static_cast<size_t>(static_cast<unsigned>(key->GetId()));
    if (slot < batch_params_.size() && batch_params_[slot].given) return &batch_params_[slot];
  }
  return nullptr;
}

// Without a matching row both sizes read 1 and both waits read 0, in this getter and the three
// that follow.
int Equipment::GetMinBatchSize(const BatchSetup* batch_setup, const BatchSetup* star) const {
  const BatchParams* params = FindBatchParams(batch_setup, star);
  return params == nullptr ? 1 : params->min_size;
}

int Equipment::GetMaxBatchSize(const BatchSetup* batch_setup, const BatchSetup* star) const {
  const BatchParams* params = FindBatchParams(batch_setup, star);
  return params == nullptr ? 1 : params->max_size;
}

int64_t Equipment::GetMaxWaitMaxBatch(const BatchSetup* batch_setup,
                                      const BatchSetup* star) const {
  const BatchParams* params = FindBatchParams(batch_setup, star);
  return params == nullptr ? 0 : params->max_wait_max_batch;
}

int64_t Equipment::GetMaxWaitMinBatch(const BatchSetup* batch_setup,
                                      const BatchSetup* star) const {
  const BatchParams* params = FindBatchParams(batch_setup, star);
  return params == nullptr ? 0 : params->max_wait_min_batch;
}

// The overloads that take the model supply its default batch setup as the star, so their callers
// need not look it up.
int Equipment::GetMinBatchSize(const ModelData& model, const BatchSetup* batch_setup) const {
  return GetMinBatchSize(batch_setup, model.GetDefaultBatchSetup());
}

int Equipment::GetMaxBatchSize(const ModelData& model, const BatchSetup* batch_setup) const {
  return GetMaxBatchSize(batch_setup, model.GetDefaultBatchSetup());
}

int64_t Equipment::GetMaxWaitMaxBatch(const ModelData& model,
                                      const BatchSetup* batch_setup) const {
  return GetMaxWaitMaxBatch(batch_setup, model.GetDefaultBatchSetup());
}

int64_t Equipment::GetMaxWaitMinBatch(const ModelData& model,
                                      const BatchSetup* batch_setup) const {
  return GetMaxWaitMinBatch(batch_setup, model.GetDefaultBatchSetup());
}

// --- process and interval times ---------------------------------------------
//
// An entry holds the process time and the interval of a full lot (25 wafers)
// and, optionally, of a half lot (12 wafers). The lot part chosen gives the
// time t and its wafer count, the divisor. By equipment type, with q the lot's
// quantity and c the concurrent wafers:
//   process time: 3 t / divisor * q; 4 (q - 1) * i + t with i the interval of
//     the same lot part (drawn after t); 5 ceil(q / c) * t / ceil(divisor / c);
//     any other type t.
//   interval: 1 the process time of the same lot part instead (drawn after
//     the interval, so a draw takes two values); 3 t / divisor * q; 4 q * t;
//     5 as for the process time; any other type t.
// A CONCURRENT_WAFERS below 1 counts as 1 wafer at a time, so type 5 never
// divides by zero.

double Equipment::LotPartTime(const EquipmentTime::Draw& draw, int which, bool fixed) {
  const auto part = static_cast<EquipmentTime::Which>(which);
  // The fixed path reads the nominal value from the entry and leaves the random stream untouched,
  // so it can be called without disturbing later samples.
  if (fixed) {
    const RandomVariable* variable = VariableOf(*draw.GetEntry(), part);
    if (variable == nullptr) return kDefaultLotTime;
    const double time = variable->GetNominalValue();
    return time < 0 ? 0.0 : time;
  }
  // The part holds a constant ready (the default time for a missing
  // variable) or the distribution to sample.
  const EquipmentTime::Part& drawn = draw.GetPart(part);
  if (drawn.distribution == nullptr) return drawn.value;
  // Only this branch advances the stream. A negative sample is cut to 0, as in the fixed path.
  const double time = RandomVariable::SampleFrom(*drawn.distribution, stream_.GetEngine());
  return time < 0 ? 0.0 : time;
}

const RandomVariable* Equipment::VariableOf(const EquipmentTime& entry, int which) {
  switch (which) {
    case EquipmentTime::kFullProcess: return entry.GetFullProcessTime();
    case EquipmentTime::kFullInterval: return entry.GetFullInterval();
    case EquipmentTime::kHalfProcess: return entry.GetHalfProcessTime();
    // Stands for kHalfInterval; a further lot part would need its own case above.
    default: return entry.GetHalfInterval();
  }
}

namespace {
// Scales t by the number of runs, not of wafers. With c = 4 and a divisor of 25, a part takes 7
// runs; a quantity of 30 takes 8, so t = 700 gives 8 * 700 / 7 = 800. A partly filled run counts
// in full.
double ConcurrentTime(double t, int quantity, int divisor, int concurrent_wafers) {
  const int64_t c = std::max(concurrent_wafers, 1);
  const int64_t runs = CeilDiv(quantity, c);
  const int64_t runs_per_part = CeilDiv(divisor, c);
  return static_cast<double>(runs) * t / static_cast<double>(runs_per_part);
}

// The half-lot part applies when its variable exists with a nominal value
// above 0 and the lot has at most 12 wafers.
bool SmallLot(const Lot& lot) { return lot.GetWaferCount() <= kHalfLotWafers; }
}  // namespace

double Equipment::GetProcessTime(const Lot& lot, const EquipmentTime::Draw& draw, bool fixed) {
  // Without an entry the default time stands in for each lot part, but the formula of the
  // equipment type is still applied to it.
  const bool none = draw.GetEntry() == nullptr;
  const bool half = !none && draw.HasHalfProcess() && SmallLot(lot);
  const int divisor = half ? kHalfLotWafers : kFullLotWafers;
  const double t =
      none ? kDefaultLotTime
           : LotPartTime(draw, half ? EquipmentTime::kHalfProcess : EquipmentTime::kFullProcess,
                         fixed);
  const int q = lot.GetQuantity();
  switch (equipment_type_) {
    case kPerWafer:
      // A full-lot time of 1250 is 50 per wafer, so a quantity of 10 takes 500.
      return t / divisor * q;
    case kCascade: {
      // The interval follows the half-lot choice made for the process time, not a check of its
      // own, so that both values describe the same lot part.
      const double i =
          none ? kDefaultLotTime
               : LotPartTime(draw, half ? EquipmentTime::kHalfInterval
                                        : EquipmentTime::kFullInterval,
                             fixed);
      // The first unit takes t and each further one adds an interval: q = 25, i = 60 and t = 300
      // give 24 * 60 + 300 = 1740.
      return static_cast<double>(q - 1) * i + t;
    }
    case kConcurrent:
      return ConcurrentTime(t, q, divisor, concurrent_wafers_);
    default:
      return t;
  }
}

double Equipment::GetIntervalTime(const Lot& lot, const EquipmentTime::Draw& draw, bool fixed) {
  const bool none = draw.GetEntry() == nullptr;
  // Half or full is decided here by the interval's own variable, so for one small lot the interval
  // may come from the half lot while GetProcessTime uses the full lot.
  const bool half = !none && draw.HasHalfInterval() && SmallLot(lot);
  const int divisor = half ? kHalfLotWafers : kFullLotWafers;
  const double t =
      none ? kDefaultLotTime
           : LotPartTime(draw, half ? EquipmentTime::kHalfInterval : EquipmentTime::kFullInterval,
                         fixed);
  const int q = lot.GetQuantity();
  switch (equipment_type_) {
    case kPerLot:
      // The interval in t goes unused for this type, but a sampled one has already advanced the
      // stream; skipping that draw would change every later sample.
      return none ? kDefaultLotTime
                  : LotPartTime(draw, half ? EquipmentTime::kHalfProcess
                                           : EquipmentTime::kFullProcess,
                                fixed);
    case kPerWafer:
      return t / divisor * q;
    case kCascade:
      // Counts q intervals where the process time counts q - 1 and adds t. With the numbers above,
      // 25 * 60 = 1500 against 1740: the difference is t - i = 240.
      return static_cast<double>(q) * t;
    case kConcurrent:
      return ConcurrentTime(t, q, divisor, concurrent_wafers_);
    default:
      return t;
  }
}

// --- operator needs ---------------------------------------------------------

void Equipment::SetOperatorNeeds(OperatorGroup* group, double load_fraction, int load_quantity,
                                 double unload_fraction, int unload_quantity,
                                 double process_fraction, int process_quantity,
                                 int64_t load_time) {
  if (group == nullptr || group->GetId() < 0) return;
  const auto slot = static_cast<size_t>(group->GetId());
  if (operator_needs_.size() <= slot) operator_needs_.resize(slot + 1);
  OperatorNeed& need = operator_needs_[slot];
  bool stored = false;
  // Each of the three parts is taken only when its fraction and quantity are both above 0.
  // Otherwise the values of an earlier call stay, so separate calls can add a load need and an
  // unload need for the same group.
  if (load_fraction > 0 && load_quantity > 0) {
    need.load_fraction = load_fraction;
    need.load_quantity = load_quantity;
    need.load_time = load_time;
    stored = true;
  }
  if (unload_fraction > 0 && unload_quantity > 0) {
    need.unload_fraction = unload_fraction;
    need.unload_quantity = unload_quantity;
    stored = true;
  }
  if (process_fraction > 0 && process_quantity > 0) {
    need.process_fraction = process_fraction;
    need.process_quantity = process_quantity;
    stored = true;
  }
  // A call whose parts were all turned down may have grown the table, but it does not list the
  // group.
  if (stored) {
    operator_groups_.insert(group);
    has_operator_groups_ = true;
  }
}

const Equipment::OperatorNeed& Equipment::GetOperatorNeed(const OperatorGroup* group) const {
  // A shared empty need, so that callers get a valid reference for a null or unknown group as
  // well.
  static const OperatorNeed none;
  if (group == nullptr) return none;
  const auto slot = static_cast<size_t>(static_cast<unsigned>(group->GetId()));
  return slot < operator_needs_.size() ? operator_needs_[slot] : none;
}

bool Equipment::HasOperatorGroup(const OperatorGroup* group) const {
  // A need is stored only with a quantity above 0, and a group is listed
  // exactly when one was stored.
  const OperatorNeed& need = GetOperatorNeed(group);
  return need.load_quantity > 0 || need.unload_quantity > 0 || need.process_quantity > 0;
}

// --- chambers and operating modes -------------------------------------------

void Equipment::SetChamber(Chamber* chamber) {
  if (chamber == nullptr) return;
  const int position = chamber->GetPosition();
  // Position p uses slot p - 1 and character p - 1 of the mask text. A chamber outside the range
  // joins only the plain list, so neither GetChamber nor FindChamber returns it.
  if (position >= 1 && position <= kChamberPositions) {
    chamber_slots_[static_cast<size_t>(position - 1)] = chamber;
    chambers_by_name_[chamber->GetName()] = chamber;
    chamber_mask_text_[static_cast<size_t>(position - 1)] = '1';
  }
  chambers_.push_back(chamber);
  // A position outside 1 to 18 still counts for the mask, cut to the range so
  // that the shift stays within 0 to 18 bits.
  highest_chamber_position_ =
      std::max(highest_chamber_position_, std::clamp(position, 0, kChamberPositions));
  // Highest position 3 gives below = 2^15 - 1, so the mask has bit 15 and all higher bits set. It
  // thus covers every position from 1 to the highest, including gaps without a chamber, and
  // BuildOperatingModes cuts it to the chamber bits.
  const uint32_t below = (1u << (kChamberPositions - highest_chamber_position_)) - 1;
  chamber_mask_ = static_cast<int32_t>(~below);
}

Chamber* Equipment::GetChamber(int position) const {
  if (position < 1 || position > kChamberPositions) return nullptr;
  return chamber_slots_[static_cast<size_t>(position - 1)];
}

Chamber* Equipment::FindChamber(const std::string& name) const {
  auto it = chambers_by_name_.find(name);
  return it == chambers_by_name_.end() ? nullptr : it->second;
}

bool Equipment::AddOperatingMode(Recipe* recipe, int32_t chamber_key, double factor) {
  if (recipe == nullptr) return false;
  RecipeModes& entry = modes_by_recipe_[recipe->GetId()];
  // Keeps the best factor and all keys that reach it up to date with each mode. Factors 0.5, 0.8
  // and 0.8 leave 0.8 with the last two keys. The test for an empty list lets the first mode set
  // the best factor whatever its value.
  if (entry.modes.empty() || factor > entry.best_factor) {
    entry.best_factor = factor;
    entry.best_keys = {chamber_key};
  } else if (factor == entry.best_factor) {
    entry.best_keys.insert(chamber_key);
  }
  // The order of adding is a priority: FirstModeWithin takes the earliest mode that fits.
  entry.modes.push_back({chamber_key, factor});
  return true;
}

void Equipment::BuildOperatingModes() {
  // The choice reads the modes and chamber bits of this moment; a mode added
  // later waits for the next build.
  built_subset_bits_ = static_cast<uint32_t>(chamber_mask_) & kAllChamberBits;
  for (auto& [recipe_id, entry] : modes_by_recipe_) {
    // Freezes how many modes the lookups may see. The memo has to be emptied along with it, since
    // its stored indices answer for the previous list and chamber bits.
    entry.built_modes = entry.modes.size();
    entry.first_mode_by_subset.Clear();
    // Subsets are monotone: some subset has a mode exactly when the whole
    // chamber set has one.
    entry.has_subset_records = FirstModeWithin(entry, built_subset_bits_) >= 0;
  }
}

// Gives the first mode whose chambers all lie within k, not the one with the best factor, or -1.
// With k = 110 a key of 100 fits, while 101 leaves the bit 001 and does not. A key of 0 fits every
// k.
int32_t Equipment::FirstModeWithin(const RecipeModes& modes, uint32_t k) {
  for (size_t i = 0; i < modes.built_modes; ++i) {
    // A key with a bit outside k, a chamber the tool lacks included, does not fit.
    const auto key = static_cast<uint32_t>(modes.modes[i].chamber_key);
    if ((key & ~k) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

// Probes linearly from the home slot. The size is a power of two, so the mask with last wraps
// around, and Insert keeps at least half of the slots empty, so the loop always meets an empty one
// and ends.
bool Equipment::SubsetMemo::Find(uint32_t k, int32_t& index) const {
  if (slots_.empty()) return false;
  const size_t last = slots_.size() - 1;
  for (size_t i = Home(k);; i = (i + 1) & last) {
    const Slot& slot = slots_[i];
    if (slot.key_plus_one == 0) return false;
    // Keys are stored plus one because 0 marks an empty slot and k = 0, no chambers, is a valid
    // key.
    if (slot.key_plus_one == k + 1) {
      index = slot.index;
      return true;
    }
  }
}

// The key must not be in the table yet: the probe looks for an empty slot and does not compare
// keys. FindSubsetMode calls it only after Find has failed.
void Equipment::SubsetMemo::Insert(uint32_t k, int32_t index) {
  // Keeps the table at most half full: 8 slots hold 4 entries, and the fifth makes it grow to 16.
  if ((used_ + 1) * 2 > slots_.size()) {
    std::vector<Slot> old = std::move(slots_);
    const size_t size = old.empty() ? 8 : old.size() * 2;
    slots_.assign(size, Slot{});
    // Leaves as many top bits of the hash as the index needs: 8 slots give a shift of 61 and so an
    // index from 0 to 7.
    shift_ = 64 - std::countr_zero(size);
    // The entries are counted again as they are put back. They fill at most a quarter of the
    // doubled table, so the nested calls cannot make it grow again.
    used_ = 0;
    for (const Slot& slot : old) {
      if (slot.key_plus_one != 0) Insert(slot.key_plus_one - 1, slot.index);
    }
  }
  const size_t last = slots_.size() - 1;
  size_t i = Home(k);
  while (slots_[i].key_plus_one != 0) i = (i + 1) & last;
  slots_[i] = Slot{k + 1, index};
  ++used_;
}

void Equipment::SubsetMemo::Clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  used_ = 0;
  // A shift by 64 is undefined, so Home may run only on a table with slots: Find returns early on
  // an empty one and Insert grows it first.
  shift_ = 64;
}

size_t Equipment::SubsetMemo::Home(uint32_t k) const {
  // Subsets share their high bits (the chamber positions from 1 up), so the
  // key is spread by a multiplicative hash and the top bits are taken.
  return static_cast<size_t>((uint64_t{k} * 0x9E3779B97F4A7C15ull) >> shift_);
}

const Equipment::RecipeModes* Equipment::FindModes(const Recipe* recipe) const {
  if (recipe == nullptr) return nullptr;
  auto it = modes_by_recipe_.find(recipe->GetId());
  return it == modes_by_recipe_.end() ? nullptr : &it->second;
}

// Also null for a recipe whose modes need chambers the tool lacks. Such a recipe is treated as
// having no modes, which opens the way to the chamber share or the fallback recipe.
const Equipment::RecipeModes* Equipment::FindSubsetRecords(const Recipe* recipe) const {
  const RecipeModes* modes = FindModes(recipe);
  return modes != nullptr && modes->has_subset_records ? modes : nullptr;
}

const Equipment::OperatingMode* Equipment::FindSubsetMode(const RecipeModes& modes,
                                                          uint32_t k) const {
  // Records exist only for subsets of the chamber bits at the last build.
  if ((k & ~built_subset_bits_) != 0) return nullptr;
  int32_t index = -1;
  if (!modes.first_mode_by_subset.Find(k, index)) {
    // A result of -1 is remembered too, so a subset without a mode is searched only once per
    // build. The memo is written from a const method, so lookups on one tool must not run in
    // parallel.
    index = FirstModeWithin(modes, k);
    modes.first_mode_by_subset.Insert(k, index);
  }
  // Points into the recipe's mode list; adding a mode to that recipe can move the list and
  // invalidate the pointer.
  return index < 0 ? nullptr : &modes.modes[static_cast<size_t>(index)];
}

std::vector<Equipment::OperatingMode> Equipment::GetOperatingModes(const Recipe* recipe) const {
  const RecipeModes* modes = FindModes(recipe);
  return modes == nullptr ? std::vector<OperatingMode>() : modes->modes;
}

std::set<int32_t> Equipment::GetBestModeKeys(const Recipe* recipe) const {
  const RecipeModes* modes = FindModes(recipe);
  return modes == nullptr ? std::set<int32_t>() : modes->best_keys;
}

// A tool without any modes accepts each recipe at factor 1, but once it has modes, a recipe
// without its own gets 0. The best factor counts modes as added, whether or not the chambers allow
// them.
double Equipment::GetRecipeModeFactor(const Recipe* recipe) const {
  if (modes_by_recipe_.empty()) return 1.0;
  const RecipeModes* modes = FindModes(recipe);
  return modes == nullptr ? 0.0 : modes->best_factor;
}

double Equipment::ShareOfChambers(int ones) const {
  const int chambers = GetChamberCount();
  // A tool without indexed chambers (its chamber rows all out of range) runs
  // nothing on no chamber and counts any requested chamber as the whole tool.
  if (chambers == 0) return ones > 0 ? 1.0 : 0.0;
  return static_cast<double>(ones) / chambers;
}

double Equipment::GetChamberModeFactor(const Recipe* recipe, const std::string& mask_text) const {
  // Chambers beyond the tool's highest position are dropped for the mode lookup only; the share
  // below still counts every 1 in the text.
  const uint32_t k = BitStringToInt(mask_text) & static_cast<uint32_t>(chamber_mask_);
  if (const RecipeModes* records = FindSubsetRecords(recipe)) {
    // When no mode fits k, the chamber share applies: 2 requested chambers out of 4 give 0.5.
    // SelectOperatingMode returns 0 in that case.
    if (const OperatingMode* mode = FindSubsetMode(*records, k)) return mode->factor;
  }
  return ShareOfChambers(CountOnes(mask_text));
}

double Equipment::SelectOperatingMode(const Recipe* recipe, const Recipe* fallback,
                                      std::string& mask_text) {
  const uint32_t k = BitStringToInt(mask_text) & static_cast<uint32_t>(chamber_mask_);
  const RecipeModes* records = FindSubsetRecords(recipe);
  // The fallback recipe is tried only when the first has no usable records at all, not when its
  // records merely lack a mode for k.
  if (records == nullptr) records = FindSubsetRecords(fallback);
  if (records != nullptr) {
    const OperatingMode* mode = FindSubsetMode(*records, k);
    // The text is also an output: it becomes the chambers of the chosen mode, which may be fewer
    // than requested, or no chambers when none fits.
    mask_text = IntToBitString(mode == nullptr ? 0 : mode->chamber_key);
    return mode == nullptr ? 0.0 : mode->factor;
  }
  // The tool has modes, but none usable for either recipe, so it gives 0 and leaves the text
  // unchanged.
  if (!modes_by_recipe_.empty()) return 0.0;
  const int ones = CountOnes(mask_text);
  // A request for more chambers than exist means the whole tool: 5 ones on 3 chambers give the
  // tool's own mask text and 1, whereas 2 ones give 2/3.
  if (ones > GetChamberCount()) {
    mask_text = chamber_mask_text_;
    return 1.0;
  }
  return ShareOfChambers(ones);
}

// --- downs ------------------------------------------------------------------

void Equipment::AddScheduledDown(Chamber* chamber, ScheduledDown* down) {
  if (down == nullptr) return;
  // Only a cluster tool hands a scheduled down to its chamber. On other tools the chamber is
  // ignored and the down stops the whole equipment, with its duration also indexed by start time.
  if (IsClusterTool(processor_type_)) {
    if (chamber != nullptr) {
      chamber->AddScheduledDown(down);
    } else {
      scheduled_downs_.push_back(down);
    }
    return;
  }
  scheduled_downs_.push_back(down);
  // One duration is kept per start time, so a later down with the same start replaces the earlier
  // one here, while both stay in the list.
  scheduled_start_index_[down->GetScheduledStart()] = down->GetDuration();
}

void Equipment::AddUnscheduledDown(Chamber* chamber, UnscheduledDown* down) {
  if (down == nullptr) return;
  // Unlike a scheduled down, this goes to the chamber whatever the processor type is, and
  // GetUnscheduledDown then does not find it on the equipment.
  if (chamber != nullptr) {
    chamber->AddUnscheduledDown(down);
    return;
  }
  unscheduled_downs_.push_back(down);
  unscheduled_by_id_[down->GetId()] = down;
}

void Equipment::AddCapacityReduction(Chamber* chamber, CapacityReduction* reduction) {
  if (reduction == nullptr) return;
  if (chamber != nullptr) {
    chamber->AddCapacityReduction(reduction);
  } else {
    capacity_reductions_.push_back(reduction);
  }
}

UnscheduledDown* Equipment::GetUnscheduledDown(int down_id) const {
  auto it = unscheduled_by_id_.find(down_id);
  return it == unscheduled_by_id_.end() ? nullptr : it->second;
}

// --- setups, toggles, preloads, time-window bins ----------------------------

namespace {
template <class Pair>
bool PairBefore(const Pair& pair, std::pair<int, int> key) {
  // Orders by from, then by to, so that all cells of one from setup lie side by side;
  // FindSetupTime depends on this.
  return pair.from != key.first ? pair.from < key.first : pair.to < key.second;
}
}  // namespace

void Equipment::SetSetupTime(Setup* from, Setup* to, double seconds) {
  if (from == nullptr || to == nullptr) return;
  const std::pair<int, int> key(from->GetId(), to->GetId());
  // Inserting at the lower bound keeps the table sorted with one cell per pair; a repeated pair
  // only changes its seconds.
  auto at = std::lower_bound(setup_times_.begin(), setup_times_.end(), key,
                             PairBefore<SetupTime>);
  if (at != setup_times_.end() && at->from == key.first && at->to == key.second) {
    at->seconds = seconds;
  } else {
    setup_times_.insert(at, SetupTime{key.first, key.second, seconds});
  }
}

const Equipment::SetupTime* Equipment::FindSetupTime(int from, int to, bool& row_found) const {
  const auto at = std::lower_bound(setup_times_.begin(), setup_times_.end(),
                                   std::pair<int, int>(from, to), PairBefore<SetupTime>);
  const bool here = at != setup_times_.end() && at->from == from;
  // If the row exists, one of its cells is either at the bound or just before it. With cells
  // (2,1), (2,5) and (4,3), asking for (2,7) lands on (4,3), and the cell before shows that row 2
  // exists.
  row_found = here || (at != setup_times_.begin() && std::prev(at)->from == from);
  return here && at->to == to ? &*at : nullptr;
}

double Equipment::GetSetupTime(const Setup* from, const Setup* to, const Setup* star) const {
  if (to == nullptr || setup_times_.empty()) return 0.0;
  const Setup* f = from != nullptr ? from : star;
  if (f == nullptr) return 0.0;
  bool fell_back = false;
  int row = f->GetId();
  bool row_found = false;
  const SetupTime* cell = FindSetupTime(row, to->GetId(), row_found);
  // The star row is used only when the from setup has no row at all. A row that merely lacks the
  // target goes on to its own star column instead.
  if (!row_found) {
    if (star == nullptr) return 0.0;
    row = star->GetId();
    cell = FindSetupTime(row, to->GetId(), row_found);
    if (!row_found) return 0.0;
    fell_back = true;
  }
  if (cell == nullptr) {
    if (star == nullptr) return 0.0;
    cell = FindSetupTime(row, star->GetId(), row_found);
    if (cell == nullptr) return 0.0;
    fell_back = true;
  }
  // A wildcard time does not apply to staying on the same setup, so that costs 0. An explicit cell
  // for the pair still counts, since it is found without falling back.
  if (fell_back && f->GetId() == to->GetId()) return 0.0;
  return cell->seconds;
}

void Equipment::SetToggle(RecipeGroup* from, RecipeGroup* to, int64_t toggle_time,
                          int64_t time_span) {
  if (from == nullptr || to == nullptr) return;
  toggle_groups_.insert(from);
  toggle_groups_.insert(to);
  toggle_times_[from][to] = toggle_time;
  toggle_spans_[from][to] = time_span;
  // The reverse index, from a target group to its sources; GetToggleGroups and
  // GetInitialToggleGroup read it.
  toggle_sources_[to].insert(from);
}

namespace {
int64_t LookupToggle(const Equipment::ToggleTable& table, RecipeGroup* from, RecipeGroup* to) {
  auto row = table.find(from);
  // Uses find rather than indexing, so that a query adds no rows. A missing pair reads 0, the same
  // as a stored 0.
  if (row == table.end()) return 0;
  auto cell = row->second.find(to);
  return cell == row->second.end() ? 0 : cell->second;
}
}  // namespace

int64_t Equipment::GetToggleTime(RecipeGroup* from, RecipeGroup* to) const {
  return LookupToggle(toggle_times_, from, to);
}

int64_t Equipment::GetToggleSpan(RecipeGroup* from, RecipeGroup* to) const {
  return LookupToggle(toggle_spans_, from, to);
}

Equipment::RecipeGroupSet Equipment::GetToggleGroups(RecipeGroup* to) const {
  auto it = toggle_sources_.find(to);
  return it == toggle_sources_.end() ? RecipeGroupSet() : it->second;
}

RecipeGroup* Equipment::GetInitialToggleGroup() const {
  if (initial_toggle_group_ != nullptr) return initial_toggle_group_;
  // Without an explicit initial group, the first target group of the reverse index is taken.
  return toggle_sources_.empty() ? nullptr : toggle_sources_.begin()->first;
}

void Equipment::AddPreload(int min_lot_size, int max_lot_size, int64_t preload_time) {
  // Rows are meant to give consecutive ranges in ascending order: sizes below
  // min are padded with 0, then max - min + 1 sizes take the time, so size
  // max lands at index max. A range that starts inside the table is appended
  // after it as it stands when the table does not reach index max yet. The
  // reader bounds both sizes; the table grows by at most max + 1 per call.
  if (min_lot_size > 0 && preload_times_.size() < static_cast<size_t>(min_lot_size)) {
    preload_times_.resize(static_cast<size_t>(min_lot_size), 0);
  }
  if (max_lot_size >= min_lot_size && max_lot_size >= 0 &&
      preload_times_.size() <= static_cast<size_t>(max_lot_size)) {
    const auto count = static_cast<size_t>(int64_t{max_lot_size} - min_lot_size + 1);
    preload_times_.insert(preload_times_.end(), count, preload_time);
  }
  // The time is recorded even when the range added no sizes to the table.
  preload_time_set_.insert(preload_time);
}

int64_t Equipment::GetPreloadTime(int lot_size) const {
  // A negative lot size becomes a huge index here and so reads 0.
  const auto slot = static_cast<size_t>(static_cast<unsigned>(lot_size));
  return slot < preload_times_.size() ? preload_times_[slot] : 0;
}

void Equipment::SetTimeWindowLoad(LoadBins bins, int64_t bin_length) {
  load_bins_ = std::move(bins);
  bin_length_ = bin_length;
}

// --- dispatching ------------------------------------------------------------

bool Equipment::AddDispatchRule(const std::string& rule, int rank) {
  // A rank that is already taken keeps its first rule, and the call returns false without raising
  // the version.
  if (!dispatch_rules_.emplace(rank, rule).second) return false;
  ++dispatch_rules_version_;
  return true;
}

bool Equipment::AddDispatchRuleEntry(const std::string& rule, int rank, int64_t start,
                                     int64_t end) {
  // Ranks need to be unique only among entries with the same start. The untimed rules and their
  // version are not touched.
  return timed_rules_[start].emplace(rank, DispatchRuleEntry{start, end, rank, rule}).second;
}

bool Equipment::RemoveDispatchRule(const std::string& rule) {
  for (auto it = dispatch_rules_.begin(); it != dispatch_rules_.end(); ++it) {
    if (it->second == rule) {
      // Removes only the first entry with this text; the same rule at another rank stays.
      // Returning at once also avoids using the erased iterator.
      dispatch_rules_.erase(it);
      ++dispatch_rules_version_;
      return true;
    }
  }
  return false;
}

// The reference may point into the rule table, so it must not be kept across the removal of that
// rule.
const std::string& Equipment::GetDispatchRule() const {
  return dispatch_rules_.empty() ? FifoDispatch() : dispatch_rules_.begin()->second;
}

void Equipment::SetVirtualBatching(int lot_count, int64_t start_time_reduction) {
  virtual_batching_ = true;
  virtual_batch_lot_count_ = lot_count;
  virtual_batch_start_reduction_ = start_time_reduction;
}

bool Equipment::IsInLithoCluster(const LithoCluster* cluster) const {
  // A tool without a cluster does not match a null cluster, although the two pointers are equal.
  return cluster != nullptr && litho_cluster_ != nullptr && cluster == litho_cluster_;
}

void Equipment::AddWorkcenter(Workcenter* workcenter) {
  // Null is kept out, so code that walks the workcenters need not check for it.
  if (workcenter != nullptr) workcenters_.insert(workcenter);
}

void Equipment::SetInitialState(Setup* setup, int64_t available_from) {
  initial_setup_ = setup;
  available_from_ = available_from;
}
