/*
 * Checks whether a lot at a litho cluster step could also run on the equipment at the later places
 * of the cluster. Both public overloads lead to one check, which walks the route and the cluster
 * in step: each further place is paired with the next route step. A working copy of the lot is
 * moved to each candidate step before the dedication rules are asked, so the real lot is never
 * moved. The first place without an acceptable step ends the walk with false.
 */
#include "factory/LithoClusterRunCheck.h"

#include <memory>

#include "factory/FactoryState.h"
#include "kernel/Console.h"
#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/LithoCluster.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Step.h"
#include "model/EquipmentGroup.h"
#include "model/RecordId.h"

namespace {

// The copy stands on the step, as Lot::SetPosition puts a lot there.
void MoveRunCheckCopy(Lot& copy, const Step& step) {
  // The route id is the copy's own, so the copy must have its route set before the first move.
  copy.SetPosition(copy.GetRouteId(), step.GetId(), IdOrNone(step.GetRecipe()),
                   IdOrNone(step.GetEquipmentGroup()));
}

bool MemberTakesCopy(const ModelData& model, const FactoryState& factory, const Lot& copy,
            const Step& step, const Equipment& equipment) {
  // The dedication queries receive no step, only the copy, so the caller must have moved it to
  // `step` first.
  const DedicationManager* dedications = model.GetDedicationManager();
  if (dedications == nullptr) return false;
  if (!dedications->IsWhitelisted(&copy, &equipment)) return false;
  if (dedications->IsBlacklisted(&copy, &equipment)) return false;
  const FactoryState::GroupSet& groups = factory.ViewEquipmentGroups(&equipment);
  EquipmentGroup* group = step.GetEquipmentGroup();
  return group != nullptr && groups.count(group) != 0;
}

// `reused`: the caller's working copy; null makes one for this check.
bool CheckLithoClusterRun(const ModelData& model, const Lot* lot, const LithoCluster* cluster,
           const FactoryState& factory, Lot* reused) {
  if (cluster == nullptr) {
    consoleWrite("Entering LotAbleToRunInAllLithoCluster without litho cluster \n");
    return false;
  }
  if (lot == nullptr) return false;
  const Step* current = model.GetStep(lot->GetStepId());
  const int k = current != nullptr ? current->GetLithoClusterOrder() : -1;
  if (k < 0) {
    consoleWrite("Entering LotAbleToRunInAllLithoCluster without valid litho cluster step:" +
                 lot->GetName() + "\n");
    return false;
  }
  const int count = cluster->GetEquipmentCount();
  // Only places after the lot's own are checked: with 3 equipment, order 2 gives 3 >= 3 and passes
  // at once, while order 0 goes on to check places 1 and 2.
  if (k + 1 >= count) return true;
  const Route* route = model.GetRoute(lot->GetRouteId());
  if (route == nullptr) return false;

  std::unique_ptr<Lot> made;
  if (reused == nullptr) made = lot->Clone();
  Lot& copy = reused != nullptr ? *reused : *made;
  // A reused copy may still carry the product and route of an earlier check.
  copy.SetProductId(lot->GetProductId());
  copy.SetRouteId(lot->GetRouteId());
  MoveRunCheckCopy(copy, *current);

  const Step* at = current;
  for (int i = k + 1; i < count; ++i) {
    const Equipment* equipment = cluster->GetEquipmentAt(i);
    const Step* next = NextStepOfRoute(route, at);
    if (next == nullptr || equipment == nullptr) return false;
    const std::vector<Step*>& alternatives = next->ViewSubSteps();
    const Step* taken = nullptr;
    if (alternatives.empty()) {
      MoveRunCheckCopy(copy, *next);
      if (MemberTakesCopy(model, factory, copy, *next, *equipment)) taken = next;
    } else {
      // The first accepted alternative is final: if a later place refuses the lot, the others are
      // not tried.
      for (const Step* alternative : alternatives) {
        MoveRunCheckCopy(copy, *alternative);
        if (MemberTakesCopy(model, factory, copy, *alternative, *equipment)) {
          taken = alternative;
          break;
        }
      }
    }
    if (taken == nullptr) return false;
    at = taken;
  }
  return true;
}

}  // namespace

bool LotAbleToRunInAllLithoCluster(const ModelData& model, const Lot* lot,
                                   const LithoCluster* cluster, const FactoryState& factory) {
  return CheckLithoClusterRun(model, lot, cluster, factory, nullptr);
}

// Spares the clone when checking repeatedly; `copy` may be left at the last step tried, not put
// back.
bool LotAbleToRunInAllLithoCluster(const ModelData& model, const Lot* lot,
                                   const LithoCluster* cluster, const FactoryState& factory,
                                   Lot& copy) {
  return CheckLithoClusterRun(model, lot, cluster, factory, &copy);
}
