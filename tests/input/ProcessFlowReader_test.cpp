/*
 * Checks what the main pass over process_flow leaves in the model: routes with their head, route
 * and alternative steps, option flags, rejected rows, and the operations, work centres and recipes
 * that rows name. A test registers CSV text through AddFlow, or fixture files through
 * AddFixtureTable, runs ReadFlow and then queries Model(), RouteNamed and RouteStepOf. Products,
 * routes, recipe groups and flags that the rows are to meet are put into the model before
 * ReadFlow. The steps and branch options created on the way are also reachable through index_,
 * which the branch test queries.
 */
#include "input/ProcessFlowReader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ProcessFlowTestSupport.h"
#include "model/BranchOption.h"
#include "model/Distribution.h"
#include "model/Operation.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/RandomVariable.h"
#include "model/Recipe.h"
#include "model/RecipeGroup.h"
#include "model/Stage.h"
#include "model/Workcenter.h"

namespace process_flow_reader_test {

namespace {

using PF = ProcessFlowTable;

// --- header ------------------------------------------------------------------

TEST_F(ProcessFlowTest, MissingMandatoryColumnStopsWithItsName) {
  struct Case {
    const char* name;
    std::string header;
    std::string output;
  };
  // Header({}) holds every mandatory column, so cutting one name out gives a header with a single
  // gap. The 11 characters are the comma plus the ten letters of SCRAP_SIZE; if the name were ever
  // first in the header, find would miss it and erase would throw.
  std::string without_scrap_size = Header({});
  without_scrap_size.erase(without_scrap_size.find(",SCRAP_SIZE"), 11);
  // An empty header lacks all the columns, yet FAB alone is reported: the check stops at the first
  // missing name in column order.
  const Case cases[] = {
      {"no SCRAP_SIZE", without_scrap_size, MissingColumnStop(Folder() + "/flow.csv", "SCRAP_SIZE")},
      {"empty first line", "", MissingColumnStop(Folder() + "/flow.csv", "FAB")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh model, or the file of the case before would still be registered
    // under the table. The reset also drops the model folder, so it is set again.
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    AddFlow("flow.csv", c.header + "\nFAB,R1,A\n");
    // A local index is built after the reset instead of using the fixture's index_, so that it
    // starts from the model of this case.
    FlowStepIndex index(Model());
    const RunResult result = Run([&] { ProcessFlowReader::Read(Model(), index); });
    EXPECT_EQ(result.output, c.output);
    // Code 2 means that the pass ended the run; the tests in which reading returns normally expect
    // -1.
    EXPECT_EQ(result.code, 2);
  }
}

// Header puts the named columns first and the remaining mandatory ones behind them, so a row can
// stop after its own cells. The cells it lacks, FAB among them, do not get it rejected: step A
// still reaches the route.
TEST_F(ProcessFlowTest, HeaderWithOnlyTheMandatoryColumnsIsAccepted) {
  // No MERGE_SUB_STEP, HOLD_DURATION_DIST or STATS_VAR_2 .. NEXT_WORK_CENTER.
  AddFlow("flow.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME"}) + "\nR1,A,G1\n");
  const RunResult result = ReadFlow();
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");
  ASSERT_NE(RouteNamed("R1"), nullptr);
  EXPECT_EQ(StepOrder(RouteNamed("R1")), std::vector<std::string>{"A"});
}

// --- route order and the step hierarchy ----------------------------------------

TEST_F(ProcessFlowTest, RouteOrderIsTheFirstOccurrenceOfEachRouteStep) {
  AddFixtureTable(TABLE_PROCESS_FLOW, "process_flow_order/process_flow.csv");
  ReadFlow();
  const Route* r1 = RouteNamed("R1");
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(StepOrder(r1), (std::vector<std::string>{"A", "B", "C"}));

  Step* a = RouteStepOf(r1, "A");
  ASSERT_NE(a, nullptr);
  // STEP names the head step, one level up. The route step carries SUB_STEP and its alternative
  // ALTERNATIVE_NO, and each falls back to DEFAULT_NO_VALUE, which is why both have the same name
  // here.
  EXPECT_EQ(a->GetName(), "DEFAULT_NO_VALUE");
  EXPECT_EQ(a->GetStepType(), Step::kInRoute);
  EXPECT_EQ(a->GetGroupStep()->GetStepType(), Step::kOutsideRoute);
  EXPECT_EQ(a->GetGroupStep()->GetPosition(), 0);
  // The third row (A again) adds nothing to the order: it refills A's
  // alternative step, which now stands twice in the route step's list.
  const std::vector<Step*> alternatives = a->GetSubSteps();
  // The list grows by one entry per row, not per distinct step, so code that walks it meets this
  // alternative twice.
  ASSERT_EQ(alternatives.size(), 2u);
  EXPECT_EQ(alternatives[0], alternatives[1]);
  Step* alternative = alternatives[0];
  EXPECT_EQ(alternative->GetName(), "DEFAULT_NO_VALUE");
  EXPECT_EQ(alternative->GetStepType(), Step::kSubStep);
  EXPECT_EQ(alternative->GetRecipe()->GetName(), "rA2");
  EXPECT_EQ(alternative->GetEquipmentGroup(), group2_);
  EXPECT_EQ(a->GetRecipe()->GetName(), "rA");  // the route step keeps its first row
  EXPECT_EQ(a->GetEquipmentGroup(), group1_);
  // The steps of a recipe: the refilled alternative step under both recipes.
  EXPECT_EQ(Model().GetRecipeEntries(Model().FindRecipe("rA")),
            (std::vector<Step*>{alternative, a}));
  // The route step is absent here because it kept rA. The refill adds an entry under the new
  // recipe without withdrawing the one under rA, so a recipe's entries can include a step whose
  // own recipe is now another.
  EXPECT_EQ(Model().GetRecipeEntries(Model().FindRecipe("rA2")), std::vector<Step*>{alternative});

  // Positions and links: alternatives share their route step's place and
  // links.
  Step* b = RouteStepOf(r1, "B");
  Step* c = RouteStepOf(r1, "C");
  // B is at 1 and not 2, because the repeated row of A takes no position of its own.
  EXPECT_EQ(b->GetPosition(), 1);
  EXPECT_EQ(alternative->GetPosition(), 0);
  EXPECT_EQ(a->GetNextStep(), b);
  EXPECT_EQ(alternative->GetNextStep(), b);
  // Links of an alternative lead to the neighbouring route step, not to one of the neighbour's
  // alternatives. At the end of the route the link is null.
  EXPECT_EQ(b->ViewSubSteps()[0]->GetPreviousStep(), a);
  EXPECT_EQ(c->ViewSubSteps()[0]->GetNextStep(), nullptr);
}

TEST_F(ProcessFlowTest, MaskLayerIsARunningMaximumPerRouteRun) {
  AddFixtureTable(TABLE_PROCESS_FLOW, "process_flow_order/process_flow.csv");
  ReadFlow();
  const Route* r1 = RouteNamed("R1");
  // Cells 3, 1, 5 on consecutive rows of R1 store 3, 3, 5 (A's route step
  // keeps its first row, its alternative step the third).
  EXPECT_EQ(RouteStepOf(r1, "A")->GetMaskLayer(), 3);
  EXPECT_EQ(RouteStepOf(r1, "B")->GetMaskLayer(), 3);
  EXPECT_EQ(RouteStepOf(r1, "A")->ViewSubSteps()[0]->GetMaskLayer(), 5);
  // A row of R2 in between restarts the maximum: C's cell 2 is kept.
  EXPECT_EQ(RouteStepOf(r1, "C")->GetMaskLayer(), 2);
  // The route reports the layer of C, its last step, and not the 5 that an earlier row had
  // reached.
  EXPECT_EQ(r1->GetLastMaskLayer(), 2);
  EXPECT_EQ(RouteNamed("R2")->GetLastMaskLayer(), 1);
}

// --- values of a row -----------------------------------------------------------

TEST_F(ProcessFlowTest, CellsBecomeStepValuesWithTheirDefaults) {
  // Rows end at different columns on purpose: a cell that is empty and a cell that is not there at
  // all must give the same default. S4, for example, stops after SPS_MAIN_FLAG and still gets its
  // stage, scrap size and flags.
  AddFlow("flow.csv",
          Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "SAMPLING_RATE", "SAMPLING_SIZE",
                  "MIN_WAIT_MINUTE", "SPS_MAIN_FLAG", "OPTIONAL_STEP", "IS_LITHO", "STAGE",
                  "SCRAP_SIZE"}) +
              "\n"
              "R1,S1,G1,0.2,10,1.5,,1,2,ST\n"
              "R1,S2,G1,,10,0.01,0,0,0\n"
              "R1,S3,G1,1,10,,1,,,,3\n"
              "R1,S4,G1,0.5,,2.9,7\n");
  ReadFlow();
  struct Expected {
    const char* step;
    int sampling_size;
    int64_t min_wait;
    bool main;
    bool optional;
    bool litho;
    const char* stage;
    int scrap_size;
  };
  // The sampling size of a row counts only with a rate below 1: S1 (0.2) keeps its 10, while S2
  // (empty, so 1) and S3 (1) drop theirs for the default 50. Minutes become whole seconds with the
  // fraction cut off: 1.5 gives 90, 2.9 gives 174 and 0.01, which is 0.6 seconds, gives 0. The
  // main flag is true unless the cell is 0, so both an empty cell and 7 count as main; IS_LITHO 2
  // likewise reads as true.
  const Expected cases[] = {
      {"S1", 10, 90, true, true, true, "ST", 0},
      {"S2", 50, 0, false, false, false, "DEFAULT_NO_VALUE", 0},
      {"S3", 50, 0, true, false, false, "DEFAULT_NO_VALUE", 3},
      {"S4", 50, 174, true, false, false, "DEFAULT_NO_VALUE", 0},
  };
  const Route* route = RouteNamed("R1");
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.step);
    const Step* route_step = RouteStepOf(route, e.step);
    ASSERT_NE(route_step, nullptr);
    const Step* alternative = route_step->ViewSubSteps()[0];
    // One row fills the route step and its alternative alike, so both are held to the same
    // expected values.
    for (const Step* step : {route_step, alternative}) {
      EXPECT_EQ(step->GetSamplingSize(), e.sampling_size);
      EXPECT_EQ(step->GetMinimumWait(), e.min_wait);
      EXPECT_EQ(step->IsMain(), e.main);
      EXPECT_EQ(step->IsOptional(), e.optional);
      EXPECT_EQ(step->IsLitho(), e.litho);
      EXPECT_EQ(step->GetStage()->GetName(), e.stage);
      EXPECT_EQ(step->GetScrapSize(), e.scrap_size);
    }
  }
  // Steps without a stage point to the one default stage object, so it can be recognised by
  // pointer as well as by name.
  EXPECT_EQ(RouteStepOf(route, "S2")->GetStage(), Model().GetDefaultStage());
  // Empty distribution cells give constants of the rate (1 for sampling).
  const RandomVariable* sampling = RouteStepOf(route, "S2")->GetSamplingRate();
  ASSERT_NE(sampling, nullptr);
  EXPECT_EQ(sampling->GetType(), DIST_CONSTANT);
  EXPECT_EQ(sampling->GetNominalValue(), 1.0);
}

// Group 1 gets 10 + 5 = 15: the 100 of S2 stays out of the route's group time because only half of
// the lots are sampled there, though the step itself still reports it. An empty rate counts as 1,
// so S1 and S4 are included.
TEST_F(ProcessFlowTest, WorkloadCountsOnlyForStepsThatEveryLotRuns) {
  AddFlow("flow.csv",
          Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "SAMPLING_RATE", "WORKLOAD_MIN"}) +
              "\n"
              "R1,S1,G1,,10\n"
              "R1,S2,G1,0.5,100\n"
              "R1,S3,G1,1,5\n"
              "R1,S4,G2,,1\n");
  ReadFlow();
  const Route* route = RouteNamed("R1");
  EXPECT_EQ(route->GetGroupTime(group1_), 15.0);
  EXPECT_EQ(route->GetGroupTime(group2_), 1.0);
  EXPECT_EQ(RouteStepOf(route, "S2")->GetWorkload(), 100.0);
}

// --- alternatives chosen by rate -----------------------------------------------

TEST_F(ProcessFlowTest, AlternativesByRateShareOneCumulatedChoiceVariable) {
  AddFixtureTable(TABLE_PROCESS_FLOW, "process_flow_alternatives/process_flow.csv");
  ReadFlow();
  EXPECT_TRUE(Model().GetOption(OPTION_ALTERNATIVE_BY_RATE));
  const Route* route = RouteNamed("R1");

  const Step* a = RouteStepOf(route, "A");
  EXPECT_TRUE(a->IsAlternativeByRate());
  const std::vector<Step*> alternatives = a->GetSubSteps();
  ASSERT_EQ(alternatives.size(), 3u);
  RandomVariable* choice = alternatives[0]->GetAlternativeChoice();
  ASSERT_NE(choice, nullptr);
  // The cast gives null for any other kind of distribution, hence the assertion before the bins
  // are read.
  auto* custom = dynamic_cast<CustomVariable*>(choice->GetDistribution());
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->GetName(), "A");
  ASSERT_EQ(custom->GetBinCount(), 3);
  // The first bin takes its given 0.5. The two bins with -1 share the rest equally, (1 - 0.5) / 2
  // = 0.25 each, so the sums run 0.5, 0.75, 1.0. Their p keeps the -1, so the effective share can
  // be read from the cumulative values only.
  const double cumulative[] = {0.5, 0.75, 1.0};
  const double given[] = {0.5, -1, -1};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // All three alternatives hold the same variable object, not copies of it.
    EXPECT_EQ(alternatives[static_cast<size_t>(i)]->GetAlternativeChoice(), choice);
    EXPECT_EQ(alternatives[static_cast<size_t>(i)]->GetName(), std::to_string(i + 1));
    // Low and high are both the step's id, so each bin stands for exactly one alternative and a
    // drawn value identifies the step.
    EXPECT_EQ(custom->GetBin(i)->low, alternatives[static_cast<size_t>(i)]->GetId());
    EXPECT_EQ(custom->GetBin(i)->high, alternatives[static_cast<size_t>(i)]->GetId());
    EXPECT_EQ(custom->GetBin(i)->p, given[i]);
    EXPECT_DOUBLE_EQ(custom->GetBin(i)->cumulative, cumulative[i]);
  }
  EXPECT_EQ(a->GetAlternativeChoice(), nullptr);  // the variable is on the alternatives

  // ALTERNATIVE_STEP_BY_RATE 2: chooses by rate, but no bin is made.
  const Step* b = RouteStepOf(route, "B");
  // The by-rate flag is therefore no proof that a choice variable exists; it has to be checked for
  // null separately.
  EXPECT_TRUE(b->IsAlternativeByRate());
  for (const Step* alternative : b->ViewSubSteps()) {
    EXPECT_EQ(alternative->GetAlternativeChoice(), nullptr);
  }
}

TEST_F(ProcessFlowTest, OptionFlagsFollowTheCellsOfAnyRow) {
  // Flags left on by an earlier load are cleared first.
  Model().SetOption(OPTION_ALTERNATIVE_BY_RATE, true);
  // The header names the column while the row stops before it: the flag must follow the cells, not
  // the presence of the column.
  AddFlow("flow.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "ALTERNATIVE_STEP_BY_RATE"}) +
                          "\nR1,A,G1\n");
  ReadFlow();
  // A line ending before the column has no cell in it.
  EXPECT_FALSE(Model().GetOption(OPTION_ALTERNATIVE_BY_RATE));
  EXPECT_FALSE(Model().GetOption(OPTION_SPLIT));
  EXPECT_FALSE(Model().GetOption(OPTION_REWORK));
}

// --- rejected rows and routes without rows --------------------------------------

TEST_F(ProcessFlowTest, RejectedRowsAreRegisteredByLineWithTheHeaderAsLineZero) {
  AddFixtureTable(TABLE_PROCESS_FLOW, "process_flow_rejects/process_flow.csv");
  const RunResult result = ReadFlow();
  // Rejected rows are kept per table and file, so the lookup needs the very path under which the
  // fixture was registered.
  const std::string path = FixturePath("process_flow_rejects/process_flow.csv");
  const std::set<int>* rejected = Model().FindRejectedRows(TABLE_PROCESS_FLOW, path);
  ASSERT_NE(rejected, nullptr);
  // Unknown fab, unknown group, empty ROUTE, empty STEP, and a number that
  // cannot be represented (the frame names that one).
  EXPECT_EQ(*rejected, (std::set<int>{2, 3, 4, 5, 6}));
  EXPECT_NE(result.output.find("line 7 column ODD : value 1e999 cannot be represented"),
            std::string::npos);
  // F comes after the five rejected rows, so a rejection skips its own row and reading goes on.
  EXPECT_EQ(StepOrder(RouteNamed("R1")), (std::vector<std::string>{"A", "F"}));
  // Rejected rows still raise the options, and a work centre made before the
  // ROUTE check stays.
  EXPECT_TRUE(Model().GetOption(OPTION_REWORK));
  EXPECT_TRUE(Model().GetOption(OPTION_SPLIT));
  EXPECT_NE(Model().FindWorkcenter("WC_KEPT"), nullptr);
}

TEST_F(ProcessFlowTest, RouteWithoutRowsIsRemovedWithItsProductNames) {
  auto* group0 = new ProductGroup("PG", 0);
  auto* group1 = new ProductGroup("PG1", 1);
  Model().AddProductGroup(group0);
  Model().AddProductGroup(group1);
  // Registers a product and, if needed, its route, both by name and in the model's list, and links
  // the two in both directions. The route is looked up first so that a second product on the same
  // route would share it.
  const auto add_product = [&](const std::string& name, const std::string& route_name) {
    auto* product = new Product(name, group0, group1, 0);
    Model().AddProduct(product);
    Model().AppendToList(product);
    Route* route = RouteNamed(route_name);
    if (route == nullptr) {
      route = new Route(route_name, fab_);
      Model().AddRoute(route);
      Model().AppendToList(route);
    }
    product->SetRoute(fab_, route);
    Model().AddRouteProduct(route, product);
    return product;
  };
  Product* kept = add_product("P1", "R1");
  Product* dropped = add_product("P2", "EMPTY");
  // The pointer is taken before the read, since afterwards the name no longer finds the route. It
  // stays usable because the model keeps owning the object.
  Route* empty = RouteNamed("EMPTY");
  AddFlow("flow.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME"}) + "\nR1,A,G1\n");
  ReadFlow();

  EXPECT_EQ(RouteNamed("EMPTY"), nullptr);
  const std::vector<Route*> routes = Model().GetAllRoutes();
  // The route must be gone from the list as well as from the lookup by name; the two are filled by
  // separate calls above.
  EXPECT_EQ(std::count(routes.begin(), routes.end(), empty), 0);
  EXPECT_EQ(Model().GetRoute(empty->GetId()), empty);  // still owned, by id
  EXPECT_EQ(Model().FindProduct("P2"), nullptr);
  EXPECT_EQ(Model().GetProduct(dropped->GetId()), dropped);
  EXPECT_EQ(Model().FindProduct("P1"), kept);
  EXPECT_NE(RouteNamed("R1"), nullptr);
  // The default route is never removed.
  EXPECT_EQ(Model().FindRouteInFab(nullptr, "DEFAULT_NO_VALUE"), Model().GetDefaultRoute());
}

// --- warning file ---------------------------------------------------------------

TEST_F(ProcessFlowTest, WarningFileListsEveryFileAfterAnEmptyLine) {
  WarningFileOn();
  // Old content shows whether the pass starts the file anew or appends to it.
  WriteFile("process_flow.warning", "old\n");
  AddFixtureTable(TABLE_PROCESS_FLOW, "process_flow_two_files/first.csv");
  AddFixtureTable(TABLE_PROCESS_FLOW, "process_flow_two_files/second.csv");
  const std::string missing = Folder() + "/missing.csv";
  Model().AddTableFile(TABLE_PROCESS_FLOW, missing);
  const RunResult result = ReadFlow();
  // The old line is gone. The paths follow in the order of registration, and the file that does
  // not exist is listed like the others.
  EXPECT_EQ(ReadFile("process_flow.warning"),
            "\n" + FixturePath("process_flow_two_files/first.csv") + "\n" +
                FixturePath("process_flow_two_files/second.csv") + "\n" + missing + "\n");
  // Both files are read, in order.
  EXPECT_EQ(StepOrder(RouteNamed("R1")), (std::vector<std::string>{"A", "B"}));
  EXPECT_NE(result.output.find("missing.csv"), std::string::npos);
}

TEST_F(ProcessFlowTest, NoWarningFileWhenTheSwitchIsOff) {
  // Newly made switches have the warning file off, and the model takes ownership of them.
  Model().SetOutputSwitches(std::make_unique<OutputSwitches>());
  AddFixtureTable(TABLE_PROCESS_FLOW, "process_flow_two_files/first.csv");
  ReadFlow();
  EXPECT_FALSE(Exists("process_flow.warning"));
}

// --- names the rows create --------------------------------------------------------

TEST_F(ProcessFlowTest, StatisticKeysWorkCentresAndRecipeUse) {
  auto* group0 = new ProductGroup("PG", 0);
  auto* group1 = new ProductGroup("PG1", 1);
  Model().AddProductGroup(group0);
  Model().AddProductGroup(group1);
  auto* product = new Product("P", group0, group1, 0);
  Model().AddProduct(product);
  Model().AppendToList(product);
  auto* route = new Route("R1", fab_);
  Model().AddRoute(route);
  Model().AppendToList(route);
  product->SetRoute(fab_, route);
  Model().AddRouteProduct(route, product);
  auto* recipe_group = new RecipeGroup("RG");
  Model().AddRecipeGroup(recipe_group);
  // The recipe gets its group before the read, so that the rows naming rA can pass the group on to
  // the step and to the equipment group.
  Model().SetRecipeGroupOf(Model().FindOrAddRecipe("rA"), recipe_group);

  // Each row covers a different mix: A has a STATS_VAR_1 key and both work centres, B has a
  // sub-step and a STATS_VAR_3 key, C has only a next work centre. C's repeated row must not
  // register its steps twice under the recipe.
  AddFlow("flow.csv",
          Header({"ROUTE", "STEP", "SUB_STEP", "EQPT_GROUP_NAME", "RECIPE", "WORK_CENTER",
                  "NEXT_WORK_CENTER", "OPERATION_SEQ_NR", "STATS_VAR_1", "STATS_VAR_3"}) +
              "\n"
              "R1,A,,G1,rA,WC1,WC2,10,K1\n"
              "R1,B,SB,G2,rB,WC2,,20,,K3\n"
              "R1,C,,G2,rB,,WC3\n"
              "R1,C,,G2,rB,,WC3\n");
  ReadFlow();

  const Step* a = RouteStepOf(route, "A");
  const Step* b = RouteStepOf(route, "B");
  const Step* c = RouteStepOf(route, "C");
  // RTD_VAR empty everywhere: one key with the empty name.
  ASSERT_NE(a->GetOperation(), nullptr);
  EXPECT_EQ(a->GetOperation()->GetName(), "");
  EXPECT_EQ(b->GetOperation(), a->GetOperation());
  EXPECT_EQ(c->ViewSubSteps()[0]->GetOperation(), a->GetOperation());

  // A missing operation is turned into a text of its own, so an empty slot can be compared like a
  // name and is not mistaken for an operation with the empty name.
  const auto slot_name = [](const Step* step, int slot) {
    const Operation* operation = step->GetOperationSlot(1, slot);
    return operation == nullptr ? std::string("(none)") : operation->GetName();
  };
  // STATS_VAR_1 fills slot 0, STATS_VAR_3 slot 2 and the work centre slot 4.
  EXPECT_EQ(slot_name(a, 0), "K1");
  EXPECT_EQ(slot_name(a, 2), "(none)");  // a per-product key instead
  EXPECT_EQ(slot_name(b, 2), "K3");
  EXPECT_EQ(slot_name(a, 3), "(none)");
  EXPECT_EQ(slot_name(a, 4), "WC1");
  EXPECT_EQ(slot_name(c, 4), "(none)");  // no work centre, no slot-2 key
  // route|head step|route step|product group|work centre|sequence number
  const Operation* step_key = Model().FindOperation("R1|A|DEFAULT_NO_VALUE|PG|WC1|10");
  ASSERT_NE(step_key, nullptr);
  // The same operation is reached by route, product and step, without building the key text.
  EXPECT_EQ(Model().FindStepEntry(route, product, a), step_key);
  EXPECT_EQ(Model().FindOperation("R1|B|SB|PG|WC2|20"), nullptr);  // STATS_VAR_3 given
  EXPECT_EQ(Model().FindGroupEntry(product, group1_), Model().FindOperation("P|G1"));
  EXPECT_NE(Model().FindOperation("P|G2"), nullptr);

  // The set is reused: each call replaces its content, as WC1 is no longer in it after the second
  // query.
  ModelData::WorkcenterSet centres;
  const int g1 = group1_->GetId();
  const int g2 = group2_->GetId();
  Model().GetWorkcentersOfGroup(&g1, centres);
  EXPECT_EQ(centres, ModelData::WorkcenterSet{Model().FindWorkcenter("WC1")});
  // B names no next work centre, so the result comes from C alone, which counts although it has no
  // work centre itself.
  Model().GetNextWorkcentersOfGroup(&g2, centres);
  EXPECT_EQ(centres, ModelData::WorkcenterSet{Model().FindWorkcenter("WC3")});
  Model().GetNextWorkcentersOf(Model().FindWorkcenter("WC1"), centres);
  EXPECT_EQ(centres, ModelData::WorkcenterSet{Model().FindWorkcenter("WC2")});
  EXPECT_EQ(a->GetNextWorkcenter(), Model().FindWorkcenter("WC2"));

  // Recipes: the steps that use them (each once, though C's row is given
  // twice), the groups that run them,
  // the recipe group on the equipment group, and the route's flags.
  const std::vector<Step*> rb_steps = Model().GetRecipeEntries(Model().FindRecipe("rB"));
  // Entries come in row order, and within a row the alternative precedes its route step. The casts
  // are needed because the list holds non-const pointers.
  EXPECT_EQ(rb_steps, (std::vector<Step*>{b->ViewSubSteps()[0], const_cast<Step*>(b),
                                          c->ViewSubSteps()[0], const_cast<Step*>(c)}));
  EXPECT_EQ(Model().GetDedicationManager()->GetGroupRecipes(group2_),
            DedicationManager::RecipeSet{Model().FindRecipe("rB")});
  // The recipe group reaches G1 through rA, the recipe of A's row.
  EXPECT_EQ(group1_->GetRecipes(), std::vector<RecipeGroup*>{recipe_group});
  EXPECT_EQ(a->GetRecipeGroup(), recipe_group);
  // The option is turned on here, after the read. The flag then holds for rA on G1, where A's row
  // runs it, and not on G2, whose rows use rB.
  Model().SetOption(OPTION_PIPE, true);
  EXPECT_TRUE(Model().GetRouteDedicationFlag(route, Model().FindRecipe("rA"), group1_));
  EXPECT_FALSE(Model().GetRouteDedicationFlag(route, Model().FindRecipe("rA"), group2_));
}

// The fallback to the group name applies when the column is missing from the header. With the
// column present and the cell empty, as for step C in the test above, slot 4 stays empty.
TEST_F(ProcessFlowTest, WithoutWorkCentreColumnTheGroupNameKeysSlotFour) {
  AddFlow("flow.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME"}) + "\nR1,A,G1\n");
  ReadFlow();
  const Step* a = RouteStepOf(RouteNamed("R1"), "A");
  ASSERT_NE(a->GetOperationSlot(1, 4), nullptr);
  EXPECT_EQ(a->GetOperationSlot(1, 4)->GetName(), "G1");
  EXPECT_EQ(a->GetWorkcenter(), nullptr);
}

// Once the header has the branch columns, a row without branch cells uses its STEP as both group
// and option name, so A becomes option A of group A. A row with cells, like B, keeps the names
// given.
TEST_F(ProcessFlowTest, BranchColumnMakesEveryStepItsOwnBranchOption) {
  AddFlow("flow.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "BRANCH_GROUP",
                              "BRANCH_OPTION"}) +
                          "\n"
                          "R1,A,G1\n"
                          "R1,B,G1,BG,X\n");
  ReadFlow();
  const Route* route = RouteNamed("R1");
  const Step* a = RouteStepOf(route, "A");
  ASSERT_NE(a->GetBranchOption(), nullptr);
  EXPECT_EQ(a->GetBranchOption()->GetName(), "A");
  EXPECT_EQ(index_.FindBranchOption(route, "A", "A"), a->GetBranchOption());
  const Step* group = index_.FindBranchGroupStep(route, "A");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetStepType(), Step::kBranchGroup);
  EXPECT_EQ(RouteStepOf(route, "B")->GetBranchOption(), index_.FindBranchOption(route, "BG", "X"));
  // Group steps stay out of the route's order.
  EXPECT_EQ(route->GetStepCount(), 2);
}

}  // namespace

}  // namespace process_flow_reader_test
