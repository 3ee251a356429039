#include "input/ProcessFlowParamReader.h"

#include <array>
#include <set>
#include <string>
#include <vector>

#include "input/TableReader.h"
#include "model/BranchOption.h"
#include "model/Distribution.h"
#include "model/ModelData.h"
#include "model/RandomVariable.h"
#include "model/Route.h"
#include "model/Step.h"
#include "model/StepFinder.h"

namespace {

enum Column : int {
  FAB,
  ROUTE,
  STEP,
  SUB_STEP,
  // The row logic walks CYCLE_TIME_P0 to CYCLE_TIME_P5 as a range.
  CYCLE_TIME_P0,
  CYCLE_TIME_P1,
  CYCLE_TIME_P2,
  CYCLE_TIME_P3,
  CYCLE_TIME_P4,
  CYCLE_TIME_P5,
  COLUMN_COUNT,
};

constexpr int kParamCount = CYCLE_TIME_P5 - CYCLE_TIME_P0 + 1;

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {ROUTE, "ROUTE", ColumnRule::kMandatory},
    {STEP, "STEP", ColumnRule::kMandatory},
    {SUB_STEP, "SUB_STEP", ColumnRule::kMandatory},
    {CYCLE_TIME_P0, "CYCLE_TIME_P0", ColumnRule::kOptional},
    {CYCLE_TIME_P1, "CYCLE_TIME_P1", ColumnRule::kOptional},
    {CYCLE_TIME_P2, "CYCLE_TIME_P2", ColumnRule::kOptional},
    {CYCLE_TIME_P3, "CYCLE_TIME_P3", ColumnRule::kOptional},
    {CYCLE_TIME_P4, "CYCLE_TIME_P4", ColumnRule::kOptional},
    {CYCLE_TIME_P5, "CYCLE_TIME_P5", ColumnRule::kOptional},
});

using Params = std::array<double, kParamCount>;

std::vector<double> AsVector(const Params& values) {
  return std::vector<double>(values.begin(), values.end());
}

void ReadRow(ModelData& model, const TableRow& row) {
  Fab* fab = model.FindFab(row.TextOr(FAB, "FAB"));
  if (fab == nullptr) return;
  Route* route = model.FindRouteInFab(fab, row.Text(ROUTE));
  if (route == nullptr) return;
  Step* step = FindStep(route, row.Text(STEP), row.TextOr(SUB_STEP, kNoSubStep));
  if (step == nullptr) return;

  std::vector<double> params(kParamCount);
  for (int j = 0; j < kParamCount; ++j) {
    params[static_cast<size_t>(j)] = row.Real(CYCLE_TIME_P0 + j);
  }

  step->SetCycleTimeParams(params);
  if (Step* head = step->GetGroupStep()) {
    head->SetCycleTimeParams(params);
    head->SetStandardLeadTime(step->GetStandardLeadTime());
    head->SetWorkload(step->GetWorkload());
  }
  for (Step* alternative : step->ViewSubSteps()) alternative->SetCycleTimeParams(params);
}

// The probability of the option at `index` of its group: the given
// probability of that bin of the group's rate variable, 0 without one.
double OptionProbability(const BranchOption* option, int index) {
  const RandomVariable* rate = option->GetChoice();
  if (rate == nullptr) return 0;
  const auto* bins = dynamic_cast<const CustomVariable*>(rate->GetDistribution());
  if (bins == nullptr) return 0;
  const CustomBin* bin = bins->GetBin(index);
  return bin == nullptr ? 0 : bin->p;
}

// The sums of one route as its walk along the group steps builds them.
class RouteSums {
 public:
  void AddGroup(Step* group);
  const Params& Totals() const { return totals_; }

 private:
  Params totals_{};
  // The stage a step is compared with: that of the last group once some step
  // of the route has counted, none before.
  Stage* stage_ = nullptr;
  bool counted_ = false;
};

void RouteSums::AddGroup(Step* group) {
  Params weighted{};
  double lead_time = 0;
  Stage* last_stage = stage_;
  const std::vector<BranchOption*>& options = group->ViewBranchGroups();
  for (size_t k = 0; k < options.size(); ++k) {
    const BranchOption* option = options[k];
    const double probability = OptionProbability(option, static_cast<int>(k));
    Params running = totals_;
    Stage* option_stage = stage_;
    // The option's run ends at its last step; the set stops a run whose
    // links data closed into a loop.
    std::set<int> walked;
    for (Step* step = option->GetFirstStep();
         step != nullptr && walked.insert(step->GetId()).second;
         step = step == option->GetLastStep() ? nullptr : step->GetNextStep()) {
      const std::vector<double> params = step->GetCycleTimeParams();
      if (step->GetStage() != option_stage && params.size() == kParamCount) {
        option_stage = step->GetStage();
        counted_ = true;
        lead_time += probability * step->GetStandardLeadTime();
        for (size_t j = 0; j < kParamCount; ++j) {
          weighted[j] += probability * params[j];
          running[j] += params[j];
        }
      }
      const std::vector<double> sums = AsVector(running);
      step->SetSecondParams(sums);
      for (Step* alternative : step->ViewSubSteps()) alternative->SetSecondParams(sums);
      last_stage = step->GetStage();
    }
  }
  group->SetStage(last_stage);
  if (counted_) stage_ = last_stage;
  group->SetStandardLeadTime(lead_time);
  group->SetCycleTimeParams(AsVector(weighted));
  for (size_t j = 0; j < kParamCount; ++j) totals_[j] += weighted[j];
}

void AccumulateRoute(Route* route) {
  Step* step = route->GetFirstStep();
  if (step == nullptr) return;
  if (const BranchOption* option = step->GetBranchOption()) {
    if (option->GetGroupStep() != nullptr) step = option->GetGroupStep();
  }
  RouteSums sums;
  // A NEXT_BRANCH_GROUP back to an earlier group closes the chain into a loop.
  std::set<int> walked;
  for (; step != nullptr && walked.insert(step->GetId()).second; step = step->GetNextStep()) {
    if (step->GetStepType() == Step::kBranchGroup) sums.AddGroup(step);
  }
  route->SetParams(AsVector(sums.Totals()));
}

}  // namespace

void ProcessFlowParamReader::Read(ModelData& model) {
  TableReader reader(model, TABLE_PROCESS_FLOW_PARAM, kColumns);
  reader.OnFileEnd([&model] { Accumulate(model); });
  reader.Read([&model](const TableRow& row) { ReadRow(model, row); });
}

void ProcessFlowParamReader::Accumulate(ModelData& model) {
  for (Route* route : model.ViewAllRoutes()) AccumulateRoute(route);
}
