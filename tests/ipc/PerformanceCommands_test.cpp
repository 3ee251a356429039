// The agent's changes of equipment efficiency and of the failure and repair
// means of unscheduled downs, sent as the agent sends them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AgentModelFixture.h"
#include "model/Chamber.h"
#include "model/Distribution.h"
#include "model/EquipmentTime.h"
#include "model/ProcessTimeQuery.h"
#include "model/RandomVariable.h"
#include "model/Stage.h"
#include "model/UnscheduledDown.h"

namespace performance_commands_test {

namespace {

using agent_model_fixture::kEnd;
using agent_model_fixture::kStart;
using nlohmann::json;

// Builds one group with two tools before the factory starts and wraps each change command in a
// helper that returns the reply. The down rules are added later by the tests themselves, so each
// test picks the distributions it needs.
class PerformanceCommandsTest : public agent_model_fixture::AgentModelTest {
 protected:
  void SetUp() override {
    AgentModelTest::SetUp();
    group_ = AddGroup("F1", "G1");
    e1_ = AddEquipment("E1");
    e2_ = AddEquipment("E2");
    StartFactory();
  }

  // The parameter list stays empty; the rows travel in an extra member that bears the command's
  // own name.
  json Efficiency(const json& rows) {
    return Ask("change_eq_efficiency", {}, {{"change_eq_efficiency", rows}});
  }
  // Sends a single row. The id is text, so a test can also send one that is not a plain number.
  // The means are in minutes, while the draws made from them are in seconds.
  json Uptime(const std::string& id, const std::string& tool, double mttf, double mttr) {
    const json row = {{"id", id}, {"eq_name", tool}, {"mttf", mttf}, {"mttr", mttr},
                      {"down_type", "UD"}};
    return Ask("change_eq_uptime_ratio", {}, {{"change_eq_uptime_ratio", json::array({row})}});
  }
  static RandomVariable* Variable(std::shared_ptr<Distribution> distribution) {
    return Model().AddRandomVariable(std::move(distribution));
  }
  // A rule of the tool (or of its chamber) with these variables.
  static UnscheduledDown* AddDown(Equipment* tool, RandomVariable* mttf, RandomVariable* mttr,
                                  Chamber* chamber = nullptr) {
    // The rule is registered with the model as well as with the tool. A null chamber makes it the
    // tool's own rule, which is the kind the uptime command can change.
    auto* down = new UnscheduledDown(mttf, mttr, kStart, kEnd, nullptr, 0, 0, "UD", "");
    Model().AddUnscheduledDown(down);
    tool->AddUnscheduledDown(chamber, down);
    return down;
  }
  // The type tag selects the cast, so tag and class must agree. -1 stands for a distribution
  // without a single mean to compare and cannot be mistaken for a real one, since the means used
  // here are positive.
  static double Mean(const RandomVariable* variable) {
    const Distribution* distribution = variable->GetDistribution();
    switch (distribution->GetType()) {
      case DIST_EXPONENTIAL:
        return static_cast<const ExponentialVariable*>(distribution)->GetMean();
      case DIST_CONSTANT:
        return static_cast<const ConstantVariable*>(distribution)->GetValue();
      default:
        return -1;
    }
  }

  EquipmentGroup* group_ = nullptr;
  Equipment* e1_ = nullptr;
  Equipment* e2_ = nullptr;
};

// --- efficiency -----------------------------------------------------------------

TEST_F(PerformanceCommandsTest, EfficiencyIsStoredAsTheFloatSent) {
  const json reply = Efficiency(json::parse(R"([
      {"name":"E1","eq_id":"","efficiency":0.9},
      {"name":"NO_SUCH_TOOL","eq_id":"","efficiency":0.5},
      {"name":"E2","eq_id":"","efficiency":1.25}])"));
  // The unknown tool in the middle neither fails the request nor stops the row after it.
  EXPECT_EQ(Status(reply), "00");
  // 0.9 has no exact float, so widening the stored float back to double gives 0.8999999761581421.
  // 1.25 is exact in binary and comes back unchanged.
  EXPECT_EQ(state_.GetEquipmentEfficiency(e1_), 0.8999999761581421);
  EXPECT_EQ(state_.GetEquipmentEfficiency(e2_), 1.25);
}

TEST_F(PerformanceCommandsTest, AnEfficiencyOfZeroOrLessRefusesTheWholeRequest) {
  for (const double bad : {0.0, -0.5}) {
    SCOPED_TRACE(bad);
    // The valid row for E1 comes first on purpose: if rows were applied while they are being
    // checked, E1 would already stand at 0.5 when E2 is refused.
    const json reply = Efficiency(json::array({{{"name", "E1"}, {"eq_id", ""}, {"efficiency", 0.5}},
                                               {{"name", "E2"}, {"eq_id", ""}, {"efficiency", bad}}}));
    EXPECT_EQ(Status(reply), "01");
    const std::string message = Message(reply);
    EXPECT_NE(message.find("\"E2\""), std::string::npos) << message;
    EXPECT_EQ(state_.GetEquipmentEfficiency(e1_), 1.0) << "nothing of the request applies";
    EXPECT_EQ(state_.GetEquipmentEfficiency(e2_), 1.0);
  }
}

TEST_F(PerformanceCommandsTest, EfficiencyDividesTheProcessTimesComputedAfterwards) {
  // E1 runs recipe RC at S1 in 600 s.
  Recipe* recipe = AddRecipe("RC");
  Route* route = AddRoute("R1", nullptr);
  // The time table is attached to the sub step, which is also the step the lot below names, not to
  // the step that AddStep returns.
  Step* step = AddStep(route, "S1", group_, recipe)->ViewSubSteps().front();
  // The drawn value and the nominal value are the same number, so the expected time does not
  // depend on which of them the query reads.
  auto nominal = [](double value) {
    RandomVariable* variable = Variable(std::make_shared<ConstantVariable>(value));
    variable->SetNominalValue(value);
    return variable;
  };
  // The table below stores the plain address of this local, so it has to stay alive for as long as
  // times are looked up.
  EquipmentTime entry(nullptr, nullptr, nullptr, nullptr, nullptr, nominal(600), nominal(600),
                      nullptr, nullptr);
  // Keyed by tool, then product, then stage; the entry is filed under the model's default product
  // and stage.
  auto table = std::make_shared<EquipmentTimeTable>();
  (*table)[e1_->GetId()][Model().GetDefaultProduct()->GetId()][Model().GetDefaultStage()->GetId()] =
      &entry;
  step->SetEquipmentTimeTable(table, nullptr);
  e1_->SetEquipmentType(2);
  const Lot lot(0, route->GetId(), step->GetId(), recipe->GetId(), 25, 0, 0, "L", "P");
  const ProcessTimeQuery times(Model());

  // Taken before the change, with the same arguments as the later call, so that the efficiency is
  // the only difference: 600 / 0.5 = 1200.
  const double before = times.GetProcessTime(lot, *e1_, state_, true);
  ASSERT_EQ(Status(Efficiency(json::array({{{"name", "E1"}, {"eq_id", ""}, {"efficiency", 0.5}}}))),
            "00");
  EXPECT_EQ(before, 600.0);
  EXPECT_EQ(times.GetProcessTime(lot, *e1_, state_, true), 1200.0);
}

// --- failure and repair means -------------------------------------------------------

TEST_F(PerformanceCommandsTest, UptimeChangesTheMeanOfEachKindThatHasOne) {
  struct Case {
    const char* name;
    std::shared_ptr<Distribution> mttf;
    double new_mttf;
    double mttf_after;  // -1: the distribution is not one of mean
  };
  const std::vector<Case> cases = {
      // Closer than 0.01 is no change.
      {"exponential, nearly equal", std::make_shared<ExponentialVariable>(120), 120.005, 120},
      {"exponential", std::make_shared<ExponentialVariable>(120), 130, 130},
      {"constant", std::make_shared<ConstantVariable>(60), 90, 90},
      {"uniform stays", std::make_shared<UniformVariable>(10, 20), 90, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case keeps its shared pointer, so this object outlives any replacement and its address
    // cannot be reused. That makes the pointer comparison below reliable.
    const Distribution* before = c.mttf.get();
    // The rules pile up on E1 from case to case; each request reaches its own through the id.
    UnscheduledDown* down =
        AddDown(e1_, Variable(c.mttf), Variable(std::make_shared<ConstantVariable>(30)));
    EXPECT_EQ(Status(Uptime(std::to_string(down->GetId()), "E1", c.new_mttf, 45)), "00");
    EXPECT_EQ(down->GetTimeToFailure()->GetDistribution(), before) << "changed in place";
    if (c.mttf_after >= 0) {
      EXPECT_DOUBLE_EQ(Mean(down->GetTimeToFailure()), c.mttf_after);
    } else {
      // A uniform distribution has no mean to set, so its lower bound is checked instead to show
      // that it was left alone.
      EXPECT_EQ(static_cast<const UniformVariable*>(before)->GetA(), 10);
    }
    // The two means are handled separately: the repair mean moves from 30 to 45 even where the
    // failure mean is kept.
    EXPECT_DOUBLE_EQ(Mean(down->GetTimeToRepair()), 45);
  }
  // Skipping a uniform distribution, or a change that is too small, is silent.
  EXPECT_EQ(Log().find("WARNING"), std::string::npos) << Log();
}

TEST_F(PerformanceCommandsTest, ACustomDistributionBecomesExponentialThenChangesInPlace) {
  RandomVariable* mttr = Variable(std::make_shared<CustomVariable>("C"));
  mttr->SetValue(30);
  UnscheduledDown* down = AddDown(e1_, Variable(std::make_shared<ExponentialVariable>(120)), mttr);
  const std::string id = std::to_string(down->GetId());

  // The failure mean is sent as it already is, so only the repair side changes.
  ASSERT_EQ(Status(Uptime(id, "E1", 120, 40)), "00");
  // The RandomVariable stays the same object and gets a new distribution inside, so the down rule
  // that points to it needs no update.
  ASSERT_EQ(mttr->GetType(), DIST_EXPONENTIAL);
  EXPECT_DOUBLE_EQ(Mean(mttr), 40);
  // Remembered after the conversion, since the second request must keep this very object and only
  // change its mean.
  const Distribution* exponential = mttr->GetDistribution();

  ASSERT_EQ(Status(Uptime(id, "E1", 120, 50)), "00");
  EXPECT_EQ(mttr->GetDistribution(), exponential);
  EXPECT_DOUBLE_EQ(Mean(mttr), 50);
  // The query reads the new means back.
  const json rows = Ask("get_eq_uptime_ratio", {"E1"}).at("eq_uptime_ratio");
  // Comparing the dumped text also checks that the mean is sent as a floating-point number, 50.0
  // and not 50.
  EXPECT_EQ(rows[0].at("mttr").dump(), "50.0");
}

TEST_F(PerformanceCommandsTest, UptimeFindsTheToolsOwnDownByTheLeadingNumberOfItsId) {
  UnscheduledDown* down = AddDown(e1_, Variable(std::make_shared<ConstantVariable>(100)),
                                  Variable(std::make_shared<ConstantVariable>(10)));
  auto* chamber = new Chamber("CH1", e1_, 0);
  Model().AddChamber(chamber);
  UnscheduledDown* chamber_down =
      AddDown(e1_, Variable(std::make_shared<ConstantVariable>(100)),
              Variable(std::make_shared<ConstantVariable>(10)), chamber);
  const std::string id = std::to_string(down->GetId());
  struct Case {
    std::string id;
    const char* tool;
    double mttf_after;
  };
  // The order matters, because the cases share one down: the last is the one that changes it, and
  // a case placed after it would start from 200 instead of 100.
  const std::vector<Case> cases = {
      {"x" + id, "E1", 100},                                 // no leading digits: no down
      {id, "E2", 100},                                       // another tool's id
      {std::to_string(chamber_down->GetId()), "E1", 100},  // a chamber's down
      {id + "abc", "E1", 200},                               // the digits address the down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // An id that matches no down of the named tool is passed over and the reply is still "00".
    EXPECT_EQ(Status(Uptime(c.id, c.tool, 200, 10)), "00");
    EXPECT_DOUBLE_EQ(Mean(down->GetTimeToFailure()), c.mttf_after);
    EXPECT_DOUBLE_EQ(Mean(chamber_down->GetTimeToFailure()), 100);
  }
}

TEST_F(PerformanceCommandsTest, ANonPositiveMeanIsLoggedAndChangesNothing) {
  UnscheduledDown* down = AddDown(e1_, Variable(std::make_shared<ConstantVariable>(100)),
                                  Variable(std::make_shared<ConstantVariable>(10)));
  // 120 alone would be a valid failure mean, but the zero beside it drops the whole row, so both
  // means keep their values. Unlike an efficiency of zero, this does not refuse the request.
  EXPECT_EQ(Status(Uptime(std::to_string(down->GetId()), "E1", 120, 0)), "00");
  EXPECT_NE(Log().find("WARNING:Only accept positive NonZero MTTR and MTTF value:120.000000,0.000000\n"),
            std::string::npos)
      << Log();
  EXPECT_DOUBLE_EQ(Mean(down->GetTimeToFailure()), 100);
  EXPECT_DOUBLE_EQ(Mean(down->GetTimeToRepair()), 10);
}

// Draws are whole seconds: a down whose failure and repair both draw 0 s
// would fail and be repaired forever at one instant.
TEST_F(PerformanceCommandsTest, MeansBothBelowOneSecondRefuseTheWholeRequest) {
  struct Case {
    double mttf;
    double mttr;
    const char* refused;  // what the refusal shows of the values; nullptr: "00"
  };
  // Means are compared in seconds after conversion from minutes: 0.01 * 60 = 0.6 s is below one
  // second, 0.02 * 60 = 1.2 s is not. One mean of a second or more is enough for acceptance. A
  // mean of exactly zero takes the path of the logged warning instead of the refusal.
  const Case cases[] = {
      {1e-6, 1e-6, "mttf 1e-06 and mttr 1e-06"},
      {0.01, 0.01, "mttf 0.01 and mttr 0.01"},  // 0.6 s each
      {0.02, 0.01, nullptr},  // a failure 1.2 s on moves the clock
      {1e-6, 30, nullptr},    // so does the repair
      {30, 1e-6, nullptr},
      {0, 1e-6, nullptr},     // zero keeps its warning
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mttf << " " << c.mttr);
    // Each case gets fresh rules at 100 and 10, so changes accepted in one case do not reach the
    // next.
    UnscheduledDown* other = AddDown(e2_, Variable(std::make_shared<ConstantVariable>(100)),
                                     Variable(std::make_shared<ConstantVariable>(10)));
    UnscheduledDown* down = AddDown(e1_, Variable(std::make_shared<ConstantVariable>(100)),
                                    Variable(std::make_shared<ConstantVariable>(10)));
    const std::string id = std::to_string(down->GetId());
    // The harmless row for E2 goes first; if it stays unchanged after a refusal, the check of all
    // rows came before any change.
    const json rows = json::array({{{"id", std::to_string(other->GetId())},
                                    {"eq_name", "E2"},
                                    {"mttf", 200.0},
                                    {"mttr", 20.0},
                                    {"down_type", "UD"}},
                                   {{"id", id},
                                    {"eq_name", "E1"},
                                    {"mttf", c.mttf},
                                    {"mttr", c.mttr},
                                    {"down_type", "UD"}}});
    const json reply = Ask("change_eq_uptime_ratio", {}, {{"change_eq_uptime_ratio", rows}});
    if (c.refused == nullptr) {
      EXPECT_EQ(Status(reply), "00");
      // The row for E2 takes effect in every accepted case, also beside the row with the zero
      // mean.
      EXPECT_DOUBLE_EQ(Mean(other->GetTimeToFailure()), 200);
      continue;
    }
    EXPECT_EQ(Status(reply), "01");
    const std::string message = Message(reply);
    // The refusal has to identify the row: both values as sent, then the down's id and the tool's
    // name, each in quotes.
    for (const std::string& part :
         {std::string(c.refused), "\"" + id + "\"", std::string("\"E1\"")}) {
      EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
    }
    EXPECT_DOUBLE_EQ(Mean(other->GetTimeToFailure()), 100) << "no row of the request applies";
    EXPECT_DOUBLE_EQ(Mean(down->GetTimeToFailure()), 100);
    EXPECT_DOUBLE_EQ(Mean(down->GetTimeToRepair()), 10);
  }
}

}  // namespace

}  // namespace performance_commands_test
