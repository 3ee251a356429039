#include "input/ProcessFlowTrace.h"

#include <fstream>
#include <ostream>
#include <utility>
#include <vector>

#include "input/VisitedSteps.h"
#include "kernel/Console.h"
#include "kernel/LostOutput.h"
#include "model/BranchOption.h"
#include "model/EquipmentGroup.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Step.h"
#include "platform/FilePath.h"

namespace {

constexpr const char* kFileName = "debug_all_processflow_all.csv";
constexpr const char* kHeader =
    "Route,ComboCount,StepCount,Step,SubStep,AlternativeNumber,Id,Recipe,EquipmentGroup,"
    "SeqNumber,START_END\n";

const std::string kNoValue = "DEFAULT_NO_VALUE";
const std::string kEmpty;

const std::string& NameOf(const Step* step) { return step != nullptr ? step->GetName() : kEmpty; }
const std::string& ShownName(const Step* step) {
  const std::string& name = NameOf(step);
  return name == kNoValue ? kEmpty : name;
}

// The paths of one route, written as they finish.
class PathWalk {
 public:
  PathWalk(const Route* route, const ProcessFlowTrace::SiteList& sites, VisitedSteps& visited,
           std::ostream& out)
      : route_(route), sites_(sites), visited_(visited), out_(out) {}

  void Run() {
    if (route_->GetStepCount() == 0) return;
    const Step* step = FirstStepOfRoute(route_);
    visited_.Clear();
    for (int combo = 0;; ++combo) {
      Walk(step);
      WritePath(combo);
      if (kept_.empty()) return;
      auto earliest = kept_.begin();
      step = earliest->second.entry;
      path_ = std::move(earliest->second.path);
      kept_.erase(earliest);
      visited_.Clear();
      for (const Step* taken : path_) visited_.Mark(taken);
    }
  }

 private:
  struct Kept {
    const Step* entry;
    std::vector<const Step*> path;  // the path before the entry step
  };

  // Extends the path from the step until the links end or lead back to a
  // step of the path.
  void Walk(const Step* step) {
    while (step != nullptr && !visited_.Contains(step)) {
      switch (step->GetStepType()) {
        case Step::kBranchGroup: {
          const std::vector<BranchOption*>& options = step->ViewBranchGroups();
          if (options.empty() || options.front()->GetFirstStep() == nullptr) break;
          const Step* first = options.front()->GetFirstStep();
          if (visited_.Contains(first)) return;
          for (size_t i = 1; i < options.size(); ++i) Keep(options[i]->GetFirstStep(), first);
          step = first;
          break;
        }
        case Step::kInRoute: {
          const std::vector<Step*>& alternatives = step->ViewSubSteps();
          if (alternatives.empty()) break;
          const Step* first = alternatives.front();
          if (visited_.Contains(first)) return;
          for (size_t i = 1; i < alternatives.size(); ++i) Keep(alternatives[i], first);
          step = first;
          break;
        }
        case Step::kSubStep:
          break;
        default:
          consolePrintf("Non Defined Step,%s,%d\n", step->GetName().c_str(), step->GetId());
          break;
      }
      visited_.Mark(step);
      path_.push_back(step);
      step = step->GetNextStep();
    }
  }

  // Keeps the path so far for a later walk from the entry step. An entry
  // that is the step taken now (an alternative step listed twice) or one of
  // the path gives no other path.
  void Keep(const Step* entry, const Step* taken) {
    if (entry == nullptr || entry == taken || visited_.Contains(entry)) return;
    kept_.insert_or_assign({entry->GetPosition(), entry->GetId()}, Kept{entry, path_});
  }

  void WritePath(int combo) {
    std::string line;
    for (size_t count = 0; count < path_.size(); ++count) {
      const Step* step = path_[count];
      const EquipmentGroup* group = step->GetEquipmentGroup();
      if (group == nullptr) continue;
      auto site = sites_.find(group->GetName());
      if (site == sites_.end()) continue;
      // An alternative step is shown under its route step and head step;
      // any other step under its group step.
      const bool alternative = step->GetStepType() == Step::kSubStep;
      const Step* route_step = alternative ? step->GetGroupStep() : step;
      const Step* head = route_step != nullptr ? route_step->GetGroupStep() : nullptr;
      line.assign(route_->GetName());
      line.append(1, ',').append(std::to_string(combo));
      line.append(1, ',').append(std::to_string(count));
      line.append(1, ',').append(NameOf(head));
      line.append(1, ',').append(ShownName(route_step));
      line.append(1, ',').append(alternative ? ShownName(step) : kEmpty);
      line.append(1, ',').append(std::to_string(step->GetId()));
      line.append(1, ',').append(step->GetRecipe() != nullptr ? step->GetRecipe()->GetName()
                                                              : kEmpty);
      line.append(1, ',').append(group->GetName());
      line.append(1, ',').append(std::to_string(step->GetOperationSeqNr()));
      line.append(1, ',').append(std::to_string(site->second));
      line.append(1, '\n');
      out_ << line;
    }
    path_.clear();
  }

  const Route* route_;
  const ProcessFlowTrace::SiteList& sites_;
  VisitedSteps& visited_;  // the steps of the current path
  std::ostream& out_;
  std::vector<const Step*> path_;
  // The kept paths by their entry step's (position, id): the earliest entry
  // on the route is resumed first.
  std::map<std::pair<int, int>, Kept> kept_;
};

}  // namespace

const ProcessFlowTrace::SiteList& ProcessFlowTrace::DefaultSites() {
  static const SiteList sites;
  return sites;
}

void ProcessFlowTrace::Write(const ModelData& model, const SiteList& sites) {
  if (!model.IsTraceOutputOn(SWITCH_TRACE_PROCESS_FLOW)) return;
  const std::string path = platform::joinPath(model.GetModelFolder(), kFileName);
  std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out) {
    reportLostOutput("", path);
    return;
  }
  out << kHeader;
  VisitedSteps visited;
  for (const Route* route : model.ViewAllRoutes()) {
    PathWalk(route, sites, visited, out).Run();
  }
  out.close();
  if (!out) reportLostOutput("", path);
}
