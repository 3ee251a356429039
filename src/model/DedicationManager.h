#pragma once
// Decides on which equipment a lot may be processed: the recipes each group
// runs, the recipes dedicated to each equipment, and the time-bounded
// whitelist and blacklist entries with those of them in force now. One object,
// created by the model load and kept by the store for the whole process.

class ModelData;

class DedicationManager {
 public:
  explicit DedicationManager(ModelData* model);

  ModelData* GetModel() const { return model_; }

 private:
  ModelData* model_;
};
