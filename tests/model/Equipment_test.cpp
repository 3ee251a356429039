/*
 * Checks the equipment model: process and interval times, chamber masks and operating modes,
 * downs, batch and setup parameters, toggles, preloads and dispatch rules. The fixture resets the
 * shared ModelData before each test and owns the random variables and time entries, because the
 * tool works with raw pointers to them. Tests of random times copy the tool's engine, replay the
 * expected draws on the copy and compare both engines afterwards. Tests of operating modes add
 * chambers first, then modes, then call BuildOperatingModes, and query after that.
 */
#include "model/Equipment.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer replaces malloc with its own allocator, so the glibc statistics would not
// describe the heap. The function belongs to the sanitizer's runtime and is declared here by hand.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/BatchSetup.h"
#include "model/CapacityReduction.h"
#include "model/Chamber.h"
#include "model/Distribution.h"
#include "model/EquipmentTime.h"
#include "model/LithoCluster.h"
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

namespace equipment_test {

namespace {

// Bytes the program holds on the heap now, as the allocator counts them.
size_t HeapBytesInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  // Large blocks are mapped on their own and appear in hblkhd, not in uordblks, so the sum is
  // needed to notice one big table.
  return info.uordblks + info.hblkhd;
#endif
}

class EquipmentTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }

  // A variable whose draws and nominal value are both `value`.
  RandomVariable* Constant(double value) {
    // The distribution feeds the drawn times and the nominal value feeds the fixed ones. Both are
    // set to the same number, so a test can expect one result from either kind of query.
    auto variable = std::make_unique<RandomVariable>(std::make_shared<ConstantVariable>(value));
    variable->SetNominalValue(value);
    variables_.push_back(std::move(variable));
    // The raw pointer stays valid when the vector grows, since growth moves the owning pointers
    // and not the variables.
    return variables_.back().get();
  }
  // A variable holding the constant of its own, as the process flow makes
  // a time cell without a distribution.
  RandomVariable* OwnConstant(double value) {
    auto variable = std::make_unique<RandomVariable>(value);
    variable->SetNominalValue(value);
    variables_.push_back(std::move(variable));
    return variables_.back().get();
  }
  // A uniform variable on [0, high) with nominal value high / 2.
  RandomVariable* Uniform(double high) {
    auto variable = std::make_unique<RandomVariable>(std::make_shared<UniformVariable>(0, high));
    // The nominal value is the mean, so Uniform(1000) gives 500 to a fixed query.
    variable->SetNominalValue(high / 2);
    variables_.push_back(std::move(variable));
    return variables_.back().get();
  }
  // An entry of the four variables, any of which may be null.
  EquipmentTime* Entry(RandomVariable* full_process, RandomVariable* full_interval,
                       RandomVariable* half_process, RandomVariable* half_interval) {
    // The last four arguments share one type, so the compiler would not notice a swap: process
    // before interval, full lot before half lot.
    entries_.push_back(std::make_unique<EquipmentTime>(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                       full_process, full_interval, half_process,
                                                       half_interval));
    return entries_.back().get();
  }
  // Sets just the quantity. Without a separate wafer count the quantity also decides between full
  // and half lot, as the cases with 12 wafers show.
  static Lot LotOf(int quantity) { return Lot(0, 0, 0, 0, quantity, 0, 0, "L", "P"); }

  // A tool with one chamber at each position.
  static std::vector<std::unique_ptr<Chamber>> AddChambers(Equipment& tool,
                                                           const std::vector<int>& positions) {
    // The returned vector owns the chambers while the tool gets raw pointers, so the caller has to
    // keep the result for as long as it queries the tool.
    std::vector<std::unique_ptr<Chamber>> chambers;
    for (int p : positions) {
      chambers.push_back(std::make_unique<Chamber>("C" + std::to_string(p), &tool, p));
      tool.SetChamber(chambers.back().get());
    }
    return chambers;
  }

  std::vector<std::unique_ptr<RandomVariable>> variables_;
  std::vector<std::unique_ptr<EquipmentTime>> entries_;
};

// --- process and interval times ---------------------------------------------

TEST_F(EquipmentTest, ProcessAndIntervalTimeByEquipmentType) {
  // The expected values follow one rule per type. Types 1 and 2 take the time as it is, and type 3
  // scales it by quantity over lot size, 25 or 12. Type 4 adds one interval for each wafer after
  // the first, so 20 wafers take 19 * 300 + 600 = 6300. Type 5 counts runs: 20 wafers in runs of
  // 10 are 2 runs of the 3 that a full lot needs, which gives 2 * 600 / 3 = 400.
  struct Case {
    const char* name;
    int equipment_type;
    int concurrent_wafers;
    int quantity;
    bool with_entry;
    double process;
    double interval;
  };
  // With an entry: full process 600, full interval 300, half process 240,
  // half interval 120.
  const Case cases[] = {
      {"no entry, type 1", 1, 25, 25, false, 1800, 1800},
      {"no entry, type 2", 2, 25, 25, false, 1800, 1800},
      {"no entry, type 3", 3, 25, 10, false, 1800.0 / 25 * 10, 1800.0 / 25 * 10},
      {"no entry, type 4", 4, 25, 25, false, 24 * 1800 + 1800, 25 * 1800},
      {"no entry, type 5", 5, 25, 13, false, 1800, 1800},
      {"no entry, unknown type", 9, 25, 25, false, 1800, 1800},
      {"full lot, type 1: interval is the process time", 1, 25, 25, true, 600, 600},
      {"full lot, type 2", 2, 25, 25, true, 600, 300},
      {"full lot, type 3", 3, 25, 20, true, 600.0 / 25 * 20, 300.0 / 25 * 20},
      {"full lot, type 4", 4, 25, 20, true, 19 * 300 + 600, 20 * 300},
      {"half lot, type 3", 3, 25, 12, true, 240.0 / 12 * 12, 120.0 / 12 * 12},
      {"half lot, type 4", 4, 25, 12, true, 11 * 120 + 240, 12 * 120},
      {"type 5, 13 of 25 concurrent", 5, 25, 13, true, 600, 300},
      {"type 5, 25 in runs of 10", 5, 10, 25, true, 3 * 600.0 / 3, 3 * 300.0 / 3},
      {"type 5, 20 in runs of 10", 5, 10, 20, true, 2 * 600.0 / 3, 2 * 300.0 / 3},
      {"type 5, half lot in runs of 5", 5, 5, 12, true, 3 * 240.0 / 3, 3 * 120.0 / 3},
      {"type 5, concurrent wafers 0 counts as 1", 5, 0, 20, true, 20 * 600.0 / 25,
       20 * 300.0 / 25},
      {"type 5, negative concurrent wafers", 5, -4, 20, true, 20 * 600.0 / 25, 20 * 300.0 / 25},
  };
  for (const Case& c : cases) {
    Equipment tool("E");
    tool.SetEquipmentType(c.equipment_type);
    tool.SetConcurrentWafers(c.concurrent_wafers);
    EquipmentTime* entry =
        c.with_entry ? Entry(Constant(600), Constant(300), Constant(240), Constant(120)) : nullptr;
    const Lot lot = LotOf(c.quantity);
    // The variables are constants whose nominal value equals their draw, so the fixed and the
    // drawn query share one expected value.
    for (bool fixed : {true, false}) {
      EXPECT_DOUBLE_EQ(tool.GetProcessTime(lot, entry, fixed), c.process) << c.name;
      EXPECT_DOUBLE_EQ(tool.GetIntervalTime(lot, entry, fixed), c.interval) << c.name;
    }
  }
}

TEST_F(EquipmentTest, LotPartFollowsHalfTimeAndWaferCount) {
  struct Case {
    const char* name;
    double half_process;  // < 0: no half-lot variables
    int wafers;
    double process;  // type 3: t / divisor * quantity, quantity 10
  };
  // The quantity stays 10 while the wafer count varies, which separates their two roles: the wafer
  // count picks the lot part and the quantity scales the time. With 12 wafers the result is 240 /
  // 12 * 10 = 200, with 13 it is 600 / 25 * 10 = 240.
  const Case cases[] = {
      {"12 wafers with half-lot time", 240, 12, 240.0 / 12 * 10},
      {"13 wafers use the full lot", 240, 13, 600.0 / 25 * 10},
      {"half-lot time 0 uses the full lot", 0, 12, 600.0 / 25 * 10},
      {"no half-lot variable", -1, 12, 600.0 / 25 * 10},
  };
  for (const Case& c : cases) {
    Equipment tool("E");
    tool.SetEquipmentType(3);
    RandomVariable* half = c.half_process < 0 ? nullptr : Constant(c.half_process);
    // One variable serves as both half-lot process and half-lot interval time, since this test
    // reads just the process time.
    EquipmentTime* entry = Entry(Constant(600), Constant(300), half, half);
    Lot lot = LotOf(10);
    lot.SetWaferCount(c.wafers);
    EXPECT_DOUBLE_EQ(tool.GetProcessTime(lot, entry, true), c.process) << c.name;
  }
}

TEST_F(EquipmentTest, NegativeTimesCountAsZeroAndMissingVariablesAsDefault) {
  Equipment tool("E");
  tool.SetEquipmentType(4);
  const Lot lot = LotOf(3);
  // Each time is raised to 0 before the sum is formed. Without that, three wafers would give 2 *
  // -5 - 50 = -60.
  EXPECT_DOUBLE_EQ(tool.GetProcessTime(lot, Entry(Constant(-50), Constant(-5), nullptr, nullptr),
                                       true),
                   0);
  // An entry without an interval variable cascades with the default 1800 s.
  EXPECT_DOUBLE_EQ(tool.GetProcessTime(lot, Entry(Constant(100), nullptr, nullptr, nullptr), true),
                   2 * 1800 + 100);
}

TEST_F(EquipmentTest, OwnConstantsGiveTheTimesOfSharedConstantsWithoutDrawing) {
  struct Case {
    const char* name;
    double full_process;
    double full_interval;
    double half;  // both half-lot times; < 0: none
    int wafers;
  };
  const Case cases[] = {
      {"full lot", 600, 300, -1, 25},
      {"small lot on half-lot times", 600, 300, 120, 10},
      {"half-lot time 0 keeps the full lot", 600, 300, 0, 10},
      {"negative times count as 0", -50, -5, -1, 25},
  };
  // Runs each case through types 1 to 5, so that a variable with its own constant and one with a
  // shared distribution are compared in every formula, not just in the plain ones.
  for (const Case& c : cases) {
    for (int type = 1; type <= 5; ++type) {
      Equipment tool("E");
      tool.SetEquipmentType(type);
      tool.SetConcurrentWafers(5);
      // Calls the maker just for a half-lot time of 0 or more. The value -1 leaves both half-lot
      // variables null, which is a different case from a variable that holds 0.
      auto half_of = [&](auto make) { return c.half < 0 ? nullptr : make(c.half); };
      const auto own = [&](double v) { return OwnConstant(v); };
      const auto shared = [&](double v) { return Constant(v); };
      EquipmentTime* own_entry = Entry(OwnConstant(c.full_process), OwnConstant(c.full_interval),
                                       half_of(own), half_of(own));
      EquipmentTime* shared_entry = Entry(Constant(c.full_process), Constant(c.full_interval),
                                          half_of(shared), half_of(shared));
      Lot lot = LotOf(c.wafers);
      lot.SetWaferCount(c.wafers);
      // Taken before the queries so the check after the loop can show that no constant moved the
      // engine, not even when fixed is false. A stray draw would shift the later random times of
      // the tool.
      const RandomEngine before = tool.GetEngine();
      for (bool fixed : {true, false}) {
        EXPECT_DOUBLE_EQ(tool.GetProcessTime(lot, own_entry, fixed),
                         tool.GetProcessTime(lot, shared_entry, fixed))
            << c.name << ", type " << type;
        EXPECT_DOUBLE_EQ(tool.GetIntervalTime(lot, own_entry, fixed),
                         tool.GetIntervalTime(lot, shared_entry, fixed))
            << c.name << ", type " << type;
      }
      EXPECT_EQ(tool.GetEngine(), before) << c.name;
    }
  }
}

TEST_F(EquipmentTest, DrawsComeFromTheEquipmentEngineInOrder) {
  // Type 4 draws the process time, then the interval; the interval of type 1
  // draws the interval (unused), then the process time. A fixed query draws
  // nothing.
  Equipment tool("E");
  RandomVariable* process = Uniform(1000);
  RandomVariable* interval = Uniform(10);
  EquipmentTime* entry = Entry(process, interval, nullptr, nullptr);
  const Lot lot = LotOf(25);

  tool.SetEquipmentType(4);
  // A copy of the engine, not a reference: it replays the draws the tool is expected to make and
  // leaves the tool's own state alone.
  RandomEngine copy = tool.GetEngine();
  const double t = process->Sample(copy);
  const double i = interval->Sample(copy);
  // 25 wafers mean 24 intervals after the first wafer. Equal engines afterwards show that exactly
  // these two draws were made, in an order that gives the same values.
  EXPECT_DOUBLE_EQ(tool.GetProcessTime(lot, entry, false), 24 * i + t);
  EXPECT_EQ(tool.GetEngine(), copy);

  tool.SetEquipmentType(1);
  // The value is thrown away, but the draw has to be made: without it p would come from an earlier
  // engine state than the tool's process time.
  interval->Sample(copy);
  const double p = process->Sample(copy);
  EXPECT_DOUBLE_EQ(tool.GetIntervalTime(lot, entry, false), p);
  EXPECT_EQ(tool.GetEngine(), copy);

  // The interval of type 1 is the process time, so the fixed answer is its nominal value, 1000 / 2
  // = 500.
  EXPECT_DOUBLE_EQ(tool.GetIntervalTime(lot, entry, true), 500);
  EXPECT_EQ(tool.GetEngine(), copy);
}

TEST_F(EquipmentTest, LoadAndUnloadTimesAreDrawnWithTheEquipmentEngine) {
  Equipment tool("E");
  // Without load and unload variables both times are 0, whether asked of the tool or through
  // ModelData.
  EXPECT_EQ(tool.SampleLoadTime(), 0.0);
  EXPECT_EQ(ModelData::GetInstance()->SampleUnloadTime(&tool), 0.0);
  RandomVariable* load = Uniform(60);
  // The last two arguments are the load and the unload variable.
  tool.SetInfo(nullptr, 100, 1, 1, 25, 1, 1, nullptr, load, Constant(30));
  RandomEngine copy = tool.GetEngine();
  // ModelData draws from the engine of the tool passed in. The two arguments of the check may be
  // evaluated in either order, which does no harm because they use separate engines.
  EXPECT_DOUBLE_EQ(ModelData::GetInstance()->SampleLoadTime(&tool), load->Sample(copy));
  EXPECT_DOUBLE_EQ(tool.SampleUnloadTime(), 30);
  EXPECT_EQ(tool.GetEngine(), copy);
  // A constant of the variable's own is read when the variable is set, and
  // each later variable replaces what was read.
  RandomVariable own(45.0);
  tool.SetLoadTime(&own);
  EXPECT_EQ(tool.SampleLoadTime(), 45);
  EXPECT_EQ(tool.GetEngine(), copy);
  // Going back to a random variable has to bring back real draws; a leftover constant would keep
  // giving 45.
  tool.SetLoadTime(load);
  EXPECT_DOUBLE_EQ(tool.SampleLoadTime(), load->Sample(copy));
  tool.SetUnloadTime(&own);
  // Null clears the constant read from the variable before it, so the time is 0 again and not 45.
  tool.SetUnloadTime(nullptr);
  EXPECT_EQ(tool.SampleUnloadTime(), 0.0);
  EXPECT_EQ(tool.GetEngine(), copy);
  EXPECT_EQ(tool.GetRandomStream().GetScope(), "Equipment");
  EXPECT_EQ(tool.GetRandomStream().GetName(), "E");
}

// --- chambers and operating modes -------------------------------------------

TEST_F(EquipmentTest, ChamberMaskCoversPositionsUpToTheHighest) {
  struct Case {
    const char* name;
    std::vector<int> positions;
    // The mask has bit 18 - highest and the bits above it set. With the highest position 5 that is
    // bit 13 and up, 0xFFFFE000; with 18 it is bit 0 and up, which is -1. Position 0 leaves bit 18
    // and up, outside the 18 chamber bits. A tool without chambers has mask 0.
    int32_t mask;
    const char* mask_text;
    // Chambers at positions 1 to 18. Others count in the size of GetChambers but not here.
    int slotted;
  };
  const Case cases[] = {
      {"none", {}, 0, "000000000000000000", 0},
      {"1, 2 and 5", {1, 2, 5}, static_cast<int32_t>(0xFFFFE000u), "110010000000000000", 3},
      {"18", {18}, -1, "000000000000000001", 1},
      {"order does not matter", {5, 1}, static_cast<int32_t>(0xFFFFE000u), "100010000000000000", 2},
      {"above 18 counts as 18, unslotted", {2, 25}, -1, "010000000000000000", 1},
      {"0 and below count as 0, unslotted", {0, -7}, static_cast<int32_t>(0xFFFC0000u),
       "000000000000000000", 0},
      {"very large", {2147483647}, -1, "000000000000000000", 0},
  };
  for (const Case& c : cases) {
    Equipment tool("E");
    auto chambers = AddChambers(tool, c.positions);
    EXPECT_EQ(tool.GetChamberMask(), c.mask) << c.name;
    EXPECT_EQ(tool.GetChamberMaskText(), c.mask_text) << c.name;
    EXPECT_EQ(tool.GetChamberCount(), c.slotted) << c.name;
    EXPECT_EQ(tool.GetChambers().size(), c.positions.size()) << c.name;
    for (size_t i = 0; i < chambers.size(); ++i) {
      const int p = c.positions[i];
      const bool slotted = p >= 1 && p <= 18;
      // A chamber at 25 raises the mask like one at 18, yet neither its position nor its name
      // finds it.
      EXPECT_EQ(tool.GetChamber(p), slotted ? chambers[i].get() : nullptr) << c.name << " " << p;
      EXPECT_EQ(tool.FindChamber(chambers[i]->GetName()), slotted ? chambers[i].get() : nullptr);
    }
  }
  // Positions 0 and 19 lie just outside the range and give null instead of an index past either
  // end.
  Equipment tool("E");
  EXPECT_EQ(tool.GetChamber(0), nullptr);
  EXPECT_EQ(tool.GetChamber(19), nullptr);
  EXPECT_EQ(tool.FindChamber("C1"), nullptr);
}

TEST_F(EquipmentTest, SelectOperatingModeChoosesTheFirstModeWithinTheChambers) {
  Equipment tool("E");
  auto chambers = AddChambers(tool, {1, 2, 3});
  Recipe recipe("R");
  Recipe other("O");
  Recipe star("*");
  Recipe none("N");
  // The leftmost character is position 1 and the highest of the 18 bits, so "110000000000000000"
  // becomes bits 17 and 16, 0x30000.
  const auto key = [](const char* text) { return static_cast<int32_t>(BitStringToInt(text)); };
  tool.AddOperatingMode(&recipe, key("110000000000000000"), 0.8);
  tool.AddOperatingMode(&recipe, key("100000000000000000"), 0.5);
  // Shares the factor 0.8 with the first mode, so the best-mode query below has to return both
  // keys. In the choice itself the earlier mode wins.
  tool.AddOperatingMode(&recipe, key("011000000000000000"), 0.8);
  tool.AddOperatingMode(&star, key("001000000000000000"), 0.3);
  tool.BuildOperatingModes();

  struct Case {
    const Recipe* recipe;
    const Recipe* fallback;
    const char* mask_in;
    double factor;
    const char* mask_out;
  };
  // The mask is cut to the tool's chambers, then the first mode that lies within it wins. For
  // "101" the mode "110" needs chamber 2 and is passed over, so "100" gives 0.5. Two kinds of
  // failure differ in the mask: when records exist but none fits, it is cleared, and when neither
  // recipe nor fallback has a record, it comes back as it went in.
  const Case cases[] = {
      {&recipe, &star, "111000000000000000", 0.8, "110000000000000000"},
      {&recipe, &star, "101000000000000000", 0.5, "100000000000000000"},
      {&recipe, &star, "011000000000000000", 0.8, "011000000000000000"},
      {&recipe, &star, "010000000000000000", 0.0, "000000000000000000"},
      // Chambers beyond the highest position are cut off.
      {&recipe, &star, "111111111111111111", 0.8, "110000000000000000"},
      // A mask text of 20 characters reaches bits the tool does not have.
      {&recipe, &star, "11100000000000000000", 0.0, "000000000000000000"},
      {&other, &star, "111000000000000000", 0.3, "001000000000000000"},
      {&other, &star, "110000000000000000", 0.0, "000000000000000000"},
      {&other, &none, "111000000000000000", 0.0, "111000000000000000"},
      {nullptr, nullptr, "111000000000000000", 0.0, "111000000000000000"},
  };
  for (const Case& c : cases) {
    // The call writes the chosen chambers back into its argument, so each case needs a fresh copy.
    std::string mask = c.mask_in;
    EXPECT_DOUBLE_EQ(tool.SelectOperatingMode(c.recipe, c.fallback, mask), c.factor) << c.mask_in;
    EXPECT_EQ(mask, c.mask_out) << c.mask_in;
  }
  EXPECT_DOUBLE_EQ(tool.GetRecipeModeFactor(&recipe), 0.8);
  EXPECT_EQ(tool.GetBestModeKeys(&recipe),
            (std::set<int32_t>{key("110000000000000000"), key("011000000000000000")}));
  // No fallback recipe is passed to this query, so the modes of "*" do not help a recipe without
  // records.
  EXPECT_DOUBLE_EQ(tool.GetRecipeModeFactor(&other), 0.0);
  // The mode "100" fits and sets the factor. The plain share of requested chambers would have been
  // 2 / 3.
  EXPECT_DOUBLE_EQ(tool.GetChamberModeFactor(&recipe, "101000000000000000"), 0.5);
  // No record for the recipe's subset: the share of requested chambers.
  EXPECT_DOUBLE_EQ(tool.GetChamberModeFactor(&recipe, "010000000000000000"), 1.0 / 3);
  EXPECT_DOUBLE_EQ(tool.GetChamberModeFactor(&other, "110000000000000000"), 2.0 / 3);
}

TEST_F(EquipmentTest, ToolWithoutOperatingModesSharesItsChambers) {
  Equipment tool("E");
  auto chambers = AddChambers(tool, {1, 2, 3, 4, 5, 6});
  Recipe recipe("R");
  struct Case {
    const char* mask_in;
    double factor;
    const char* mask_out;
  };
  // With no modes at all the factor is the share of the tool's chambers left in the mask: 3 of 6
  // gives 0.5. A seventh bit is cut off before counting, so the factor stays at 1.0.
  const Case cases[] = {
      {"111000000000000000", 0.5, "111000000000000000"},
      {"000000000000000000", 0.0, "000000000000000000"},
      {"111111000000000000", 1.0, "111111000000000000"},
      {"111111100000000000", 1.0, "111111000000000000"},
  };
  for (const Case& c : cases) {
    std::string mask = c.mask_in;
    EXPECT_DOUBLE_EQ(tool.SelectOperatingMode(&recipe, &recipe, mask), c.factor) << c.mask_in;
    EXPECT_EQ(mask, c.mask_out) << c.mask_in;
  }
  EXPECT_DOUBLE_EQ(tool.GetRecipeModeFactor(&recipe), 1.0);
  EXPECT_DOUBLE_EQ(tool.GetChamberModeFactor(&recipe, "111000000000000000"), 0.5);
}

TEST_F(EquipmentTest, ToolWithoutIndexedChambersNeverDividesByZero) {
  // Processor type raised by a chamber row whose position was out of range:
  // no chamber is indexed.
  Equipment tool("E");
  auto chambers = AddChambers(tool, {0});
  std::string none = "000000000000000000";
  EXPECT_EQ(tool.SelectOperatingMode(nullptr, nullptr, none), 0.0);
  // A request for a chamber gives the full factor when none is indexed, although the mask is then
  // cut to nothing. An empty request, as above, gives 0.
  std::string some = "100000000000000000";
  EXPECT_EQ(tool.SelectOperatingMode(nullptr, nullptr, some), 1.0);
  EXPECT_EQ(some, "000000000000000000");
  EXPECT_EQ(tool.GetChamberModeFactor(nullptr, "000000000000000000"), 0.0);
  EXPECT_EQ(tool.GetChamberModeFactor(nullptr, "110000000000000000"), 1.0);
}

TEST_F(EquipmentTest, OverlappingModesGiveTheFirstFittingModeInTableOrder) {
  // Chambers at 1, 2, 3 and 5: the mask reaches position 5, so position 4
  // counts as within it although no chamber sits there.
  Equipment tool("E");
  auto chambers = AddChambers(tool, {1, 2, 3, 5});
  Recipe overlapping("A");
  Recipe beyond("B");  // its only mode needs position 6, past the mask
  Recipe gap("C");
  Recipe star("*");
  Recipe bare("N");  // no modes
  // Turns a mask text into the integer key under which a mode is stored.
  const auto key = [](const char* text) { return static_cast<int32_t>(BitStringToInt(text)); };
  // Table order is not best first: a subset comes before its superset.
  tool.AddOperatingMode(&overlapping, key("011000000000000000"), 0.6);
  tool.AddOperatingMode(&overlapping, key("111000000000000000"), 1.0);
  tool.AddOperatingMode(&overlapping, key("110000000000000000"), 0.7);
  tool.AddOperatingMode(&overlapping, key("100000000000000000"), 0.4);
  tool.AddOperatingMode(&overlapping, key("000010000000000000"), 0.2);
  tool.AddOperatingMode(&beyond, key("000001000000000000"), 0.9);
  tool.AddOperatingMode(&gap, key("000100000000000000"), 0.5);
  tool.AddOperatingMode(&star, key("000010000000000000"), 0.1);
  tool.BuildOperatingModes();

  struct Case {
    const Recipe* recipe;
    const Recipe* fallback;
    const char* mask_in;
    double factor;
    const char* mask_out;
  };
  // The down-chamber cases show the scan: with 1, 3 and 5 left, the first three modes all need
  // chamber 2, so "100" is the first that fits and gives 0.4. For B, position 6 is cut by the
  // mask, so its one mode can never fit and the fallback's modes are used instead. C may use
  // position 4 because the mask covers it.
  const Case cases[] = {
      // The superset masks take the first mode within them, not the best.
      {&overlapping, &star, "111110000000000000", 0.6, "011000000000000000"},
      {&overlapping, &star, "111000000000000000", 0.6, "011000000000000000"},
      {&overlapping, &star, "111111111111111111", 0.6, "011000000000000000"},
      // Chamber 2 down, then chamber 3 down.
      {&overlapping, &star, "101010000000000000", 0.4, "100000000000000000"},
      {&overlapping, &star, "110010000000000000", 0.7, "110000000000000000"},
      {&overlapping, &star, "110000000000000000", 0.7, "110000000000000000"},
      {&overlapping, &star, "000010000000000000", 0.2, "000010000000000000"},
      // No mode within the mask: the recipe's records still rule out the
      // fallback's.
      {&overlapping, &star, "010000000000000000", 0.0, "000000000000000000"},
      {&overlapping, &star, "000110000000000000", 0.2, "000010000000000000"},
      {&overlapping, &star, "000100000000000000", 0.0, "000000000000000000"},
      // A recipe no subset can run takes the fallback's modes.
      {&beyond, &star, "111110000000000000", 0.1, "000010000000000000"},
      {&beyond, &star, "111100000000000000", 0.0, "000000000000000000"},
      {&beyond, &bare, "111110000000000000", 0.0, "111110000000000000"},
      {&gap, &star, "000100000000000000", 0.5, "000100000000000000"},
      {&gap, &star, "111110000000000000", 0.5, "000100000000000000"},
      {&gap, &star, "111010000000000000", 0.0, "000000000000000000"},
  };
  // Takes a label for the pass so that a failure tells whether the first or the repeated query
  // went wrong.
  const auto check_all = [&](const char* pass) {
    for (const Case& c : cases) {
      std::string mask = c.mask_in;
      EXPECT_DOUBLE_EQ(tool.SelectOperatingMode(c.recipe, c.fallback, mask), c.factor)
          << pass << " " << c.recipe->GetName() << " " << c.mask_in;
      EXPECT_EQ(mask, c.mask_out) << pass << " " << c.recipe->GetName() << " " << c.mask_in;
    }
  };
  // Asked again, a mask must give the same answer.
  check_all("first");
  // The second pass would expose an answer that the first pass had stored wrongly or changed.
  check_all("again");
  EXPECT_DOUBLE_EQ(tool.GetChamberModeFactor(&overlapping, "101010000000000000"), 0.4);
  // No mode of A fits chamber 2 alone, so the factor is the share of requested chambers, 1 of 4.
  EXPECT_DOUBLE_EQ(tool.GetChamberModeFactor(&overlapping, "010000000000000000"), 0.25);
  EXPECT_DOUBLE_EQ(tool.GetChamberModeFactor(&beyond, "110000000000000000"), 0.5);

  // A mode added after the build counts from the next build on.
  tool.AddOperatingMode(&overlapping, key("010000000000000000"), 0.3);
  std::string only_two = "010000000000000000";
  // The new mode is in the table but not yet in use, so the old answer for this mask still holds.
  EXPECT_DOUBLE_EQ(tool.SelectOperatingMode(&overlapping, &star, only_two), 0.0);
  tool.BuildOperatingModes();
  // The added mode sits last in the table. It answers the mask that nothing fitted before, while a
  // full mask still stops at the first mode and gives 0.6. Any answer kept from before the rebuild
  // has to be dropped for the first case to pass.
  for (const Case& c : {Case{&overlapping, &star, "010000000000000000", 0.3, "010000000000000000"},
                        Case{&overlapping, &star, "111110000000000000", 0.6, "011000000000000000"},
                        Case{&overlapping, &star, "101010000000000000", 0.4, "100000000000000000"}}) {
    std::string mask = c.mask_in;
    EXPECT_DOUBLE_EQ(tool.SelectOperatingMode(c.recipe, c.fallback, mask), c.factor) << c.mask_in;
    EXPECT_EQ(mask, c.mask_out) << c.mask_in;
  }
}

TEST_F(EquipmentTest, ModesOfAnEighteenChamberToolCostMemoryByTheMasksMet) {
  // Every recipe of an 18-chamber tool may run on 2^18 chamber subsets; a
  // record per subset would cost tens of MiB for these recipes, where the
  // masks a run meets cost a few KiB.
  Equipment tool("E");
  // Fills positions 1 to 18, so that none of the 18 bits is cut off by the chamber mask.
  std::vector<int> positions;
  for (int p = 1; p <= Equipment::kChamberPositions; ++p) positions.push_back(p);
  auto chambers = AddChambers(tool, positions);
  std::vector<std::unique_ptr<Recipe>> recipes;
  for (int i = 0; i < 32; ++i) recipes.push_back(std::make_unique<Recipe>("R" + std::to_string(i)));
  const std::string all(Equipment::kChamberPositions, '1');
  // Gives 19 masks, which with 32 recipes makes 608 queries.
  std::vector<std::string> masks;  // all chambers, then each one down
  masks.push_back(all);
  for (size_t down = 0; down < all.size(); ++down) {
    masks.push_back(all);
    masks.back()[down] = '0';
  }
  std::string single(Equipment::kChamberPositions, '0');
  single[0] = '1';

  // Measured after the tool, chambers, recipes and masks exist, so the difference covers mainly
  // the modes, the build and what the queries leave behind.
  const size_t before = HeapBytesInUse();
  for (const auto& recipe : recipes) {
    // The mode with all chambers comes first and the singles follow in position order. The order
    // matters: a single placed first would fit the full mask and win with 0.5.
    tool.AddOperatingMode(recipe.get(), static_cast<int32_t>(BitStringToInt(all)), 1.0);
    std::string one(Equipment::kChamberPositions, '0');
    for (size_t p = 0; p < one.size(); ++p) {
      one.assign(one.size(), '0');
      one[p] = '1';
      tool.AddOperatingMode(recipe.get(), static_cast<int32_t>(BitStringToInt(one)), 0.5);
    }
  }
  tool.BuildOperatingModes();
  for (const auto& recipe : recipes) {
    for (size_t m = 0; m < masks.size(); ++m) {
      // A copy again, because the selection overwrites the mask and the list is reused for the
      // next recipe.
      std::string mask = masks[m];
      // With chamber 1 down the first fitting single is chamber 2.
      ASSERT_DOUBLE_EQ(tool.SelectOperatingMode(recipe.get(), nullptr, mask), m == 0 ? 1.0 : 0.5);
      // Any mask with one chamber down rules out the full mode. Chamber 1 is then the first
      // fitting single, except when it is the one that is down.
      ASSERT_EQ(mask, m == 0 ? all : m == 1 ? "010000000000000000" : single);
    }
  }
  const size_t used = HeapBytesInUse() - before;
  // The limit is 1 MiB. 32 recipes with 2^18 subsets each would need 8,388,608 records, which is 8
  // MiB even at one byte per record.
  EXPECT_LT(used, size_t{1} << 20);
}

TEST_F(EquipmentTest, SubsetChoiceMatchesAScanOfTheModes) {
  // For every chamber subset of the 18 bits, the choice must give the first
  // mode (in table order) whose chambers lie within the subset cut to the
  // chamber mask, exactly as a scan of the modes does.
  struct Tool {
    std::vector<int> positions;
    int modes;
    uint32_t stride;  // subsets checked: every stride-th (a scan of all is slow)
  };
  // The first tool has all 18 positions, so nothing is cut. The second ends at position 5, so bits
  // 0 to 12 are cut, and it has gaps at 1 and 3. The strides still check 37,450 and 52,429 of the
  // 262,144 subsets.
  const Tool tools[] = {{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, 40, 7},
                        {{2, 4, 5}, 12, 5}};
  // The seed is fixed, so the same modes are tested on each run and a failure can be repeated.
  std::mt19937 random(12345);
  for (const Tool& t : tools) {
    Equipment tool("E");
    auto chambers = AddChambers(tool, t.positions);
    Recipe recipe("R");
    std::vector<Equipment::OperatingMode> modes;
    for (int i = 0; i < t.modes; ++i) {
      // Few chambers per mode, so that many subsets hold one; some keys use
      // chambers beyond the tool's highest position.
      uint32_t key = 0;
      for (int b = 0; b < 18; ++b) {
        // Each bit is set with a chance of about one in six, on average three chambers per mode. A
        // key of 0 is possible and fits any subset.
        if (random() % 6 == 0) key |= 1u << b;
      }
      // Each mode gets its own factor, 0.01 for the first and 0.02 for the second, so the returned
      // number shows which mode was chosen and not merely that one was.
      const double factor = static_cast<double>(i + 1) / 100;
      modes.push_back({static_cast<int32_t>(key), factor});
      tool.AddOperatingMode(&recipe, static_cast<int32_t>(key), factor);
    }
    tool.BuildOperatingModes();
    const uint32_t mask = static_cast<uint32_t>(tool.GetChamberMask());
    for (uint32_t j = 0; j < (1u << 18); j += t.stride) {
      // The scan uses the cut subset, as the tool does. A key with a bit outside the mask can then
      // never match.
      const uint32_t k = j & mask;
      // Factors start at 0.01, so a negative value safely marks that no mode fits.
      double expected = -1;
      for (const auto& mode : modes) {
        const auto key = static_cast<uint32_t>(mode.chamber_key);
        if ((k & key) == key) {
          expected = mode.factor;
          // Stopping at the first hit makes table order decide; going on would give the last
          // fitting mode.
          break;
        }
      }
      const std::string text = IntToBitString(static_cast<int32_t>(j));
      // The share is counted on the text before the cut, so it includes requested positions beyond
      // the tool's highest one.
      const double share = static_cast<double>(std::count(text.begin(), text.end(), '1')) /
                           static_cast<double>(t.positions.size());
      const double got = tool.GetChamberModeFactor(&recipe, text);
      if (expected >= 0) {
        // Exact comparison is possible because the factor is stored and handed back without
        // arithmetic.
        ASSERT_EQ(got, expected) << "subset " << text;
      } else {
        ASSERT_EQ(got, share) << "subset " << text;
      }
    }
  }
}

// --- downs ------------------------------------------------------------------

TEST_F(EquipmentTest, DownsGoToTheChamberOrTheEquipmentByProcessorType) {
  // Types 3 and 4 are the two sides of the boundary: from 4 on the tool is treated as a cluster
  // and keeps a chamber's planned downs on that chamber.
  for (int processor_type : {1, 3, 4, 5}) {
    const bool cluster = processor_type >= 4;
    Equipment tool("E");
    tool.SetProcessorType(processor_type);
    auto chambers = AddChambers(tool, {1});
    Chamber* chamber = chambers[0].get();
    ScheduledDown on_chamber(0, 100, 0, 60, nullptr, 0, 0, "SD", "", 0);
    ScheduledDown on_tool(0, 200, 0, 70, nullptr, 0, 0, "SD", "", 0);
    // Starts at the same time as on_tool but lasts longer, to show what the start index does with
    // two downs on one start.
    ScheduledDown same_start(0, 200, 0, 90, nullptr, 0, 0, "SD", "", 0);
    tool.AddScheduledDown(chamber, &on_chamber);
    tool.AddScheduledDown(nullptr, &on_tool);
    tool.AddScheduledDown(nullptr, &same_start);
    if (cluster) {
      EXPECT_EQ(chamber->GetScheduledDowns(), std::vector<ScheduledDown*>{&on_chamber});
      EXPECT_EQ(tool.GetScheduledDowns(), (std::vector<ScheduledDown*>{&on_tool, &same_start}));
      // The index from start to duration is filled just for tools that are not clusters.
      EXPECT_TRUE(tool.GetScheduledStartIndex().empty());
    } else {
      EXPECT_TRUE(chamber->GetScheduledDowns().empty());
      EXPECT_EQ(tool.GetScheduledDowns(),
                (std::vector<ScheduledDown*>{&on_chamber, &on_tool, &same_start}));
      // Both downs stay in the list, but a start has one index entry. For 200 it holds 90, the
      // value of the longer down, which is also the one added last.
      EXPECT_EQ(tool.GetScheduledStartIndex(), (std::map<int64_t, int64_t>{{100, 60}, {200, 90}}));
    }

    // Failures and capacity reductions follow the chamber on every tool.
    UnscheduledDown failure_on_chamber;
    UnscheduledDown failure_on_tool;
    tool.AddUnscheduledDown(chamber, &failure_on_chamber);
    tool.AddUnscheduledDown(nullptr, &failure_on_tool);
    EXPECT_EQ(chamber->GetUnscheduledDowns(), std::vector<UnscheduledDown*>{&failure_on_chamber});
    EXPECT_EQ(tool.GetUnscheduledDowns(), std::vector<UnscheduledDown*>{&failure_on_tool});
    // The lookup by id searches the tool's own failures. One stored on a chamber is not found
    // through the tool.
    EXPECT_EQ(tool.GetUnscheduledDown(failure_on_tool.GetId()), &failure_on_tool);
    EXPECT_EQ(tool.GetUnscheduledDown(failure_on_chamber.GetId()), nullptr);

    CapacityReduction reduction_on_chamber;
    CapacityReduction reduction_on_tool;
    tool.AddCapacityReduction(chamber, &reduction_on_chamber);
    tool.AddCapacityReduction(nullptr, &reduction_on_tool);
    EXPECT_EQ(chamber->GetCapacityReductions(),
              std::vector<CapacityReduction*>{&reduction_on_chamber});
    EXPECT_EQ(tool.GetCapacityReductions(), std::vector<CapacityReduction*>{&reduction_on_tool});
  }
}

// --- batch parameters, operator needs, setups, toggles, preloads -------------

TEST_F(EquipmentTest, BatchParametersFallBackToTheStarBatchSetup) {
  Equipment tool("E");
  BatchSetup star("*");
  BatchSetup named("B1");
  BatchSetup other("B2");
  // Nothing given: sizes 1, waits 0; the model has no "*" batch setup yet.
  EXPECT_EQ(tool.GetMinBatchSize(*ModelData::GetInstance(), &named), 1);
  EXPECT_EQ(tool.GetMaxBatchSize(&named, &star), 1);
  EXPECT_EQ(tool.GetMaxWaitMaxBatch(&named, &star), 0);
  EXPECT_EQ(tool.GetMaxWaitMinBatch(nullptr, nullptr), 0);

  // The numbers are the smallest and largest batch size, the wait for a full batch, the wait for a
  // minimum batch, and the timeout of the tool.
  tool.SetBatchParams(&star, 2, 6, 86400, 3600, 600);
  tool.SetBatchParams(&named, 3, 8, 120, 60, Equipment::kUnlimited);
  struct Case {
    const BatchSetup* setup;
    int min_size;
    int max_size;
    int64_t wait_max;
    int64_t wait_min;
  };
  // A batch setup without an entry, and a null one, take the values of "*". A setup with an entry
  // keeps its own values even where "*" has larger ones.
  const Case cases[] = {
      {&named, 3, 8, 120, 60}, {&other, 2, 6, 86400, 3600}, {nullptr, 2, 6, 86400, 3600}};
  for (const Case& c : cases) {
    EXPECT_EQ(tool.GetMinBatchSize(c.setup, &star), c.min_size);
    EXPECT_EQ(tool.GetMaxBatchSize(c.setup, &star), c.max_size);
    EXPECT_EQ(tool.GetMaxWaitMaxBatch(c.setup, &star), c.wait_max);
    EXPECT_EQ(tool.GetMaxWaitMinBatch(c.setup, &star), c.wait_min);
  }
  // With neither an entry nor a "*" to fall back to, the size is 1 again.
  EXPECT_EQ(tool.GetMaxBatchSize(&other, nullptr), 1);
  // The timeout belongs to the tool and not to a batch setup. The later call with kUnlimited does
  // not displace the 600.
  EXPECT_EQ(tool.GetBatchWaitTimeout(), 600);
  // Collects both kinds of wait from both batch setups, in ascending order.
  EXPECT_EQ(tool.GetMaxWaits(), (std::set<int64_t>{60, 120, 3600, 86400}));
}

TEST_F(EquipmentTest, OperatorNeedsAreStoredOnlyWithFractionAndQuantity) {
  Equipment tool("E");
  OperatorGroup skipped("G0");
  OperatorGroup loader("G1");
  OperatorGroup unknown("G2");
  // The numbers come in pairs of fraction and quantity for load, unload and process, followed by
  // the load time. Here each pair has a zero in it, so no need is stored and the group stays
  // unknown to the tool.
  tool.SetOperatorNeeds(&skipped, 0.5, 0, 0, 3, 0, 0, 90);
  EXPECT_FALSE(tool.HasOperatorGroup(&skipped));
  // The process pair 0 and 4 is incomplete, so its quantity is stored as 0, while the complete
  // load and unload pairs are kept.
  tool.SetOperatorNeeds(&loader, 0.5, 2, 0.25, 1, 0, 4, 90);
  EXPECT_TRUE(tool.HasOperatorGroup(&loader));
  const Equipment::OperatorNeed& need = tool.GetOperatorNeed(&loader);
  EXPECT_EQ(need.load_fraction, 0.5);
  EXPECT_EQ(need.load_quantity, 2);
  EXPECT_EQ(need.load_time, 90);
  EXPECT_EQ(need.unload_fraction, 0.25);
  EXPECT_EQ(need.unload_quantity, 1);
  EXPECT_EQ(need.process_fraction, 0);
  EXPECT_EQ(need.process_quantity, 0);
  // The cast gives the null the same type as the other elements; without it the compiler could not
  // deduce the type of the list. An unknown group gets an empty need with the largest 32-bit int
  // as load time.
  for (const OperatorGroup* group : {&skipped, &unknown, static_cast<OperatorGroup*>(nullptr)}) {
    EXPECT_FALSE(tool.HasOperatorGroup(group));
    EXPECT_EQ(tool.GetOperatorNeed(group).load_quantity, 0);
    EXPECT_EQ(tool.GetOperatorNeed(group).load_time, 2147483647);
  }
}

TEST_F(EquipmentTest, SetupTimeFallsBackToStarButKeepingASetupIsFree) {
  ::Setup star("*");
  ::Setup a("A");
  ::Setup b("B");
  ::Setup late("C");  // made last: its row and column sort after every pair's
  Equipment only_star("E1");
  // The wildcard pair is the tool's one record, so any time other than 0 has to come from the
  // fallback.
  only_star.SetSetupTime(&star, &star, 100);
  Equipment exact("E2");
  exact.SetSetupTime(&star, &star, 100);
  exact.SetSetupTime(&a, &a, 30);
  exact.SetSetupTime(&a, &b, 50);
  exact.SetSetupTime(&star, &b, 70);
  exact.SetSetupTime(&a, &b, 55);  // replaces 50
  struct Case {
    const Equipment* tool;
    // The leading :: is needed. Inside a fixture test the plain name Setup finds a member that
    // GoogleTest declares to catch a misspelled SetUp.
    const ::Setup* from;
    const ::Setup* to;
    double seconds;
  };
  // An exact record comes first, so keeping A costs 30 on the second tool. Keeping a setup without
  // such a record costs 0, whatever "*" to "*" says. From B to A there is no closer record and the
  // 100 of the wildcard pair applies, while a change from null to B finds "*" to B and costs 70.
  const Case cases[] = {
      {&only_star, &a, &a, 0},        {&only_star, &a, &b, 100},   {&only_star, nullptr, &b, 100},
      {&only_star, nullptr, &star, 100}, {&only_star, &a, nullptr, 0}, {&exact, &a, &a, 30},
      {&exact, &a, &b, 55},           {&exact, &b, &b, 0},         {&exact, &b, &a, 100},
      {&exact, nullptr, &b, 70},      {&exact, nullptr, &a, 100},  {&exact, nullptr, &late, 100},
      {&exact, &late, &b, 70},        {&exact, &late, &late, 0},   {&exact, &a, &late, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.tool->GetSetupTime(c.from, c.to, &star), c.seconds)
        << c.tool->GetName() << " " << (c.from ? c.from->GetName() : "null") << " -> "
        << (c.to ? c.to->GetName() : "null");
  }
  // Without the wildcard setup there is nothing to fall back to, so a pair with no record costs 0.
  EXPECT_EQ(only_star.GetSetupTime(&a, &b, nullptr), 0);
}

TEST_F(EquipmentTest, TogglesKeepTimesSpansAndSources) {
  Equipment tool("E");
  RecipeGroup g0("G0");
  RecipeGroup g1("G1");
  RecipeGroup g2("G2");
  EXPECT_EQ(tool.GetInitialToggleGroup(), nullptr);
  // The arguments are source, target, time and span. The sources are entered out of id order.
  tool.SetToggle(&g2, &g1, 600, 7200);
  tool.SetToggle(&g0, &g1, 300, 3600);
  tool.SetToggle(&g1, &g2, 60, 0);
  EXPECT_EQ(tool.GetToggleTime(&g0, &g1), 300);
  EXPECT_EQ(tool.GetToggleSpan(&g2, &g1), 7200);
  EXPECT_EQ(tool.GetToggleTime(&g1, &g0), 0);
  EXPECT_EQ(tool.GetToggleTimeSpan(&g0, &g2), 0);
  // Toggles are looked up by target here, giving the sources that lead to it. G0 is never a
  // target, so its set is empty.
  EXPECT_EQ(tool.GetToggleGroups(&g1), (Equipment::RecipeGroupSet{&g0, &g2}));
  EXPECT_TRUE(tool.GetToggleGroups(&g0).empty());
  EXPECT_EQ(tool.GetInitialToggleGroup(), &g1);  // the lowest-id target
  // A group set by hand replaces the derived one, even though G0 is not the target of any toggle.
  tool.SetInitialToggleGroup(&g0);
  EXPECT_EQ(tool.GetInitialToggleGroup(), &g0);
}

TEST_F(EquipmentTest, PreloadRowsFillConsecutiveLotSizeRanges) {
  Equipment tool("E");
  // A row gives the smallest and largest lot size and the seconds for that range. The rows are
  // added in ascending order, and the unused sizes 0 to 2 below the first one read as 0.
  tool.AddPreload(3, 5, 60);
  tool.AddPreload(6, 8, 120);
  tool.AddPreload(11, 12, 30);  // sizes 9 and 10 are padded with 0
  // The index is the lot size: 5 still belongs to the first row and 6 starts the second. Size 13
  // lies past the last row and gives 0, like the negative size below.
  const int64_t expected[] = {0, 0, 0, 60, 60, 60, 120, 120, 120, 0, 0, 30, 30, 0};
  for (int size = 0; size < 14; ++size) {
    EXPECT_EQ(tool.GetPreloadTime(size), expected[size]) << size;
  }
  EXPECT_EQ(tool.GetPreloadTime(-1), 0);
  // The set holds the times of the rows; the zeros used as padding are not part of it.
  EXPECT_EQ(tool.GetPreloadTimes(), (std::set<int64_t>{30, 60, 120}));
}

// --- dispatching and small values --------------------------------------------

TEST_F(EquipmentTest, DispatchRulesByRank) {
  Equipment tool("E");
  // With no rule entered, the tool still names a rule, so a caller gets a usable default and needs
  // HasDispatchRules to tell the two cases apart.
  EXPECT_EQ(tool.GetDispatchRule(), "FIFODispatch");
  EXPECT_FALSE(tool.HasDispatchRules());
  EXPECT_TRUE(tool.AddDispatchRule("A", 2));
  EXPECT_TRUE(tool.AddDispatchRule("B", 1));
  // A rank holds one rule, so a second rule for rank 1 is refused and B stays. The same rule may
  // appear under several ranks.
  EXPECT_FALSE(tool.AddDispatchRule("C", 1));
  EXPECT_TRUE(tool.AddDispatchRule("A", 3));
  // The lowest rank wins, not the rule entered first.
  EXPECT_EQ(tool.GetDispatchRule(), "B");
  EXPECT_TRUE(tool.RemoveDispatchRule("B"));
  EXPECT_FALSE(tool.RemoveDispatchRule("X"));
  EXPECT_TRUE(tool.RemoveDispatchRule("A"));  // the rank-2 one
  EXPECT_EQ(tool.GetDispatchRules(), (Equipment::DispatchRules{{3, "A"}}));
  tool.ClearDispatchRules();
  EXPECT_EQ(tool.GetDispatchRule(), "FIFODispatch");

  // The numbers are rank, start and end. Entries are kept by start and then by rank.
  EXPECT_TRUE(tool.AddDispatchRuleEntry("T", 1, 100, 200));
  // Refused because start 100 already has a rule for rank 1; a different end does not make it a
  // new entry. The next call starts at 150 and is accepted although the times overlap.
  EXPECT_FALSE(tool.AddDispatchRuleEntry("U", 1, 100, 300));
  EXPECT_TRUE(tool.AddDispatchRuleEntry("U", 1, 150, 300));
  EXPECT_TRUE(tool.HasDispatchRules());
  EXPECT_EQ(tool.GetTimedDispatchRules().at(100).at(1).rule, "T");
  // A timed rule counts for HasDispatchRules, but the plain query looks at the ranked rules and
  // still gives the default.
  EXPECT_EQ(tool.GetDispatchRule(), "FIFODispatch");
}

TEST_F(EquipmentTest, ParamsAndLithoClusterDefaults) {
  Equipment tool("E");
  tool.SetParam(3, 1.5);
  EXPECT_EQ(tool.GetParam(3), 1.5);
  // A parameter that was never set reads as 0.
  EXPECT_EQ(tool.GetParam(4), 0.0);
  LithoCluster cluster("L");
  LithoCluster other("M");
  // A tool without a cluster is not a member of the null cluster. Comparing the two pointers alone
  // would answer true here.
  EXPECT_FALSE(tool.IsInLithoCluster(nullptr));
  EXPECT_FALSE(tool.IsInLithoCluster(&cluster));
  tool.SetLithoCluster(&cluster);
  EXPECT_TRUE(tool.IsInLithoCluster(&cluster));
  EXPECT_FALSE(tool.IsInLithoCluster(&other));
  EXPECT_FALSE(tool.IsInLithoCluster(nullptr));
}

}  // namespace

}  // namespace equipment_test
