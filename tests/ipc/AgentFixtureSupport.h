#pragma once
// What the fixtures of the agent's handlers share: the run's times, a model
// store set up for them, a channel whose "ipc.log" lines are kept in
// memory, and machines that record what the handlers set on them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../support/FreshModelStore.h"
#include "ipc/IpcChannel.h"
#include "ipc/MachineAccess.h"
#include "model/ChamberMask.h"
#include "model/ModelData.h"

namespace agent_fixture_support {

constexpr int64_t kStart = 1704067200;         // 2024-01-01T00:00:00Z
constexpr int64_t kNow = kStart + 86400;       // 2024-01-02T00:00:00Z
constexpr int64_t kEnd = kStart + 10 * 86400;  // 2024-01-11T00:00:00Z

// A fresh model store with its default records and a run from kStart to
// kEnd; `folder`, when given, is the model folder (it receives "ipc.log").
inline ModelData& ResetModel(const std::string& folder = "") {
  freshModelStore(kStart, kEnd);
  ModelData& model = *ModelData::GetInstance();
  if (!folder.empty()) model.SetModelFolder(folder);
  return model;
}

class LogLinesChannel : public IpcChannel {
 public:
  void WriteLog(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

class RecordingMachines : public MachineAccess {
 public:
  void SetDecisionDeadline(int32_t equipment_id, int64_t time) override {
    deadlines.emplace_back(equipment_id, time);
    deadline[equipment_id] = time;
  }
  void SetEmptyDecision(int32_t equipment_id, bool on) override { empty[equipment_id] = on; }
  ChamberMask GetGroupChamberMask(int32_t equipment_id, const EquipmentGroup*) const override {
    auto it = masks.find(equipment_id);
    return it != masks.end() ? it->second : ChamberMask();
  }
  bool ChangeWaferStart(int32_t wafer_start_id) override {
    moved_starts.push_back(wafer_start_id);
    return accept_start_changes;
  }

  // Every deadline set, in order, and the last one of each equipment.
  std::vector<std::pair<int32_t, int64_t>> deadlines;
  std::map<int32_t, int64_t> deadline;
  std::map<int32_t, bool> empty;
  std::map<int32_t, ChamberMask> masks;  // none set: the empty mask
  std::vector<int32_t> moved_starts;
  bool accept_start_changes = true;
};

}  // namespace agent_fixture_support
