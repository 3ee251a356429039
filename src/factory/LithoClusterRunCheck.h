#pragma once
// Whether a lot can run every remaining step of its litho cluster: asked by
// the cluster's chain processor before it takes the lot into the chain.
//
// The lot stands at place k of the cluster (its step's litho-cluster order).
// A working copy of the lot (same id) advances one route step per cluster
// equipment after place k: the equipment at k+1 is tested against the step
// after the lot's step, the one at k+2 against the step after that. An
// equipment passes when, for the step (or, when the step has alternative
// steps, for the first of them that passes), the dedications allow the copy
// on it (whitelisted, not blacklisted) and the step's equipment group is one
// of the equipment's groups in the factory state; the copy then stands on
// that step for the next equipment. The lot itself never moves, and nothing
// of the state or the model changes.
//
// False with a line on standard output for no cluster ("Entering
// LotAbleToRunInAllLithoCluster without litho cluster ") and for a lot whose
// step has no place ("Entering LotAbleToRunInAllLithoCluster without valid
// litho cluster step:" and the lot's name); false, silently, for a lot whose
// route or step id names nothing, and when the route ends before the
// cluster does. True at the cluster's last place, with nothing tested.
class FactoryState;
class LithoCluster;
class Lot;
class ModelData;

bool LotAbleToRunInAllLithoCluster(const ModelData& model, const Lot* lot,
                                   const LithoCluster* cluster, const FactoryState& factory);
// The same on a working copy that the caller keeps for reuse (a clone of
// any lot), so that a check allocates nothing: the copy is put on the lot's
// product, route and step first, which are all that the tests read of it.
bool LotAbleToRunInAllLithoCluster(const ModelData& model, const Lot* lot,
                                   const LithoCluster* cluster, const FactoryState& factory,
                                   Lot& copy);
