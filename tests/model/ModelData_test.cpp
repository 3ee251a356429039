/*
 * Checks the ModelData store by registering small hand-made records and reading them back by id,
 * by name, by fab or by level, along with the option flags, output switches, configuration values,
 * lot names and table files it keeps. The tests share one process-wide instance, which the fixture
 * resets before each test, so ids start at 0 again and expected ids can be written as plain
 * numbers. Records take their id when constructed, not when registered, so the order of the new
 * expressions matters as much as the order of the Add calls. A record passed to the store is left
 * for it to delete, while objects that never reach it stay with the test, in a unique_ptr or on
 * the stack.
 */
#include "model/ModelData.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/BatchSetup.h"
#include "model/Equipment.h"
#include "model/EquipmentCounter.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Kanban.h"
#include "model/LithoCluster.h"
#include "model/Location.h"
#include "model/Lot.h"
#include "model/ModelConfig.h"
#include "model/Operation.h"
#include "model/OperatorGroup.h"
#include "model/OutputSwitches.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/ProductGroup.h"
#include "model/Recipe.h"
#include "model/RecipeGroup.h"
#include "model/Reticle.h"
#include "model/Route.h"
#include "model/Setup.h"
#include "model/Shift.h"
#include "model/SplitRule.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "model/Workcenter.h"

namespace model_data_test {

namespace {

// Gives each test the shared store in an empty state. There is no TearDown, so what a test
// registers stays in the instance until the next reset.
class ModelDataTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }

  // Bound while the fixture is constructed, before SetUp runs. It stays valid only because
  // ResetForTests empties the instance in place instead of creating a new one.
  ModelData& model_ = *ModelData::GetInstance();
};

// Runs the lookup and returns what it printed.
std::string PrintedBy(const std::function<void()>& lookup) {
  // GoogleTest allows one stdout capture at a time, so the lookup must not start a capture of its
  // own, and calls to this helper cannot be nested.
  testing::internal::CaptureStdout();
  lookup();
  return testing::internal::GetCapturedStdout();
}

// The caller owns the lot. Only the step id varies; the other arguments are fixed filler for tests
// that do not look at them.
Lot* NewLotAtStep(int step_id) { return new Lot(0, 0, step_id, 0, 25, 0, 0, "L", "P"); }

TEST_F(ModelDataTest, GetterById_GivesNullOutsideRegisteredSlots) {
  // Ids 0 to 3 are handed out; only 0 and 3 are registered, so the vector
  // grows over the empty slots 1 and 2.
  std::vector<std::unique_ptr<Equipment>> unregistered;
  // Construction order fixes the ids: E0 to E3 become 0 to 3. E1 and E2 exist only to use up ids 1
  // and 2, and since the store never receives them, the vector has to free them.
  auto* first = new Equipment("E0");
  unregistered.emplace_back(new Equipment("E1"));
  unregistered.emplace_back(new Equipment("E2"));
  auto* fourth = new Equipment("E3");
  model_.AddEquipment(first);
  model_.AddEquipment(fourth);

  // Covers both registered slots, the two gaps, the first id past the end (4) and negative ids
  // down to INT_MIN, which a getter must reject before using the id as an index.
  const struct {
    int id;
    Equipment* expected;
  } cases[] = {{0, first}, {1, nullptr}, {2, nullptr}, {3, fourth},
               {4, nullptr}, {-1, nullptr}, {-7, nullptr}, {INT_MIN, nullptr}};
  for (const auto& c : cases) {
    Equipment* found = nullptr;
    // The lambda stores its result in found, so one call is checked both for its silence and for
    // the pointer it returns.
    EXPECT_EQ(PrintedBy([&] { found = model_.GetEquipment(c.id); }), "") << c.id;
    EXPECT_EQ(found, c.expected) << c.id;
  }
  // The count is the highest registered id plus one, here 3 + 1, and not the two records actually
  // present. A loop up to this count must therefore expect null from the getter.
  EXPECT_EQ(model_.GetEquipmentCount(), 4);  // empty slots count
}

// Compares the exact text printed, including the spacing around the colon and the newline, so
// changing the message means changing this table.
TEST_F(ModelDataTest, RouteAndRecipeGetters_NameTheMissingId_OthersAreSilent) {
  auto* route = new Route("R", nullptr);
  model_.AddRoute(route);

  // Returning const void* lets a single table hold getters for unrelated record types. Route is
  // tried below the range, past the end and with a valid id, to show that a hit prints nothing.
  const struct {
    const char* what;
    std::function<const void*()> lookup;
    const void* expected;
    const char* printed;
  } cases[] = {
      {"route -1", [&] { return model_.GetRoute(-1); }, nullptr, "Not able to find route :-1\n"},
      {"route 5", [&] { return model_.GetRoute(5); }, nullptr, "Not able to find route :5\n"},
      {"route 0", [&] { return model_.GetRoute(0); }, route, ""},
      {"recipe -1", [&] { return model_.GetRecipe(-1); }, nullptr, "Not able to find recipe :-1\n"},
      {"product -1", [&] { return model_.GetProduct(-1); }, nullptr, ""},
      {"chain -1", [&] { return model_.GetProductChain(-1); }, nullptr, ""},
      {"group -1", [&] { return model_.GetEquipmentGroup(-1); }, nullptr, ""},
      {"step -1", [&] { return model_.GetStep(-1); }, nullptr, ""},
      {"split rule -1", [&] { return model_.GetSplitRule(-1); }, nullptr, ""},
      {"reticle -1", [&] { return model_.GetReticle(-1); }, nullptr, ""},
      {"time window -1", [&] { return model_.GetTimeWindow(-1); }, nullptr, ""},
      {"kanban -1", [&] { return model_.GetKanban(-1); }, nullptr, ""},
  };
  for (const auto& c : cases) {
    const void* found = nullptr;
    EXPECT_EQ(PrintedBy([&] { found = c.lookup(); }), c.printed) << c.what;
    EXPECT_EQ(found, c.expected) << c.what;
  }
}

// Registers two records of one kind under one name: the finder gives the later
// one, and each stays reachable by its own id where the kind has a getter.
template <class Record, class Make>
void ExpectLaterNameWins(const char* kind, Make make, void (ModelData::*add)(Record*),
                         Record* (ModelData::*find)(const std::string&) const,
                         Record* (ModelData::*get)(int) const = nullptr) {
  // The checks below are shared by many kinds, so a failure's line number alone would not tell
  // which one broke. The trace adds the kind to the message.
  SCOPED_TRACE(kind);
  ModelData& model = *ModelData::GetInstance();
  Record* earlier = make("TWIN");
  Record* later = make("TWIN");
  (model.*add)(earlier);
  (model.*add)(later);
  // The second registration takes over the name in the index, but the first record must not be
  // dropped, as the id checks below show.
  EXPECT_EQ((model.*find)("TWIN"), later);
  // Null is the default for kinds whose call passes no getter; those are checked by name only.
  if (get != nullptr) {
    EXPECT_EQ((model.*get)(earlier->GetId()), earlier);
    EXPECT_EQ((model.*get)(later->GetId()), later);
  }
}

// Turns a constructor that takes just a name into a function that can be passed as the make
// argument above.
template <class Record>
Record* Named(const std::string& name) {
  return new Record(name);
}

TEST_F(ModelDataTest, NameRegisteredTwice_FinderGivesTheLaterRecord) {
  // Products and reticles need more constructor arguments than a name, so Named does not fit them.
  auto product = [](const std::string& name) { return new Product(name, nullptr, nullptr, 0); };
  auto reticle = [](const std::string& name) { return new Reticle(name, 1); };
  ExpectLaterNameWins<Product>("product", product, &ModelData::AddProduct, &ModelData::FindProduct,
                               &ModelData::GetProduct);
  ExpectLaterNameWins<ProductChain>("chain", Named<ProductChain>, &ModelData::AddProductChain,
                                    &ModelData::FindProductChain, &ModelData::GetProductChain);
  ExpectLaterNameWins<Recipe>("recipe", Named<Recipe>, &ModelData::AddRecipe,
                              &ModelData::FindRecipe, &ModelData::GetRecipe);
  ExpectLaterNameWins<Equipment>("equipment", Named<Equipment>, &ModelData::AddEquipment,
                                 &ModelData::FindEquipment, &ModelData::GetEquipment);
  ExpectLaterNameWins<Reticle>("reticle", reticle, &ModelData::AddReticle,
                               &ModelData::FindReticle, &ModelData::GetReticle);
  // From here on no getter is passed, so only the name lookup is checked.
  ExpectLaterNameWins<Workcenter>("workcenter", Named<Workcenter>, &ModelData::AddWorkcenter,
                                  &ModelData::FindWorkcenter);
  ExpectLaterNameWins<Operation>("operation", Named<Operation>, &ModelData::AddOperation,
                                 &ModelData::FindOperation);
  ExpectLaterNameWins<Fab>("fab", Named<Fab>, &ModelData::AddFab, &ModelData::FindFab);
  ExpectLaterNameWins<Location>("location", Named<Location>, &ModelData::AddLocation,
                                &ModelData::FindLocation);
  // Inside a TEST_F body the bare name Setup finds a private member of ::testing::Test, which
  // GoogleTest declares to catch a misspelt SetUp. The leading :: reaches the model's type
  // instead.
  ExpectLaterNameWins<::Setup>("setup", Named<::Setup>, &ModelData::AddSetup,
                               &ModelData::FindSetup);
  ExpectLaterNameWins<Stage>("stage", Named<Stage>, &ModelData::AddStage, &ModelData::FindStage);
  ExpectLaterNameWins<BatchSetup>("batch setup", Named<BatchSetup>, &ModelData::AddBatchSetup,
                                  &ModelData::FindBatchSetup);
  ExpectLaterNameWins<OperatorGroup>("operator group", Named<OperatorGroup>,
                                     &ModelData::AddOperatorGroup, &ModelData::FindOperatorGroup);
  ExpectLaterNameWins<Shift>("shift", Named<Shift>, &ModelData::AddShift, &ModelData::FindShift);
  ExpectLaterNameWins<LithoCluster>("litho cluster", Named<LithoCluster>,
                                    &ModelData::AddLithoCluster, &ModelData::FindLithoCluster);
  ExpectLaterNameWins<RecipeGroup>("recipe group", Named<RecipeGroup>, &ModelData::AddRecipeGroup,
                                   &ModelData::FindRecipeGroup);
}

TEST_F(ModelDataTest, NameOnlyRegistrations_KanbanAndCounter) {
  // Kanbans are registered by id; their reader names them separately. A
  // counter is named by the argument, not by the record.
  auto* kanban = new Kanban("K");
  model_.AddKanban(kanban);
  // Registering by id alone must not make the kanban findable by name; the lookup stays null until
  // AddKanbanName is called.
  EXPECT_EQ(model_.FindKanban("K"), nullptr);
  model_.AddKanbanName("K", kanban);
  EXPECT_EQ(model_.FindKanban("K"), kanban);
  EXPECT_EQ(model_.GetKanban(kanban->GetId()), kanban);

  auto* counter = new EquipmentCounter("RECORD_NAME");
  model_.AddEquipmentCounter("ROW_NAME", counter);
  EXPECT_EQ(model_.FindEquipmentCounter("ROW_NAME"), counter);
  EXPECT_EQ(model_.FindEquipmentCounter("RECORD_NAME"), nullptr);
}

TEST_F(ModelDataTest, GroupsAndRoutes_AreFiledUnderTheirFab) {
  // The fabs get ids 0, 1 and 2 in this order, and the route lookup further down depends on F1
  // having a lower id than F2.
  auto* fab1 = new Fab("F1");
  auto* fab2 = new Fab("F2");
  auto* empty = new Fab("EMPTY");
  for (Fab* fab : {fab1, fab2, empty}) model_.AddFab(fab);
  auto* group = new EquipmentGroup(nullptr, fab2, "G");
  model_.AddEquipmentGroup(group);

  // Apart from the match, the rows try a group that sits in another fab, a fab without groups, an
  // unknown fab and an unknown group. Each must give null, so an unknown fab name has to be
  // handled before its groups are searched.
  const struct {
    const char* fab;
    const char* group;
    EquipmentGroup* expected;
  } groups[] = {{"F2", "G", group},      {"F1", "G", nullptr},    {"EMPTY", "G", nullptr},
                {"NOPE", "G", nullptr},  {"F2", "X", nullptr}};
  for (const auto& c : groups) {
    EXPECT_EQ(model_.FindEquipmentGroup(c.fab, c.group), c.expected) << c.fab << "/" << c.group;
  }

  // The same route name in two fabs: the fab with the lower id wins, whatever
  // the order of registration.
  auto* in_fab2 = new Route("R", fab2);
  auto* in_fab1 = new Route("R", fab1);
  auto* only_fab2 = new Route("ONLY2", fab2);
  // A route with a null fab must still be found by name, so the search cannot stop at the
  // registered fabs.
  auto* without_fab = new Route("DEFAULT_NO_VALUE", nullptr);
  for (Route* route : {in_fab2, in_fab1, only_fab2, without_fab}) model_.AddRoute(route);

  const struct {
    const char* name;
    Route* expected;
  } routes[] = {{"R", in_fab1},
                {"ONLY2", only_fab2},
                {"DEFAULT_NO_VALUE", without_fab},
                {"NOPE", nullptr}};
  for (const auto& c : routes) EXPECT_EQ(model_.FindRoute(c.name), c.expected) << c.name;
  // The route hidden behind its namesake is still reachable by id, and both are included in the
  // count of four.
  EXPECT_EQ(model_.GetRoute(in_fab2->GetId()), in_fab2);
  EXPECT_EQ(model_.GetRouteCount(), 4);
}

TEST_F(ModelDataTest, Lists_HoldWhatReadersAppend_AndAreCopies) {
  auto* r0 = new Recipe("R0");
  auto* r1 = new Recipe("R1");  // a placeholder: registered, never listed
  auto* r2 = new Recipe("R2");
  for (Recipe* recipe : {r0, r1, r2}) model_.AddRecipe(recipe);
  // Registering and listing are separate steps. Appending r2 before r0 makes the expected order
  // differ from the id order, so a list built from ids would fail.
  model_.AppendToList(r2);
  model_.AppendToList(r0);

  const std::vector<Recipe*> expected = {r2, r0};
  std::vector<Recipe*> copy = model_.GetAllRecipes();
  EXPECT_EQ(copy, expected);
  // Emptying the returned vector must leave the store's own list untouched.
  copy.clear();
  EXPECT_EQ(model_.GetAllRecipes(), expected);
  EXPECT_EQ(model_.ViewAllRecipes(), expected);
  EXPECT_EQ(&model_.ViewAllRecipes(), &model_.ViewAllRecipes());  // a view, not a copy

  // Product groups are kept per level; one name may stand at both levels.
  auto* any0 = new ProductGroup("*", 0);
  auto* any1 = new ProductGroup("*", 1);
  model_.AddProductGroup(any0);
  model_.AddProductGroup(any1);
  // Only the level 1 group is listed. The level 0 group can be found by name but must not appear
  // in the map, not even as an empty entry for its level.
  model_.AppendToList(any1);
  EXPECT_EQ(model_.FindProductGroup(0, "*"), any0);
  EXPECT_EQ(model_.FindProductGroup(1, "*"), any1);
  EXPECT_EQ(model_.FindProductGroup(2, "*"), nullptr);
  const std::map<int, std::vector<ProductGroup*>> by_level = {{1, {any1}}};
  EXPECT_EQ(model_.GetAllProductGroups(), by_level);
}

TEST_F(ModelDataTest, NullRecords_AreIgnored) {
  model_.AddRecipe(nullptr);
  model_.AddRoute(nullptr);
  model_.AddEquipmentGroup(nullptr);
  model_.AddProductGroup(nullptr);
  model_.AddEquipmentCounter("C", nullptr);
  model_.AddKanbanName("K", nullptr);
  // AppendToList is overloaded by record type, so a bare nullptr would be ambiguous; the cast
  // picks the overload under test.
  model_.AppendToList(static_cast<Recipe*>(nullptr));
  model_.AppendToList(static_cast<ProductGroup*>(nullptr));

  EXPECT_TRUE(model_.GetAllRecipes().empty());
  EXPECT_TRUE(model_.GetAllProductGroups().empty());
  EXPECT_EQ(model_.GetRouteCount(), 0);
  EXPECT_EQ(model_.GetGroupCount(), 0);
  EXPECT_EQ(model_.FindEquipmentCounter("C"), nullptr);
  EXPECT_EQ(model_.FindKanban("K"), nullptr);
}

TEST_F(ModelDataTest, OutputSwitches_AllOnBeforeLoading_ThenAsSet) {
  // Runs one number past each end of the switch range. Until switches are set, even those
  // out-of-range numbers report on; the table below expects off for them afterwards.
  for (int n = -1; n <= OUTPUT_SWITCH_COUNT; ++n) {
    EXPECT_TRUE(model_.IsOutputOn(n)) << n;
    EXPECT_TRUE(model_.IsTraceOutputOn(n)) << n;
  }

  auto switches = std::make_unique<OutputSwitches>();
  switches->SetOn(SWITCH_STAT_LOT);
  switches->SetOn(SWITCH_WARNING_FILE);
  switches->SetOn(SWITCH_STAT_ROLLING);
  model_.SetOutputSwitches(std::move(switches));

  // A trace switch must be set and must also be numbered from SWITCH_STAT_ROLLING upwards.
  // SWITCH_STAT_LOT is set but lies below that, so it gives output without trace.
  const struct {
    int number;
    bool output;
    bool trace;
  } cases[] = {{SWITCH_STAT_LOT, true, false},       // on, but no trace switch
               {SWITCH_STAT_LOTEVENT, false, false}, // never set
               {SWITCH_STAT_ROLLING, true, true},    // first trace switch
               {SWITCH_WARNING_FILE, true, true},
               {SWITCH_DISPATCH_TRACE, false, false},
               {SWITCH_STAT_SIMULATOR, false, false},
               {OUTPUT_SWITCH_COUNT, false, false},
               {-1, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(model_.IsOutputOn(c.number), c.output) << c.number;
    EXPECT_EQ(model_.IsTraceOutputOn(c.number), c.trace) << c.number;
  }
}

TEST_F(ModelDataTest, OptionFlags_ReadFalseUntilWritten) {
  for (int option = 0; option <= OPTION_PIPE; ++option) EXPECT_FALSE(model_.GetOption(option));
  model_.SetOption(OPTION_PIPE, true);
  model_.SetOption(OPTION_KANBAN, false);  // a reader resets its flag first
  EXPECT_TRUE(model_.GetOption(OPTION_PIPE));
  EXPECT_FALSE(model_.GetOption(OPTION_KANBAN));
  EXPECT_FALSE(model_.GetOption(OPTION_PUSH_PULL));
  // Turning a flag off after it was on shows that SetOption stores the value it is given and does
  // not merely mark the option as written.
  model_.SetOption(OPTION_PIPE, false);
  EXPECT_FALSE(model_.GetOption(OPTION_PIPE));
}

TEST_F(ModelDataTest, ConfigurationValues_DefaultsBeforeLoading_ThenForwarded) {
  // No configuration yet: the configuration's defaults, not a crash.
  EXPECT_EQ(model_.GetReportIntervalHours(), 24);
  // The end is inclusive: a 24-hour interval starting at 0 covers seconds 0 to 86399.
  EXPECT_EQ(model_.GetFirstReportEnd(), 24 * 3600 - 1);
  EXPECT_EQ(model_.GetPipeTimeout(), 60);
  EXPECT_FALSE(model_.HasDispatchPlugin());

  auto config = std::make_unique<ModelConfig>();
  // The plain pointer is kept because the unique_ptr is about to be moved into the store. Later
  // changes through cfg show up in the store's getters, as they read the same object, but cfg is
  // valid only while the store keeps this configuration.
  ModelConfig* cfg = config.get();
  cfg->SetStartTime(1000);
  cfg->SetTraceStart(100);
  cfg->SetTraceEnd(200);
  cfg->SetDispatchDll("policy.so");
  model_.SetModelConfig(std::move(config));
  EXPECT_TRUE(model_.HasDispatchPlugin());
  EXPECT_EQ(model_.GetDispatchDll(), "policy.so");

  // With reporting from the run start at 1000, the first end is 1000 + 86400 - 1 = 87399. With
  // reporting from 87400, the first report instead covers the time before it and also ends at
  // 87399, whatever the interval would add. The INT_MAX row needs the hours widened to 64 bits
  // before they are multiplied by 3600.
  const struct {
    int64_t report_start;
    int hours;
    int64_t first_end;
  } reports[] = {
      {1000, 24, 1000 + 86399},        // reporting starts with the run
      {1000 + 86400, 24, 1000 + 86399}, // a day later: the second before it
      {1000, INT_MAX, 1000 + int64_t{INT_MAX} * 3600 - 1},  // no 32-bit overflow
  };
  for (const auto& c : reports) {
    cfg->SetReportStartTime(c.report_start);
    cfg->SetReportIntervalHours(c.hours);
    EXPECT_EQ(model_.GetFirstReportEnd(), c.first_end) << c.report_start << " " << c.hours;
  }

  // Both bounds, 100 and 200, belong to the trace period; the seconds just outside do not.
  const struct {
    int64_t time;
    bool inside;
  } trace[] = {{99, false}, {100, true}, {200, true}, {201, false}};
  for (const auto& c : trace) EXPECT_EQ(model_.IsInTracePeriod(c.time), c.inside) << c.time;
}

TEST_F(ModelDataTest, LotNames_AreNumberedPerKindFromZero) {
  // The repeated L1 keeps number 0 and uses up no new one, so L2 is 1 and the table ends with two
  // entries.
  for (const char* name : {"L1", "L2", "L1"}) model_.RegisterLotName(name, LOT_NAME);
  model_.RegisterLotName("PROD", LOT_TYPE_NAME);
  // Kind 2 is neither lot names nor lot type names. The registration is dropped, and later queries
  // for that kind give -1, an empty string or an empty table.
  model_.RegisterLotName("X", 2);

  // Each kind counts for itself: PROD is 0 although two lot names are already numbered. Asking for
  // it as a lot name gives -1, the same as for a name never registered.
  const struct {
    const char* name;
    int kind;
    int number;
  } numbers[] = {{"L1", LOT_NAME, 0},      {"L2", LOT_NAME, 1},  {"PROD", LOT_TYPE_NAME, 0},
                 {"PROD", LOT_NAME, -1},   {"NEVER", LOT_NAME, -1}, {"X", 2, -1}};
  for (const auto& c : numbers) {
    EXPECT_EQ(model_.GetLotNumber(c.name, c.kind), c.number) << c.name << " " << c.kind;
  }
  EXPECT_EQ(model_.GetLotNameOf(1, LOT_NAME), "L2");
  EXPECT_EQ(model_.GetLotNameOf(0, LOT_TYPE_NAME), "PROD");
  EXPECT_EQ(model_.GetLotNameOf(7, LOT_NAME), "");
  EXPECT_EQ(model_.GetLotNameOf(0, 2), "");
  const std::map<int, std::string> lots = {{0, "L1"}, {1, "L2"}};
  EXPECT_EQ(model_.GetLotNameTable(LOT_NAME), lots);
  EXPECT_TRUE(model_.GetLotNameTable(2).empty());
}

TEST_F(ModelDataTest, LotStepGroup_FollowsTheLotsStepId) {
  auto* group = new EquipmentGroup(nullptr, nullptr, "G");
  auto* step = new Step("S", nullptr);
  step->SetEquipmentGroup(group);
  model_.AddEquipmentGroup(group);
  model_.AddStep(step);

  // A lot carries only a step id, so the store has to look up the step and then take its group.
  // Step id 0 is registered, 5 is past the end and -1 means no step; the last two must give null
  // without a step being dereferenced.
  std::unique_ptr<Lot> at_step(NewLotAtStep(step->GetId()));
  std::unique_ptr<Lot> unknown_step(NewLotAtStep(5));
  std::unique_ptr<Lot> no_step(NewLotAtStep(-1));
  EXPECT_EQ(model_.GetLotStepGroup(at_step.get()), group);
  EXPECT_EQ(model_.GetLotStepGroup(unknown_step.get()), nullptr);
  EXPECT_EQ(model_.GetLotStepGroup(no_step.get()), nullptr);
  EXPECT_EQ(model_.GetLotStepGroup(nullptr), nullptr);
}

TEST_F(ModelDataTest, StepWithoutRateChoice_OnlyWhenOptionAndMarkAreBothSet) {
  // The result is the negation of option AND mark: only the row with both true leaves a rate
  // choice.
  const struct {
    bool option;
    bool marked;
    bool without_choice;
  } cases[] = {{false, false, true}, {false, true, true}, {true, false, true}, {true, true, false}};
  // Lives on the stack and is never registered, because the check reads the step it is given and
  // needs no lookup by id.
  Step step("S", nullptr);
  for (const auto& c : cases) {
    model_.SetOption(OPTION_ALTERNATIVE_BY_RATE, c.option);
    step.SetAlternativeByRate(c.marked);
    EXPECT_EQ(model_.IsStepWithoutRateChoice(&step), c.without_choice) << c.option << c.marked;
  }
  // The last row left the option switched on, so true here comes from the null step and not from a
  // disabled option.
  EXPECT_TRUE(model_.IsStepWithoutRateChoice(nullptr));
}

TEST_F(ModelDataTest, TableFiles_KeepConfigurationOrder) {
  model_.AddTableFile(TABLE_PROCESS_FLOW, "b.csv");
  model_.AddTableFile(TABLE_PROCESS_FLOW, "a.csv");
  // A file named twice stays in the list twice; neither sorting nor removing duplicates is
  // allowed.
  model_.AddTableFile(TABLE_PROCESS_FLOW, "b.csv");  // read twice
  EXPECT_EQ(model_.GetTableFiles(TABLE_PROCESS_FLOW),
            (std::vector<std::string>{"b.csv", "a.csv", "b.csv"}));
  EXPECT_TRUE(model_.HasTableFiles(TABLE_PROCESS_FLOW));
  EXPECT_TRUE(model_.GetTableFiles(TABLE_WIP).empty());
  // Has to come after the GetTableFiles call above, since it checks that reading an unknown table
  // does not create an entry for it.
  EXPECT_FALSE(model_.HasTableFiles(TABLE_WIP));  // asking did not name it

  EXPECT_STREQ(GetTableName(TABLE_MODEL_CONFIG), "model_config");
  EXPECT_STREQ(GetTableName(TABLE_RANDOM_SEEDS), "random_seeds");
  EXPECT_STREQ(GetTableName(TABLE_SNAPSHOT_EQ), "snapshot_eq");
  // Numbers outside the table range give an empty string and not a null pointer, so the result can
  // be used as a C string without a check.
  EXPECT_STREQ(GetTableName(TABLE_COUNT), "");
  EXPECT_STREQ(GetTableName(-1), "");
}

// Fills several kinds of state, resets, then checks that each is gone and that numbering restarts.
// The other tests rely on this for their literal ids.
TEST_F(ModelDataTest, ResetForTests_StartsEveryKindAfresh) {
  model_.AddRecipe(new Recipe("R"));
  model_.AddSetup(new ::Setup("S"));
  model_.AddRoute(new Route("RT", nullptr));
  model_.RegisterLotName("L", LOT_NAME);
  model_.SetOption(OPTION_PIPE, true);
  model_.AddTableFile(TABLE_WIP, "wip.csv");
  model_.SetModelConfig(std::make_unique<ModelConfig>());
  std::unique_ptr<Lot> lot(NewLotAtStep(0));

  ModelData::ResetForTests();

  // The address must not change, because fixtures and other holders keep references to the
  // instance across a reset.
  EXPECT_EQ(ModelData::GetInstance(), &model_);
  EXPECT_EQ(model_.FindRecipe("R"), nullptr);
  EXPECT_EQ(model_.FindSetup("S"), nullptr);
  EXPECT_EQ(model_.GetRouteCount(), 0);
  EXPECT_EQ(model_.GetLotNumber("L", LOT_NAME), -1);
  EXPECT_FALSE(model_.GetOption(OPTION_PIPE));
  EXPECT_FALSE(model_.HasTableFiles(TABLE_WIP));
  EXPECT_EQ(model_.GetModelConfig(), nullptr);

  // Every counter restarts: the next record of each kind is id 0 again.
  Recipe recipe("R");
  ::Setup setup("S");
  // The ids come from the constructors, so these stack objects show the restarted counters without
  // being registered. R and S each took id 0 before the reset as well.
  EXPECT_EQ(recipe.GetId(), 0);
  EXPECT_EQ(setup.GetId(), 0);
  EXPECT_EQ(Lot::NextLotId(), 0);
  // L held number 0 before the reset, so a different name getting 0 shows that the numbering
  // restarted too.
  model_.RegisterLotName("OTHER", LOT_NAME);
  EXPECT_EQ(model_.GetLotNumber("OTHER", LOT_NAME), 0);
}

TEST_F(ModelDataTest, AStoreOfItsOwn_IsSeparate_AndDeletesEachRecordOnce) {
  {
    // The inner scope destroys this store before the final check, so the test also exercises its
    // destructor while the shared instance is still in use.
    ModelData own;
    auto* recipe = new Recipe("OWN");
    own.AddRecipe(recipe);
    // Deletion has to go by distinct record, not by registration or list entry; otherwise this
    // recipe would be freed more than once when the scope ends.
    own.AddRecipe(recipe);  // the same record twice, and listed: deleted once
    own.AppendToList(recipe);
    EXPECT_EQ(own.FindRecipe("OWN"), recipe);
    EXPECT_EQ(model_.FindRecipe("OWN"), nullptr);
  }
  EXPECT_EQ(model_.FindRecipe("OWN"), nullptr);
}

}  // namespace

// Making a variable from a name gives a new object per call, while the distribution behind it is
// the single registered one. Replacing that sharing with a copy would break the pointer
// comparisons here.
TEST_F(ModelDataTest, NamedDistribution_IsSharedByTheVariablesThatNameIt) {
  ModelData& store = *ModelData::GetInstance();
  store.AddNamedDistribution("NAME_A", std::make_shared<UniformVariable>(2, 8));
  RandomVariable* first = store.MakeDistribution("NAME_A", 0, 0);
  RandomVariable* second = store.MakeDistribution("NAME_A", 0, 0);
  // ASSERT is used instead of EXPECT because the checks below dereference both pointers; a null
  // must end the test here.
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->GetDistribution(), store.FindNamedDistribution("NAME_A"));
  EXPECT_EQ(second->GetDistribution(), first->GetDistribution());
  EXPECT_EQ(store.MakeDistribution("", -1, 0), nullptr);
}

}  // namespace model_data_test
