#pragma once
// How the agent's commands find an equipment group by its bare name: group
// names are unique only within a fab, so the fabs are tried in the model's
// fab order and the first fab that has the name answers, even when a later
// fab has a group of the same name.
#include <string>

class EquipmentGroup;
class ModelData;

// Null when no fab has a group of that name.
EquipmentGroup* FindGroupInFabOrder(const ModelData& model, const std::string& name);
