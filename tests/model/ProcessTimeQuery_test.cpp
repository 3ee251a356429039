/*
 * Checks the process and interval times that a query gives for a lot on an equipment: fallbacks,
 * scaling by efficiency, averages over a group, random draws and answers from a cache. The fixture
 * builds a small model, and its File overloads put entries into tables attached to the steps,
 * where the query finds them; a stub supplies efficiencies and group members. The cache tests run
 * the same lots through a plain query and a caching one and expect equal answers. The last
 * argument of the time queries selects nominal times when true and drawn times when false.
 */
#include "model/ProcessTimeQuery.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EquipmentStateStub.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/EquipmentTime.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/ProcessTimeEntryCache.h"
#include "model/Product.h"
#include "model/RandomVariable.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Stage.h"
#include "model/Step.h"

namespace process_time_query_test {

namespace {

// One step S1 of route R1 run by group G1; process-time entries are filed
// per equipment under the model's wildcard product and empty-cell stage.
class ProcessTimeQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelData::ResetForTests();
    // The default product, stage and step must exist before a test files entries, because File
    // reads their ids.
    Model().CreateDefaultObjects();
    route_ = new Route("R1", nullptr);
    Model().AddRoute(route_);
    group_ = new EquipmentGroup(nullptr, nullptr, "G1");
    Model().AddEquipmentGroup(group_);
    recipe_ = new Recipe("RC1");
    Model().AddRecipe(recipe_);
    stage_ = new Stage("ST1");
    Model().AddStage(stage_);
    step_ = new Step("S1", route_);
    step_->SetEquipmentGroup(group_);
    step_->SetRecipe(recipe_);
    step_->SetStage(stage_);
    Model().AddStep(step_);
    route_->AddStep(step_);
  }
  // This runs before the fixture's members are destroyed, so the model is reset while the entries,
  // tables and random variables still exist.
  void TearDown() override { ModelData::ResetForTests(); }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  // The returned pointer is borrowed: variables_ owns the object until the fixture ends, and
  // growth of that vector does not move it.
  RandomVariable* Constant(double value) {
    auto variable = std::make_unique<RandomVariable>(std::make_shared<ConstantVariable>(value));
    variable->SetNominalValue(value);
    variables_.push_back(std::move(variable));
    return variables_.back().get();
  }
  // The nominal value is the middle of the range, so 500 to 700 gives 600.
  RandomVariable* Uniform(double a, double b) {
    auto variable = std::make_unique<RandomVariable>(std::make_shared<UniformVariable>(a, b));
    variable->SetNominalValue((a + b) / 2);
    variables_.push_back(std::move(variable));
    return variables_.back().get();
  }
  // Files an entry of the full-lot process and interval times for the
  // equipment at the step.
  void File(Step* step, const Equipment& equipment, double process, double interval) {
    // The two nulls mean that the entry has no half-lot times.
    File(step, equipment, Constant(process), Constant(interval), nullptr, nullptr);
  }
  void File(Step* step, const Equipment& equipment, RandomVariable* full_process,
            RandomVariable* full_interval, RandomVariable* half_process,
            RandomVariable* half_interval) {
    entries_.push_back(std::make_unique<EquipmentTime>(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                       full_process, full_interval, half_process,
                                                       half_interval));
    // A step keeps one table, created on first use, so filing a second equipment adds to it.
    // Filing the same equipment again replaces the pointer in the table, while the earlier entry
    // stays alive in entries_.
    auto& table = tables_[step];
    if (!table) table = std::make_shared<EquipmentTimeTable>();
    (*table)[equipment.GetId()][Model().GetDefaultProduct()->GetId()]
            [Model().GetDefaultStage()->GetId()] = entries_.back().get();
    step->SetEquipmentTimeTable(table, nullptr);
  }
  // A full lot (type 2 runs it in the entry's full-lot times) on S1.
  Lot LotOnStep() const { return Lot(0, route_->GetId(), step_->GetId(), 0, 25, 0, 0, "L1", "P"); }
  // A new tool gets an id of its own, so entries filed for an earlier tool do not answer for it.
  static std::unique_ptr<Equipment> Tool(const std::string& name) {
    auto tool = std::make_unique<Equipment>(name);
    tool->SetEquipmentType(2);
    return tool;
  }

  // Constructed before SetUp creates the default objects, so the query has to find them when it is
  // asked, not when it is built.
  ProcessTimeQuery query_{Model()};
  Route* route_ = nullptr;
  EquipmentGroup* group_ = nullptr;
  Recipe* recipe_ = nullptr;
  Stage* stage_ = nullptr;
  Step* step_ = nullptr;
  std::vector<std::unique_ptr<RandomVariable>> variables_;
  std::vector<std::unique_ptr<EquipmentTime>> entries_;
  // Shares the tables with the steps, so a test can add entries to a table already attached, as
  // the one with its own products does.
  std::map<Step*, std::shared_ptr<EquipmentTimeTable>> tables_;
};

// At efficiency 2, 600 and 300 become 300 and 150. At 1000, 600 becomes 0.6 and is raised to the
// lower bound of 1. Zero and negative efficiencies give kNeverFinishes instead of a quotient.
TEST_F(ProcessTimeQueryTest, TimesAreDividedByTheEfficiencyAndBoundedBelow) {
  constexpr double kNever = ProcessTimeQuery::kNeverFinishes;
  const struct {
    const char* name;
    bool entry;
    double process, interval;  // filed raw times
    double efficiency;
    double expected_process, expected_interval, interval_without_state;
  } cases[] = {
      {"no entry: the equipment's default", false, 0, 0, 1.0, 1800.0, 1800.0, 1800.0},
      {"nominal speed", true, 600, 300, 1.0, 600.0, 300.0, 300.0},
      {"twice as fast", true, 600, 300, 2.0, 300.0, 150.0, 300.0},
      {"slower", true, 600, 300, 0.5, 1200.0, 600.0, 300.0},
      {"raw time below a second", true, 0.4, 0, 1.0, 1.0, 1.0, 1.0},
      {"fast enough to drop below a second", true, 600, 300, 1000.0, 1.0, 1.0, 300.0},
      {"efficiency 0 never finishes", true, 600, 300, 0.0, kNever, kNever, 300.0},
      {"negative efficiency never finishes", true, 600, 300, -1.0, kNever, kNever, 300.0},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Equipment> tool = Tool("E");
    // The first row files nothing, so its 1800 comes from the equipment itself.
    if (c.entry) File(step_, *tool, c.process, c.interval);
    EquipmentStateStub state;
    state.efficiency_[tool->GetId()] = c.efficiency;
    const Lot lot = LotOnStep();
    EXPECT_DOUBLE_EQ(query_.GetProcessTime(lot, *tool, state, true), c.expected_process) << c.name;
    EXPECT_DOUBLE_EQ(query_.GetIntervalTime(lot, *tool, &state, true), c.expected_interval)
        << c.name;
    // Without a state the interval is not divided by the efficiency, so it stays 300 at efficiency
    // 2 or 0, but the lower bound of 1 still applies.
    EXPECT_DOUBLE_EQ(query_.GetIntervalTime(lot, *tool, nullptr, true), c.interval_without_state)
        << c.name;
  }
}

TEST_F(ProcessTimeQueryTest, TheDefaultStepAnswersWhenTheLotsStepHasNoEntry) {
  std::unique_ptr<Equipment> tool = Tool("E");
  // At this point step_ has no table, so the look-up falls through to the default step.
  File(Model().GetDefaultStep(), *tool, 900, 450);
  EquipmentStateStub state;
  Lot lot = LotOnStep();
  EXPECT_DOUBLE_EQ(query_.GetProcessTime(lot, *tool, state, true), 900.0);
  lot.SetStepId(-1);  // no current step at all
  EXPECT_DOUBLE_EQ(query_.GetIntervalTime(lot, *tool, &state, true), 450.0);
  // Filed after the first queries on purpose: query_ has no cache attached and must see the new
  // entry at once, so the answer goes from 900 to 600.
  File(step_, *tool, 600, 300);  // the step's own entry wins
  lot.SetStepId(step_->GetId());
  EXPECT_DOUBLE_EQ(query_.GetProcessTime(lot, *tool, state, true), 600.0);
}

TEST_F(ProcessTimeQueryTest, AveragesCutTheRunningSumAndLeaveTheLotInPlace) {
  std::unique_ptr<Equipment> e1 = Tool("E1");
  std::unique_ptr<Equipment> e2 = Tool("E2");
  File(step_, *e1, 100.7, 50.9);
  File(step_, *e2, 200.6, 80.8);
  EquipmentStateStub state;
  // Averages run over the equipment listed here for the group of the step passed in, not for the
  // lot's own step.
  state.groups_[group_->GetId()] = {e1.get(), e2.get()};

  // The lot stands elsewhere: on no step, reserved.
  Lot lot(0, 77, -1, 5, 25, 0, 0, "L1", "P");
  lot.SetReticleId(3);
  // 100, then 300 (the running sum is cut after each addition), / 2.
  EXPECT_EQ(query_.GetAverageProcessTime(step_->GetId(), lot, state), 150);
  // 50, then 130, / 2.
  EXPECT_EQ(query_.GetAverageIntervalTime(step_->GetId(), lot, state), 65);
  // The query may work with the lot as if it stood on the given step, but the route, step, recipe
  // and reticle must read as before afterwards.
  EXPECT_EQ(lot.GetRouteId(), 77);
  EXPECT_EQ(lot.GetStepId(), -1);
  EXPECT_EQ(lot.GetRecipeId(), 5);
  EXPECT_EQ(lot.GetReticleId(), 3);

  state.groups_.clear();  // an empty group
  // With no equipment to count, the average is 0 rather than a division by zero.
  EXPECT_EQ(query_.GetAverageProcessTime(step_->GetId(), lot, state), 0);
  EXPECT_EQ(query_.GetAverageProcessTime(-1, lot, state), 0);
}

TEST_F(ProcessTimeQueryTest, StartTimesDrawLikeTheTwoQueriesFromKeptAndLookedUpEntries) {
  // Drawn times of every equipment type, full and small lots, with half-lot
  // times and without: one look-up for both times (kept in the cache or
  // not) draws what the process-time query and then the interval query draw.
  const struct {
    const char* name;
    bool half;
    int wafers;
    double efficiency;
  } cases[] = {
      {"full lot", false, 25, 1.0},
      {"small lot without half-lot times", false, 10, 1.0},
      {"small lot on half-lot times", true, 10, 2.0},
      {"full lot with half-lot times", true, 25, 0.5},
      {"never finishes", true, 10, 0.0},
  };
  for (const auto& c : cases) {
    for (int type = 1; type <= 5; ++type) {
      std::unique_ptr<Equipment> tool = Tool("E");
      tool->SetEquipmentType(type);
      tool->SetConcurrentWafers(4);
      // Uniform ranges make the times depend on the engine, so a draw that is missing, extra or
      // out of order shows up in the comparison.
      File(step_, *tool, Uniform(500, 700), Uniform(100, 300),
           c.half ? Uniform(200, 260) : nullptr, c.half ? Uniform(40, 90) : nullptr);
      EquipmentStateStub state;
      state.efficiency_[tool->GetId()] = c.efficiency;
      Lot lot = LotOnStep();
      lot.SetWaferCount(c.wafers);
      lot.SetQuantity(c.wafers);
      ProcessTimeEntryCache kept(tool.get());
      const ProcessTimeQuery cached(Model(), kept);
      for (int round = 0; round < 3; ++round) {  // a look-up, then kept answers
        // GetEngine returns a reference, so the engine has to be copied here to keep its state
        // from before the draws.
        const RandomEngine before = tool->GetEngine();
        // Process first, then interval, in separate statements: both draw from the same engine,
        // and GetStartTimes must follow this order.
        const double process = query_.GetProcessTime(lot, *tool, state, false);
        const double interval = query_.GetIntervalTime(lot, *tool, &state, false);
        const RandomEngine after = tool->GetEngine();
        // Rewinding the engine lets the cached query draw the same random numbers as the two calls
        // above.
        tool->GetEngine() = before;
        const auto times = cached.GetStartTimes(lot, *tool, state, false);
        EXPECT_DOUBLE_EQ(times.process, process) << c.name << ", type " << type;
        EXPECT_DOUBLE_EQ(times.interval, interval) << c.name << ", type " << type;
        // Equal engine states show that the same numbers were used up, so later draws agree too.
        // The engine is not rewound after this, so the next round starts from a new state.
        EXPECT_EQ(tool->GetEngine(), after) << c.name << ", type " << type;
      }
    }
  }
}

TEST_F(ProcessTimeQueryTest, KeptEntriesAnswerAsTheTablesForEveryStepProductAndEquipment) {
  // More steps than the cache has slots, so that some share a slot; each
  // step has its own time on E1, none on E2 (the default step answers), and
  // the last step none at all (the equipment's default).
  std::unique_ptr<Equipment> e1 = Tool("E1");
  std::unique_ptr<Equipment> e2 = Tool("E2");
  File(Model().GetDefaultStep(), *e2, 900, 450);
  std::vector<Step*> steps = {step_};
  for (int i = 1; i <= 70; ++i) {
    // The steps are named S2 to S71, which makes 71 with step_.
    auto* step = new Step("S" + std::to_string(i + 1), route_);
    step->SetEquipmentGroup(group_);
    Model().AddStep(step);
    route_->AddStep(step);
    steps.push_back(step);
  }
  // Stops one short of the end: steps 0 to 69 get 100 + i and 10 + i, while the last keeps no
  // entry. Distinct times reveal an answer taken from another step's slot.
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    File(steps[i], *e1, 100.0 + static_cast<double>(i), 10.0 + static_cast<double>(i));
  }
  // Two products of their own on the first step, 64 ids apart so that
  // they share a slot of the cache.
  std::vector<Product*> products;
  // Sixty-five products are made so that the first and the last are 64 ids apart; those between
  // are just spacing.
  for (int i = 0; i <= 64; ++i) {
    products.push_back(new Product("P" + std::to_string(i + 2), nullptr, nullptr, 0));
    Model().AddProduct(products.back());
  }
  Product* const product = products.front();
  Product* const far_product = products.back();
  // Fatal on purpose: without this distance the two products would not share a slot and the checks
  // below would lose their point.
  ASSERT_EQ(far_product->GetId() - product->GetId(), 64);
  for (const auto& [own, time] : {std::pair{product, 5000.0}, std::pair{far_product, 7000.0}}) {
    // Put into the table by hand because File files under the default product.
    entries_.push_back(std::make_unique<EquipmentTime>(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                       Constant(time), Constant(time / 2),
                                                       nullptr, nullptr));
    (*tables_[step_])[e1->GetId()][own->GetId()][Model().GetDefaultStage()->GetId()] =
        entries_.back().get();
  }

  // Made for E1 but asked about E2 as well, so what is kept for one must not answer for the other:
  // on S1 they give 100 and 900.
  ProcessTimeEntryCache kept(e1.get());
  const ProcessTimeQuery cached(Model(), kept);
  EquipmentStateStub state;
  // The second round repeats the questions once the slots are filled, so it meets both entries
  // still kept and slots since taken by another step.
  for (int round = 0; round < 2; ++round) {
    for (const Step* step : steps) {
      for (const int product_id : {0, product->GetId()}) {
        Lot lot(product_id, route_->GetId(), step->GetId(), 0, 25, 0, 0, "L1", "P");
        for (const Equipment* tool : {e1.get(), e2.get()}) {
          // Both tools were created non-const, so casting the const away here is well defined.
          Equipment& equipment = const_cast<Equipment&>(*tool);
          EXPECT_DOUBLE_EQ(cached.GetProcessTime(lot, equipment, state, true),
                           query_.GetProcessTime(lot, equipment, state, true))
              << step->GetName() << " product " << product_id << " " << tool->GetName()
              << " round " << round;
          EXPECT_DOUBLE_EQ(cached.GetIntervalTime(lot, equipment, &state, true),
                           query_.GetIntervalTime(lot, equipment, &state, true))
              << step->GetName() << " product " << product_id << " " << tool->GetName()
              << " round " << round;
        }
      }
    }
  }
  // The first step's own products and the wildcard differ, so the key
  // holds the product.
  for (int round = 0; round < 2; ++round) {
    // Expected times are written out rather than taken from query_, so an error common to both
    // queries would show. If the key left out the product, the second look-up would give 5000
    // instead of 7000.
    for (const auto& [product_id, time] : {std::pair{product->GetId(), 5000.0},
                                           std::pair{far_product->GetId(), 7000.0},
                                           std::pair{0, 100.0}}) {
      Lot lot(product_id, route_->GetId(), step_->GetId(), 0, 25, 0, 0, "L1", "P");
      EXPECT_DOUBLE_EQ(cached.GetProcessTime(lot, *e1, state, true), time)
          << "product " << product_id << " round " << round;
    }
  }
}

}  // namespace

}  // namespace process_time_query_test
