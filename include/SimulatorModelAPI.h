#pragma once
// What a dispatch plug-in is handed: the model and the factory state of the
// run. Its address is the first argument of every hook and dispatch policy;
// the entry routine fills it once the model is loaded.
//
// The class stays in the global namespace: the plug-in's entry points are
// found by their mangled names, and this type is part of them.
class ModelData;
class FactoryState;

class SimulatorModelAPI {
 public:
  // The one object of the process.
  static SimulatorModelAPI& Instance();

  ModelData* model_data_ = nullptr;
  FactoryState* factory_state_ = nullptr;
};
