/*
 * Loads a model as one straight sequence of calls in which the store carries the results from
 * reader to reader; a step index goes alongside it to the passes that resolve process_flow steps.
 * Settings come first, then products, equipment and recipe groups, then routes and steps, and
 * after them the tables that refer to those records. No result is checked between calls, so the
 * position of a line is the only statement of what it depends on. Several readers drop rows with
 * unknown names silently, so a wrong order can lose data without a message.
 */
#include "input/ModelLoader.h"

#include <memory>
#include <string>
#include <utility>

#include "input/AlternativeGroupReader.h"
#include "input/BatchInfoReader.h"
#include "input/BinBasedDistributionReader.h"
#include "input/BranchGroupReader.h"
#include "input/ChamberOperatingModeReader.h"
#include "input/CommonDistributionReader.h"
#include "input/ConfigFileReader.h"
#include "input/DedicationListReader.h"
#include "input/DownScheduleReader.h"
#include "input/DownUnscheduleReader.h"
#include "input/EquipmentCapacityReductionReader.h"
#include "input/EquipmentChamberInfoReader.h"
#include "input/EquipmentCounterReader.h"
#include "input/EquipmentDedicationReader.h"
#include "input/EquipmentDispatchReader.h"
#include "input/EquipmentEfficiencyReader.h"
#include "input/EquipmentGroupInfoReader.h"
#include "input/EquipmentGroupMappingReader.h"
#include "input/EquipmentInfoReader.h"
#include "input/EquipmentOperatorReader.h"
#include "input/EquipmentPreloadInfoReader.h"
#include "input/EquipmentTimeReader.h"
#include "input/EquipmentTimeWindowInfoReader.h"
#include "input/EquipmentWorkcenterMappingReader.h"
#include "input/FlowStepIndex.h"
#include "input/HomogeneousEquipmentMarker.h"
#include "input/LithoClusterReader.h"
#include "input/LithoClusterStepReader.h"
#include "input/LocationTimeMatrixReader.h"
#include "input/ModelCompletion.h"
#include "input/ModelConfigReader.h"
#include "input/OperatorInfoReader.h"
#include "input/OperatorShiftReader.h"
#include "input/ProcessFlowModificationReader.h"
#include "input/ProcessFlowParamReader.h"
#include "input/ProcessFlowReader.h"
#include "input/ProcessFlowTrace.h"
#include "input/ProductChainReader.h"
#include "input/ProductReader.h"
#include "input/RecipeGroupReader.h"
#include "input/ReticleParamReader.h"
#include "input/ReticleReader.h"
#include "input/ReworkStepReader.h"
#include "input/RuleAttributeReader.h"
#include "input/SetupMatrixReader.h"
#include "input/ShiftBreakReader.h"
#include "input/ShiftInfoReader.h"
#include "input/SimulatorOutputReader.h"
#include "input/SnapshotEqReader.h"
#include "input/SnapshotWipReader.h"
#include "input/SplitMergeStepReader.h"
#include "input/ToggleConditionReader.h"
#include "input/ToggleEquipmentReader.h"
#include "input/VirtualBatchingReader.h"
#include "input/WaferStartScheduleReader.h"
#include "input/WipReader.h"
#include "input/LotAttributeReader.h"
#include "input/LotAttributeSamplingReader.h"
#include "input/TargetLotScrapReader.h"
#include "input/UserDefineValueReader.h"
#include "input/WaferStartDistReader.h"
// Flow-control tables: route stretches, time windows, kanbans, bank steps.
#include "input/BankStepConditionReader.h"
#include "input/KanbanInfoReader.h"
#include "input/PushPullInfoReader.h"
#include "input/TimeWindowInfoReader.h"
#include "model/DedicationManager.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "model/UserDefineValueStore.h"

void ModelData::Load(std::string folder) { ModelLoader::Load(*this, std::move(folder)); }

void ModelLoader::Load(ModelData& model, std::string folder) {
  model.SetModelFolder(std::move(folder));
  // Until ModelConfigReader makes the new one the store has no ModelConfig; ConfigFileReader runs
  // in that state and cannot rely on it.
  model.SetModelConfig(nullptr);
  model.SetUserDefineValueStore(UserDefineValueStore::Instance());
  // Has to be in place before process_flow is read: that pass hands its group and recipe pairs to
  // the manager and silently skips this step when there is none.
  model.SetDedicationManager(std::make_unique<DedicationManager>(&model));
  model.CreateDefaultObjects();

  // Settings first: the configuration's run window and the output switches
  // govern how every later table converts dates and writes warnings.
  ConfigFileReader::Read(model);
  ModelConfigReader::Read(model);
  SimulatorOutputReader::Read(model);
  BinBasedDistributionReader::Read(model);
  CommonDistributionReader::Read(model);

  // process_flow rejects a row whose equipment group is unknown, builds statistic keys from the
  // products of a route and stores the recipe's group on the step, so these tables have to be
  // complete before it.
  ProductReader::Read(model);
  EquipmentGroupInfoReader::Read(model);
  EquipmentInfoReader::Read(model);
  RecipeGroupReader::Read(model);

  // One step index serves every pass over process_flow, the later rework,
  // split-and-merge and litho-cluster passes included.
  FlowStepIndex flow_steps(model);
  // Creates the routes and steps and notes rejected rows in the store, so that the passes below
  // can skip the same rows. At its end it removes routes that received no steps.
  ProcessFlowReader::Read(model, flow_steps);
  BranchGroupReader::ReadBranchOptionSteps(model, flow_steps);
  BranchGroupReader::ReadBranchGroupSteps(model, flow_steps);
  BranchGroupReader::ReadNextBranchGroupSteps(model, flow_steps);
  AlternativeGroupReader::ReadAltOptionSteps(model, flow_steps);
  AlternativeGroupReader::ReadAlternativeGroupSteps(model, flow_steps);
  ProcessFlowTrace::Write(model);

  ProductChainReader::Read(model);
  WaferStartScheduleReader::Read(model);
  WaferStartDistReader::Read(model);

  EquipmentChamberInfoReader::Read(model);
  EquipmentGroupMappingReader::Read(model);
  EquipmentEfficiencyReader::Read(model);
  SetupMatrixReader::Read(model);
  EquipmentDispatchReader::Read(model);

  EquipmentDedicationReader::Read(model);
  DedicationListReader::ReadWhitelist(model);
  DedicationListReader::ReadBlacklist(model);
  // Entries in force at the run's start are applied now; the dedication
  // scheduler works through the pending starts and ends.
  model.GetDedicationManager()->PrepareSchedule();
  HomogeneousEquipmentMarker::Mark(model);

  EquipmentCounterReader::Read(model);
  EquipmentTimeReader::Read(model);

  OperatorInfoReader::Read(model);
  // Decides option 7, which shift_break, operator_shift and equipment_operator depend on; with the
  // option still off they would be skipped whole. operator_shift also looks up the groups that
  // operator_info has just added.
  ShiftInfoReader::Read(model);
  ShiftBreakReader::Read(model);
  OperatorShiftReader::Read(model);
  EquipmentOperatorReader::Read(model);
  LocationTimeMatrixReader::Read(model);

  ReworkStepReader::Read(model, flow_steps);
  SplitMergeStepReader::Read(model, flow_steps);
  ProcessFlowModificationReader::Read(model);

  DownScheduleReader::Read(model);
  DownUnscheduleReader::Read(model);
  EquipmentCapacityReductionReader::Read(model);
  ReticleReader::Read(model);
  ReticleParamReader::Read(model);
  LotAttributeReader::Read(model);
  LotAttributeSamplingReader::Read(model);

  WipReader::Read(model);
  SnapshotWipReader::Read(model);
  SnapshotEqReader::Read(model);

  ChamberOperatingModeReader::Read(model);
  TimeWindowInfoReader::Read(model);
  UserDefineValueReader::Read(model);
  BatchInfoReader::Read(model);
  VirtualBatchingReader::Read(model);
  RuleAttributeReader::Read(model);
  BankStepConditionReader::Read(model);
  // Needs the branch groups, their options and the option rates linked, because it sums cycle
  // times along them. It also copies lead time and workload from a step to its head step, so a
  // reader that changed those values later would leave the copies and sums stale.
  ProcessFlowParamReader::Read(model);
  LithoClusterReader::Read(model);
  LithoClusterStepReader::Read(model, flow_steps);

  KanbanInfoReader::Read(model);
  PushPullInfoReader::Read(model);
  ToggleConditionReader::Read(model);
  ToggleEquipmentReader::Read(model);
  EquipmentWorkcenterMappingReader::Read(model);
  TargetLotScrapReader::Read(model);
  EquipmentPreloadInfoReader::Read(model);
  EquipmentTimeWindowInfoReader::Read(model);
  // Stays last so that it works on the store as all the readers left it; a table read after it
  // would add records that completion has not seen.
  ModelCompletion::Complete(model);
}
