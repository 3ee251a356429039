/*
 * Resolves a bare group name through one model lookup per fab.
 */
#include "ipc/GroupLookup.h"

#include "model/Fab.h"
#include "model/ModelData.h"

EquipmentGroup* FindGroupInFabOrder(const ModelData& model, const std::string& name) {
  for (const Fab* fab : model.ViewAllFabs()) {
    // Returning at once keeps a later fab's namesake from winning.
    if (EquipmentGroup* group = model.FindEquipmentGroup(fab->GetName(), name)) return group;
  }
  return nullptr;
}
