#pragma once
// A fresh process-wide model store for the tests that build their records by
// hand: emptied, with its default records and a run from `start` to `end`
// (seconds).
#include <cstdint>
#include <memory>
#include <utility>

#include "model/ModelConfig.h"
#include "model/ModelData.h"

inline void freshModelStore(int64_t start, int64_t end) {
  ModelData::ResetForTests();
  ModelData& model = *ModelData::GetInstance();
  model.CreateDefaultObjects();
  auto config = std::make_unique<ModelConfig>();
  config->SetStartTime(start);
  config->SetEndTime(end);
  model.SetModelConfig(std::move(config));
}
